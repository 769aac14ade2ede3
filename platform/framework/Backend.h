// The one internal interface between the framework and a desktop: a backend gives the
// framework real windows, a surface to draw on, a web view, the event loop and the
// program's embedded resources. One backend is chosen at start (platform/gtk on Linux,
// platform/win32 on Windows); the logic tests run on the in-process one
// (platform/memory).
//
// Contracts that every backend may rely on and must keep:
// - The client callbacks (WindowClient, BrowserClient) never throw: the framework catches
//   at its own boundary and reports through the application's error box, so a backend
//   calls them straight from its toolkit's signal handlers or window procedures.
// - A window's browsers are destroyed before the window (DestroyBrowser, then
//   DestroyWindow): a backend may destroy a window's children with it.
// - InvalidateRect asks for PaintPending and then that area on the screen, later, when
//   the queue is served. FlushRect puts that area of the surface on the screen as it
//   stands, at once or when the queue is next served (a backend may call PaintPending
//   first, which then finds nothing pending).
// - RunOnGuiThread is the one call that may come from another thread.
#pragma once

#include "platform/framework/Graphics.h"
#include "platform/framework/Types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

using WindowId = std::uintptr_t;  // 0: no window
using BrowserId = std::uintptr_t; // 0: no browser

// A painted control as assistive technologies see it: a push button.
struct AccessibleItem {
    std::string name;
    std::string description;
    TRect bounds; // client coordinates
    bool visible = true;   // shown in the window: not hidden, not outside its client area
    bool focusable = true; // a tab stop the keyboard reaches: shown and enabled
    bool focused = false;
    bool selected = false; // latched: the button of the section shown
};

// How a backend reaches the form behind a window.
class WindowClient {
public:
    virtual ~WindowClient() = default;
    // Before the surface is put on the screen: draw what was invalidated.
    virtual void PaintPending() = 0;
    // Pointer coordinates are the window's client coordinates.
    virtual void MouseMove(TPoint p) = 0;
    virtual void MouseLeave() = 0;
    virtual void MouseDown(TPoint p) = 0; // left button
    virtual void MouseUp(TPoint p) = 0;   // left button
    virtual std::string HintAt(TPoint p) const = 0;
    virtual void CloseRequested() = 0;
    // A key pressed while the window has the keyboard. False leaves it to the toolkit,
    // that is to the web view that has the keyboard.
    virtual bool KeyDown(TKey key, TShiftState shift) = 0;
    // The keyboard has left the window's web view past the page's last focusable
    // element (forward) or its first.
    virtual void BrowserFocusLeft(bool forward) = 0;
    // The window's painted controls, the same ones in the same order for the window's
    // life; pressing one is a click.
    virtual std::vector<AccessibleItem> AccessibleItems() const = 0;
    virtual void AccessiblePress(std::size_t index) = 0;
    // Where the window really is, in screen coordinates, whenever the desktop reports
    // it (also after the window manager moved it elsewhere than asked).
    virtual void Moved(TPoint topLeft) = 0;
    // Another window of the program has taken the keyboard (a page clicked or entered):
    // this one draws no focus of its own meanwhile.
    virtual void KeyboardTakenByOther() = 0;
};

class BrowserClient {
public:
    virtual ~BrowserClient() = default;
    // Every committed navigation, of the page and of each of its frames; byReader when
    // the reader made it (a click or a key on a link, in the page or in a frame).
    virtual void NavigateComplete(const std::string& url, bool byReader) = 0;
    // The title of the page shown has changed (empty for a page without one).
    virtual void TitleChange(const std::string& title) = 0;
    // Before the view goes to a file: address, by any navigation (a link, a script, a
    // frame, a new window, the history): false refuses it, and the view keeps its page.
    virtual bool MayShow(const std::string& fileUrl) = 0;
};

// What the web views tell the reader where they must hand pages to the web browser, in
// the program's language.
struct BrowserTexts {
    // The engine that shows pages inside the windows is missing.
    std::string engineMissing;
    // The web browser refused a page; its address and the reason follow.
    std::string browserFailed;
};

struct WindowStyle {
    bool borderless = false;
    bool stayOnTop = false;
    std::string title;
    TColor color = clBtnFace;
    // Kept above this window, and only above it (transient for it, owned by it); it
    // outlives the window it owns. 0: none.
    WindowId owner = 0;
    // What the window is known by whatever its title: the X window role, the Win32 window
    // class. Fixed when the window is made.
    std::string role = {};
};

class Backend {
public:
    virtual ~Backend() = default;

    // Event loop.
    virtual void RunLoop() = 0;
    virtual void QuitLoop() = 0;
    virtual void ProcessPendingEvents() = 0;
    // From any thread: work runs on the GUI thread when the queue is next served, in the
    // order posted; never at once, not even when posted from the GUI thread. Work that
    // is still waiting when the backend goes is dropped.
    virtual void RunOnGuiThread(std::function<void()> work) = 0;
    // On the GUI thread, once every window shown has been put on the screen (where the
    // desktop does not tell, when the queue is next served); dropped like the above.
    virtual void AfterFirstFrame(std::function<void()> work) = 0;

    // Screen and application-wide state.
    virtual TPoint ScreenSize() = 0; // primary monitor, X = width, Y = height
    // The primary monitor's area less the desktop's panels, in screen coordinates.
    virtual TRect WorkArea() = 0;
    // Device pixels per unit of screen coordinates: the scale the desktop asks for (2 on
    // a desktop scaled to 200 %), and the one the program's windows are drawn at, which
    // SetScale may lower for all of them (the work area then in units of the new scale).
    virtual int DesktopScale() = 0;
    virtual int Scale() = 0;
    virtual void SetScale(int scale) = 0;
    virtual void SetCursor(TCursor cursor) = 0;
    // Returns when the user has closed it, or when the loop is quit meanwhile. It holds
    // the caller only: the program's windows go on working while it shows.
    virtual void MessageBox(const std::string& title, const std::string& text, bool error) = 0;
    // Throws EFrameworkError naming the resource when it is missing.
    virtual std::string LoadResource(const std::string& path) = 0;

    // Windows: created hidden, with a surface of their size filled with their colour.
    virtual WindowId CreateWindow(WindowClient* client, const WindowStyle& style) = 0;
    virtual void DestroyWindow(WindowId window) = 0;
    virtual void SetWindowStyle(WindowId window, const WindowStyle& style) = 0;
    virtual void SetWindowIcon(WindowId window, const std::string& icoData) = 0;
    virtual void SetWindowBounds(WindowId window, const TRect& screenRect) = 0;
    // Device pixels per unit of the window's coordinates: 2 on a desktop scaled to 200 %.
    virtual int WindowScale(WindowId window) = 0;
    virtual void ShowWindow(WindowId window) = 0; // map and bring to the front
    virtual void HideWindow(WindowId window) = 0;
    virtual bool IsWindowActive(WindowId window) = 0;
    // Gives the window the keyboard.
    virtual void FocusWindow(WindowId window) = 0;
    // The window's items (AccessibleItems) have changed; the one focused now, if any, is
    // announced as the focus.
    virtual void AccessibleChanged(WindowId window) = 0;
    // Sends a message to the window's form later, through the queue.
    virtual void PostToWindow(WindowId window, unsigned msg) = 0;

    // Drawing on a window's surface, in client coordinates, clipped to clip.
    virtual void FillRect(WindowId window, const TRect& rect, const TRect& clip, TColor color) = 0;
    virtual void FrameRect(WindowId window, const TRect& rect, const TRect& clip, TColor color, bool dashed) = 0;
    // pixels may be larger than rect (a picture made for the window's scale).
    virtual void StretchDraw(WindowId window, const TRect& rect, const TRect& clip, const TPixels& pixels) = 0;
    // See the contracts above for what each promises.
    virtual void InvalidateRect(WindowId window, const TRect& rect) = 0;
    virtual void FlushRect(WindowId window, const TRect& rect) = 0;

    // Web view, a child of window at bounds (client coordinates; may lie partly outside).
    virtual BrowserId CreateBrowser(WindowId window, const TRect& bounds, BrowserClient* client) = 0;
    // Before its window is destroyed.
    virtual void DestroyBrowser(BrowserId browser) = 0;
    virtual void SetBrowserBounds(BrowserId browser, const TRect& bounds) = 0;
    virtual void SetBrowserVisible(BrowserId browser, bool visible) = 0;
    // Gives the web view the keyboard, at its page's first focusable element (forward)
    // or its last.
    virtual void FocusBrowser(BrowserId browser, bool forward) = 0;
    // 1.0: the page's own size.
    virtual void SetBrowserZoom(BrowserId browser, double zoom) = 0;
    // address: a plain file path or a URL. Throws EFrameworkError when refused.
    virtual void Navigate(BrowserId browser, const std::string& address) = 0;
    // Before the first web view is created.
    virtual void SetBrowserTexts(const BrowserTexts& texts) = 0;
};

} // namespace vcl
