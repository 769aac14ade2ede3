// The Microsoft WebBrowser control (IWebBrowser2) in a child window of a form, hosted
// by a minimal OLE container of our own: a client site that in-place activates the
// control and hosts its pages (no border, no context menu), and an event sink for
// DWebBrowserEvents2 that reports each NavigateComplete2, keeps new windows in the
// viewer and sends web and mail links to the user's programs. The control is silent: no
// script-error dialogs, no navigation sounds.
#pragma once

#include "platform/framework/Backend.h"
#include "platform/win32/Win32.h"

#include <exdisp.h>
#include <ole2.h>

#include <string>
#include <vector>

namespace platform {

class BrowserSite;
class BrowserEvents;

class WebBrowserHost {
public:
    // Throws EFrameworkError when the control cannot be created.
    WebBrowserHost(HWND parent, const vcl::TRect& bounds, vcl::BrowserClient* client);
    ~WebBrowserHost();
    WebBrowserHost(const WebBrowserHost&) = delete;
    WebBrowserHost& operator=(const WebBrowserHost&) = delete;

    // bounds: the parent's client coordinates; they may lie partly outside it.
    void SetBounds(const vcl::TRect& bounds);
    void SetVisible(bool visible);
    // address: a plain file path or a URL, in UTF-8. Throws EFrameworkError with the
    // control's failure result.
    void Navigate(const std::string& address);
    // Lets the active page handle its keys (Tab, copy, ...) before the message loop
    // translates them; true when it did.
    bool TranslateKey(MSG& message);
    // A Tab (or Shift+Tab) in the page that TranslateKey left: the page's focus is past
    // its last element (or before its first), and the keyboard leaves it.
    bool TabPassesThrough(const MSG& message) const;
    // Every message the loop takes: a click or an activating key in the page is the
    // reader's, for the navigation that follows it.
    void NoteReaderInput(const MSG& message);
    // Gives the page the keyboard.
    void Focus();
    // 1.0: the page's own size. A control that cannot zoom shows the page as it is.
    void SetZoom(double zoom);

    // The dispatch interface the control raises its DWebBrowserEvents2 on; tests call
    // its Invoke as the control would.
    IDispatch* EventSink() const;
    HWND Window() const { return FWindow; }
    // The control, for tests that ask it what it was told.
    IWebBrowser2* Control() const { return FBrowser; }

    // The backend's BrowserId is the host's address.
    static WebBrowserHost* FromId(vcl::BrowserId id) { return reinterpret_cast<WebBrowserHost*>(id); }
    vcl::BrowserId Id() const { return reinterpret_cast<vcl::BrowserId>(this); }

private:
    friend class BrowserEvents;

    HRESULT NavigateTo(BSTR url);
    // A page's request for a new window (a link with a target, a script), after the
    // reader's input only: file addresses are navigated to here, web and mail addresses
    // handed to the user's programs.
    void OpenNewWindow(BSTR url);
    // Web and mail addresses, which the user's browser and mail program open.
    static bool GoesOutside(BSTR url);
    // Hands such an address to the user's programs; the reader's input is spent.
    void OpenOutside(BSTR url);
    // The file URL (UTF-8) a navigation goes to, also for a plain path; empty for none.
    static std::string FileAddress(BSTR url);
    // Whether a navigation of frame (the page itself, or one of its frames) is kept from
    // the viewer: those of the page to web and mail addresses, which go to the user's
    // programs when the reader asked.
    bool LeavesTheViewer(IDispatch* frame, BSTR url);
    // The reader's navigations: one that starts soon after the reader's input in the
    // page is theirs (that input then counts for no other), and so is its completion,
    // when it comes soon too.
    bool ReaderInputFresh() const;
    void NavigationStarts(BSTR url);
    bool MadeByReader(BSTR url);
    bool InPage(HWND hwnd) const;
    // Throws EFrameworkError for a failure result while the control is made.
    static void Check(HRESULT result);
    void Create(const vcl::TRect& bounds);
    void Teardown();

    HWND FWindow = nullptr; // our container child; the control's windows lie inside it
    BrowserSite* FSite = nullptr;
    BrowserEvents* FEvents = nullptr;
    IOleObject* FObject = nullptr;
    IOleInPlaceObject* FInPlace = nullptr;
    IWebBrowser2* FBrowser = nullptr;
    IConnectionPoint* FEventPoint = nullptr;
    DWORD FEventCookie = 0;
    bool FReaderInput = false; // input in the page that no navigation has taken yet
    DWORD FReaderInputAt = 0;  // its tick count
    std::wstring FReaderAddress; // started by the reader, not yet completed
    DWORD FReaderAt = 0;         // its start's tick count
};

} // namespace platform
