// The Win32 + GDI backend: popup windows whose content is a 32-bit DIB section the
// framework draws on, put on the screen by WM_PAINT and by direct flushes; the
// WebBrowser control in a child window; the W calls throughout, the framework's UTF-8
// text converted at each. Its files: Windows.cpp (windows and drawing), Input.cpp (the
// window procedure's messages: pointer, keys, hints, screen readers, the session's end),
// EventLoop.cpp (the loop, the screen, dialogs and resources), Browsers.cpp (the
// browser controls).
#pragma once

#include "platform/framework/Backend.h"
#include "platform/win32/FormAccessible.h"
#include "platform/win32/WebBrowserHost.h"
#include "platform/win32/Win32.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace platform {

class Win32Backend;

struct Win32FormWindow {
    Win32Backend* backend = nullptr;
    vcl::WindowClient* client = nullptr;
    HWND hwnd = nullptr;
    HWND tooltip = nullptr;
    HDC surface = nullptr; // a memory DC holding the DIB section
    HBITMAP bitmap = nullptr;
    HGDIOBJ firstBitmap = nullptr;
    int width = 0;
    int height = 0;
    vcl::TColor color = vcl::clBtnFace;
    bool trackingLeave = false;
    std::wstring hint; // the tooltip's text while it shows
    HICON icons[2] = {nullptr, nullptr}; // ICON_SMALL, ICON_BIG
    FormAccessible* accessible = nullptr;  // made when a screen reader first asks
};

HCURSOR CursorFor(vcl::TCursor cursor);

class Win32Backend final : public vcl::Backend {
public:
    Win32Backend() = default;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    // Lifetime, event loop, screen, dialogs, resources (EventLoop.cpp).
    ~Win32Backend() override;
    std::string Start();
    void RunLoop() override;
    void QuitLoop() override;
    void ProcessPendingEvents() override;
    void RunOnGuiThread(std::function<void()> work) override;
    void AfterFirstFrame(std::function<void()> work) override;
    vcl::TPoint ScreenSize() override;
    vcl::TRect WorkArea() override;
    void SetCursor(vcl::TCursor cursor) override;
    void MessageBox(const std::string& title, const std::string& text, bool error) override;
    std::string LoadResource(const std::string& path) override;

    // Windows and drawing (Windows.cpp).
    vcl::WindowId CreateWindow(vcl::WindowClient* client, const vcl::WindowStyle& style) override;
    void DestroyWindow(vcl::WindowId id) override;
    void SetWindowStyle(vcl::WindowId id, const vcl::WindowStyle& style) override;
    void SetWindowIcon(vcl::WindowId id, const std::string& icoData) override;
    int WindowScale(vcl::WindowId id) override;
    // Not aware of the display's scale: Windows enlarges the whole program itself.
    int DesktopScale() override { return 1; }
    int Scale() override { return 1; }
    void SetScale(int) override {}
    void SetWindowBounds(vcl::WindowId id, const vcl::TRect& r) override;
    void ShowWindow(vcl::WindowId id) override;
    void HideWindow(vcl::WindowId id) override;
    bool IsWindowActive(vcl::WindowId id) override;
    void FocusWindow(vcl::WindowId id) override;
    void AccessibleChanged(vcl::WindowId id) override;
    void PostToWindow(vcl::WindowId id, unsigned msg) override;
    void FillRect(vcl::WindowId id, const vcl::TRect& rect, const vcl::TRect& clip, vcl::TColor color) override;
    void FrameRect(vcl::WindowId id, const vcl::TRect& rect, const vcl::TRect& clip, vcl::TColor color,
                   bool dashed) override;
    void StretchDraw(vcl::WindowId id, const vcl::TRect& rect, const vcl::TRect& clip,
                     const vcl::TPixels& pixels) override;
    void InvalidateRect(vcl::WindowId id, const vcl::TRect& r) override;
    void FlushRect(vcl::WindowId id, const vcl::TRect& r) override;

    // Browser controls (Browsers.cpp).
    vcl::BrowserId CreateBrowser(vcl::WindowId id, const vcl::TRect& bounds, vcl::BrowserClient* client) override;
    void DestroyBrowser(vcl::BrowserId id) override;
    void SetBrowserBounds(vcl::BrowserId id, const vcl::TRect& bounds) override;
    void SetBrowserVisible(vcl::BrowserId id, bool visible) override;
    void Navigate(vcl::BrowserId id, const std::string& address) override;
    void SetBrowserTexts(const vcl::BrowserTexts& texts) override;
    void FocusBrowser(vcl::BrowserId id, bool forward) override;
    void SetBrowserZoom(vcl::BrowserId id, double zoom) override;

    // The window procedure's work (Input.cpp).
    bool Handle(Win32FormWindow& w, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    static constexpr const wchar_t* FormClass = L"AnaisForm";

    // Windows.cpp.
    static bool RegisterFormClass(const wchar_t* name);
    const wchar_t* ClassFor(const std::string& role);
    Win32FormWindow& At(vcl::WindowId id);
    Win32FormWindow* WindowOf(HWND hwnd);

    // EventLoop.cpp.
    void Dispatch(MSG& message);

    // Input.cpp.
    bool FormKey(const MSG& message);
    void WindowActivated(Win32FormWindow& w);
    void PageTabbedOut(const WebBrowserHost& browser);

    // Browsers.cpp.
    WebBrowserHost& BrowserAt(vcl::BrowserId id);

    std::map<vcl::WindowId, std::unique_ptr<Win32FormWindow>> FWindows;
    std::map<vcl::BrowserId, std::unique_ptr<WebBrowserHost>> FBrowsers;
    vcl::TCursor FCursor = vcl::crDefault;
    int FLoopDepth = 0;
    bool FOleStarted = false;
    bool FClassRegistered = false;
    std::set<std::wstring> FRoleClasses;
    HWND FWorkWindow = nullptr;
};

} // namespace platform
