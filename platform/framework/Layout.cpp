/*
 * Turns layout text into a tree of named objects with properties, and turns each stored property
 * value into the type its reader asks for. The parser takes the text line by line: a cursor splits
 * a line into tokens, a stack holds the objects still open, and closing the outermost one yields
 * the root. Each value keeps its source name and line number, so a conversion made long after
 * parsing can still report where the value was written. Errors of syntax and of type alike are
 * thrown as EFrameworkError, and parsing stops at the first one.
 */
#include "platform/framework/Layout.h"

#include "platform/framework/Resources.h"

#include "platform/framework/Graphics.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>

namespace vcl {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsIdentifierStart(char c)
{
    // Compares ASCII ranges directly, so the result does not depend on the locale and bytes of
    // accented letters are refused.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one line of the layout from left to right.
class LineScanner {
public:
    explicit LineScanner(std::string_view line) : FRest(line) {}

    void SkipBlanks()
    {
        while (!FRest.empty() && IsBlank(FRest.front()))
            FRest.remove_prefix(1);
    }
    bool AtEnd() const { return FRest.empty(); }
    // Gives '\0' at the end of the line, which no token test accepts, so callers can peek without
    // checking AtEnd first.
    char Peek() const { return FRest.empty() ? '\0' : FRest.front(); }
    // Consumes c only when it is next. c must not be '\0': Peek also gives that at the end, where
    // there is nothing to remove.
    bool Eat(char c)
    {
        if (Peek() != c)
            return false;
        FRest.remove_prefix(1);
        return true;
    }
    // Empty when no identifier starts here.
    std::string_view Identifier()
    {
        if (!IsIdentifierStart(Peek()))
            return {};
        std::size_t n = 1;
        while (n < FRest.size() && IsIdentifierChar(FRest[n]))
            ++n;
        return Take(n);
    }
    // Optional minus sign and digits; empty when none start here.
    std::string_view Number()
    {
        std::size_t n = Peek() == '-' ? 1 : 0;
        std::size_t digits = n;
        while (digits < FRest.size() && IsDigit(FRest[digits]))
            ++digits;
        // A lone minus consumes nothing, so the caller can still try another kind of value or
        // report the error.
        if (digits == n)
            return {};
        return Take(digits);
    }
    // The text between single quotes with '' for a quote; nullopt when the line ends first.
    std::optional<std::string> QuotedString()
    {
        // The caller has already seen the opening quote, so the result is not checked.
        Eat('\'');
        std::string text;
        for (;;) {
            const std::size_t quote = FRest.find('\'');
            if (quote == std::string_view::npos)
                return std::nullopt;
            text.append(FRest.substr(0, quote));
            FRest.remove_prefix(quote + 1);
            // A second quote right after the first stands for one quote and the text goes on:
            // 'it''s' gives it, then a quote, then s. Otherwise the quote just removed was the
            // closing one.
            if (!Eat('\''))
                return text;
            text.push_back('\'');
        }
    }

private:
    std::string_view Take(std::size_t n)
    {
        std::string_view taken = FRest.substr(0, n);
        FRest.remove_prefix(n);
        return taken;
    }
    std::string_view FRest;
};

class LayoutParser {
public:
    // Keeps a view of the text and a reference to the name, so both must outlive the parser.
    LayoutParser(std::string_view text, const std::string& sourceName)
        : FText(text), FSource(sourceName)
    {
    }

    // Call once: the root is moved out of the parser.
    LayoutObject Run()
    {
        while (NextLine())
            ParseLine();
        if (!FOpen.empty())
            Fail(FOpen.back().line, "missing end of object " + FOpen.back().name);
        if (!FRoot)
            Fail(std::max(FLineNumber, 1), "no object in the layout");
        return std::move(*FRoot);
    }

private:
    // Moves to the next line; false at the end of the text.
    bool NextLine()
    {
        if (FNext >= FText.size())
            return false;
        std::size_t end = FText.find('\n', FNext);
        if (end == std::string_view::npos)
            end = FText.size();
        FLine = FText.substr(FNext, end - FNext);
        if (!FLine.empty() && FLine.back() == '\r')
            FLine.remove_suffix(1);
        // This can end up one past the size of the text, hence the >= test above. A final newline
        // therefore adds no extra empty line.
        FNext = end + 1;
        ++FLineNumber;
        if (FLine.size() > MaxTextLine)
            Fail("the line is longer than " + std::to_string(MaxTextLine) + " bytes");
        return true;
    }

    [[noreturn]] void Fail(int line, const std::string& message) const
    {
        throw EFrameworkError(FSource + " line " + std::to_string(line) + ": " + message);
    }
    [[noreturn]] void Fail(const std::string& message) const { Fail(FLineNumber, message); }

    void ParseLine()
    {
        LineScanner scan(FLine);
        scan.SkipBlanks();
        if (scan.AtEnd() || scan.Peek() == '#')
            return;
        if (FRoot)
            Fail("text after the end of the root object");
        // Looks ahead on a copy, so that scan still stands at the first word if the line turns out
        // to be a property.
        LineScanner word = scan;
        const std::string_view keyword = word.Identifier();
        word.SkipBlanks();
        if (keyword == "end" && word.AtEnd())
            return CloseObject();
        // A property may itself be called object: "object = 1" and "object.x = 1" go on to
        // ParseProperty.
        if (keyword == "object" && word.Peek() != '=' && word.Peek() != '.')
            return OpenObject(word);
        ParseProperty(scan);
    }

    void OpenObject(LineScanner& scan)
    {
        LayoutObject object;
        object.line = FLineNumber;
        object.name = scan.Identifier();
        scan.SkipBlanks();
        const bool colon = scan.Eat(':');
        scan.SkipBlanks();
        object.className = scan.Identifier();
        scan.SkipBlanks();
        if (object.name.empty() || !colon || object.className.empty() || !scan.AtEnd())
            Fail("bad object line, expected 'object NAME: CLASS'");
        // The object stays on the stack until its end line, and properties met meanwhile go to the
        // innermost one.
        FOpen.push_back(std::move(object));
    }

    void CloseObject()
    {
        if (FOpen.empty())
            Fail("end without an object");
        // Taken off the stack first, so that back() below is the parent. Siblings are added in the
        // order of the text.
        LayoutObject done = std::move(FOpen.back());
        FOpen.pop_back();
        if (FOpen.empty())
            FRoot = std::move(done);
        else
            FOpen.back().children.push_back(std::move(done));
    }

    void ParseProperty(LineScanner& scan)
    {
        std::string name(scan.Identifier());
        // Joins dotted names into one string, such as Font.Color; blanks around the dot are not
        // accepted.
        while (!name.empty() && scan.Eat('.')) {
            const std::string_view part = scan.Identifier();
            if (part.empty())
                Fail("bad property name");
            name.append(".").append(part);
        }
        scan.SkipBlanks();
        if (name.empty() || !scan.Eat('='))
            Fail("bad line, expected 'object NAME: CLASS', 'end' or 'Property = value'");
        if (FOpen.empty())
            Fail("property " + name + " outside an object");
        scan.SkipBlanks();
        LayoutValue value = ParseValue(scan, name);
        scan.SkipBlanks();
        // Also refuses a # comment after a value, since # is recognised only at the start of a
        // line.
        if (!scan.AtEnd())
            Fail("text after the value of property " + name);
        // A repeated property is not detected here; both entries are kept, in order.
        FOpen.back().properties.emplace_back(std::move(name), std::move(value));
    }

    LayoutValue ParseValue(LineScanner& scan, const std::string& name) const
    {
        LayoutValue value;
        value.source = FSource;
        value.line = FLineNumber;
        if (scan.AtEnd())
            Fail("value missing for property " + name);
        if (scan.Peek() == '\'') {
            std::optional<std::string> text = scan.QuotedString();
            if (!text)
                Fail("unterminated string in property " + name);
            value.kind = LayoutValue::Kind::String;
            value.text = std::move(*text);
        } else if (const std::string_view number = scan.Number(); !number.empty()) {
            // Refuses 12abc as a whole instead of reading 12 and leaving abc behind.
            if (IsIdentifierChar(scan.Peek()))
                Fail("bad number in property " + name);
            const auto [end, error] =
                std::from_chars(number.data(), number.data() + number.size(), value.integer);
            if (error != std::errc())
                Fail("number out of range in property " + name);
            value.kind = LayoutValue::Kind::Integer;
        } else if (const std::string_view identifier = scan.Identifier(); !identifier.empty()) {
            value.kind = LayoutValue::Kind::Identifier;
            value.text = identifier;
        } else {
            Fail("bad value for property " + name);
        }
        return value;
    }

    std::string_view FText;
    const std::string& FSource;
    std::size_t FNext = 0;
    std::string_view FLine;
    int FLineNumber = 0;
    std::vector<LayoutObject> FOpen; // the objects begun and not yet ended, outermost first
    std::optional<LayoutObject> FRoot;
};

} // namespace

LayoutObject ParseLayout(std::string_view text, const std::string& sourceName)
{
    return LayoutParser(text, sourceName).Run();
}

int LayoutValue::AsInteger(const std::string& property) const
{
    if (kind != Kind::Integer)
        throw EFrameworkError(Where(property) + "must be a number");
    // The parser accepts whatever fits the stored integer; the narrower range of int is checked
    // here, before the cast.
    if (integer < INT_MIN || integer > INT_MAX)
        throw EFrameworkError(Where(property) + "is out of range");
    return static_cast<int>(integer);
}

// Case matters, and a quoted 'True' is a string, so it is refused.
bool LayoutValue::AsBoolean(const std::string& property) const
{
    if (kind == Kind::Identifier && text == "True")
        return true;
    if (kind == Kind::Identifier && text == "False")
        return false;
    throw EFrameworkError(Where(property) + "must be True or False");
}

const std::string& LayoutValue::AsIdentifier(const std::string& property) const
{
    if (kind != Kind::Identifier)
        throw EFrameworkError(Where(property) + "must be a name");
    return text;
}

const std::string& LayoutValue::AsString(const std::string& property) const
{
    if (kind != Kind::String)
        throw EFrameworkError(Where(property) + "must be a string in quotes");
    return text;
}

std::unique_ptr<TGraphic> LayoutValue::AsGraphic(const std::string& property) const
{
    const std::string& resource = AsString(property);
    // The parser does not set binder, so a value needs one assigned before its picture can be
    // loaded.
    if (binder == nullptr)
        throw EFrameworkError(Where(property) + "names the picture " + resource +
                              " where no pictures can be loaded");
    return binder->LoadGraphic(resource);
}

std::string LayoutValue::Where(const std::string& property) const
{
    std::string where = source.empty() ? std::string() : source + " ";
    return where + "line " + std::to_string(line) + ": property " + property + " ";
}

} // namespace vcl
