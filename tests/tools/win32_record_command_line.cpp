// Stands in for Word, or for the user's web browser, on Windows: writes its command
// line, exactly as the system hands it over, in UTF-8 to the file that
// ANAIS_RECORD_FILE names. The text goes to a file beside it first and is then renamed,
// so that a reader never sees half of it.
#include "platform/os/win32/Utf16.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

int main()
{
    wchar_t record[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"ANAIS_RECORD_FILE", record, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 2;
    const std::wstring partial = std::wstring(record) + L".part";
    {
        std::ofstream out(std::filesystem::path(partial), std::ios::binary);
        out << os::Utf8(::GetCommandLineW());
        if (!out)
            return 1;
    }
    return ::MoveFileExW(partial.c_str(), record, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
