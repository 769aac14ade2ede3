// What a screen reader sees of the menu's main window, asked as one does: the client
// object of the first window of the class named by the argument (AccessibleObjectFromWindow). Prints one
// line per child, "role<TAB>name<TAB>description<TAB>state<TAB>default action", with the
// role as its number, then "focus N foreground yes|no": the child accFocus names (0:
// none of them) and whether the window is the foreground window; with a second
// argument, runs the default action of the child of that name and prints "pressed".
// Exits 1 when the window or the child is not found.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(BSTR text)
{
    if (text == nullptr)
        return "";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    SysFreeString(text);
    return out;
}

std::wstring Wide(const char* text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    CoInitialize(nullptr);
    HWND window = FindWindowW(Wide(argv[1]).c_str(), nullptr);
    IAccessible* client = nullptr;
    if (window == nullptr ||
        FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&client)))) {
        std::printf("no accessible window\n");
        return 1;
    }
    long count = 0;
    client->get_accChildCount(&count);
    int found = argc < 3 ? 0 : -1;
    for (long i = 1; i <= count; ++i) {
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = i;
        VARIANT role;
        VARIANT state;
        VariantInit(&role);
        VariantInit(&state);
        BSTR name = nullptr;
        BSTR description = nullptr;
        BSTR action = nullptr;
        client->get_accRole(child, &role);
        client->get_accState(child, &state);
        client->get_accName(child, &name);
        client->get_accDescription(child, &description);
        client->get_accDefaultAction(child, &action);
        const std::string text = Utf8(name);
        std::printf("%ld\t%s\t%s\t%ld\t%s\n", role.vt == VT_I4 ? role.lVal : -1L, text.c_str(),
                    Utf8(description).c_str(), state.vt == VT_I4 ? state.lVal : -1L, Utf8(action).c_str());
        if (argc >= 3 && text == argv[2] && SUCCEEDED(client->accDoDefaultAction(child))) {
            std::printf("pressed\n");
            found = 0;
        }
    }
    VARIANT focus;
    VariantInit(&focus);
    client->get_accFocus(&focus);
    std::printf("focus %ld foreground %s\n", focus.vt == VT_I4 ? focus.lVal : 0L,
                GetForegroundWindow() == window ? "yes" : "no");
    VariantClear(&focus);
    client->Release();
    CoUninitialize();
    std::fflush(stdout);
    return found == 0 ? 0 : 1;
}
