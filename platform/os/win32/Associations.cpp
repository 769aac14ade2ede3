// What Windows has registered for programs and documents: App Paths, and the program
// associated with a document's extension. Text is UTF-8 here and UTF-16 at the calls.
#include "platform/os/Process.h"
#include "platform/os/win32/Utf16.h"

#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <array>

namespace os {

namespace {

// The key's default value, environment variables expanded (RRF_RT_REG_SZ takes an
// expandable string too, expanded); empty when there is none.
std::wstring DefaultValue(HKEY root, const std::wstring& subKey, REGSAM view)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return {};
    DWORD bytes = 0;
    std::wstring value;
    if (RegGetValueW(key, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) ==
            ERROR_SUCCESS &&
        bytes > 0) {
        value.resize(bytes / sizeof(wchar_t));
        if (RegGetValueW(key, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, value.data(),
                         &bytes) == ERROR_SUCCESS)
            value.resize(wcsnlen(value.c_str(), value.size()));
        else
            value.clear();
    }
    RegCloseKey(key);
    return value;
}

bool IsFile(const std::wstring& path)
{
    const DWORD attr = GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

// As Windows looks the name up: the user's registration, then the machine's, whose
// 64-bit view holds a 64-bit Office and whose 32-bit view a 32-bit one.
std::string RegisteredProgram(const std::string& exeName)
{
    const std::wstring subKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + Utf16(exeName);
    const std::array<std::pair<HKEY, REGSAM>, 3> places = {{
        {HKEY_CURRENT_USER, 0},
        {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
        {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
    }};
    for (const auto& [root, view] : places) {
        std::wstring path = DefaultValue(root, subKey, view);
        // Registrations may quote the path.
        if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
            path = path.substr(1, path.size() - 2);
        if (!path.empty() && IsFile(path))
            return Utf8(path);
    }
    return {};
}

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
