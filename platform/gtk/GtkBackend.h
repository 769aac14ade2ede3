// The GTK 3 backend: undecorated X11 windows whose content is a surface the framework
// draws on, shown through a GtkLayout that also holds the web views (a GtkLayout lets
// a child lie at a negative offset without growing the window). Its files: Windows.cpp
// (windows, drawing and their input), EventLoop.cpp (the loop, the screen, dialogs and
// resources), WebViews.cpp (the web views).
#pragma once

#include "platform/framework/Backend.h"
#include "platform/gtk/WebViews.h"

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class GtkBackend;

struct GtkFormWindow {
    GtkBackend* backend = nullptr;
    bool drawn = false; // has been put on the screen at least once
    GtkWidget* window = nullptr;
    GtkWidget* layout = nullptr;
    cairo_surface_t* surface = nullptr; // made at the window's size when first drawn on
    int width = 1;
    int height = 1;
    vcl::WindowClient* client = nullptr;
    vcl::TColor color = vcl::clBtnFace;
    vcl::WindowId owner = 0; // the window this one is transient for
    // Its form's controls as screen readers see them (Accessible.cpp); made when first
    // asked for.
    std::vector<AtkObject*> accessibles;
    std::vector<vcl::AccessibleItem> accessibleItems;
    vcl::TPoint asked;       // where the framework put it last
    vcl::TPoint at;          // where the desktop last said it is
    bool waitingForOwner = false; // shown, to be mapped once its owner is
};

class GtkBackend final : public vcl::Backend {
public:
    GtkBackend();

    // Event loop, screen, dialogs, resources (EventLoop.cpp).
    void RunLoop() override;
    void QuitLoop() override;
    void ProcessPendingEvents() override;
    void RunOnGuiThread(std::function<void()> work) override;
    void AfterFirstFrame(std::function<void()> work) override;
    vcl::TPoint ScreenSize() override;
    vcl::TRect WorkArea() override;
    int DesktopScale() override { return FDesktopScale; }
    int Scale() override;
    void SetScale(int scale) override;
    void SetCursor(vcl::TCursor cursor) override;
    void MessageBox(const std::string& title, const std::string& text, bool error) override;
    std::string LoadResource(const std::string& path) override;

    // Windows and drawing (Windows.cpp).
    vcl::WindowId CreateWindow(vcl::WindowClient* client, const vcl::WindowStyle& style) override;
    void DestroyWindow(vcl::WindowId window) override;
    void SetWindowStyle(vcl::WindowId window, const vcl::WindowStyle& style) override;
    void SetWindowIcon(vcl::WindowId window, const std::string& icoData) override;
    void SetWindowBounds(vcl::WindowId window, const vcl::TRect& screenRect) override;
    int WindowScale(vcl::WindowId window) override;
    void ShowWindow(vcl::WindowId window) override;
    void HideWindow(vcl::WindowId window) override;
    bool IsWindowActive(vcl::WindowId window) override;
    void FocusWindow(vcl::WindowId window) override;
    void AccessibleChanged(vcl::WindowId window) override;
    void PostToWindow(vcl::WindowId window, unsigned msg) override;
    void FillRect(vcl::WindowId window, const vcl::TRect& rect, const vcl::TRect& clip, vcl::TColor color) override;
    void FrameRect(vcl::WindowId window, const vcl::TRect& rect, const vcl::TRect& clip, vcl::TColor color,
                   bool dashed) override;
    void StretchDraw(vcl::WindowId window, const vcl::TRect& rect, const vcl::TRect& clip,
                     const vcl::TPixels& pixels) override;
    void InvalidateRect(vcl::WindowId window, const vcl::TRect& rect) override;
    void FlushRect(vcl::WindowId window, const vcl::TRect& rect) override;

    // Web views (WebViews.cpp, through FWebViews).
    vcl::BrowserId CreateBrowser(vcl::WindowId window, const vcl::TRect& bounds,
                                 vcl::BrowserClient* client) override;
    void DestroyBrowser(vcl::BrowserId browser) override;
    void SetBrowserBounds(vcl::BrowserId browser, const vcl::TRect& bounds) override;
    void SetBrowserVisible(vcl::BrowserId browser, bool visible) override;
    void Navigate(vcl::BrowserId browser, const std::string& address) override;
    void SetBrowserTexts(const vcl::BrowserTexts& texts) override;
    void FocusBrowser(vcl::BrowserId browser, bool forward) override;
    void SetBrowserZoom(vcl::BrowserId browser, double zoom) override;

    // A window has been put on the screen (Windows.cpp's draw handler).
    void WindowDrawn(GtkFormWindow& w);
    void ApplyCursor(GtkFormWindow& w);
    // A window has taken the keyboard.
    void WindowFocused(GtkFormWindow& w);
    // A screen reader's press of one of the window's controls, when the queue is next
    // served, if the window is still there.
    void PressLater(GtkFormWindow& w, std::size_t index);

private:
    GtkFormWindow& At(vcl::WindowId id);
    bool AllShownWindowsDrawn() const;
    static gboolean OnStartIdle(gpointer self);

    WebViews FWebViews;
    std::map<vcl::WindowId, std::unique_ptr<GtkFormWindow>> FWindows;
    bool FStartQueued = false;
    std::vector<std::function<void()>> FAfterFirstFrame; // until the start
    bool FStarted = false;
    std::vector<GMainLoop*> FMessageLoops; // of the message boxes showing, innermost last
    vcl::TCursor FCursor = vcl::crDefault;
    int FDesktopScale = 1; // as the desktop set it, before SetScale
};

} // namespace platform
