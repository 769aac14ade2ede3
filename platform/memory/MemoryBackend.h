// The in-process backend, the desktop backends' peer without a display: windows and
// browsers are records, drawing is a list of operations per window, and the event queue
// holds only what was invalidated or queued. The logic tests run on it and read the
// records directly; the program never selects it.
#pragma once

#include "platform/framework/Backend.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct DrawOp {
    enum class Kind { FillRect, FrameRect, StretchDraw };
    Kind kind = Kind::FillRect;
    vcl::TRect rect; // window client coordinates
    vcl::TRect clip;
    vcl::TColor color = 0; // FillRect, FrameRect
    bool dashed = false;   // FrameRect
    // StretchDraw: which pixels were drawn.
    const std::uint32_t* pixels = nullptr;
    int pixelsWidth = 0;
    int pixelsHeight = 0;
    std::uint32_t firstPixel = 0;
};

struct WindowRecord {
    vcl::WindowClient* client = nullptr;
    vcl::WindowStyle style;
    vcl::TRect bounds; // screen coordinates
    bool visible = false;
    bool active = false;
    bool destroyed = false;
    std::string icon;
    std::vector<DrawOp> drawing;
    std::vector<vcl::TRect> invalidated; // InvalidateRect requests
    std::vector<vcl::TRect> flushed;     // FlushRect requests
    bool paintQueued = false;
    int focused = 0;             // FocusWindow calls
    int accessibleChanged = 0;   // AccessibleChanged calls
};

struct BrowserRecord {
    vcl::WindowId window = 0;
    vcl::BrowserClient* client = nullptr;
    vcl::TRect bounds;
    bool visible = true; // a new web view is shown with its window
    bool destroyed = false;
    std::vector<std::string> navigations;
    double zoom = 1.0;
    std::vector<bool> focused; // every FocusBrowser: forward or not
};

struct MessageBoxRecord {
    std::string title;
    std::string text;
    bool error = false;
};

struct PostedMessage {
    vcl::WindowId window = 0;
    unsigned msg = 0;
};

class MemoryBackend : public vcl::Backend {
public:
    // Resources are read from files below resourceFolder (ending in a slash).
    explicit MemoryBackend(std::string resourceFolder);

    // --- what tests set and read ---
    vcl::TPoint screenSize{1024, 768};
    vcl::TRect workArea{0, 0, 1024, 768};
    int windowScale = 1;  // the scale the windows are drawn at
    int desktopScale = 1; // the scale the desktop asks for
    std::map<vcl::WindowId, WindowRecord> windows;
    std::map<vcl::BrowserId, BrowserRecord> browsers;
    std::vector<vcl::TCursor> cursors; // every SetCursor, in order
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<PostedMessage> posted;
    vcl::BrowserTexts browserTexts;
    int eventPasses = 0; // ProcessPendingEvents calls
    // Runs after each drawing operation has been recorded; it may throw.
    std::function<void(vcl::WindowId, const DrawOp&)> onDraw;

    WindowRecord& Window(vcl::WindowId window);
    BrowserRecord& Browser(vcl::BrowserId browser);
    // Runs work when the queue is next served, after what is already waiting.
    void Queue(std::function<void()> work);
    // Makes window the active one (or none with 0), as the desktop's focus would.
    void Activate(vcl::WindowId window);
    // Waits until work has come through RunOnGuiThread and not yet been served, for at
    // most the timeout; whether it has.
    bool WaitForPosted(std::chrono::milliseconds timeout);

    // --- vcl::Backend ---
    // Runs queued work until QuitLoop; throws std::logic_error when the queue runs dry
    // first, since nothing else could ever end the loop.
    void RunLoop() override;
    void QuitLoop() override;
    // Runs queued work, painting included, until the queue is empty.
    void ProcessPendingEvents() override;
    // Into the queue, from any thread.
    void RunOnGuiThread(std::function<void()> work) override;
    // Queued: nothing is put on a screen here.
    void AfterFirstFrame(std::function<void()> work) override { Queue(std::move(work)); }

    vcl::TPoint ScreenSize() override { return screenSize; }
    vcl::TRect WorkArea() override { return workArea; }
    int DesktopScale() override { return desktopScale; }
    int Scale() override { return windowScale; }
    // As a desktop does: the work area in units of the new scale.
    void SetScale(int scale) override;
    void SetCursor(vcl::TCursor cursor) override { cursors.push_back(cursor); }
    void MessageBox(const std::string& title, const std::string& text, bool error) override;
    std::string LoadResource(const std::string& path) override;

    vcl::WindowId CreateWindow(vcl::WindowClient* client, const vcl::WindowStyle& style) override;
    void DestroyWindow(vcl::WindowId window) override;
    void SetWindowStyle(vcl::WindowId window, const vcl::WindowStyle& style) override;
    void SetWindowIcon(vcl::WindowId window, const std::string& icoData) override;
    void SetWindowBounds(vcl::WindowId window, const vcl::TRect& screenRect) override;
    int WindowScale(vcl::WindowId) override { return windowScale; }
    void ShowWindow(vcl::WindowId window) override;
    void HideWindow(vcl::WindowId window) override;
    bool IsWindowActive(vcl::WindowId window) override;
    void FocusWindow(vcl::WindowId window) override { ++Window(window).focused; }
    void AccessibleChanged(vcl::WindowId window) override { ++Window(window).accessibleChanged; }
    // Recorded only: a window's form has no entry for posted messages.
    void PostToWindow(vcl::WindowId window, unsigned msg) override;

    void FillRect(vcl::WindowId window, const vcl::TRect& rect, const vcl::TRect& clip,
                  vcl::TColor color) override;
    void FrameRect(vcl::WindowId window, const vcl::TRect& rect, const vcl::TRect& clip, vcl::TColor color,
                   bool dashed) override;
    void StretchDraw(vcl::WindowId window, const vcl::TRect& rect, const vcl::TRect& clip,
                     const vcl::TPixels& pixels) override;
    // Recorded, and the window's PaintPending queued once until it has run.
    void InvalidateRect(vcl::WindowId window, const vcl::TRect& rect) override;
    void FlushRect(vcl::WindowId window, const vcl::TRect& rect) override;

    vcl::BrowserId CreateBrowser(vcl::WindowId window, const vcl::TRect& bounds,
                                 vcl::BrowserClient* client) override;
    void DestroyBrowser(vcl::BrowserId browser) override;
    void SetBrowserBounds(vcl::BrowserId browser, const vcl::TRect& bounds) override;
    void SetBrowserVisible(vcl::BrowserId browser, bool visible) override;
    void FocusBrowser(vcl::BrowserId browser, bool forward) override { Browser(browser).focused.push_back(forward); }
    void SetBrowserZoom(vcl::BrowserId browser, double zoom) override { Browser(browser).zoom = zoom; }
    void Navigate(vcl::BrowserId browser, const std::string& address) override;
    void SetBrowserTexts(const vcl::BrowserTexts& texts) override { browserTexts = texts; }

private:
    void Record(vcl::WindowId window, const DrawOp& op);
    void RunOne();
    void TakePosted();

    std::string FResourceFolder;
    std::deque<std::function<void()>> FQueue;
    // What other threads post, taken into the queue when it is served.
    std::mutex FPostedLock;
    std::condition_variable FPostedArrived;
    std::deque<std::function<void()>> FPosted;
    int FLoopDepth = 0;
    bool FQuit = false;
    vcl::WindowId FLastWindow = 0;
    vcl::BrowserId FLastBrowser = 0;
};

} // namespace platform
