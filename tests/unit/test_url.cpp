/*
 * Pins down how the parts of a link's address are read: picking one parameter out of a query,
 * undoing percent escapes and parsing hexadecimal digits. Tables pair inputs with exact results,
 * and malformed input is expected to give a defined value, not an exception. The last test joins
 * the steps in the order a document link needs: cut off the query, take the parameter while it is
 * still escaped, then decode it.
 */
#include "support/funcoes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace std::string_literals;

struct ParamCase {
    std::string name;
    std::string query;
    std::string expected;
};

TEST(GetUrlParam, TakesTheValueOfTheFirstParameterOfThatName)
{
    const std::string long2500(2500, 'v');
    // The name must match whole and in case, at the start or right after an ampersand, so xarq and
    // x=arq= find nothing. The value comes back still escaped and is cut at 2000 characters. An
    // empty name matches a parameter that begins with the equals sign.
    const ParamCase cases[] = {
        {"arq", "arq=a.doc&x=1", "a.doc"},
        {"arq", "arq=a.doc", "a.doc"},
        {"arq", "arq=&x=1", ""},
        {"arq", "arq=", ""},
        {"arq", "x=1", ""},
        {"arq", "ARQ=a.doc", ""},
        {"arq", "xarq=b.doc", ""},
        {"arq", "x=1&xarq=b.doc", ""},
        {"arq", "x=arq=b.doc", ""},
        {"arq", "x=1&arq=b.doc", "b.doc"},
        {"arq", "&&arq=b.doc", "b.doc"},
        {"arq", "arq=a.doc&arq=b.doc", "a.doc"},
        {"arq", "arq=a%20b.doc", "a%20b.doc"},
        {"arq", "arq=" + long2500, long2500.substr(0, 2000)},
        {"", "=1&b=2", "1"},
        {"", "a=1&b=2", ""},
        {"arq", "", ""},
    };
    for (const ParamCase& c : cases)
        EXPECT_EQ(GetUrlParam(c.name, c.query), c.expected) << c.name << " in " << c.query.substr(0, 80);
}

TEST(UrlDecode, UndoesPercentPairsAndPlusAsUtf8ElseCodePage1252)
{
    // The two characters after a percent sign give what HexToInt gives for them: 4h is 4 and zz is
    // 0. In %%41 the pair is %4, which yields a zero byte and leaves the 1 as text.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a+b", "a b"},
        {"%41%42", "AB"},
        {"%2f and %2F", "/ and /"},
        {"%4h", "\x04"},
        {"%4H", "\x04"},
        {"%hh", "\0"s},
        {"%zz", "\0"s},
        {"100%", "100\0"s},
        {"ab%4", "ab\0"s},
        {"%%41", "\0"
                 "1"s},
        {"%00x", "\0x"s},
        // Escapes that form UTF-8 are its characters, as the pages of today write them.
        {"%C3%A7%C3%A3o", "ção"},
        {"P%c3%b4ster", "Pôster"},
        {"%E2%82%AC%F0%9F%93%84", "€📄"},
        // Bytes that do not are code page 1252, as links written for Windows have them.
        {"%E7", "ç"},
        {"Educa%E7%E3o", "Educação"},
        {"%80%93%9F", "€“Ÿ"},
        {"%81", "\u0081"},
        // Sequence by sequence: a broken one does not spoil its neighbours.
        {"%C3%A7%E7", "çç"},
        {"%E7%C3%A7", "çç"},
        {"%C3", "Ã"},
        {"%C3x", "Ãx"},
        {"%E2%82", "â‚"},
        {"%C0%AF", "À¯"},          // overlong
        {"%ED%A0%80", "í\u00A0€"},  // a surrogate
        {"%F4%90%80%80", "ô\u0090€€"}, // above U+10FFFF
        // Characters written as they are stay as they are.
        {"ç%20ã", "ç ã"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(UrlDecode(input), expected) << input;
}

TEST(HexToInt, ReadsHexDigitsWithAnOptionalSuffixAndWraps)
{
    // The result wraps at 64 bits: sixteen F digits give -1, and a 1 with sixteen zeros gives 0.
    // One wrong character makes the whole result 0.
    const std::pair<std::string, std::int64_t> cases[] = {
        {"", 0},
        {"H", 0},
        {"1A", 26},
        {"ffh", 255},
        {"1G", 0},
        {"0x1F", 0},
        {"FFFFFFFFFFFFFFFF", -1},
        {"10000000000000000", 0},
        {"8000000000000000", INT64_MIN},
        {"7fffffffffffffff", INT64_MAX},
        {"1HH", 0},
        {" 1", 0},
        {"-1", 0},
        {"123456789abcdef", 0x123456789abcdef},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(HexToInt(input), expected) << input;
}

TEST(UrlRoutines, WorkedExampleOfADocumentLink)
{
    const std::string address = "file:///D:/Disc%20A/html/livros.htm?arq=Mesa%2001.doc&x=1";
    const std::string value = GetUrlParam("arq", address.substr(address.find('?') + 1));
    EXPECT_EQ(value, "Mesa%2001.doc");
    EXPECT_EQ(UrlDecode(address), "file:///D:/Disc A/html/livros.htm?arq=Mesa 01.doc&x=1");
    EXPECT_EQ(UrlDecode(value), "Mesa 01.doc");
    // Decoding first would turn %26 into an ampersand, and the value would end at a.
    EXPECT_EQ(UrlDecode(GetUrlParam("arq", "arq=a%26b.doc")), "a&b.doc");
}

} // namespace
