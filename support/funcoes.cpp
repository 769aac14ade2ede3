#include "support/funcoes.h"

#include "platform/framework/Application.h"
#include "platform/os/Files.h"
#include "platform/os/Os.h"
#include "platform/os/Process.h"
#include "platform/os/WordProcessor.h"
#include "support/FindFile.h"
#include "support/WordLauncher.h"

#include "support/Messages.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <thread>

namespace {

constexpr std::size_t MaxParamLength = 2000;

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

// The extension of the path's file name, with its dot, in small letters; empty for none.
std::string LowerExtension(const std::string& path)
{
    const std::size_t name = path.find_last_of(os::PathDelim) + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < name)
        return {};
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return extension;
}

// What is needed for a document of that type (a plain path), in the message's words.
std::string NeededFor(const std::string& path)
{
    if (IsWordProcessorDocument(path))
        return messages::Text(os::WordProcessorNeeded);
    return messages::Text(LowerExtension(path) == ".pdf" ? "PdfReaderNeeded" : "ProgramNeeded");
}

// Only on the GUI thread: a link that ends in the message while it shows adds none.
bool MessageShowing = false;

void ShowNeeded(const TWordLauncher& launcher, const std::string& path)
{
    if (MessageShowing)
        return;
    struct Showing {
        Showing() { MessageShowing = true; }
        ~Showing() { MessageShowing = false; }
    } showing;
    launcher.ShowMessage(NeededFor(path));
}

// Whether the program found (when one was) started on the document.
bool Started(const std::string& program, const std::string& Document)
{
    return !program.empty() && os::WinExec("\"" + program + "\"  " + Document, os::SW_SHOW) > 31;
}

// Runs search off the GUI thread and then, back on it, hands its result to then. The
// worker holds copies of all it uses and the queue's own reference, so that the program
// can end while it searches: it is detached, and what it queues after the application
// has gone is dropped.
void SearchThen(const std::function<std::string()>& search, std::function<void(const std::string&)> then)
{
    std::thread([search, then = std::move(then), queue = vcl::Application->MainThreadQueue()] {
        std::string found;
        std::exception_ptr failure;
        try {
            found = search();
        } catch (...) {
            failure = std::current_exception();
        }
        queue->Queue([then, found, failure] {
            if (failure)
                std::rethrow_exception(failure);
            then(found);
        });
    }).detach();
}

// On the GUI thread, once the usual places gave nothing that started.
void OpenWithDefaultThenLast(const TWordLauncher& launcher, const std::string& Document)
{
    if (launcher.OpenWithDefault(Unquoted(Document)))
        return;
    SearchThen(launcher.SearchLast, [launcher, Document](const std::string& program) {
        if (!Started(program, Document))
            ShowNeeded(launcher, Unquoted(Document));
    });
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
    // The first entry that can be started, whatever the case of its name: a dangling
    // link, a folder or a file without the run bit of that name is passed over.
    for (int i = 0; i < found.Count(); ++i)
        if (os::CanStart(found[i]))
            return found[i];
    return {};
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

bool IsWordProcessorDocument(const std::string& path)
{
    static constexpr std::array<const char*, 4> extensions = {".doc", ".docx", ".odt", ".rtf"};
    const std::string extension = LowerExtension(path);
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

void OpenWithProgram(const TWordLauncher& launcher, const std::string& Document)
{
    if (DocumentRefused(Document))
        return;
    if (!IsWordProcessorDocument(Unquoted(Document))) {
        vcl::Application->MainThreadQueue()->Queue([launcher, Document] {
            if (!launcher.OpenWithDefault(Unquoted(Document)))
                ShowNeeded(launcher, Unquoted(Document));
        });
        return;
    }
    SearchThen(launcher.Search, [launcher, Document](const std::string& program) {
        if (!Started(program, Document))
            OpenWithDefaultThenLast(launcher, Document);
    });
}

void OpenWithWord(const std::string& Document)
{
    TWordLauncher launcher;
    launcher.Search = [] {
        const std::string registered = os::RegisteredWordProcessor();
        return !registered.empty() ? registered : FindInPlaces(os::WordProcessorPlaces(), os::WordProcessorFile);
    };
    launcher.SearchLast = [] { return FindInPlaces(os::LastWordProcessorPlaces(), os::WordProcessorFile); };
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
