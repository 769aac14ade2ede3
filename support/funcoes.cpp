#include "support/funcoes.h"

#include "platform/framework/Application.h"
#include "platform/os/Files.h"
#include "platform/os/Os.h"
#include "platform/os/Process.h"
#include "support/FindFile.h"
#include "support/WordLauncher.h"

#include "messages.h"

#include <exception>
#include <memory>
#include <thread>

namespace {

constexpr std::size_t MaxParamLength = 2000;

const std::vector<std::string> WordPlaces = {
#ifdef _WIN32
    "C:\\Arquivos de programas\\Microsoft Office\\",
    "C:\\Program Files\\Microsoft Office\\",
    "C:\\",
#else
    "/usr/lib/libreoffice/program/",
    "/usr/lib64/libreoffice/program/",
    "/opt/",
    "/usr/",
#endif
};
#ifdef _WIN32
const std::string WordMask = "winword.exe";
#else
const std::string WordMask = "soffice";
#endif
const std::string WordNeeded = messages::WordNeeded;

// The bytes of code page 1252 from 0x80 to 0x9F; the rest of its upper half is
// Latin-1, the code points of the same numbers. The five unassigned bytes keep their
// numbers, as Windows maps them.
constexpr char32_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence that starts at bytes[at], or 0: no
// overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8SequenceAt(const std::string& bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() - at < length || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

// Bytes that came from percent-escapes, as UTF-8 text.
std::string Utf8OrCp1252(const std::string& bytes)
{
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8SequenceAt(bytes, at);
        if (length > 0) {
            text.append(bytes, at, length);
            at += length;
        } else {
            const auto byte = static_cast<unsigned char>(bytes[at++]);
            AppendUtf8(text, byte < 0xA0 ? Cp1252High[byte - 0x80] : byte);
        }
    }
    return text;
}


// The path inside the enclosing quotes.
std::string Unquoted(const std::string& Document)
{
    std::string path = Document;
    if (!path.empty() && path.front() == '"')
        path.erase(0, 1);
    if (!path.empty() && path.back() == '"')
        path.pop_back();
    return path;
}

// Only on the GUI thread: a link that ends in the message while it shows adds none.
bool MessageShowing = false;

// Back on the GUI thread with the search's outcome.
void StartFound(const TWordLauncher& launcher, const std::string& Document, const std::string& program)
{
    if (!program.empty()) {
        os::WinExec("\"" + program + "\"  " + Document, os::SW_SHOW);
        return;
    }
    if (launcher.OpenWithDefault(Unquoted(Document)) || MessageShowing)
        return;
    struct Showing {
        Showing() { MessageShowing = true; }
        ~Showing() { MessageShowing = false; }
    } showing;
    launcher.ShowMessage(WordNeeded);
}

} // namespace

// A quote inside, or a backslash before the closing quote, and the document would no
// longer be one argument; a delimiter at the end names a folder rather than a file.
bool DocumentRefused(const std::string& Document)
{
    const std::size_t quote = Document.find('"', 1);
    if (quote != std::string::npos && quote + 1 != Document.size())
        return true;
    const std::size_t end = !Document.empty() && Document.back() == '"' ? Document.size() - 1 : Document.size();
    return end > 0 && (Document[end - 1] == os::PathDelim || Document[end - 1] == '\\');
}

std::string GetUrlParam(const std::string& name, const std::string& query)
{
    const std::string key = name + "=";
    for (std::size_t at = 0;;) {
        const std::size_t end = query.find('&', at);
        if (query.compare(at, key.size(), key) == 0) {
            const std::string value = query.substr(at + key.size(), MaxParamLength);
            return value.substr(0, value.find('&'));
        }
        if (end == std::string::npos)
            return {};
        at = end + 1;
    }
}

std::string UrlDecode(const std::string& text)
{
    std::string decoded;
    std::string escaped; // the bytes of the escapes since the last other character
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (text.size() - i < 3) {
                escaped += '\0';
                break;
            }
            escaped += static_cast<char>(HexToInt(text.substr(i + 1, 2)) & 0xFF);
            i += 2;
        } else {
            decoded += Utf8OrCp1252(escaped);
            escaped.clear();
            decoded += c == '+' ? ' ' : c;
        }
    }
    return decoded + Utf8OrCp1252(escaped);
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

// A missing place is passed over: the finder would search the current directory's
// tree instead, where anyone may have left a program of that name.
std::string FindProgram(const std::string& Folder, const std::string& Mask)
{
    if (!os::DirectoryExists(Folder))
        return {};
    TFindFile finder(nullptr);
    finder.SetFileAttr({ffaAnyFile});
    finder.SetInSubFolders(true);
    finder.SetPath(Folder);
    finder.SetFileMask(Mask);
    const vcl::TStringList& found = finder.Search(0);
    // The first entry is the first program file found, whatever the case of its name.
    return found.Count() > 0 ? found[0] : std::string();
}

std::string FindInPlaces(const std::vector<std::string>& Places, const std::string& Mask)
{
    for (const std::string& place : Places) {
        std::string program = FindProgram(place, Mask);
        if (!program.empty())
            return program;
    }
    return {};
}

// The worker holds copies of all it uses and the queue's own reference, so that the
// program can end while it searches: it is detached, and what it queues after the
// application has gone is dropped.
void OpenWithProgram(const TWordLauncher& launcher, const std::string& Document)
{
    if (DocumentRefused(Document))
        return;
    std::thread([launcher, Document, queue = vcl::Application->MainThreadQueue()] {
        std::string program;
        std::exception_ptr failure;
        try {
            program = launcher.Search();
        } catch (...) {
            failure = std::current_exception();
        }
        queue->Queue([launcher, Document, program, failure] {
            if (failure)
                std::rethrow_exception(failure);
            StartFound(launcher, Document, program);
        });
    }).detach();
}

void OpenWithWord(const std::string& Document)
{
    TWordLauncher launcher;
    launcher.Search = [places = WordPlaces, mask = WordMask] {
#ifdef _WIN32
        std::string registered = os::RegisteredProgram(mask);
        if (!registered.empty())
            return registered;
#endif
        return FindInPlaces(places, mask);
    };
    launcher.OpenWithDefault = os::OpenWithDefaultApplication;
    launcher.ShowMessage = [](const std::string& text) { vcl::Application->MessageBox(text); };
    OpenWithProgram(launcher, Document);
}

void HideTaskbar()
{
    os::ShowWindow(os::FindWindowA("Shell_TrayWnd", nullptr), os::SW_HIDE);
}

void ShowTaskbar()
{
    os::ShowWindow(os::FindWindowA("Shell_TrayWnd", nullptr), os::SW_SHOW);
}
