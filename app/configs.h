// Settings shared by the main window and the page viewer.
#pragma once

#include <string>

// The folder of the running executable, with its trailing delimiter; empty until the
// main window is created.
extern std::string AppFolder;
