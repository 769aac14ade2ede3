#include "platform/os/Process.h"

#include <windows.h>

namespace os {

unsigned WinExec(const std::string& cmdLine, int uCmdShow)
{
    return ::WinExec(cmdLine.c_str(), static_cast<UINT>(uCmdShow));
}

} // namespace os
