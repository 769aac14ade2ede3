#include "support/funcoes.h"

#include "platform/framework/Application.h"
#include "platform/os/Os.h"
#include "platform/os/Process.h"
#include "support/FindFile.h"
#include "support/WordLauncher.h"

namespace {

constexpr std::size_t MaxParamLength = 2000;

bool HasInnerQuote(const std::string& text)
{
    const std::size_t at = text.find('"', 1);
    return at != std::string::npos && at + 1 != text.size();
}

#ifdef _WIN32
const std::vector<std::string> WordPlaces = {
    "C:\\Arquivos de programas\\Microsoft Office\\",
    "C:\\Program Files\\Microsoft Office\\",
    "C:\\",
};
const std::string WordMask = "winword.exe";
#else
const std::vector<std::string> WordPlaces = {"/usr/lib/libreoffice/program/", "/opt/", "/usr/"};
const std::string WordMask = "soffice";
#endif
const std::string WordNeeded = "Para visualizar este arquivo é necessário o Aplicativo Word!";

} // namespace

std::string GetUrlParam(const std::string& name, const std::string& url)
{
    const std::size_t at = url.find(name + "=");
    if (at == std::string::npos)
        return {};
    const std::string value = url.substr(at + name.size() + 1, MaxParamLength);
    return value.substr(0, value.find('&'));
}

std::string UrlDecode(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (text.size() - i < 3) {
                decoded += '\0';
                break;
            }
            decoded += static_cast<char>(HexToInt(text.substr(i + 1, 2)) & 0xFF);
            i += 2;
        } else {
            decoded += c == '+' ? ' ' : c;
        }
    }
    return decoded;
}

std::int64_t HexToInt(const std::string& text)
{
    std::string digits;
    for (char c : text)
        digits += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (!digits.empty() && digits.back() == 'H')
        digits.pop_back();
    // Unsigned arithmetic wraps; the conversion keeps the two's complement bits.
    std::uint64_t value = 0;
    for (char c : digits) {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint64_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        else
            return 0;
        value = value * 16 + digit;
    }
    return static_cast<std::int64_t>(value);
}

std::string FindProgram(const std::string& Folder, const std::string& Mask)
{
    TFindFile finder(nullptr);
    finder.SetFileAttr({ffaAnyFile});
    finder.SetInSubFolders(true);
    finder.SetPath(Folder);
    finder.SetFileMask(Mask);
    const vcl::TStringList& found = finder.Search(0);
    // The first entry is the first program file found, whatever the case of its name.
    return found.Count() > 0 ? found[0] : std::string();
}

void OpenWithProgram(const std::vector<std::string>& Places, const std::string& Mask,
                     const std::string& Document, const TShowMessage& ShowMessage)
{
    if (HasInnerQuote(Document))
        return;
    std::string program;
    for (const std::string& place : Places) {
        program = FindProgram(place, Mask);
        if (!program.empty())
            break;
    }
    if (program.empty())
        ShowMessage(WordNeeded);
    else
        os::WinExec("\"" + program + "\"  " + Document, os::SW_SHOW);
}

void OpenWithWord(const std::string& Document)
{
    OpenWithProgram(WordPlaces, WordMask, Document,
                    [](const std::string& text) { vcl::Application->MessageBox(text); });
}

void HideTaskbar()
{
    os::ShowWindow(os::FindWindowA("Shell_TrayWnd", nullptr), os::SW_HIDE);
}

void ShowTaskbar()
{
    os::ShowWindow(os::FindWindowA("Shell_TrayWnd", nullptr), os::SW_SHOW);
}
