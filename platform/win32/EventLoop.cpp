// The Win32 backend's lifetime, event loop, screen, message boxes and embedded
// resources, and the choice of this backend at start.
#include "platform/Platform.h"
#include "platform/os/win32/Utf16.h"
#include "platform/win32/Win32Backend.h"

#include <commctrl.h>

#include <memory>

namespace platform {

namespace {

using vcl::TPoint;
using vcl::TRect;

constexpr const wchar_t* WorkClass = L"AnaisWork";
// To the work window: lParam is a std::function<void()> that it runs and deletes.
constexpr UINT WM_RUNWORK = WM_APP + 1;

using Work = std::function<void()>;

LRESULT CALLBACK WorkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_RUNWORK)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    const std::unique_ptr<Work> work(reinterpret_cast<Work*>(lParam));
    (*work)();
    return 0;
}

// MB_TOPMOST is not honoured everywhere (Wine leaves it aside), so the message box is
// also raised above the program's windows as it is first activated.
HHOOK BoxHook = nullptr;

LRESULT CALLBACK RaiseBox(int code, WPARAM wParam, LPARAM lParam)
{
    const HHOOK hook = BoxHook;
    if (code == HCBT_ACTIVATE) {
        SetWindowPos(reinterpret_cast<HWND>(wParam), HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        UnhookWindowsHookEx(hook);
        BoxHook = nullptr;
    }
    return CallNextHookEx(hook, code, wParam, lParam);
}

} // namespace

Win32Backend::~Win32Backend()
{
    FBrowsers.clear();
    while (!FWindows.empty())
        DestroyWindow(FWindows.begin()->first);
    if (FWorkWindow != nullptr) {
        // Work still waiting is dropped.
        MSG message;
        while (PeekMessageW(&message, FWorkWindow, WM_RUNWORK, WM_RUNWORK, PM_REMOVE))
            delete reinterpret_cast<Work*>(message.lParam);
        ::DestroyWindow(FWorkWindow);
        UnregisterClassW(WorkClass, GetModuleHandleW(nullptr));
    }
    if (FClassRegistered)
        UnregisterClassW(FormClass, GetModuleHandleW(nullptr));
    for (const std::wstring& name : FRoleClasses)
        UnregisterClassW(name.c_str(), GetModuleHandleW(nullptr));
    if (FOleStarted)
        OleUninitialize();
}

// OLE for the browser control (this thread becomes a single-threaded apartment), the
// common controls for tooltips, the window class, and a first window to learn that
// there is a desktop. The reason when one of them fails, or empty text.
std::string Win32Backend::Start()
{
    const HRESULT ole = OleInitialize(nullptr);
    if (FAILED(ole))
        return "OLE cannot be initialised (error " + HexCode(static_cast<unsigned long>(ole)) + ")";
    FOleStarted = true;
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterFormClass(FormClass))
        return "the window class cannot be registered (error " + std::to_string(GetLastError()) + ")";
    FClassRegistered = true;
    HWND probe = CreateWindowExW(0, FormClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    if (probe == nullptr)
        return "no window can be created on this desktop (error " + std::to_string(GetLastError()) + ")";
    ::DestroyWindow(probe);
    // A message-only window for work from other threads: posted to a window, it
    // also reaches a modal loop such as a message box's.
    WNDCLASSEXW work{};
    work.cbSize = sizeof work;
    work.lpfnWndProc = WorkProc;
    work.hInstance = instance;
    work.lpszClassName = WorkClass;
    if (RegisterClassExW(&work) == 0)
        return "the window class cannot be registered (error " + std::to_string(GetLastError()) + ")";
    FWorkWindow = CreateWindowExW(0, WorkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (FWorkWindow == nullptr)
        return "no message window can be created (error " + std::to_string(GetLastError()) + ")";
    return {};
}

void Win32Backend::RunLoop()
{
    ++FLoopDepth;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        Dispatch(message);
    --FLoopDepth;
}

void Win32Backend::QuitLoop()
{
    if (FLoopDepth > 0)
        PostQuitMessage(0);
}

void Win32Backend::ProcessPendingEvents()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The loop that asked to end is further out: it still has to see it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Dispatch(message);
    }
}

void Win32Backend::RunOnGuiThread(std::function<void()> work)
{
    auto* held = new Work(std::move(work));
    if (!PostMessageW(FWorkWindow, WM_RUNWORK, 0, reinterpret_cast<LPARAM>(held)))
        delete held;
}

// Windows paints only once the queue is empty: posted work would run before.
void Win32Backend::AfterFirstFrame(std::function<void()> work) { RunOnGuiThread(std::move(work)); }

TPoint Win32Backend::ScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// The primary monitor's, less the taskbar; the whole screen should the call fail.
TRect Win32Backend::WorkArea()
{
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return {area.left, area.top, area.right, area.bottom};
}

void Win32Backend::SetCursor(vcl::TCursor cursor)
{
    FCursor = cursor;
    // The pointer may rest over one of our windows: ask it for its cursor now
    // instead of at the next move.
    POINT p;
    if (!GetCursorPos(&p))
        return;
    HWND under = WindowFromPoint(p);
    if (WindowOf(under) == nullptr)
        return;
    const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

// Above every window. Without an owner and not task-modal, so that the program's
// windows, Exit among them, go on working while it shows.
void Win32Backend::MessageBox(const std::string& title, const std::string& text, bool error)
{
    BoxHook = SetWindowsHookExW(WH_CBT, RaiseBox, nullptr, GetCurrentThreadId());
    MessageBoxW(nullptr, os::Utf16(text).c_str(), os::Utf16(title).c_str(),
                MB_OK | (error ? MB_ICONERROR : 0) | MB_TOPMOST);
    if (BoxHook != nullptr)
        UnhookWindowsHookEx(BoxHook);
    BoxHook = nullptr;
}

std::string Win32Backend::LoadResource(const std::string& path)
{
    return LoadEmbeddedResource(path);
}

std::string LoadEmbeddedResource(const std::string& path)
{
    HRSRC found = FindResourceW(nullptr, os::Utf16(path).c_str(), RT_RCDATA);
    HGLOBAL loaded = found != nullptr ? ::LoadResource(nullptr, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        throw vcl::EFrameworkError("The resource " + path + " cannot be read");
    return std::string(static_cast<const char*>(data), SizeofResource(nullptr, found));
}

void Win32Backend::Dispatch(MSG& message)
{
    for (auto& [id, browser] : FBrowsers)
        browser->NoteReaderInput(message);
    if (FormKey(message))
        return;
    for (auto& [id, browser] : FBrowsers) {
        if (browser->TranslateKey(message))
            return;
        if (browser->TabPassesThrough(message)) {
            PageTabbedOut(*browser);
            return;
        }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// The backend fails only where the system refuses its windows or OLE.
bool OpenPageWithoutDesktop(const std::string& page)
{
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", os::Utf16Arg(page.c_str()).c_str(), nullptr,
                                                   nullptr, SW_SHOWNORMAL)) > 32;
}

void TellWithoutDesktop(const std::string& text, bool error)
{
    MessageBoxW(nullptr, os::Utf16Arg(text.c_str()).c_str(), L"anais", MB_OK | (error ? MB_ICONERROR : MB_ICONWARNING));
}

std::unique_ptr<vcl::Backend> CreateDesktopBackend(TDesktopFailure& failure)
{
    auto backend = std::make_unique<Win32Backend>();
    const std::string error = backend->Start();
    if (!error.empty()) {
        failure = {TNoDesktop::SystemRefused, error};
        return nullptr;
    }
    return backend;
}

} // namespace platform
