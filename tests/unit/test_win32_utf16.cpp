// The program's UTF-8 text and the UTF-16 of the W calls, both ways.
#include "platform/os/win32/Utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf16, TextGoesBothWaysUnchanged)
{
    const std::pair<std::string, std::wstring> cases[] = {
        {"", L""},
        {"C:\\Anais\\html\\index.htm", L"C:\\Anais\\html\\index.htm"},
        {"Para visualizar este arquivo é necessário o Aplicativo Word!",
         L"Para visualizar este arquivo \u00e9 necess\u00e1rio o Aplicativo Word!"},
        {"D:\\Диск Educação\\sons\\Fx0003.wav", L"D:\\\u0414\u0438\u0441\u043a Educa\u00e7\u00e3o\\sons\\Fx0003.wav"},
        {"会议论文", L"\u4f1a\u8bae\u8bba\u6587"},
        {"Mesa 😀.doc", L"Mesa \U0001F600.doc"}, // beyond the first plane: a surrogate pair
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& [utf8, utf16] : cases) {
        EXPECT_EQ(os::Utf16(utf8), utf16) << utf8;
        EXPECT_EQ(os::Utf8(utf16), utf8) << utf8;
    }
}

TEST(Utf16, WhatIsNotUnicodeBecomesTheReplacementCharacter)
{
    // A code page 1252 byte, a sequence cut short, a lone surrogate.
    EXPECT_EQ(os::Utf16("Educa\xE7"), L"Educa\uFFFD");
    EXPECT_EQ(os::Utf16("a\xC3"), L"a\uFFFD");
    EXPECT_EQ(os::Utf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(Utf16, NullArgumentsStayNull)
{
    EXPECT_EQ(os::Utf16Arg(nullptr).c_str(), nullptr);
    EXPECT_EQ(std::wstring(os::Utf16Arg("Ação").c_str()), L"A\u00e7\u00e3o");
    EXPECT_EQ(std::wstring(os::Utf16Arg("").c_str()), L"");
}

} // namespace
