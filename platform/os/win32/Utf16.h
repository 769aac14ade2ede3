// The program's text is UTF-8; the W calls of Windows take UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace os {

// What is not UTF-8 becomes U+FFFD (how much of it, the system decides), and so do
// unpaired surrogates the other way.
std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);

// A text argument that may be null, for a W call: null stays null.
class Utf16Arg {
public:
    explicit Utf16Arg(const char* text) : FNull(text == nullptr), FText(FNull ? std::wstring() : Utf16(text)) {}
    const wchar_t* c_str() const { return FNull ? nullptr : FText.c_str(); }

private:
    bool FNull;
    std::wstring FText;
};

} // namespace os
