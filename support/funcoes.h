// General routines: URL text, the word launcher and the taskbar.
#pragma once

#include <cstdint>
#include <string>

// The value of the first parameter named exactly name in a query (the text after "?",
// without the fragment), up to the next "&", as written (not decoded); at most 2000
// characters. Empty when there is none.
std::string GetUrlParam(const std::string& name, const std::string& query);
// Undoes percent-encoding ("%41" gives "A") and "+" for a blank. The bytes of
// percent-escapes are read as UTF-8 where they form it, else as code page 1252 (as
// links written for Windows have them); the result is UTF-8.
std::string UrlDecode(const std::string& text);
// Hexadecimal digits, with an optional trailing "H", to a number; 0 for anything else.
std::int64_t HexToInt(const std::string& text);

// The path of the first program file matching Mask in the tree below Folder that can be
// started, or empty; empty also when Folder is not an existing folder.
std::string FindProgram(const std::string& Folder, const std::string& Mask);
// Opens Document (a quoted path) with the program made for its type: a word-processor
// document in the word processor (on Windows: its registration, the Office folders, then
// the desktop's application for the type, then all of drive C:; on Linux: the places,
// then the desktop's application), any other document with the desktop's application
// for its type; else tells the user what is needed for that type. The search runs off
// the GUI thread: this returns at once.
void OpenWithWord(const std::string& Document);

void HideTaskbar();
void ShowTaskbar();
