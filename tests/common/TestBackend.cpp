/*
 * Plays the part of the window system for tests, without a screen: calls are noted in window and
 * browser records that a test can read back, and nothing is really shown. Work that a desktop
 * would deliver later, such as repainting, waits in one queue until RunLoop or
 * ProcessPendingEvents runs it on the caller's stack. Records are looked up by the id that
 * CreateWindow or CreateBrowser gave, and stay after destruction, so a test can still inspect
 * them. Drawing calls end in Record, which stores the operation and then tells the test's hook.
 */
#include "tests/common/TestBackend.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

TestBackend::TestBackend(std::string resourceFolder) : FResourceFolder(std::move(resourceFolder)) {}

// Throws for an id that was never created, so a stray call fails the test; a destroyed window is
// still found.
WindowRecord& TestBackend::Window(vcl::WindowId window)
{
    auto it = windows.find(window);
    if (it == windows.end())
        throw std::out_of_range("no window " + std::to_string(window));
    return it->second;
}

BrowserRecord& TestBackend::Browser(vcl::BrowserId browser)
{
    auto it = browsers.find(browser);
    if (it == browsers.end())
        throw std::out_of_range("no browser " + std::to_string(browser));
    return it->second;
}

void TestBackend::Queue(std::function<void()> work)
{
    FQueue.push_back(std::move(work));
}

void TestBackend::Activate(vcl::WindowId window)
{
    for (auto& [id, record] : windows)
        record.active = id == window;
}

void TestBackend::RunOne()
{
    // Taken off the queue before it runs, because the work may queue more or enter a nested loop
    // that calls RunOne itself. The queue must not be empty here.
    std::function<void()> work = std::move(FQueue.front());
    FQueue.pop_front();
    work();
}

// Loops may nest, as for a modal window. An empty queue before QuitLoop throws, where a real
// desktop would wait for the user, so a test fails instead of hanging.
void TestBackend::RunLoop()
{
    ++FLoopDepth;
    FQuit = false;
    try {
        while (!FQuit) {
            if (FQueue.empty())
                throw std::logic_error("the event loop has nothing left to run and was never quit");
            RunOne();
        }
    } catch (...) {
        // Keeps the depth right after a throw; otherwise QuitLoop would later believe that a loop
        // is still running.
        --FLoopDepth;
        throw;
    }
    --FLoopDepth;
    // The quit ends the innermost loop only: with two loops running, the outer one finds the flag
    // cleared and goes on.
    FQuit = false;
}

// As on a desktop, quitting outside a running loop has no effect.
void TestBackend::QuitLoop()
{
    if (FLoopDepth > 0)
        FQuit = true;
}

void TestBackend::ProcessPendingEvents()
{
    ++eventPasses;
    // Also runs work queued meanwhile, and pays no heed to a quit; work that always queues itself
    // again would never let this return.
    while (!FQueue.empty())
        RunOne();
}

void TestBackend::MessageBox(const std::string& title, const std::string& text, bool error)
{
    messageBoxes.push_back({title, text, error});
}

std::string TestBackend::LoadResource(const std::string& path)
{
    // The two parts are joined as they are, so the folder must bring its own trailing delimiter.
    std::ifstream file(FResourceFolder + path, std::ios::binary);
    if (!file)
        throw vcl::EFrameworkError("The resource " + path + " is missing");
    std::ostringstream data;
    data << file.rdbuf();
    return data.str();
}

vcl::WindowId TestBackend::CreateWindow(vcl::WindowClient* client, const vcl::WindowStyle& style)
{
    const vcl::WindowId id = ++FLastWindow;
    WindowRecord& record = windows[id];
    record.client = client;
    record.style = style;
    return id;
}

// The record is marked, not erased: a paint queued earlier still looks the window up by id.
void TestBackend::DestroyWindow(vcl::WindowId window)
{
    WindowRecord& record = Window(window);
    record.destroyed = true;
    record.visible = false;
    record.active = false;
}

void TestBackend::SetWindowStyle(vcl::WindowId window, const vcl::WindowStyle& style)
{
    Window(window).style = style;
}

void TestBackend::SetWindowIcon(vcl::WindowId window, const std::string& icoData)
{
    Window(window).icon = icoData;
}

void TestBackend::SetWindowBounds(vcl::WindowId window, const vcl::TRect& screenRect)
{
    Window(window).bounds = screenRect;
}

// A window put in front takes the focus.
void TestBackend::ShowWindow(vcl::WindowId window)
{
    Window(window).visible = true;
    Activate(window);
}

// No other window becomes active in its place; a test must show one for that.
void TestBackend::HideWindow(vcl::WindowId window)
{
    WindowRecord& record = Window(window);
    record.visible = false;
    record.active = false;
}

bool TestBackend::IsWindowActive(vcl::WindowId window)
{
    // Asks the map directly, so an unknown id gives false instead of the exception Window would
    // throw.
    auto it = windows.find(window);
    return it != windows.end() && it->second.active;
}

// Only noted: the message is neither queued nor handed to the client.
void TestBackend::PostToWindow(vcl::WindowId window, unsigned msg)
{
    posted.push_back({window, msg});
}

void TestBackend::Record(vcl::WindowId window, const DrawOp& op)
{
    Window(window).drawing.push_back(op);
    // Called after the operation is stored, so the hook already finds it last in the window's
    // drawing.
    if (onDraw)
        onDraw(window, op);
}

void TestBackend::FillRect(vcl::WindowId window, const vcl::TRect& rect, const vcl::TRect& clip,
                           vcl::TColor color)
{
    DrawOp op;
    op.kind = DrawOp::Kind::FillRect;
    op.rect = rect;
    op.clip = clip;
    op.color = color;
    Record(window, op);
}

void TestBackend::FrameRect(vcl::WindowId window, const vcl::TRect& rect, const vcl::TRect& clip,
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

void TestBackend::StretchDraw(vcl::WindowId window, const vcl::TRect& rect, const vcl::TRect& clip,
                              const vcl::TPixels& pixels)
{
    DrawOp op;
    op.kind = DrawOp::Kind::StretchDraw;
    op.rect = rect;
    op.clip = clip;
    // The address of the pixels, not a copy: it tells which picture was drawn, and must not be
    // read once that picture is gone. The first pixel is kept by value for that, 0 for an empty
    // picture.
    op.pixels = pixels.argb.data();
    op.pixelsWidth = pixels.width;
    op.pixelsHeight = pixels.height;
    op.firstPixel = pixels.argb.empty() ? 0 : pixels.argb.front();
    Record(window, op);
}

void TestBackend::InvalidateRect(vcl::WindowId window, const vcl::TRect& rect)
{
    WindowRecord& record = Window(window);
    record.invalidated.push_back(rect);
    // Repaints are merged: three calls before the queue runs leave three rectangles but one queued
    // PaintPending.
    if (record.paintQueued)
        return;
    record.paintQueued = true;
    Queue([this, window] {
        WindowRecord& w = Window(window);
        // Cleared before painting, so that an invalidation made while painting queues a new pass
        // instead of being lost.
        w.paintQueued = false;
        if (!w.destroyed)
            w.client->PaintPending();
    });
}

void TestBackend::FlushRect(vcl::WindowId window, const vcl::TRect& rect)
{
    Window(window).flushed.push_back(rect);
}

vcl::BrowserId TestBackend::CreateBrowser(vcl::WindowId window, const vcl::TRect& bounds,
                                          vcl::BrowserClient* client)
{
    const vcl::BrowserId id = ++FLastBrowser;
    BrowserRecord& record = browsers[id];
    record.window = window;
    record.client = client;
    record.bounds = bounds;
    return id;
}

void TestBackend::DestroyBrowser(vcl::BrowserId browser)
{
    Browser(browser).destroyed = true;
}

void TestBackend::SetBrowserBounds(vcl::BrowserId browser, const vcl::TRect& bounds)
{
    Browser(browser).bounds = bounds;
}

void TestBackend::SetBrowserVisible(vcl::BrowserId browser, bool visible)
{
    Browser(browser).visible = visible;
}

void TestBackend::Navigate(vcl::BrowserId browser, const std::string& address)
{
    Browser(browser).navigations.push_back(address);
}

} // namespace test
