#include "platform/win32/WebBrowserHost.h"

#include <exdispid.h>
#include <ocidl.h>

namespace platform {

namespace {

std::wstring WideFromAnsi(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string AnsiFromWide(BSTR text)
{
    const int size = static_cast<int>(SysStringLen(text));
    if (size == 0)
        return {};
    const int length = WideCharToMultiByte(CP_ACP, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, size, ansi.data(), length, nullptr, nullptr);
    return ansi;
}

// The address of NavigateComplete2(pDisp, URL): the last argument comes first, a
// VARIANT by reference that holds a BSTR.
const VARIANT* UrlArgument(const DISPPARAMS* params)
{
    if (params == nullptr || params->cArgs < 2)
        return nullptr;
    const VARIANT* url = &params->rgvarg[0];
    if (url->vt == (VT_BYREF | VT_VARIANT))
        url = url->pvarVal;
    return url != nullptr && url->vt == VT_BSTR ? url : nullptr;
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

const char* ContainerClass()
{
    static const char* const name = [] {
        WNDCLASSEXA type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = DefWindowProcA;
        type.hInstance = GetModuleHandleA(nullptr);
        type.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        type.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        type.lpszClassName = "AnaisBrowserHost";
        RegisterClassExA(&type);
        return type.lpszClassName;
    }();
    return name;
}

} // namespace

// The container's side of the control: client site, in-place site and a frame that
// offers no menus, tools or status bar.
class BrowserSite final : public ComObject<IOleClientSite, IOleInPlaceSite, IOleInPlaceFrame> {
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
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:
    HWND FWindow;
    SIZE FSize;
};

// The sink of the control's DWebBrowserEvents2: each NavigateComplete2 reaches the
// client with the address in the ANSI code page; every other event is let pass.
class BrowserEvents final : public ComObject<IDispatch> {
public:
    explicit BrowserEvents(vcl::BrowserClient* client) : FClient(client) {}
    // After this the control may still raise events, but nobody hears them.
    void Disconnect() { FClient = nullptr; }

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
        if (member != DISPID_NAVIGATECOMPLETE2 || FClient == nullptr)
            return S_OK;
        const VARIANT* url = UrlArgument(params);
        if (url == nullptr)
            return DISP_E_TYPEMISMATCH;
        FClient->NavigateComplete(AnsiFromWide(url->bstrVal));
        return S_OK;
    }

private:
    vcl::BrowserClient* FClient;
};

WebBrowserHost::WebBrowserHost(HWND parent, const vcl::TRect& bounds, vcl::BrowserClient* client)
{
    try {
        FWindow = CreateWindowExA(0, ContainerClass(), "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                  bounds.Left, bounds.Top, bounds.Width(), bounds.Height(), parent, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        if (FWindow == nullptr)
            Check(HRESULT_FROM_WIN32(GetLastError()));
        FSite = new BrowserSite(FWindow, {bounds.Width(), bounds.Height()});
        FEvents = new BrowserEvents(client);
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
    const std::wstring wide = WideFromAnsi(address);
    BSTR url = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (url == nullptr)
        throw vcl::EFrameworkError("The address " + address + " cannot be navigated to (out of memory)");
    // Flags, target frame, post data and headers: not given.
    VARIANT none[4];
    for (VARIANT& v : none)
        VariantInit(&v);
    const HRESULT result = FBrowser->Navigate(url, &none[0], &none[1], &none[2], &none[3]);
    SysFreeString(url);
    if (FAILED(result))
        throw vcl::EFrameworkError("The address " + address + " cannot be navigated to (error " +
                                   HexCode(static_cast<unsigned long>(result)) + ")");
}

bool WebBrowserHost::TranslateKey(MSG& message)
{
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST || !IsChild(FWindow, message.hwnd))
        return false;
    IOleInPlaceActiveObject* active = nullptr;
    if (FAILED(FBrowser->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&active))))
        return false;
    const HRESULT result = active->TranslateAccelerator(&message);
    active->Release();
    return result == S_OK;
}

IDispatch* WebBrowserHost::EventSink() const
{
    return FEvents;
}

} // namespace platform
