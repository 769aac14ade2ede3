// The program that Windows associates with a document's extension. Text is UTF-8 here
// and UTF-16 at the calls.
#include "platform/os/Process.h"
#include "platform/os/win32/Utf16.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace os {

bool OpenWithDefaultApplication(const std::string& path)
{
    const std::wstring wide = Utf16(path);
    const wchar_t* extension = PathFindExtensionW(wide.c_str());
    if (*extension == L'\0')
        return false;
    DWORD length = 0;
    // Only a program registered for the extension: ShellExecuteW would otherwise ask the
    // reader which program to use, or offer to look one up on the web.
    const HRESULT found = AssocQueryStringW(ASSOCF_INIT_IGNOREUNKNOWN, ASSOCSTR_EXECUTABLE, extension, L"open",
                                            nullptr, &length);
    if (FAILED(found))
        return false;
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

} // namespace os
