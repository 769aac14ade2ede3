/*
 * Turns messages.txt into a table of texts by name and looks texts up in it. The one-argument Text
 * hands ParseMessages to the application's resources as the parser, then searches the resulting
 * table through the two-argument Text. Parsing fails if a listed name is absent, so a gap shows up
 * at loading rather than when that text is needed.
 */
#include "support/Messages.h"

#include "platform/framework/Application.h"

#include <stdexcept>

namespace messages {

namespace {

// The texts the program shows; a file without one of them cannot be used.
constexpr std::string_view Names[] = {
    "WordNeeded",     "LibreOfficeNeeded", "PdfReaderNeeded", "ProgramNeeded", "LookRefused",    "EngineMissing",
    "BrowserFailed",  "NoDisplay",         "WaylandWithoutX", "DisplayRefused", "SystemRefused", "PagesInBrowser",
    "PagesNotOpened"};

// The result is a view into the caller's characters, so it must not outlive them. Dropping '\r' at
// the end lets CRLF lines parse like LF ones.
std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

TMessages ParseMessages(const std::string& text)
{
    TMessages table;
    std::string_view rest = text;
    for (int line = 1; !rest.empty(); ++line) {
        const std::size_t end = rest.find('\n');
        if ((end == std::string_view::npos ? rest.size() : end) > vcl::MaxTextLine)
            throw std::runtime_error("messages.txt line " + std::to_string(line) + ": longer than " +
                                     std::to_string(vcl::MaxTextLine) + " bytes");
        const std::string_view current = Trimmed(rest.substr(0, end));
        // A last line without '\n' needs its own case: npos + 1 wraps to 0, nothing would be
        // removed and the loop would not end.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (current.empty() || current.front() == '#')
            continue;
        const std::size_t equals = current.find('=');
        // A line without '=' gets an empty name, so the check below refuses it just like "= text".
        const std::string_view name = Trimmed(current.substr(0, equals == std::string_view::npos ? 0 : equals));
        if (name.empty())
            throw std::runtime_error("messages.txt line " + std::to_string(line) + ": expected 'Name = text'");
        // Only the first '=' splits: "A = b = c" stores "b = c" under "A". A repeated name
        // replaces the earlier text, and an empty text is accepted.
        table[std::string(name)] = Trimmed(current.substr(equals + 1));
    }
    for (std::string_view name : Names)
        if (table.find(name) == table.end())
            throw std::runtime_error("messages.txt: the text " + std::string(name) + " is missing");
    return table;
}

std::string Text(const TMessages& table, std::string_view name)
{
    const auto found = table.find(name);
    if (found == table.end())
        throw std::logic_error("no message named " + std::string(name));
    return found->second;
}

std::string Text(std::string_view name)
{
    // Read at each use: the texts are shown seldom, and each application has its own look.
    return Text(vcl::Application->Resources().Load<TMessages>("messages.txt", ParseMessages), name);
}

vcl::BrowserTexts BrowserTexts()
{
    // The values are matched by position, so their order matters.
    return {Text("EngineMissing"), Text("BrowserFailed")};
}

} // namespace messages
