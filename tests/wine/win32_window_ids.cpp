// Prints, for each top-level window of a class, the X window that Wine shows it in (a
// decimal id), a tab and its title (GetWindowTextW, in UTF-8), one window a line: the
// tests find the program's windows on the X screen by their class, whatever their
// titles. Wine's X11 driver keeps the X window as a property of the window.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Title(HWND w)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: win32_window_ids CLASS\n", stderr);
        return 2;
    }
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, argv[1], nullptr)) != nullptr;) {
        const auto id = reinterpret_cast<ULONG_PTR>(GetPropA(w, "__wine_x11_whole_window"));
        if (id != 0)
            std::printf("%lu\t%s\n", static_cast<unsigned long>(id), Utf8(Title(w)).c_str());
    }
    return 0;
}
