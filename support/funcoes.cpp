#include "support/funcoes.h"

#include "platform/os/Os.h"

void HideTaskbar()
{
    os::ShowWindow(os::FindWindowA("Shell_TrayWnd", nullptr), os::SW_HIDE);
}

void ShowTaskbar()
{
    os::ShowWindow(os::FindWindowA("Shell_TrayWnd", nullptr), os::SW_SHOW);
}
