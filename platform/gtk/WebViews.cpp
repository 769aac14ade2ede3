// The GTK backend's web views (WebKitGTK, through the functions of WebKitLibrary), and
// the backend's browser calls.
#include "platform/gtk/GtkBackend.h"
#include "platform/gtk/WebViews.h"

namespace platform {

namespace {

// Reports every committed navigation of every frame: the frame's document posts its
// address as soon as it starts. Script and channel live in a script world of their own,
// so that a page's scripts can neither reach the channel nor fake an address.
constexpr const char* NavigationWorld = "anais";
constexpr const char* NavigationChannel = "anaisNavigation";
// The same script tells the disc's pages that they are inside the menu when they ask (an
// "anais-viewer" event on a link; see disctools/anais_disc/layout/browser_links.js): the DOM is shared
// between the worlds, nothing else is.
constexpr const char* NavigationScript =
    "window.webkit.messageHandlers.anaisNavigation.postMessage(window.location.href);"
    "document.addEventListener('anais-viewer', function (e) {"
    " e.target.setAttribute('data-anais-viewer', ''); }, true);";

// The engine goes on drawing the focus of a page that has lost the keyboard: its element
// lets go of it.
constexpr const char* LetGoScript = "if (document.activeElement) document.activeElement.blur();";

// A reader's click counts for the navigation it starts only if that page arrives this soon.
constexpr gint64 ReaderNavigationMicroseconds = 2 * G_USEC_PER_SEC;

// In case a window is never drawn (a desktop that does not show it), start anyway.
constexpr guint StartTimeoutMs = 500;

} // namespace

struct WebViews::Browser {
    const webkit::Library* webkit = nullptr;
    SharedWebProcess* process = nullptr;
    webkit::WebView* view = nullptr; // null until realized
    webkit::UserContentManager* content = nullptr;
    vcl::BrowserClient* client = nullptr;
    ExternalBrowser* external = nullptr;
    const FileUris* uris = nullptr;
    GtkWidget* layout = nullptr;
    vcl::TRect bounds;
    std::string uri;        // the page asked for last
    double zoom = 1.0;
    bool wanted = true;     // visible as far as the framework is concerned
    bool committed = false; // a page of its own has begun to arrive
    bool waiting = false;   // the page asked for last has not begun to arrive
    // The address the reader went to last, until its document posts it, and when.
    std::string readerAddress;
    gint64 readerAt = 0;
};

namespace {

using Browser = WebViews::Browser;

GtkWidget* Widget(webkit::WebView* view)
{
    return reinterpret_cast<GtkWidget*>(view);
}

// A new view is put on the screen only once its first page has begun to arrive: drawing
// a related view before that can stall the interface for half a second.
void ApplyVisibility(Browser& b)
{
    gtk_widget_set_visible(Widget(b.view), b.wanted && b.committed);
}

void OnLoadChanged(webkit::WebView*, int event, Browser* b)
{
    if (event == webkit::LoadCommitted || event == webkit::LoadFinished) {
        b->committed = true;
        b->waiting = false;
        ApplyVisibility(*b);
    }
}

gboolean OnLoadFailed(webkit::WebView*, int, gchar*, GError*, Browser* b)
{
    b->committed = true; // the browser's own error page is shown
    b->waiting = false;
    ApplyVisibility(*b);
    return FALSE;
}

// The view itself is what a screen reader meets first when the keyboard enters the page:
// it is named as the page is.
void OnTitleChanged(GObject* view, GParamSpec*, Browser* b)
{
    const char* title = b->webkit->web_view_get_title(reinterpret_cast<webkit::WebView*>(view));
    const std::string text = title != nullptr ? title : "";
    atk_object_set_name(gtk_widget_get_accessible(GTK_WIDGET(view)), text.c_str());
    b->client->TitleChange(text);
}

void OnResponsiveChanged(GObject* view, GParamSpec*, Browser* b)
{
    gboolean responsive = TRUE;
    g_object_get(view, "is-web-process-responsive", &responsive, nullptr);
    if (!responsive)
        b->process->Unresponsive();
}

void OnNavigationMessage(webkit::UserContentManager*, webkit::JavascriptResult* result, Browser* b)
{
    webkit::JSValue* value = b->webkit->javascript_result_get_js_value(result);
    if (!b->webkit->jsc_value_is_string(value))
        return;
    gchar* url = b->webkit->jsc_value_to_string(value);
    const std::string text = url;
    g_free(url);
    // Once only, and soon: a page that stops the reader's navigation cannot spend the click
    // on a frame of the same address later.
    const bool byReader = !b->readerAddress.empty() && text == b->readerAddress &&
                          g_get_monotonic_time() - b->readerAt <= ReaderNavigationMicroseconds;
    if (text == b->readerAddress)
        b->readerAddress.clear();
    b->client->NavigateComplete(b->uris->Reported(text), byReader);
}

std::string SchemeOf(const std::string& uri)
{
    gchar* scheme = g_uri_parse_scheme(uri.c_str());
    std::string text = scheme != nullptr ? scheme : "";
    g_free(scheme);
    return text;
}

// What the reader's programs open, outside the viewer.
bool LeavesTheViewer(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// Documents of no place: the empty frame, a page's own generated ones.
bool ShowsNoFile(const std::string& scheme)
{
    return scheme == "about" || scheme == "data" || scheme == "blob";
}

// Where a navigation goes, whatever made it: true when the view goes there itself. The
// view shows only what its client allows of the file: addresses (the disc's pages), and
// the documents of no place; web and mail addresses go to the desktop's programs, only on
// the reader's click; nothing else opens. A new window's page comes to this view.
bool Goes(Browser& b, webkit::WebView* view, const std::string& uri, bool byReader, bool newWindow)
{
    const std::string scheme = SchemeOf(uri);
    if (LeavesTheViewer(scheme)) {
        if (byReader)
            b.external->Open(uri);
        return false;
    }
    if (ShowsNoFile(scheme))
        return !newWindow;
    if (scheme != "file" || !b.client->MayShow(b.uris->Reported(uri)) || (newWindow && !byReader))
        return false;
    if (byReader) {
        b.readerAddress = uri;
        b.readerAt = g_get_monotonic_time();
    }
    if (!newWindow)
        return true;
    b.webkit->web_view_load_uri(view, uri.c_str());
    return false;
}

const char* RequestedUri(const webkit::Library& wk, webkit::NavigationAction* action)
{
    const char* uri = wk.uri_request_get_uri(wk.navigation_action_get_request(action));
    return uri != nullptr ? uri : "";
}

gboolean OnDecidePolicy(webkit::WebView* view, webkit::PolicyDecision* decision, int type, Browser* b)
{
    if (type != webkit::PolicyNavigationAction && type != webkit::PolicyNewWindowAction)
        return FALSE;
    const webkit::Library& wk = *b->webkit;
    webkit::NavigationAction* action = wk.navigation_policy_decision_get_navigation_action(decision);
    const bool byReader = wk.navigation_action_is_user_gesture(action) != FALSE;
    if (Goes(*b, view, RequestedUri(wk, action), byReader, type == webkit::PolicyNewWindowAction))
        return FALSE;
    wk.policy_decision_ignore(decision);
    return TRUE;
}

// A page's window.open: on the reader's click as a link to a new window, else nothing;
// the view never makes a second one.
GtkWidget* OnCreate(webkit::WebView* view, webkit::NavigationAction* action, Browser* b)
{
    const webkit::Library& wk = *b->webkit;
    Goes(*b, view, RequestedUri(wk, action), wk.navigation_action_is_user_gesture(action) != FALSE, true);
    return nullptr;
}

webkit::UserContentManager* NewContentManager(Browser& b)
{
    const webkit::Library& wk = *b.webkit;
    webkit::UserContentManager* content = wk.user_content_manager_new();
    webkit::UserScript* script =
        wk.user_script_new_for_world(NavigationScript, webkit::InjectAllFrames, webkit::InjectAtDocumentStart,
                                     NavigationWorld, nullptr, nullptr);
    wk.user_content_manager_add_script(content, script);
    wk.user_script_unref(script);
    wk.user_content_manager_register_script_message_handler_in_world(content, NavigationChannel, NavigationWorld);
    g_signal_connect(content, "script-message-received::anaisNavigation", G_CALLBACK(OnNavigationMessage), &b);
    return content;
}

} // namespace

WebViews::WebViews() = default;

WebViews::~WebViews()
{
    if (FStartTimeout != 0)
        g_source_remove(FStartTimeout);
}

vcl::BrowserId WebViews::Create(GtkWidget* layout, const vcl::TRect& bounds, vcl::BrowserClient* client)
{
    auto b = std::make_unique<Browser>();
    b->client = client;
    b->external = &FExternal;
    b->uris = &FUris;
    b->layout = layout;
    b->bounds = bounds;
    Browser& browser = *b;
    const vcl::BrowserId id = reinterpret_cast<vcl::BrowserId>(b.get());
    FBrowsers[id] = std::move(b);
    if (FStarted)
        Realize(browser);
    else if (FStartTimeout == 0)
        FStartTimeout = g_timeout_add(StartTimeoutMs, OnStartTimeout, this);
    return id;
}

void WebViews::Destroy(vcl::BrowserId id)
{
    auto it = FBrowsers.find(id);
    if (it == FBrowsers.end())
        return;
    Browser& b = *it->second;
    Unrealize(b);
    if (b.content != nullptr) {
        g_signal_handlers_disconnect_by_data(b.content, &b);
        g_object_unref(b.content);
    }
    FBrowsers.erase(it);
}

void WebViews::SetBounds(vcl::BrowserId id, const vcl::TRect& bounds)
{
    Browser& b = At(id);
    b.bounds = bounds;
    if (b.view == nullptr)
        return;
    gtk_layout_move(GTK_LAYOUT(b.layout), Widget(b.view), bounds.Left, bounds.Top);
    gtk_widget_set_size_request(Widget(b.view), bounds.Width(), bounds.Height());
}

void WebViews::SetVisible(vcl::BrowserId id, bool visible)
{
    Browser& b = At(id);
    b.wanted = visible;
    if (b.view != nullptr)
        ApplyVisibility(b);
}

void WebViews::Navigate(vcl::BrowserId id, const std::string& address)
{
    const std::string uri = !address.empty() && address.front() == '/' ? FUris.ForPath(address) : address;
    Browser& b = At(id);
    b.uri = uri;
    b.waiting = true;
    if (b.view != nullptr) {
        FWebKit->web_view_load_uri(b.view, uri.c_str());
        FProcess->Check();
    } else if (FStarted && FWebKit == nullptr)
        FExternal.Open(uri);
}

// The page's next Tab goes to its first link, Shift+Tab to its last.
void WebViews::Focus(vcl::BrowserId id)
{
    Browser& b = At(id);
    if (b.view != nullptr)
        gtk_widget_grab_focus(Widget(b.view));
}

void WebViews::LetGo(GtkWidget* layout)
{
    for (auto& [id, b] : FBrowsers)
        if (b->layout == layout && b->view != nullptr)
            FWebKit->web_view_run_javascript_in_world(b->view, LetGoScript, NavigationWorld, nullptr, nullptr, nullptr);
}

void WebViews::SetZoom(vcl::BrowserId id, double zoom)
{
    Browser& b = At(id);
    b.zoom = zoom;
    if (b.view != nullptr)
        FWebKit->web_view_set_zoom_level(b.view, zoom);
}

// WebKitGTK is opened here, once the windows are on the screen.
void WebViews::Start()
{
    if (FStarted)
        return;
    FStarted = true;
    if (FStartTimeout != 0)
        g_source_remove(FStartTimeout);
    FStartTimeout = 0;
    FWebKit = webkit::Load();
    if (FWebKit != nullptr) {
        FProcess = std::make_unique<SharedWebProcess>(*FWebKit, [this] { ProcessLost(); });
        for (auto& [id, b] : FBrowsers)
            Realize(*b);
        return;
    }
    GtkWindow* parent = nullptr;
    for (auto& [id, b] : FBrowsers)
        parent = GTK_WINDOW(gtk_widget_get_toplevel(b->layout));
    FExternal.Explain(parent);
    for (auto& [id, b] : FBrowsers)
        if (!b->uri.empty())
            FExternal.Open(b->uri);
}

gboolean WebViews::OnStartTimeout(gpointer self)
{
    auto* views = static_cast<WebViews*>(self);
    views->FStartTimeout = 0;
    views->Start();
    return G_SOURCE_REMOVE;
}

// Related to the seed view, so that it joins the shared web process.
void WebViews::Realize(Browser& b)
{
    if (FWebKit == nullptr || b.view != nullptr)
        return;
    b.webkit = FWebKit;
    b.process = FProcess.get();
    if (b.content == nullptr)
        b.content = NewContentManager(b);
    webkit::WebView* seed = FProcess->Seed();
    b.view = reinterpret_cast<webkit::WebView*>(g_object_new(FWebKit->web_view_get_type(), "related-view", seed,
                                                             "settings", FWebKit->web_view_get_settings(seed),
                                                             "user-content-manager", b.content, nullptr));
    gtk_layout_put(GTK_LAYOUT(b.layout), Widget(b.view), b.bounds.Left, b.bounds.Top);
    gtk_widget_set_size_request(Widget(b.view), b.bounds.Width(), b.bounds.Height());
    g_signal_connect(b.view, "load-changed", G_CALLBACK(OnLoadChanged), &b);
    g_signal_connect(b.view, "load-failed", G_CALLBACK(OnLoadFailed), &b);
    g_signal_connect(b.view, "decide-policy", G_CALLBACK(OnDecidePolicy), &b);
    g_signal_connect(b.view, "create", G_CALLBACK(OnCreate), &b);
    g_signal_connect(b.view, "notify::is-web-process-responsive", G_CALLBACK(OnResponsiveChanged), &b);
    g_signal_connect(b.view, "notify::title", G_CALLBACK(OnTitleChanged), &b);
    FWebKit->web_view_set_zoom_level(b.view, b.zoom);
    if (!b.uri.empty())
        FWebKit->web_view_load_uri(b.view, b.uri.c_str());
    FProcess->Check();
}

void WebViews::Unrealize(Browser& b)
{
    if (b.view == nullptr)
        return;
    g_signal_handlers_disconnect_by_data(b.view, &b);
    gtk_widget_destroy(Widget(b.view));
    b.view = nullptr;
}

// The views whose page never began to arrive are made again, in a fresh process; a page
// that did arrive stays as the engine left it until its viewer is closed.
void WebViews::ProcessLost()
{
    for (auto& [id, b] : FBrowsers)
        if (b->view != nullptr && b->waiting) {
            Unrealize(*b);
            Realize(*b);
        }
}

WebViews::Browser& WebViews::At(vcl::BrowserId id)
{
    return *FBrowsers.at(id);
}

vcl::BrowserId GtkBackend::CreateBrowser(vcl::WindowId window, const vcl::TRect& bounds, vcl::BrowserClient* client)
{
    return FWebViews.Create(At(window).layout, bounds, client);
}

void GtkBackend::DestroyBrowser(vcl::BrowserId browser)
{
    FWebViews.Destroy(browser);
}

void GtkBackend::SetBrowserBounds(vcl::BrowserId browser, const vcl::TRect& bounds)
{
    FWebViews.SetBounds(browser, bounds);
}

void GtkBackend::SetBrowserVisible(vcl::BrowserId browser, bool visible)
{
    FWebViews.SetVisible(browser, visible);
}

void GtkBackend::Navigate(vcl::BrowserId browser, const std::string& address)
{
    FWebViews.Navigate(browser, address);
}

void GtkBackend::SetBrowserTexts(const vcl::BrowserTexts& texts)
{
    FWebViews.SetTexts(texts);
}

void GtkBackend::FocusBrowser(vcl::BrowserId browser, bool)
{
    FWebViews.Focus(browser);
}

void GtkBackend::SetBrowserZoom(vcl::BrowserId browser, double zoom)
{
    FWebViews.SetZoom(browser, zoom);
}

} // namespace platform
