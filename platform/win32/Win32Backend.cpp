// The Win32 + GDI backend: popup windows whose content is a 32-bit DIB section the
// framework draws on, put on the screen by WM_PAINT and by direct flushes; the
// WebBrowser control in a child window; the W calls throughout, the framework's UTF-8
// text converted at each.
#include "platform/Platform.h"
#include "platform/os/win32/Taskbar.h"
#include "platform/os/win32/Utf16.h"
#include "platform/win32/FormAccessible.h"
#include "platform/win32/WebBrowserHost.h"
#include "platform/win32/Win32.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace platform {

namespace {

using vcl::BrowserId;
using vcl::TColor;
using vcl::TPoint;
using vcl::TRect;
using vcl::WindowId;

constexpr const wchar_t* FormClass = L"AnaisForm";
constexpr const wchar_t* WorkClass = L"AnaisWork";
// To the work window: lParam is a std::function<void()> that it runs and deletes.
constexpr UINT WM_RUNWORK = WM_APP + 1;
constexpr WORD ProgramIcon = 1;

class Win32Backend;

struct Window {
    Win32Backend* backend = nullptr;
    vcl::WindowClient* client = nullptr;
    HWND hwnd = nullptr;
    HWND tooltip = nullptr;
    HDC surface = nullptr; // a memory DC holding the DIB section
    HBITMAP bitmap = nullptr;
    HGDIOBJ firstBitmap = nullptr;
    int width = 0;
    int height = 0;
    TColor color = vcl::clBtnFace;
    bool trackingLeave = false;
    std::wstring hint; // the tooltip's text while it shows
    HICON icons[2] = {nullptr, nullptr}; // ICON_SMALL, ICON_BIG
    FormAccessible* accessible = nullptr;  // made when a screen reader first asks
};

RECT ToRect(const TRect& r)
{
    return {r.Left, r.Top, r.Right, r.Bottom};
}

TPoint PointOf(LPARAM lParam)
{
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// What a form with a border has beyond a borderless one.
constexpr DWORD FrameBits = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

DWORD StyleBits(bool borderless)
{
    return WS_POPUP | WS_CLIPCHILDREN | (borderless ? 0 : FrameBits);
}

// The framework's sizes are client sizes; a window with a caption is larger.
SIZE OuterSize(HWND hwnd, int width, int height)
{
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    return {r.right - r.left, r.bottom - r.top};
}

BITMAPINFO TopDown32(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

void Fill(HDC dc, const RECT& r, TColor color)
{
    HBRUSH brush = CreateSolidBrush(color); // TColor is a COLORREF
    ::FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Drawing on a surface confined to the clip rectangle, and everything the drawing
// selects into the DC undone afterwards.
class ClipScope {
public:
    ClipScope(HDC dc, const TRect& clip) : FDC(dc), FSaved(SaveDC(dc))
    {
        IntersectClipRect(dc, clip.Left, clip.Top, clip.Right, clip.Bottom);
    }
    ~ClipScope() { RestoreDC(FDC, FSaved); }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    HDC FDC;
    int FSaved;
};

bool Opaque(const vcl::TPixels& pixels)
{
    return std::all_of(pixels.argb.begin(), pixels.argb.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
}

void BlendPixels(HDC dc, const TRect& rect, const vcl::TPixels& pixels)
{
    const BITMAPINFO info = TopDown32(pixels.width, pixels.height);
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (picture == nullptr)
        throw vcl::EFrameworkError("A picture of " + std::to_string(pixels.width) + " x " +
                                   std::to_string(pixels.height) + " pixels cannot be drawn");
    // 0xAARRGGBB in memory is the DIB's blue, green, red, alpha.
    vcl::Premultiply(pixels, static_cast<std::uint32_t*>(bits));
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ first = SelectObject(source, picture);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0, pixels.width, pixels.height,
               blend);
    SelectObject(source, first);
    DeleteDC(source);
    DeleteObject(picture);
}

// The entry of an .ico file nearest to size pixels (the deeper one between equals), as
// an icon; null when the data holds none.
HICON IconFromFile(const std::string& data, int size)
{
    auto word = [&data](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(data[at]) |
                                     static_cast<unsigned char>(data[at + 1]) << 8);
    };
    auto dword = [&word](std::size_t at) { return word(at) | word(at + 2) << 16; };
    if (data.size() < 6 || word(0) != 0 || word(2) != 1)
        return nullptr;
    const std::size_t count = word(4);
    std::size_t best = 0;
    int bestDistance = 0;
    unsigned bestBits = 0;
    for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= data.size(); ++i) {
        const std::size_t entry = 6 + 16 * i;
        const int width = data[entry] == 0 ? 256 : static_cast<unsigned char>(data[entry]);
        const int distance = std::abs(width - size);
        const unsigned bits = word(entry + 6);
        if (best == 0 || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
            best = entry;
            bestDistance = distance;
            bestBits = bits;
        }
    }
    if (best == 0)
        return nullptr;
    const std::size_t bytes = dword(best + 8);
    const std::size_t offset = dword(best + 12);
    if (offset > data.size() || bytes > data.size() - offset)
        return nullptr;
    auto* image = reinterpret_cast<PBYTE>(const_cast<char*>(data.data() + offset));
    return CreateIconFromResourceEx(image, static_cast<DWORD>(bytes), TRUE, 0x00030000, size, size,
                                    LR_DEFAULTCOLOR);
}

HCURSOR CursorFor(vcl::TCursor cursor)
{
    return LoadCursorW(nullptr, cursor == vcl::crHandPoint ? IDC_HAND : IDC_ARROW);
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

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

class Win32Backend final : public vcl::Backend {
public:
    Win32Backend() = default;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    ~Win32Backend() override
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
    std::string Start()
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

    void RunLoop() override
    {
        ++FLoopDepth;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            Dispatch(message);
        --FLoopDepth;
    }

    void QuitLoop() override
    {
        if (FLoopDepth > 0)
            PostQuitMessage(0);
    }

    void ProcessPendingEvents() override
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

    void RunOnGuiThread(std::function<void()> work) override
    {
        auto* held = new Work(std::move(work));
        if (!PostMessageW(FWorkWindow, WM_RUNWORK, 0, reinterpret_cast<LPARAM>(held)))
            delete held;
    }

    // Windows paints only once the queue is empty: posted work would run before.
    void AfterFirstFrame(std::function<void()> work) override { RunOnGuiThread(std::move(work)); }

    TPoint ScreenSize() override { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

    // The primary monitor's, less the taskbar; the whole screen should the call fail.
    TRect WorkArea() override
    {
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
        return {area.left, area.top, area.right, area.bottom};
    }

    void SetCursor(vcl::TCursor cursor) override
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
    void MessageBox(const std::string& title, const std::string& text, bool error) override
    {
        BoxHook = SetWindowsHookExW(WH_CBT, RaiseBox, nullptr, GetCurrentThreadId());
        MessageBoxW(nullptr, os::Utf16(text).c_str(), os::Utf16(title).c_str(),
                    MB_OK | (error ? MB_ICONERROR : 0) | MB_TOPMOST);
        if (BoxHook != nullptr)
            UnhookWindowsHookEx(BoxHook);
        BoxHook = nullptr;
    }

    std::string LoadResource(const std::string& path) override { return LoadEmbeddedResource(path); }

    static bool RegisterFormClass(const wchar_t* name)
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = FormProc;
        type.hInstance = instance;
        type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ProgramIcon));
        type.hCursor = CursorFor(vcl::crDefault);
        type.lpszClassName = name;
        return RegisterClassExW(&type) != 0;
    }

    // A class of its own for each role, so that other programs tell the windows apart
    // whatever their titles.
    const wchar_t* ClassFor(const std::string& role)
    {
        if (role.empty())
            return FormClass;
        auto [it, added] = FRoleClasses.insert(os::Utf16(role));
        if (added && !RegisterFormClass(it->c_str())) {
            const DWORD error = GetLastError();
            FRoleClasses.erase(it);
            throw vcl::EFrameworkError("The window class " + role + " cannot be registered (error " +
                                       std::to_string(error) + ")");
        }
        return it->c_str();
    }

    WindowId CreateWindow(vcl::WindowClient* client, const vcl::WindowStyle& style) override
    {
        auto w = std::make_unique<Window>();
        w->backend = this;
        w->client = client;
        w->hwnd = CreateWindowExW(0, ClassFor(style.role), os::Utf16(style.title).c_str(), StyleBits(style.borderless),
                                  0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), w.get());
        if (w->hwnd == nullptr)
            throw vcl::EFrameworkError("A window cannot be created (error " + std::to_string(GetLastError()) + ")");
        const WindowId id = reinterpret_cast<WindowId>(w.get());
        Window& raw = *w;
        FWindows[id] = std::move(w);
        SetWindowStyle(id, style);
        ResizeSurface(raw, 1, 1);
        return id;
    }

    void DestroyWindow(WindowId id) override
    {
        auto it = FWindows.find(id);
        if (it == FWindows.end())
            return;
        Window& w = *it->second;
        if (w.accessible != nullptr)
            w.accessible->Detach();
        SetWindowLongPtrW(w.hwnd, GWLP_USERDATA, 0); // what comes while it goes is not ours
        ::DestroyWindow(w.hwnd);                     // its tooltip, which it owns, too
        for (HICON icon : w.icons)
            if (icon != nullptr)
                DestroyIcon(icon);
        SelectObject(w.surface, w.firstBitmap);
        DeleteObject(w.bitmap);
        DeleteDC(w.surface);
        FWindows.erase(it);
    }

    void SetWindowStyle(WindowId id, const vcl::WindowStyle& style) override
    {
        Window& w = At(id);
        const auto old = static_cast<DWORD>(GetWindowLongPtrW(w.hwnd, GWL_STYLE));
        const DWORD frame = StyleBits(style.borderless) & FrameBits;
        if ((old & FrameBits) != frame) {
            SetWindowLongPtrW(w.hwnd, GWL_STYLE, static_cast<LONG_PTR>((old & ~FrameBits) | frame));
            const SIZE outer = OuterSize(w.hwnd, w.width, w.height);
            SetWindowPos(w.hwnd, nullptr, 0, 0, outer.cx, outer.cy,
                         SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // An owned window stays above its owner, and only above it.
        const HWND owner = style.owner != 0 ? At(style.owner).hwnd : nullptr;
        if (reinterpret_cast<HWND>(GetWindowLongPtrW(w.hwnd, GWLP_HWNDPARENT)) != owner)
            SetWindowLongPtrW(w.hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
        const bool topmost = (GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        if (topmost != style.stayOnTop)
            SetWindowPos(w.hwnd, style.stayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetWindowTextW(w.hwnd, os::Utf16(style.title).c_str());
        w.color = style.color;
    }

    void SetWindowIcon(WindowId id, const std::string& icoData) override
    {
        Window& w = At(id);
        const int sizes[2] = {GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CXICON)};
        for (WPARAM kind : {ICON_SMALL, ICON_BIG}) {
            HICON icon = IconFromFile(icoData, sizes[kind]);
            if (icon == nullptr)
                continue;
            SendMessageW(w.hwnd, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon));
            if (w.icons[kind] != nullptr)
                DestroyIcon(w.icons[kind]);
            w.icons[kind] = icon;
        }
    }

    // Not aware of the display's scale: Windows enlarges the whole window itself.
    int WindowScale(WindowId) override { return 1; }
    // Not aware of the display's scale: Windows enlarges the whole program itself.
    int DesktopScale() override { return 1; }
    int Scale() override { return 1; }
    void SetScale(int) override {}

    void SetWindowBounds(WindowId id, const TRect& r) override
    {
        Window& w = At(id);
        const int width = std::max(1, r.Width());
        const int height = std::max(1, r.Height());
        const SIZE outer = OuterSize(w.hwnd, width, height);
        ResizeSurface(w, width, height);
        SetWindowPos(w.hwnd, nullptr, r.Left, r.Top, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void ShowWindow(WindowId id) override
    {
        HWND hwnd = At(id).hwnd;
        ::ShowWindow(hwnd, SW_SHOW);
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }

    void HideWindow(WindowId id) override { ::ShowWindow(At(id).hwnd, SW_HIDE); }

    bool IsWindowActive(WindowId id) override { return GetActiveWindow() == At(id).hwnd; }

    void FocusWindow(WindowId id) override
    {
        HWND hwnd = At(id).hwnd;
        SetForegroundWindow(hwnd);
        SetFocus(hwnd);
    }

    void AccessibleChanged(WindowId id) override
    {
        Window& w = At(id);
        if (w.accessible != nullptr)
            w.accessible->Changed();
    }

    // What the window does not handle itself goes to the system's default handling.
    void PostToWindow(WindowId id, unsigned msg) override { PostMessageW(At(id).hwnd, msg, 0, 0); }

    void FillRect(WindowId id, const TRect& rect, const TRect& clip, TColor color) override
    {
        Window& w = At(id);
        ClipScope scope(w.surface, clip);
        Fill(w.surface, ToRect(rect), color);
    }

    void FrameRect(WindowId id, const TRect& rect, const TRect& clip, TColor color, bool dashed) override
    {
        Window& w = At(id);
        HPEN pen = CreatePen(dashed ? PS_DASH : PS_SOLID, 1, color);
        {
            ClipScope scope(w.surface, clip);
            SelectObject(w.surface, pen);
            SelectObject(w.surface, GetStockObject(NULL_BRUSH));
            SetBkMode(w.surface, TRANSPARENT); // the gaps of a dashed frame show what is beneath
            Rectangle(w.surface, rect.Left, rect.Top, rect.Right, rect.Bottom);
        }
        DeleteObject(pen);
    }

    void StretchDraw(WindowId id, const TRect& rect, const TRect& clip, const vcl::TPixels& pixels) override
    {
        if (pixels.width <= 0 || pixels.height <= 0 || rect.Width() == 0 || rect.Height() == 0)
            return;
        Window& w = At(id);
        ClipScope scope(w.surface, clip);
        if (!Opaque(pixels)) {
            BlendPixels(w.surface, rect, pixels);
            return;
        }
        const BITMAPINFO info = TopDown32(pixels.width, pixels.height);
        SetStretchBltMode(w.surface, COLORONCOLOR);
        StretchDIBits(w.surface, rect.Left, rect.Top, rect.Width(), rect.Height(), 0, 0, pixels.width, pixels.height,
                      pixels.argb.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }

    void InvalidateRect(WindowId id, const TRect& r) override
    {
        const RECT area = ToRect(r);
        ::InvalidateRect(At(id).hwnd, &area, FALSE);
    }

    void FlushRect(WindowId id, const TRect& r) override
    {
        Window& w = At(id);
        HDC screen = GetDC(w.hwnd);
        BitBlt(screen, r.Left, r.Top, r.Width(), r.Height(), w.surface, r.Left, r.Top, SRCCOPY);
        ReleaseDC(w.hwnd, screen);
    }

    BrowserId CreateBrowser(WindowId id, const TRect& bounds, vcl::BrowserClient* client) override
    {
        auto host = std::make_unique<WebBrowserHost>(At(id).hwnd, bounds, client);
        const BrowserId bid = host->Id();
        FBrowsers[bid] = std::move(host);
        return bid;
    }

    void DestroyBrowser(BrowserId id) override { FBrowsers.erase(id); }

    void SetBrowserBounds(BrowserId id, const TRect& bounds) override { BrowserAt(id).SetBounds(bounds); }

    void SetBrowserVisible(BrowserId id, bool visible) override { BrowserAt(id).SetVisible(visible); }

    void Navigate(BrowserId id, const std::string& address) override { BrowserAt(id).Navigate(address); }

    // Windows' own engine is always there: the pages never go to the web browser.
    void SetBrowserTexts(const vcl::BrowserTexts&) override {}

    void FocusBrowser(BrowserId id, bool) override { BrowserAt(id).Focus(); }

    void SetBrowserZoom(BrowserId id, double zoom) override { BrowserAt(id).SetZoom(zoom); }

    // The window procedure's work; false leaves the message to the default handling.
    bool Handle(Window& w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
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

private:
    Window& At(WindowId id) { return *FWindows.at(id); }
    WebBrowserHost& BrowserAt(BrowserId id) { return *FBrowsers.at(id); }

    Window* WindowOf(HWND hwnd)
    {
        for (auto& [id, w] : FWindows)
            if (w->hwnd == hwnd)
                return w.get();
        return nullptr;
    }

    // The form's own keys (Tab, F6, Ctrl+plus, Alt+F4 ...) come first, also while its
    // browser has the keyboard.
    bool FormKey(const MSG& message)
    {
        if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
            return false;
        Window* w = WindowOf(GetAncestor(message.hwnd, GA_ROOT));
        if (w == nullptr || w->client == nullptr)
            return false;
        const vcl::TShiftState shift{GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
        return w->client->KeyDown(static_cast<vcl::TKey>(message.wParam), shift);
    }

    void Dispatch(MSG& message)
    {
        if (FormKey(message))
            return;
        for (auto& [id, browser] : FBrowsers)
            if (browser->TranslateKey(message))
                return;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    static void ResizeSurface(Window& w, int width, int height)
    {
        if (w.bitmap != nullptr && w.width == width && w.height == height)
            return;
        const BITMAPINFO info = TopDown32(width, height);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr)
            throw vcl::EFrameworkError("A window surface of " + std::to_string(width) + " x " +
                                       std::to_string(height) + " pixels cannot be made");
        HDC surface = CreateCompatibleDC(nullptr);
        HGDIOBJ first = SelectObject(surface, bitmap);
        Fill(surface, {0, 0, width, height}, w.color);
        if (w.bitmap != nullptr) {
            BitBlt(surface, 0, 0, w.width, w.height, w.surface, 0, 0, SRCCOPY);
            SelectObject(w.surface, w.firstBitmap);
            DeleteObject(w.bitmap);
            DeleteDC(w.surface);
        }
        w.surface = surface;
        w.bitmap = bitmap;
        w.firstBitmap = first;
        w.width = width;
        w.height = height;
    }

    // One tool over the whole client area; its text is asked for when it shows. Made
    // for the first hint, so a form without hints has none (Wine, for one, then no
    // longer makes the form topmost).
    static void AddTooltip(Window& w)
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
    static void RefreshHint(Window& w, TPoint p)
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

    std::map<WindowId, std::unique_ptr<Window>> FWindows;
    std::map<BrowserId, std::unique_ptr<WebBrowserHost>> FBrowsers;
    vcl::TCursor FCursor = vcl::crDefault;
    int FLoopDepth = 0;
    bool FOleStarted = false;
    bool FClassRegistered = false;
    std::set<std::wstring> FRoleClasses;
    HWND FWorkWindow = nullptr;
};

// The framework's callbacks never throw, so nothing leaves a window procedure.
LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* created = static_cast<Window*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (created != nullptr)
            created->hwnd = hwnd; // before CreateWindowExW returns it
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (w == nullptr || w->client == nullptr)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    const bool handled = w->backend->Handle(*w, msg, wParam, lParam, result);
    return handled ? result : DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace

std::string LoadEmbeddedResource(const std::string& path)
{
    HRSRC found = FindResourceW(nullptr, os::Utf16(path).c_str(), RT_RCDATA);
    HGLOBAL loaded = found != nullptr ? ::LoadResource(nullptr, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        throw vcl::EFrameworkError("The resource " + path + " cannot be read");
    return std::string(static_cast<const char*>(data), SizeofResource(nullptr, found));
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
