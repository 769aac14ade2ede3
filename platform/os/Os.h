// The operating-system calls that the program's units make, under their Windows
// names. On Windows they are the real calls; elsewhere they are written with the
// semantics the units rely on.
#pragma once

#include <cstdint>
#include <string>

namespace os {

#ifdef _WIN32
constexpr char PathDelim = '\\';
#else
constexpr char PathDelim = '/';
#endif

// What stands before a local file's path in a file URL: the drive letter follows it on
// Windows, the path's root slash elsewhere.
#ifdef _WIN32
constexpr const char* FileUrlPrefix = "file:///";
#else
constexpr const char* FileUrlPrefix = "file://";
#endif

// Milliseconds since an arbitrary start, wrapping at 2^32.
std::uint32_t GetTickCount();

// The full path of the running executable.
std::string GetModuleFileName();

// Top-level windows of another program. The handle for "Shell_TrayWnd" stands for every
// taskbar: on Windows also those of the other monitors ("Shell_SecondaryTrayWnd"), on
// Linux the desktop's panels (the dock windows the window manager lists); with none,
// FindWindowA gives 0.
using HWND = std::uintptr_t;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
HWND FindWindowA(const char* className, const char* windowName);
// A null window does nothing. A taskbar that is on screen is hidden only once a watcher
// process runs, which shows it again should this process end in any way without
// showing it: the small program anais-watcher beside this executable (on Windows
// anais-watcher.exe, no child of this process), replaced should it end first. On Linux
// only the panels hidden here are shown again.
bool ShowWindow(HWND window, int cmdShow);
// For main() before anything else: when this process was started as the watcher, runs
// it and gives true with its exit code in exitCode; otherwise gives false at once. On
// Windows the watcher is a program of its own, and a program whose main() does not ask
// gets none.
bool RunAsTaskbarWatcher(int argc, char** argv, int& exitCode);

// Sound through the desktop's sound service.
constexpr std::uint32_t SND_ASYNC = 0x0001;
constexpr std::uint32_t SND_NOSTOP = 0x0010;
constexpr std::uint32_t SND_FILENAME = 0x00020000;
// SND_FILENAME: a file path, relative to the current directory. SND_ASYNC: returns at
// once. SND_NOSTOP: yields to a sound of this program that is still playing. When the
// file cannot be played, the desktop's default sound plays instead.
bool PlaySoundA(const char* sound, void* module, std::uint32_t flags);

} // namespace os
