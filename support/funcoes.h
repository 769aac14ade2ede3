// General routines: URL text, the word launcher and the taskbar.
#pragma once

#include <cstdint>
#include <string>

// The value of the first "name=" in url, up to the next "&", as written (not decoded);
// at most 2000 characters. Empty when there is none.
std::string GetUrlParam(const std::string& name, const std::string& url);
// Undoes percent-encoding ("%41" gives "A") and "+" for a blank, byte by byte.
std::string UrlDecode(const std::string& text);
// Hexadecimal digits, with an optional trailing "H", to a number; 0 for anything else.
std::int64_t HexToInt(const std::string& text);

// The path of the first program file matching Mask in the tree below Folder, or empty.
std::string FindProgram(const std::string& Folder, const std::string& Mask);
// Starts the word processor on Document (a quoted path), or tells the user it is needed.
void OpenWithWord(const std::string& Document);

void HideTaskbar();
void ShowTaskbar();
