// The Win32 backend's browsers: each the WebBrowser control in a child window of its
// form (WebBrowserHost).
#include "platform/win32/Win32Backend.h"

#include <memory>

namespace platform {

namespace {

using vcl::BrowserId;
using vcl::TRect;
using vcl::WindowId;

} // namespace

BrowserId Win32Backend::CreateBrowser(WindowId id, const TRect& bounds, vcl::BrowserClient* client)
{
    auto host = std::make_unique<WebBrowserHost>(At(id).hwnd, bounds, client);
    const BrowserId bid = host->Id();
    FBrowsers[bid] = std::move(host);
    return bid;
}

void Win32Backend::DestroyBrowser(BrowserId id) { FBrowsers.erase(id); }

void Win32Backend::SetBrowserBounds(BrowserId id, const TRect& bounds) { BrowserAt(id).SetBounds(bounds); }

void Win32Backend::SetBrowserVisible(BrowserId id, bool visible) { BrowserAt(id).SetVisible(visible); }

void Win32Backend::Navigate(BrowserId id, const std::string& address) { BrowserAt(id).Navigate(address); }

// Windows' own engine is always there: the pages never go to the web browser.
void Win32Backend::SetBrowserTexts(const vcl::BrowserTexts&) {}

void Win32Backend::FocusBrowser(BrowserId id, bool) { BrowserAt(id).Focus(); }

void Win32Backend::SetBrowserZoom(BrowserId id, double zoom) { BrowserAt(id).SetZoom(zoom); }

WebBrowserHost& Win32Backend::BrowserAt(BrowserId id) { return *FBrowsers.at(id); }

} // namespace platform
