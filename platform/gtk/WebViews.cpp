// The GTK backend's web views (WebKitGTK), and the backend's browser calls.
#include "platform/gtk/GtkBackend.h"
#include "platform/gtk/WebViews.h"

#include <webkit2/webkit2.h>

namespace platform {

namespace {

// Reports every committed navigation of every frame: the frame's document posts its
// address as soon as it starts. Script and channel live in a script world of their own,
// so that a page's scripts can neither reach the channel nor fake an address.
constexpr const char* NavigationWorld = "anais";
constexpr const char* NavigationChannel = "anaisNavigation";
constexpr const char* NavigationScript =
    "window.webkit.messageHandlers.anaisNavigation.postMessage(window.location.href);";

// In case a window is never drawn (a desktop that does not show it), start anyway.
constexpr guint StartTimeoutMs = 500;

} // namespace

struct WebViews::Browser {
    WebKitWebView* view = nullptr; // null until realized
    WebKitUserContentManager* content = nullptr;
    vcl::BrowserClient* client = nullptr;
    GtkWidget* layout = nullptr;
    vcl::TRect bounds;
    std::string pendingUri; // navigated to before the view existed
    bool wanted = true;     // visible as far as the framework is concerned
    bool committed = false; // its first page has begun to arrive
};

namespace {

using Browser = WebViews::Browser;

// A new view is put on the screen only once its first page has begun to arrive: drawing
// a related view before that can stall the interface for half a second.
void ApplyVisibility(Browser& b)
{
    gtk_widget_set_visible(GTK_WIDGET(b.view), b.wanted && b.committed);
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, Browser* b)
{
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
        b->committed = true;
        ApplyVisibility(*b);
    }
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, Browser* b)
{
    b->committed = true; // the browser's own error page is shown
    ApplyVisibility(*b);
    return FALSE;
}

void OnNavigationMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, Browser* b)
{
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value))
        return;
    gchar* url = jsc_value_to_string(value);
    const std::string text = url;
    g_free(url);
    b->client->NavigateComplete(text);
}

} // namespace

WebViews::WebViews() = default;

WebViews::~WebViews()
{
    if (FStartTimeout != 0)
        g_source_remove(FStartTimeout);
    if (FSeed != nullptr) {
        gtk_widget_destroy(GTK_WIDGET(FSeed));
        g_object_unref(FSeed);
    }
}

vcl::BrowserId WebViews::Create(GtkWidget* layout, const vcl::TRect& bounds, vcl::BrowserClient* client)
{
    auto b = std::make_unique<Browser>();
    b->client = client;
    b->content = webkit_user_content_manager_new();
    WebKitUserScript* script =
        webkit_user_script_new_for_world(NavigationScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NavigationWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(b->content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_in_world(b->content, NavigationChannel,
                                                                         NavigationWorld);
    g_signal_connect(b->content, "script-message-received::anaisNavigation", G_CALLBACK(OnNavigationMessage),
                     b.get());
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
    g_signal_handlers_disconnect_by_data(b.content, &b);
    if (b.view != nullptr)
        gtk_widget_destroy(GTK_WIDGET(b.view));
    g_object_unref(b.content);
    FBrowsers.erase(it);
}

void WebViews::SetBounds(vcl::BrowserId id, const vcl::TRect& bounds)
{
    Browser& b = At(id);
    b.bounds = bounds;
    if (b.view == nullptr)
        return;
    gtk_layout_move(GTK_LAYOUT(b.layout), GTK_WIDGET(b.view), bounds.Left, bounds.Top);
    gtk_widget_set_size_request(GTK_WIDGET(b.view), bounds.Width(), bounds.Height());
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
    std::string uri = address;
    if (!address.empty() && address.front() == '/') {
        gchar* fileUri = g_filename_to_uri(address.c_str(), nullptr, nullptr);
        if (fileUri == nullptr)
            throw vcl::EFrameworkError("The address " + address + " cannot be navigated to");
        uri = fileUri;
        g_free(fileUri);
    }
    Browser& b = At(id);
    if (b.view != nullptr)
        webkit_web_view_load_uri(b.view, uri.c_str());
    else
        b.pendingUri = uri;
}

void WebViews::Start()
{
    if (FStarted)
        return;
    FStarted = true;
    if (FStartTimeout != 0)
        g_source_remove(FStartTimeout);
    FStartTimeout = 0;
    for (auto& [id, b] : FBrowsers)
        if (b->view == nullptr)
            Realize(*b);
}

gboolean WebViews::OnStartTimeout(gpointer self)
{
    auto* views = static_cast<WebViews*>(self);
    views->FStartTimeout = 0;
    views->Start();
    return G_SOURCE_REMOVE;
}

// Related to the seed view, so every viewer shares one web process.
void WebViews::Realize(Browser& b)
{
    auto* seed = WEBKIT_WEB_VIEW(Seed());
    b.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", seed, "settings",
                                          webkit_web_view_get_settings(seed), "user-content-manager", b.content,
                                          nullptr));
    gtk_layout_put(GTK_LAYOUT(b.layout), GTK_WIDGET(b.view), b.bounds.Left, b.bounds.Top);
    gtk_widget_set_size_request(GTK_WIDGET(b.view), b.bounds.Width(), b.bounds.Height());
    g_signal_connect(b.view, "load-changed", G_CALLBACK(OnLoadChanged), &b);
    g_signal_connect(b.view, "load-failed", G_CALLBACK(OnLoadFailed), &b);
    if (!b.pendingUri.empty())
        webkit_web_view_load_uri(b.view, b.pendingUri.c_str());
    b.pendingUri.clear();
}

WebViews::Browser& WebViews::At(vcl::BrowserId id)
{
    return *FBrowsers.at(id);
}

// A view that is never shown and lives as long as the backend: it holds the one web
// context (which keeps nothing on disk) and, with its blank page, the web process that
// every viewer then shares.
GObject* WebViews::Seed()
{
    if (FSeed == nullptr) {
        WebKitWebContext* context = webkit_web_context_new_ephemeral();
        auto* seed = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(context)));
        g_object_unref(context);
        // Drawn without compositing: a composited view under a tooltip or at the
        // window's edge is not repainted on X servers without a compositor.
        WebKitSettings* settings = webkit_web_view_get_settings(seed);
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_web_view_load_uri(seed, "about:blank");
        FSeed = G_OBJECT(seed);
    }
    return FSeed;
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

} // namespace platform
