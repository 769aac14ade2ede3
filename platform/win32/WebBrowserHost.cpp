#include "platform/win32/WebBrowserHost.h"

#include "platform/os/win32/Utf16.h"

#include <exdispid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <shellapi.h>
#include <urlmon.h>

namespace platform {

namespace {

std::wstring_view TextOf(BSTR text)
{
    return {text, SysStringLen(text)};
}

// A navigation that starts within this time of the reader's click or key is theirs, as
// with the web engine's user gestures on Linux.
constexpr DWORD ReaderInputMs = 2000;

// The arguments of a DWebBrowserEvents2 event come last to first; a by-reference
// VARIANT stands for the value it holds.
const VARIANT* Argument(const DISPPARAMS* params, unsigned fromLast, VARTYPE type)
{
    if (params == nullptr || params->cArgs <= fromLast)
        return nullptr;
    const VARIANT* arg = &params->rgvarg[fromLast];
    if (arg->vt == (VT_BYREF | VT_VARIANT))
        arg = arg->pvarVal;
    return arg != nullptr && arg->vt == type ? arg : nullptr;
}

// The scheme of an address, in small letters ("file", "https"), or empty text.
std::wstring SchemeOf(std::wstring_view url)
{
    const std::size_t colon = url.find(L':');
    if (colon == std::wstring_view::npos)
        return {};
    std::wstring scheme(url.substr(0, colon));
    for (wchar_t& c : scheme)
        c = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    return scheme;
}

// Reference counting for objects that the control holds: each lives until its last
// reference goes, which may be after the host that made it.
template <class... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --FReferences;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    template <class Interface>
    HRESULT Give(Interface* object, void** result)
    {
        *result = object;
        AddRef();
        return S_OK;
    }

private:
    ULONG FReferences = 1;
};

const wchar_t* ContainerClass()
{
    static const wchar_t* const name = [] {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        type.lpszClassName = L"AnaisBrowserHost";
        RegisterClassExW(&type);
        return type.lpszClassName;
    }();
    return name;
}

} // namespace

// The container's side of the control: client site, in-place site and a frame that
// offers no menus, tools or status bar; and the page's host, which asks for no border
// and shows no context menu of its own.
class BrowserSite final : public ComObject<IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame, IDocHostUIHandler> {
public:
    BrowserSite(HWND window, SIZE size) : FWindow(window), FSize(size) {}
    void SetSize(SIZE size) { FSize = size; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            return Give(static_cast<IOleClientSite*>(this), result);
        if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
            return Give(static_cast<IOleInPlaceSite*>(this), result);
        if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
            return Give(static_cast<IOleInPlaceFrame*>(this), result);
        if (iid == IID_IDocHostUIHandler)
            return Give(static_cast<IDocHostUIHandler*>(this), result);
        *result = nullptr;
        return E_NOINTERFACE;
    }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override
    {
        *moniker = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override
    {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, for the site and the frame alike
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override
    {
        *window = FWindow;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override
    {
        Give(static_cast<IOleInPlaceFrame*>(this), reinterpret_cast<void**>(frame));
        *document = nullptr;
        *position = {0, 0, FSize.cx, FSize.cy};
        *clip = *position;
        info->fMDIApp = FALSE;
        info->hwndFrame = GetAncestor(FWindow, GA_ROOT);
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    // The control keeps the rectangle the form gives it.
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow, IOleInPlaceFrame
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    // And IDocHostUIHandler's.
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDocHostUIHandler. S_OK from ShowContextMenu: the host has shown its own menu,
    // which is none.
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override
    {
        if (info == nullptr || info->cbSize < sizeof(DOCHOSTUIINFO))
            return E_INVALIDARG;
        info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER;
        info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
        info->pchHostCss = nullptr;
        info->pchHostNS = nullptr;
        return S_OK;
    }
    // S_FALSE and E_NOTIMPL: the control does as it does without a host.
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                     IOleInPlaceUIWindow*) override
    {
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE HideUI() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD) override
    {
        *key = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** target) override
    {
        *target = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override
    {
        *external = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override
    {
        *out = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** out) override
    {
        *out = nullptr;
        return S_FALSE;
    }

private:
    HWND FWindow;
    SIZE FSize;
};

// The sink of the control's DWebBrowserEvents2: each NavigateComplete2 reaches the
// client with the address in UTF-8, and whether the reader made it; each TitleChange
// too; each NewWindow3 is cancelled and its address opened by the host; a
// BeforeNavigate2 of the page itself to a web or mail address is cancelled and handed to
// the reader's programs; every other event is let pass.
class BrowserEvents final : public ComObject<IDispatch> {
public:
    BrowserEvents(WebBrowserHost* host, vcl::BrowserClient* client) : FHost(host), FClient(client) {}
    // After this the control may still raise events, but nobody hears them.
    void Disconnect()
    {
        FHost = nullptr;
        FClient = nullptr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override
    {
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2)
            return Give(static_cast<IDispatch*>(this), result);
        *result = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override
    {
        if (member == DISPID_NAVIGATECOMPLETE2 && FClient != nullptr) {
            // NavigateComplete2(pDisp, URL)
            const VARIANT* url = Argument(params, 0, VT_BSTR);
            if (url == nullptr)
                return DISP_E_TYPEMISMATCH;
            const bool byReader = FHost != nullptr && FHost->MadeByReader(url->bstrVal);
            FClient->NavigateComplete(os::Utf8(TextOf(url->bstrVal)), byReader);
        } else if (member == DISPID_TITLECHANGE && FClient != nullptr) {
            // TitleChange(Text)
            const VARIANT* text = Argument(params, 0, VT_BSTR);
            if (text == nullptr)
                return DISP_E_TYPEMISMATCH;
            FClient->TitleChange(os::Utf8(TextOf(text->bstrVal)));
        } else if (member == DISPID_NEWWINDOW3 && FHost != nullptr) {
            // NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
            const VARIANT* cancel = Argument(params, 3, VT_BYREF | VT_BOOL);
            const VARIANT* url = Argument(params, 0, VT_BSTR);
            if (cancel == nullptr || url == nullptr)
                return DISP_E_TYPEMISMATCH;
            *cancel->pboolVal = VARIANT_TRUE;
            FHost->OpenNewWindow(url->bstrVal);
        } else if (member == DISPID_BEFORENAVIGATE2 && FHost != nullptr) {
            // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
            const VARIANT* frame = Argument(params, 6, VT_DISPATCH);
            const VARIANT* url = Argument(params, 5, VT_BSTR);
            const VARIANT* cancel = Argument(params, 0, VT_BYREF | VT_BOOL);
            if (frame == nullptr || url == nullptr || cancel == nullptr)
                return DISP_E_TYPEMISMATCH;
            if (!MayShow(url->bstrVal) || FHost->LeavesTheViewer(frame->pdispVal, url->bstrVal))
                *cancel->pboolVal = VARIANT_TRUE;
            else
                FHost->NavigationStarts(url->bstrVal);
        }
        return S_OK;
    }

private:
    // Any navigation, of the page or of a frame, to a file the client refuses is cancelled.
    bool MayShow(BSTR url) const
    {
        const std::string address = WebBrowserHost::FileAddress(url);
        return address.empty() || FClient == nullptr || FClient->MayShow(address);
    }

    WebBrowserHost* FHost;
    vcl::BrowserClient* FClient;
};

WebBrowserHost::WebBrowserHost(HWND parent, const vcl::TRect& bounds, vcl::BrowserClient* client)
{
    try {
        // Explorer's click on each navigation would sound over the program's own. For
        // this process only: nothing is written to the registry.
        CoInternetSetFeatureEnabled(FEATURE_DISABLE_NAVIGATION_SOUNDS, SET_FEATURE_ON_PROCESS, TRUE);
        FWindow = CreateWindowExW(0, ContainerClass(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                  bounds.Left, bounds.Top, bounds.Width(), bounds.Height(), parent, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (FWindow == nullptr)
            Check(HRESULT_FROM_WIN32(GetLastError()));
        FSite = new BrowserSite(FWindow, {bounds.Width(), bounds.Height()});
        FEvents = new BrowserEvents(this, client);
        Create(bounds);
    } catch (...) {
        Teardown();
        throw;
    }
}

WebBrowserHost::~WebBrowserHost()
{
    Teardown();
}

void WebBrowserHost::Check(HRESULT result)
{
    if (FAILED(result))
        throw vcl::EFrameworkError("The web browser control cannot be created (error " +
                                   HexCode(static_cast<unsigned long>(result)) + ")");
}

void WebBrowserHost::Create(const vcl::TRect& bounds)
{
    Check(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                           reinterpret_cast<void**>(&FObject)));
    Check(FObject->SetClientSite(FSite));
    RECT area{0, 0, bounds.Width(), bounds.Height()};
    Check(FObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, FSite, 0, FWindow, &area));
    Check(FObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&FInPlace)));
    Check(FObject->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&FBrowser)));
    // A script error in a page is the publisher's affair: no dialog for the reader.
    Check(FBrowser->put_Silent(VARIANT_TRUE));
    Check(FInPlace->SetObjectRects(&area, &area));

    IConnectionPointContainer* points = nullptr;
    Check(FObject->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)));
    const HRESULT found = points->FindConnectionPoint(DIID_DWebBrowserEvents2, &FEventPoint);
    points->Release();
    Check(found);
    Check(FEventPoint->Advise(FEvents, &FEventCookie));
}

void WebBrowserHost::Teardown()
{
    if (FEvents != nullptr)
        FEvents->Disconnect();
    if (FEventPoint != nullptr) {
        if (FEventCookie != 0)
            FEventPoint->Unadvise(FEventCookie);
        FEventPoint->Release();
    }
    if (FBrowser != nullptr)
        FBrowser->Release();
    if (FInPlace != nullptr)
        FInPlace->Release();
    if (FObject != nullptr) {
        FObject->Close(OLECLOSE_NOSAVE);
        FObject->SetClientSite(nullptr);
        FObject->Release();
    }
    if (FEvents != nullptr)
        FEvents->Release();
    if (FSite != nullptr)
        FSite->Release();
    if (FWindow != nullptr)
        DestroyWindow(FWindow);
}

void WebBrowserHost::SetBounds(const vcl::TRect& bounds)
{
    SetWindowPos(FWindow, nullptr, bounds.Left, bounds.Top, bounds.Width(), bounds.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    FSite->SetSize({bounds.Width(), bounds.Height()});
    RECT area{0, 0, bounds.Width(), bounds.Height()};
    FInPlace->SetObjectRects(&area, &area);
}

void WebBrowserHost::SetVisible(bool visible)
{
    ShowWindow(FWindow, visible ? SW_SHOW : SW_HIDE);
}

void WebBrowserHost::Navigate(const std::string& address)
{
    const std::wstring wide = os::Utf16(address);
    BSTR url = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (url == nullptr)
        throw vcl::EFrameworkError("The address " + address + " cannot be navigated to (out of memory)");
    const HRESULT result = NavigateTo(url);
    SysFreeString(url);
    if (FAILED(result))
        throw vcl::EFrameworkError("The address " + address + " cannot be navigated to (error " +
                                   HexCode(static_cast<unsigned long>(result)) + ")");
}

HRESULT WebBrowserHost::NavigateTo(BSTR url)
{
    // Flags, target frame, post data and headers: not given.
    VARIANT none[4];
    for (VARIANT& v : none)
        VariantInit(&v);
    return FBrowser->Navigate(url, &none[0], &none[1], &none[2], &none[3]);
}

// On the reader's click or key only: the disc's pages stay in the viewer, where their
// document links work; web and mail addresses go to the reader's own browser and mail
// program. Any other address opens nothing.
void WebBrowserHost::OpenNewWindow(BSTR url)
{
    if (!ReaderInputFresh())
        return;
    if (SchemeOf(TextOf(url)) == L"file")
        NavigateTo(url); // a refused address leaves the page as it is
    else if (GoesOutside(url))
        OpenOutside(url);
}

bool WebBrowserHost::GoesOutside(BSTR url)
{
    const std::wstring scheme = SchemeOf(TextOf(url));
    return scheme == L"http" || scheme == L"https" || scheme == L"mailto";
}

void WebBrowserHost::OpenOutside(BSTR url)
{
    FReaderInput = false;
    ShellExecuteW(GetAncestor(FWindow, GA_ROOT), L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

// The file address a navigation goes to: a file URL as it is, a drive or network path
// (as the program's own Navigate gives) made into one; empty for any other address.
std::string WebBrowserHost::FileAddress(BSTR url)
{
    const std::wstring text(TextOf(url));
    if (SchemeOf(text) == L"file")
        return os::Utf8(text);
    const bool drive = text.size() > 2 && text[1] == L':' && (text[2] == L'\\' || text[2] == L'/');
    if (!drive && text.rfind(L"\\\\", 0) != 0)
        return {};
    std::string address = drive ? "file:///" : "file:";
    for (const char c : os::Utf8(text)) {
        if (c == '%' || c == '#' || c == '?')
            address += c == '%' ? "%25" : c == '#' ? "%23" : "%3F";
        else
            address += c == '\\' ? '/' : c;
    }
    return address;
}

// The page's own navigations to web and mail addresses go to the reader's programs, on
// their click or key only; a frame of the page may show a web page, as it always could.
bool WebBrowserHost::LeavesTheViewer(IDispatch* frame, BSTR url)
{
    IUnknown* page = nullptr;
    IUnknown* navigated = nullptr;
    const bool same = frame != nullptr &&
                      SUCCEEDED(FBrowser->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&page))) &&
                      SUCCEEDED(frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&navigated))) &&
                      page == navigated;
    if (page != nullptr)
        page->Release();
    if (navigated != nullptr)
        navigated->Release();
    if (!same || !GoesOutside(url))
        return false;
    if (ReaderInputFresh())
        OpenOutside(url);
    return true;
}

bool WebBrowserHost::InPage(HWND hwnd) const
{
    return hwnd == FWindow || IsChild(FWindow, hwnd);
}

bool WebBrowserHost::TranslateKey(MSG& message)
{
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST || !InPage(message.hwnd))
        return false;
    IOleInPlaceActiveObject* active = nullptr;
    if (FAILED(FBrowser->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active))))
        return false;
    const HRESULT result = active->TranslateAccelerator(&message);
    active->Release();
    return result == S_OK;
}

bool WebBrowserHost::TabPassesThrough(const MSG& message) const
{
    return message.message == WM_KEYDOWN && message.wParam == VK_TAB && InPage(message.hwnd);
}

// --- the reader's navigations ---

void WebBrowserHost::NoteReaderInput(const MSG& message)
{
    const bool click = message.message == WM_LBUTTONUP;
    const bool key = message.message == WM_KEYDOWN && (message.wParam == VK_RETURN || message.wParam == VK_SPACE);
    if ((click || key) && InPage(message.hwnd)) {
        FReaderInput = true;
        FReaderInputAt = GetTickCount();
    }
}

bool WebBrowserHost::ReaderInputFresh() const
{
    return FReaderInput && GetTickCount() - FReaderInputAt <= ReaderInputMs;
}

void WebBrowserHost::NavigationStarts(BSTR url)
{
    if (!ReaderInputFresh())
        return;
    FReaderInput = false;
    FReaderAddress = TextOf(url);
    FReaderAt = GetTickCount();
}

// Once, and soon: a navigation the page stopped cannot lend the input to a frame of the
// same address later.
bool WebBrowserHost::MadeByReader(BSTR url)
{
    const std::wstring text(TextOf(url));
    const bool made = !FReaderAddress.empty() && text == FReaderAddress && GetTickCount() - FReaderAt <= ReaderInputMs;
    if (text == FReaderAddress)
        FReaderAddress.clear();
    return made;
}

// UI activation gives the control's document the keyboard; without a document (or a
// control that keeps it elsewhere) the container window takes it, so that the keys go
// to the page all the same.
void WebBrowserHost::Focus()
{
    RECT area{};
    GetClientRect(FWindow, &area);
    if (FAILED(FObject->DoVerb(OLEIVERB_UIACTIVATE, nullptr, FSite, 0, FWindow, &area)) || !InPage(GetFocus()))
        SetFocus(FWindow);
}

void WebBrowserHost::SetZoom(double zoom)
{
    VARIANT percent;
    VariantInit(&percent);
    percent.vt = VT_I4;
    percent.lVal = static_cast<LONG>(zoom * 100 + 0.5);
    FBrowser->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &percent, nullptr);
}

IDispatch* WebBrowserHost::EventSink() const
{
    return FEvents;
}

} // namespace platform
