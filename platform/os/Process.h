// Starting another program from a command line.
#pragma once

#include <string>
#include <vector>

namespace os {

// Splits a command line the way Windows programs read theirs (CommandLineToArgvW):
// blanks and tabs separate arguments; double quotes group, and a doubled quote inside
// a group stands for one quote; 2n backslashes before a quote give n backslashes and
// the quote groups, 2n+1 give n backslashes and a literal quote; other backslashes
// are literal. The program name, the first item, ends at its closing quote or at the
// first blank and keeps its backslashes.
std::vector<std::string> SplitCommandLine(const std::string& cmdLine);

// Starts the program that the command line names, with the rest of the line as its
// arguments, detached from this process and not waited for. The program is started
// directly, never through a shell. Gives a number above 31 when the program was
// started, otherwise 0 (out of resources) or a Windows error code: 2 (file not found),
// 3 (path not found), 5 (access denied) or 11 (bad format). uCmdShow is taken for the
// Windows call's sake; a desktop program chooses its own window.
unsigned WinExec(const std::string& cmdLine, int uCmdShow);

// Whether the path names a file that could be started as a program: on Linux a regular
// file, links followed, that this process may run; on Windows an existing file that is
// not a folder. A dangling link, a folder or a file without the run bit is not one.
bool CanStart(const std::string& path);

// Opens the document (a plain path) with the desktop's own application for its type:
// on Linux the default application of its content type (GIO), started without a
// shell; on Windows the program associated with its extension. Not waited for. False
// when there is none or it cannot be started.
bool OpenWithDefaultApplication(const std::string& path);

} // namespace os
