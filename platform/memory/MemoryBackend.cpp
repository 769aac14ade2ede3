/*
 * Keeps windows and browsers as records in maps and runs their events from a queue. Work enters
 * that queue directly through Queue, or from other threads through a second, locked list that
 * TakePosted empties into it. RunLoop and ProcessPendingEvents both serve it through RunOne, and
 * the work they run may queue more or start a nested loop. Drawing calls build a DrawOp and pass
 * it to Record, while an invalidated window is painted later from the queue. Window and Browser
 * look up the records and throw for an id never handed out.
 */
#include "platform/memory/MemoryBackend.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace platform {

MemoryBackend::MemoryBackend(std::string resourceFolder) : FResourceFolder(std::move(resourceFolder)) {}

WindowRecord& MemoryBackend::Window(vcl::WindowId window)
{
    auto it = windows.find(window);
    if (it == windows.end())
        throw std::out_of_range("no window " + std::to_string(window));
    // A destroyed window is still found here, since its record stays in the map.
    return it->second;
}

BrowserRecord& MemoryBackend::Browser(vcl::BrowserId browser)
{
    auto it = browsers.find(browser);
    if (it == browsers.end())
        throw std::out_of_range("no browser " + std::to_string(browser));
    return it->second;
}

void MemoryBackend::Queue(std::function<void()> work)
{
    FQueue.push_back(std::move(work));
}

void MemoryBackend::Activate(vcl::WindowId window)
{
    // Clears the flag on every other window, so an id that matches none, such as 0, leaves no
    // window active.
    for (auto& [id, record] : windows)
        record.active = id == window;
}

void MemoryBackend::RunOnGuiThread(std::function<void()> work)
{
    {
        const std::lock_guard<std::mutex> hold(FPostedLock);
        FPosted.push_back(std::move(work));
    }
    FPostedArrived.notify_all();
}

bool MemoryBackend::WaitForPosted(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> hold(FPostedLock);
    // The condition covers work that arrived before the wait as well as spurious wake-ups. The
    // work stays in FPosted for TakePosted.
    return FPostedArrived.wait_for(hold, timeout, [this] { return !FPosted.empty(); });
}

void MemoryBackend::TakePosted()
{
    const std::lock_guard<std::mutex> hold(FPostedLock);
    // FQueue has no lock of its own: only the thread serving it may touch it, and other threads
    // reach it through FPosted.
    for (auto& work : FPosted)
        FQueue.push_back(std::move(work));
    FPosted.clear();
}

void MemoryBackend::RunOne()
{
    // Taken off the queue before it runs: work that serves the queue itself would otherwise find
    // itself at the front again, and work that throws is not run twice.
    std::function<void()> work = std::move(FQueue.front());
    FQueue.pop_front();
    work();
}

void MemoryBackend::RunLoop()
{
    ++FLoopDepth;
    // A quit flag left over from a loop that ended by an exception must not stop this one.
    FQuit = false;
    try {
        while (!FQuit) {
            TakePosted();
            if (FQueue.empty())
                throw std::logic_error("the event loop has nothing left to run and was never quit");
            RunOne();
        }
    } catch (...) {
        --FLoopDepth;
        throw;
    }
    --FLoopDepth;
    // When this loop was nested, the enclosing one tests the same flag next and must go on
    // running.
    FQuit = false;
}

// As on a desktop, quitting outside a running loop has no effect.
void MemoryBackend::QuitLoop()
{
    // RunLoop tests the flag between items, so the current one finishes and the rest stay queued.
    if (FLoopDepth > 0)
        FQuit = true;
}

void MemoryBackend::ProcessPendingEvents()
{
    ++eventPasses;
    TakePosted();
    while (!FQueue.empty()) {
        RunOne();
        // Work posted by other threads meanwhile is served in the same pass.
        TakePosted();
    }
}

void MemoryBackend::MessageBox(const std::string& title, const std::string& text, bool error)
{
    messageBoxes.push_back({title, text, error});
}

std::string MemoryBackend::LoadResource(const std::string& path)
{
    std::ifstream file(FResourceFolder + path, std::ios::binary);
    if (!file)
        throw vcl::EFrameworkError("The resource " + path + " is missing");
    std::ostringstream data;
    data << file.rdbuf();
    return data.str();
}

void MemoryBackend::SetScale(int scale)
{
    // Multiplied before dividing, to lose less to integer division: a right edge of 1024 going
    // from scale 1 to 2 becomes 1024 * 1 / 2 = 512. This needs the old windowScale, which is
    // therefore replaced afterwards; scale must not be 0.
    workArea = {workArea.Left * windowScale / scale, workArea.Top * windowScale / scale,
                workArea.Right * windowScale / scale, workArea.Bottom * windowScale / scale};
    windowScale = scale;
}

vcl::WindowId MemoryBackend::CreateWindow(vcl::WindowClient* client, const vcl::WindowStyle& style)
{
    // Ids start at 1 and are not reused, so 0 stays free to mean no window.
    const vcl::WindowId id = ++FLastWindow;
    WindowRecord& record = windows[id];
    record.client = client;
    record.style = style;
    return id;
}

void MemoryBackend::DestroyWindow(vcl::WindowId window)
{
    WindowRecord& record = Window(window);
    // The record is kept so that its history stays readable and a paint still queued can see that
    // the window is gone.
    record.destroyed = true;
    record.visible = false;
    record.active = false;
}

void MemoryBackend::SetWindowStyle(vcl::WindowId window, const vcl::WindowStyle& style)
{
    Window(window).style = style;
}

void MemoryBackend::SetWindowIcon(vcl::WindowId window, const std::string& icoData)
{
    Window(window).icon = icoData;
}

void MemoryBackend::SetWindowBounds(vcl::WindowId window, const vcl::TRect& screenRect)
{
    Window(window).bounds = screenRect;
}

// A window put in front takes the focus.
void MemoryBackend::ShowWindow(vcl::WindowId window)
{
    Window(window).visible = true;
    Activate(window);
}

void MemoryBackend::HideWindow(vcl::WindowId window)
{
    WindowRecord& record = Window(window);
    record.visible = false;
    record.active = false;
}

bool MemoryBackend::IsWindowActive(vcl::WindowId window)
{
    // Searched directly rather than through Window, so an unknown id gives false instead of an
    // exception.
    auto it = windows.find(window);
    return it != windows.end() && it->second.active;
}

void MemoryBackend::PostToWindow(vcl::WindowId window, unsigned msg)
{
    posted.push_back({window, msg});
}

void MemoryBackend::Record(vcl::WindowId window, const DrawOp& op)
{
    // Stored before onDraw is called, so the operation stays recorded even if that throws.
    Window(window).drawing.push_back(op);
    if (onDraw)
        onDraw(window, op);
}

void MemoryBackend::FillRect(vcl::WindowId window, const vcl::TRect& rect, const vcl::TRect& clip,
                           vcl::TColor color)
{
    DrawOp op;
    op.kind = DrawOp::Kind::FillRect;
    op.rect = rect;
    op.clip = clip;
    op.color = color;
    Record(window, op);
}

void MemoryBackend::FrameRect(vcl::WindowId window, const vcl::TRect& rect, const vcl::TRect& clip,
                            vcl::TColor color, bool dashed)
{
    DrawOp op;
    op.kind = DrawOp::Kind::FrameRect;
    op.rect = rect;
    op.clip = clip;
    op.color = color;
    op.dashed = dashed;
    Record(window, op);
}

void MemoryBackend::StretchDraw(vcl::WindowId window, const vcl::TRect& rect, const vcl::TRect& clip,
                              const vcl::TPixels& pixels)
{
    DrawOp op;
    op.kind = DrawOp::Kind::StretchDraw;
    op.rect = rect;
    op.clip = clip;
    // Only the address is kept, valid as long as the caller's pixel buffer; firstPixel is a copy
    // and outlives it.
    op.pixels = pixels.argb.data();
    op.pixelsWidth = pixels.width;
    op.pixelsHeight = pixels.height;
    op.firstPixel = pixels.argb.empty() ? 0 : pixels.argb.front();
    Record(window, op);
}

void MemoryBackend::InvalidateRect(vcl::WindowId window, const vcl::TRect& rect)
{
    WindowRecord& record = Window(window);
    record.invalidated.push_back(rect);
    // Three calls before the queue is served record three rectangles but queue one PaintPending.
    if (record.paintQueued)
        return;
    record.paintQueued = true;
    // Captures the id and looks the window up when run, so a window destroyed in between is
    // skipped.
    Queue([this, window] {
        WindowRecord& w = Window(window);
        // Cleared before painting, so that an invalidation made during PaintPending queues another
        // paint.
        w.paintQueued = false;
        if (!w.destroyed)
            w.client->PaintPending();
    });
}

void MemoryBackend::FlushRect(vcl::WindowId window, const vcl::TRect& rect)
{
    Window(window).flushed.push_back(rect);
}

vcl::BrowserId MemoryBackend::CreateBrowser(vcl::WindowId window, const vcl::TRect& bounds,
                                          vcl::BrowserClient* client)
{
    const vcl::BrowserId id = ++FLastBrowser;
    BrowserRecord& record = browsers[id];
    record.window = window;
    record.client = client;
    record.bounds = bounds;
    return id;
}

void MemoryBackend::DestroyBrowser(vcl::BrowserId browser)
{
    Browser(browser).destroyed = true;
}

void MemoryBackend::SetBrowserBounds(vcl::BrowserId browser, const vcl::TRect& bounds)
{
    Browser(browser).bounds = bounds;
}

void MemoryBackend::SetBrowserVisible(vcl::BrowserId browser, bool visible)
{
    Browser(browser).visible = visible;
}

void MemoryBackend::Navigate(vcl::BrowserId browser, const std::string& address)
{
    // Appended, so the addresses remain in the order they were asked for; nothing is loaded and
    // the client is not called.
    Browser(browser).navigations.push_back(address);
}

} // namespace platform
