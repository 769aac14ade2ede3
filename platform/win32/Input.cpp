// The Win32 backend's window procedure: the pointer, the keys, the hints, the cursor,
// screen readers and the end of the session, handed to the window's form.
#include "platform/os/win32/Taskbar.h"
#include "platform/os/win32/Utf16.h"
#include "platform/win32/Win32Backend.h"

#include <commctrl.h>
#include <windowsx.h>

namespace platform {

namespace {

using vcl::TPoint;

TPoint PointOf(LPARAM lParam)
{
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// One tool over the whole client area; its text is asked for when it shows. Made
// for the first hint, so a form without hints has none (Wine, for one, then no
// longer makes the form topmost).
void AddTooltip(Win32FormWindow& w)
{
    w.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, w.hwnd, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (w.tooltip == nullptr)
        return; // the form goes without hints
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE; // what every version of the common controls takes
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = w.hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(w.hwnd);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(w.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The tool is the whole window, so the tooltip would keep the first control's text
// while the pointer moves on; restarting it makes it ask again.
void RefreshHint(Win32FormWindow& w, TPoint p)
{
    std::wstring hint = os::Utf16(w.client->HintAt(p));
    if (hint == w.hint)
        return;
    w.hint = std::move(hint);
    if (w.tooltip == nullptr)
        AddTooltip(w);
    if (w.tooltip == nullptr)
        return;
    SendMessageW(w.tooltip, TTM_ACTIVATE, FALSE, 0);
    SendMessageW(w.tooltip, TTM_ACTIVATE, TRUE, 0);
}

} // namespace

HCURSOR CursorFor(vcl::TCursor cursor)
{
    return LoadCursorW(nullptr, cursor == vcl::crHandPoint ? IDC_HAND : IDC_ARROW);
}

// The window procedure's work; false leaves the message to the default handling.
bool Win32Backend::Handle(Win32FormWindow& w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_PAINT: {
        // Drawn first, so that what the drawing invalidates is put on the screen too.
        w.client->PaintPending();
        PAINTSTRUCT paint;
        HDC screen = BeginPaint(w.hwnd, &paint);
        const RECT& r = paint.rcPaint;
        BitBlt(screen, r.left, r.top, r.right - r.left, r.bottom - r.top, w.surface, r.left, r.top, SRCCOPY);
        EndPaint(w.hwnd, &paint);
        return true;
    }
    case WM_ERASEBKGND:
        result = 1; // the surface covers everything
        return true;
    case WM_MOUSEMOVE:
        if (!w.trackingLeave) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, w.hwnd, 0};
            w.trackingLeave = TrackMouseEvent(&track) != FALSE;
        }
        w.client->MouseMove(PointOf(lParam));
        RefreshHint(w, PointOf(lParam));
        return true;
    case WM_MOUSELEAVE:
        w.trackingLeave = false;
        w.client->MouseLeave();
        return true;
    case WM_LBUTTONDOWN:
        SetCapture(w.hwnd);
        w.client->MouseDown(PointOf(lParam));
        return true;
    case WM_LBUTTONUP:
        ReleaseCapture();
        w.client->MouseUp(PointOf(lParam));
        return true;
    case WM_SETCURSOR:
        // Over the form itself; the browser's windows keep their own cursors.
        if (reinterpret_cast<HWND>(wParam) != w.hwnd || LOWORD(lParam) != HTCLIENT || FCursor == vcl::crDefault)
            return false;
        ::SetCursor(CursorFor(FCursor));
        result = TRUE;
        return true;
    case WM_NOTIFY: {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        if (info->hdr.hwndFrom != w.tooltip || info->hdr.code != TTN_GETDISPINFOW)
            return false;
        info->lpszText = w.hint.data();
        info->hinst = nullptr;
        return true;
    }
    case WM_CLOSE:
        w.client->CloseRequested(); // the framework decides what closing means
        return true;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            WindowActivated(w);
        return false;
    // A form with controls shows them to screen readers; others (the viewer, whose
    // browser is a window of its own) are the system's standard client object.
    case WM_GETOBJECT:
        if (static_cast<LONG>(lParam) != OBJID_CLIENT || w.client->AccessibleItems().empty())
            return false;
        if (w.accessible == nullptr)
            w.accessible = new FormAccessible(w.hwnd, w.client,
                                              [this](std::function<void()> work) { RunOnGuiThread(std::move(work)); });
        result = LresultFromObject(IID_IAccessible, wParam, w.accessible);
        return true;
    // The session may end without the main window being destroyed: the taskbar
    // comes back first.
    case WM_QUERYENDSESSION:
        os::SessionEnding(true);
        result = TRUE;
        return true;
    case WM_ENDSESSION:
        os::SessionEnding(wParam != FALSE);
        return true;
    default:
        return false;
    }
}

// One focus drawn at a time: the program's other windows draw none while this one has
// the keyboard.
void Win32Backend::WindowActivated(Win32FormWindow& w)
{
    for (const auto& [id, other] : FWindows)
        if (other.get() != &w && other->client != nullptr)
            other->client->KeyboardTakenByOther();
}

// A Tab that the page did not use leaves it, past its last element (or, with Shift,
// before its first), for its form to place.
void Win32Backend::PageTabbedOut(const WebBrowserHost& browser)
{
    Win32FormWindow* w = WindowOf(GetAncestor(browser.Window(), GA_ROOT));
    if (w != nullptr && w->client != nullptr)
        w->client->BrowserFocusLeft(GetKeyState(VK_SHIFT) >= 0);
}

// The form's own keys (Tab, F6, Ctrl+plus, Alt+F4 ...) come first, also while its
// browser has the keyboard.
bool Win32Backend::FormKey(const MSG& message)
{
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
        return false;
    Win32FormWindow* w = WindowOf(GetAncestor(message.hwnd, GA_ROOT));
    if (w == nullptr || w->client == nullptr)
        return false;
    const vcl::TShiftState shift{GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
    return w->client->KeyDown(static_cast<vcl::TKey>(message.wParam), shift);
}

} // namespace platform
