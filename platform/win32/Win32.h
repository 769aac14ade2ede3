// windows.h as the backend's files include it. The framework's types come first:
// windows.h defines some of their names as macros (WM_QUERYNEWPALETTE), and its A/W
// macros below would rename members of the framework's own classes.
#pragma once

#include "platform/framework/Types.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// The W forms of the constants too (IDC_HAND, TOOLTIPS_CLASS): the text of the calls is
// UTF-16.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#undef CreateWindow
#undef MessageBox
#undef RegisterClass

#include <cstdio>
#include <string>

namespace platform {

// A failure result or error code as reports give it, e.g. 0x80004005.
inline std::string HexCode(unsigned long code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", code);
    return text;
}

} // namespace platform
