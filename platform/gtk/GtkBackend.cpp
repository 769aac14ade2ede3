// The GTK 3 + WebKitGTK backend: undecorated X11 windows whose content is a surface the
// framework draws on, shown through a GtkLayout that also holds the web view (a
// GtkLayout lets a child lie at a negative offset without growing the window).
#include "platform/Platform.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <vector>

namespace platform {

namespace {

using vcl::BrowserId;
using vcl::TColor;
using vcl::TPoint;
using vcl::TRect;
using vcl::WindowId;

// Declared ahead because Window points back to its backend: the static GTK handlers are given only
// the Window and reach the backend through it.
class GtkBackend;

// One top-level window. Its address serves both as the WindowId and as the user data of its signal
// handlers, so the object must not move; FWindows therefore holds it through a unique_ptr.
struct Window {
    GtkBackend* backend = nullptr;
    bool drawn = false; // has been put on the screen at least once
    GtkWidget* window = nullptr;
    GtkWidget* layout = nullptr;
    cairo_surface_t* surface = nullptr; // made at the window's size when first drawn on
    // The size last asked for through SetWindowBounds, never below 1. Surface() compares it with
    // the size of the existing surface to see whether a new one is needed.
    int width = 1;
    int height = 1;
    vcl::WindowClient* client = nullptr;
    TColor color = vcl::clBtnFace;
};

// One web view, which may exist for the framework before WebKit has made anything: CreateBrowser
// fills in the record, Realize adds the view. Its address is the BrowserId and the data of its
// signal handlers.
struct Browser {
    WebKitWebView* view = nullptr; // null until realized
    // Made before the view, with a reference held here until DestroyBrowser, so that the
    // navigation script is already in place when the first page loads.
    WebKitUserContentManager* content = nullptr;
    vcl::BrowserClient* client = nullptr;
    // Borrowed from the window the browser was created in, which must therefore outlive it.
    GtkWidget* layout = nullptr;
    // Kept current even without a view, since Realize places the view from it.
    TRect bounds;
    std::string pendingUri; // navigated to before the view existed
    bool wanted = true;     // visible as far as the framework is concerned
    bool committed = false; // its first page has begun to arrive
};

// A new view is put on the screen only once its first page has begun to arrive: drawing
// a related view before that can stall the interface for half a second.
void ApplyVisibility(Browser& b)
{
    // Both conditions are needed, and committed is never set back to false, so a later navigation
    // does not hide a view that is already showing.
    gtk_widget_set_visible(GTK_WIDGET(b.view), b.wanted && b.committed);
}

void SetSourceColor(cairo_t* cr, TColor c)
{
    // Cairo takes each channel from 0 to 1, so a value of 255 becomes 1.0 and 51 becomes 0.2.
    cairo_set_source_rgb(cr, vcl::RedOf(c) / 255.0, vcl::GreenOf(c) / 255.0, vcl::BlueOf(c) / 255.0);
}

// The rectangle is read in the coordinates in force at the call, so StretchDraw has to clip before
// it translates and scales. cairo_clip also clears the path, so the next rectangle starts a fresh
// one.
void ClipTo(cairo_t* cr, const TRect& clip)
{
    cairo_rectangle(cr, clip.Left, clip.Top, clip.Width(), clip.Height());
    cairo_clip(cr);
}

// Reports every committed navigation of every frame: the frame's document posts its
// address as soon as it starts. Script and channel live in a script world of their own,
// so that a page's scripts can neither reach the channel nor fake an address.
constexpr const char* NavigationWorld = "anais";
// The same name is spelled out in the script's text below and in the signal detail that
// CreateBrowser connects to. All three must agree, or no address reaches OnNavigationMessage.
constexpr const char* NavigationChannel = "anaisNavigation";
constexpr const char* NavigationScript =
    "window.webkit.messageHandlers.anaisNavigation.postMessage(window.location.href);";

// Drawing calls change only a window's surface; the screen follows when an invalidated area makes
// GTK call OnDraw, which copies the surface. Web views are held back until the mapped windows have
// been drawn once or a timeout has passed, then made by Start(); from then on CreateBrowser makes
// them directly.
class GtkBackend final : public vcl::Backend {
public:
    // A pending timeout carries this object as its data, so it must be removed before the object
    // goes.
    ~GtkBackend() override
    {
        if (FStartTimeout != 0)
            g_source_remove(FStartTimeout);
        // Destroying the widget does not give up the reference that Seed() took, so that one is
        // dropped separately.
        if (FSeed != nullptr) {
            gtk_widget_destroy(GTK_WIDGET(FSeed));
            g_object_unref(FSeed);
        }
    }

    void RunLoop() override { gtk_main(); }

    void QuitLoop() override
    {
        // Quitting is only valid while a main loop runs; without one the call does nothing.
        if (gtk_main_level() > 0)
            gtk_main_quit();
    }

    void ProcessPendingEvents() override
    {
        // Passing FALSE keeps each iteration from waiting, so this returns once nothing is ready.
        // Timers, idle work and signal handlers can all run inside the call.
        while (g_main_context_pending(nullptr))
            g_main_context_iteration(nullptr, FALSE);
    }

    TPoint ScreenSize() override
    {
        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        // A display need not have a primary monitor; the first one stands in. With no monitor at
        // all the result is 0 by 0.
        if (monitor == nullptr)
            monitor = gdk_display_get_monitor(display, 0);
        GdkRectangle geometry{0, 0, 0, 0};
        if (monitor != nullptr)
            gdk_monitor_get_geometry(monitor, &geometry);
        return {geometry.width, geometry.height};
    }

    void SetCursor(vcl::TCursor cursor) override
    {
        // Remembered as well as applied, because a window not yet realized has nothing to set it
        // on and takes it later in OnRealize.
        FCursor = cursor;
        for (auto& [id, w] : FWindows)
            ApplyCursor(*w);
    }

    void MessageBox(const std::string& title, const std::string& text, bool error) override
    {
        // The text goes in as an argument to "%s", so a percent sign in it is shown and not read
        // as a format.
        GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                                                   error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER,
                                                   GTK_BUTTONS_OK, "%s", text.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
        // Above the topmost page viewer, or the user could not reach it.
        gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
        // This runs a nested main loop until the user answers, so drawing, timers and other
        // handlers go on while the caller waits.
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
    }

    std::string LoadResource(const std::string& path) override
    {
        // Resource paths are relative to one prefix: "a/b.png" is looked up as "/anais/a/b.png".
        const std::string name = "/anais/" + path;
        GError* error = nullptr;
        GBytes* bytes = g_resources_lookup_data(name.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
        if (bytes == nullptr) {
            g_clear_error(&error);
            throw vcl::EFrameworkError("The resource " + path + " cannot be read");
        }
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // Copied before the bytes are released, since data points into them. The explicit size
        // keeps zero bytes inside binary resources.
        std::string result(data, size);
        g_bytes_unref(bytes);
        return result;
    }

    // Builds the window without showing it. The layout is marked visible here, so it appears along
    // with the window when ShowWindow is called.
    WindowId CreateWindow(vcl::WindowClient* client, const vcl::WindowStyle& style) override
    {
        auto w = std::make_unique<Window>();
        w->backend = this;
        w->client = client;
        w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        w->layout = gtk_layout_new(nullptr, nullptr);
        gtk_container_add(GTK_CONTAINER(w->window), w->layout);
        // Without these masks the layout would not be sent the pointer events that the handlers
        // below rely on.
        gtk_widget_add_events(w->layout, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                             GDK_BUTTON_RELEASE_MASK | GDK_LEAVE_NOTIFY_MASK);
        // GTK emits query-tooltip only for widgets that have this flag set.
        gtk_widget_set_has_tooltip(w->layout, TRUE);
        gtk_widget_show(w->layout);
        // Taken before the unique_ptr is moved into the map; the move changes the owner but not
        // the object's address, so the handlers' pointer stays valid.
        Window* raw = w.get();
        g_signal_connect(w->layout, "draw", G_CALLBACK(OnDraw), raw);
        g_signal_connect(w->layout, "motion-notify-event", G_CALLBACK(OnMotion), raw);
        g_signal_connect(w->layout, "leave-notify-event", G_CALLBACK(OnLeave), raw);
        g_signal_connect(w->layout, "button-press-event", G_CALLBACK(OnPress), raw);
        g_signal_connect(w->layout, "button-release-event", G_CALLBACK(OnRelease), raw);
        g_signal_connect(w->layout, "query-tooltip", G_CALLBACK(OnQueryTooltip), raw);
        g_signal_connect(w->layout, "realize", G_CALLBACK(OnRealize), raw);
        g_signal_connect(w->window, "delete-event", G_CALLBACK(OnDelete), raw);
        const WindowId id = reinterpret_cast<WindowId>(raw);
        FWindows[id] = std::move(w);
        // Has to follow the insertion, because SetWindowStyle looks the window up by its id.
        SetWindowStyle(id, style);
        return id;
    }

    // An unknown id, or one already destroyed, is ignored here, while the other methods go through
    // At(), which throws for it.
    void DestroyWindow(WindowId id) override
    {
        auto it = FWindows.find(id);
        if (it == FWindows.end())
            return;
        // The widgets go first, while the Window that their handlers receive still exists. The
        // surface may still be null if nothing was ever drawn, which cairo accepts.
        gtk_widget_destroy(it->second->window);
        cairo_surface_destroy(it->second->surface);
        FWindows.erase(it);
    }

    void SetWindowStyle(WindowId id, const vcl::WindowStyle& style) override
    {
        Window& w = At(id);
        gtk_window_set_decorated(GTK_WINDOW(w.window), !style.borderless);
        gtk_window_set_keep_above(GTK_WINDOW(w.window), style.stayOnTop);
        gtk_window_set_title(GTK_WINDOW(w.window), style.title.c_str());
        // Used only when Surface() makes a surface, so a new colour does not repaint what is
        // already drawn.
        w.color = style.color;
    }

    void SetWindowIcon(WindowId id, const std::string& icoData) override
    {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        // The icon is set only if the data is both accepted and complete; otherwise the window
        // keeps the icon it had. The pixbuf belongs to the loader, and GTK takes its own reference
        // before the loader is released.
        if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icoData.data()), icoData.size(),
                                    nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader))
                gtk_window_set_icon(GTK_WINDOW(At(id).window), icon);
        } else {
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
    }

    void SetWindowBounds(WindowId id, const TRect& r) override
    {
        Window& w = At(id);
        gtk_window_move(GTK_WINDOW(w.window), r.Left, r.Top);
        // GTK does not accept sizes below 1, so an empty rectangle gives a 1 by 1 window. The
        // surface is left alone until something next draws on it or shows it.
        gtk_window_resize(GTK_WINDOW(w.window), std::max(1, r.Width()), std::max(1, r.Height()));
        w.width = std::max(1, r.Width());
        w.height = std::max(1, r.Height());
    }

    void ShowWindow(WindowId id) override
    {
        Window& w = At(id);
        gtk_widget_show(w.window);
        // Must come after the show, which realizes the window: before that there may be no
        // GdkWindow to raise.
        gdk_window_raise(gtk_widget_get_window(w.window));
    }

    void HideWindow(WindowId id) override { gtk_widget_hide(At(id).window); }

    bool IsWindowActive(WindowId id) override { return gtk_window_is_active(GTK_WINDOW(At(id).window)); }

    // True-colour surfaces have no palette to realise, so nothing is delivered.
    void PostToWindow(WindowId, unsigned) override {}

    void FillRect(WindowId id, const TRect& rect, const TRect& clip, TColor color) override
    {
        cairo_t* cr = cairo_create(Surface(At(id)));
        ClipTo(cr, clip);
        SetSourceColor(cr, color);
        cairo_rectangle(cr, rect.Left, rect.Top, rect.Width(), rect.Height());
        cairo_fill(cr);
        cairo_destroy(cr);
    }

    void FrameRect(WindowId id, const TRect& rect, const TRect& clip, TColor color, bool dashed) override
    {
        cairo_t* cr = cairo_create(Surface(At(id)));
        ClipTo(cr, clip);
        SetSourceColor(cr, color);
        cairo_set_line_width(cr, 1.0);
        if (dashed) {
            const double dashes[] = {4.0, 2.0};
            cairo_set_dash(cr, dashes, 2, 0.0);
        }
        // Cairo centres a stroke on its path, so the half pixel makes a line of width 1 fill whole
        // pixels. With Left 10 and a width of 20 the path runs from 10.5 to 29.5 and covers pixels
        // 10 to 29, staying inside the rectangle.
        cairo_rectangle(cr, rect.Left + 0.5, rect.Top + 0.5, rect.Width() - 1, rect.Height() - 1);
        cairo_stroke(cr);
        cairo_destroy(cr);
    }

    void StretchDraw(WindowId id, const TRect& rect, const TRect& clip, const vcl::TPixels& pixels) override
    {
        // Beyond saving work, this avoids dividing by a zero picture size and a scale of zero,
        // which would put the cairo context into an error state.
        if (pixels.width <= 0 || pixels.height <= 0 || rect.Width() == 0 || rect.Height() == 0)
            return;
        // Declared out here because the picture surface refers to this memory without copying it,
        // so it must last until the drawing is done.
        std::vector<std::uint32_t> premultiplied;
        const std::uint32_t* data = Premultiplied(pixels, premultiplied);
        // The cast away from const is needed by cairo's signature only: the surface serves as a
        // source and is not drawn on. Rows follow each other without padding, hence the stride of
        // four bytes a pixel.
        cairo_surface_t* picture = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(data)), CAIRO_FORMAT_ARGB32,
            pixels.width, pixels.height, pixels.width * 4);
        cairo_t* cr = cairo_create(Surface(At(id)));
        ClipTo(cr, clip);
        // The order matters: the corner is moved first, in window pixels, and then the picture is
        // stretched from there. A picture 16 wide in a rectangle 32 wide gets a horizontal scale
        // of 2.
        cairo_translate(cr, rect.Left, rect.Top);
        cairo_scale(cr, static_cast<double>(rect.Width()) / pixels.width,
                    static_cast<double>(rect.Height()) / pixels.height);
        cairo_set_source_surface(cr, picture, 0, 0);
        // The filter belongs to the pattern that the line above has just made, so it cannot be set
        // earlier.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(picture);
    }

    // Only marks the area; the painting happens when GTK next emits draw for the layout. FlushRect
    // does the same and does not wait for the screen either.
    void InvalidateRect(WindowId id, const TRect& r) override { QueueDraw(At(id), r); }

    void FlushRect(WindowId id, const TRect& r) override { QueueDraw(At(id), r); }

    // Registers the browser and its navigation channel, then either makes the view or leaves it to
    // Start(). Until then SetBrowserBounds and Navigate just record what they are given.
    BrowserId CreateBrowser(WindowId id, const TRect& bounds, vcl::BrowserClient* client) override
    {
        auto b = std::make_unique<Browser>();
        b->client = client;
        b->content = webkit_user_content_manager_new();
        WebKitUserScript* script = webkit_user_script_new_for_world(
            NavigationScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
            NavigationWorld, nullptr, nullptr);
        webkit_user_content_manager_add_script(b->content, script);
        webkit_user_script_unref(script);
        // The handler is visible only in the named script world, so it must be the one the script
        // was created for.
        webkit_user_content_manager_register_script_message_handler_in_world(b->content, NavigationChannel,
                                                                             NavigationWorld);
        g_signal_connect(b->content, "script-message-received::anaisNavigation", G_CALLBACK(OnNavigationMessage),
                         b.get());
        b->layout = At(id).layout;
        b->bounds = bounds;
        // The reference and the id are taken before the move below, which leaves b empty.
        Browser& browser = *b;
        const BrowserId bid = reinterpret_cast<BrowserId>(b.get());
        FBrowsers[bid] = std::move(b);
        // The first web view costs more than a frame to make: at start-up it is made once
        // the windows are on the screen, so that the user sees the program at once.
        if (FStarted)
            Realize(browser);
        else if (FStartTimeout == 0)
            FStartTimeout = g_timeout_add(StartTimeoutMs, OnStartTimeout, this);
        return bid;
    }

    void DestroyBrowser(BrowserId id) override
    {
        auto it = FBrowsers.find(id);
        if (it == FBrowsers.end())
            return;
        Browser& b = *it->second;
        // These handlers hold the Browser's address, and the content manager may be kept alive by
        // others after our reference is gone, so they are cut off before the Browser is freed.
        g_signal_handlers_disconnect_by_data(b.content, &b);
        if (b.view != nullptr)
            gtk_widget_destroy(GTK_WIDGET(b.view));
        g_object_unref(b.content);
        FBrowsers.erase(it);
    }

    void SetBrowserBounds(BrowserId id, const TRect& bounds) override
    {
        Browser& b = BrowserAt(id);
        b.bounds = bounds;
        if (b.view == nullptr)
            return;
        gtk_layout_move(GTK_LAYOUT(b.layout), GTK_WIDGET(b.view), bounds.Left, bounds.Top);
        gtk_widget_set_size_request(GTK_WIDGET(b.view), bounds.Width(), bounds.Height());
    }

    void SetBrowserVisible(BrowserId id, bool visible) override
    {
        Browser& b = BrowserAt(id);
        b.wanted = visible;
        ApplyVisibility(b);
    }

    void Navigate(BrowserId id, const std::string& address) override
    {
        std::string uri = address;
        if (!address.empty() && address.front() == '/') {
            gchar* fileUri = g_filename_to_uri(address.c_str(), nullptr, nullptr);
            if (fileUri == nullptr)
                throw vcl::EFrameworkError("The address " + address + " cannot be navigated to");
            uri = fileUri;
            g_free(fileUri);
        }
        Browser& b = BrowserAt(id);
        // Before the view exists only the latest address is kept, so earlier ones are never
        // loaded.
        if (b.view != nullptr)
            webkit_web_view_load_uri(b.view, uri.c_str());
        else
            b.pendingUri = uri;
    }

private:
    // Counted from the first browser created before the start.
    static constexpr guint StartTimeoutMs = 500;

    // Related to a view that stays alive, so every viewer shares one web process.
    void Realize(Browser& b)
    {
        WebKitWebView* seed = Seed();
        // Sharing the seed's settings object gives the viewers its drawing policy too. The content
        // manager is handed over here because it can only be set while the view is being
        // constructed.
        b.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", seed, "settings",
                                              webkit_web_view_get_settings(seed), "user-content-manager",
                                              b.content, nullptr));
        // The layout takes over the new view's floating reference, so b.view is only borrowed. The
        // view is not shown yet; ApplyVisibility does that after the first commit.
        gtk_layout_put(GTK_LAYOUT(b.layout), GTK_WIDGET(b.view), b.bounds.Left, b.bounds.Top);
        gtk_widget_set_size_request(GTK_WIDGET(b.view), b.bounds.Width(), b.bounds.Height());
        // Connected before the load begins, so that no load event is missed.
        g_signal_connect(b.view, "load-changed", G_CALLBACK(OnLoadChanged), &b);
        g_signal_connect(b.view, "load-failed", G_CALLBACK(OnLoadFailed), &b);
        if (!b.pendingUri.empty())
            webkit_web_view_load_uri(b.view, b.pendingUri.c_str());
        b.pendingUri.clear();
    }

    // Start-up is over: the views waiting for it are made, and later ones at once.
    void Start()
    {
        // Both the idle callback and the timeout may end up here; whichever comes second does
        // nothing.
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

    // Windows that are not mapped are passed over, so a hidden form does not hold up the start.
    bool AllShownWindowsDrawn() const
    {
        for (const auto& [id, w] : FWindows)
            if (gtk_widget_get_mapped(w->window) && !w->drawn)
                return false;
        return true;
    }

    // Run from the loop, because WindowDrawn is called inside a draw handler, where adding web
    // views to a layout would disturb the drawing in progress.
    static gboolean OnStartIdle(gpointer self)
    {
        static_cast<GtkBackend*>(self)->Start();
        return G_SOURCE_REMOVE;
    }

    // In case a window is never drawn (a desktop that does not show it), start anyway.
    static gboolean OnStartTimeout(gpointer self)
    {
        auto* backend = static_cast<GtkBackend*>(self);
        // Cleared first, or Start() would remove the source that is now running; the return value
        // ends it instead.
        backend->FStartTimeout = 0;
        backend->Start();
        return G_SOURCE_REMOVE;
    }

    void WindowDrawn(Window& w)
    {
        w.drawn = true;
        // FStartQueued keeps further draws, arriving before the idle callback runs, from queuing
        // it again.
        if (!FStarted && !FStartQueued && AllShownWindowsDrawn()) {
            FStartQueued = true;
            g_idle_add(OnStartIdle, this);
        }
    }

    // An unknown id makes at() throw std::out_of_range, as it does in BrowserAt.
    Window& At(WindowId id) { return *FWindows.at(id); }
    Browser& BrowserAt(BrowserId id) { return *FBrowsers.at(id); }

    // A view that is never shown and lives as long as the backend: it holds the one web
    // context (which keeps nothing on disk) and, with its blank page, the web process
    // that every viewer then shares.
    WebKitWebView* Seed()
    {
        if (FSeed == nullptr) {
            WebKitWebContext* context = webkit_web_context_new_ephemeral();
            // No container ever holds the seed, so its floating reference is turned into one owned
            // here. The view keeps the context alive, so ours can be released next.
            FSeed = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(context)));
            g_object_unref(context);
            // Drawn without compositing: a composited view under a tooltip or at the
            // window's edge is not repainted on X servers without a compositor.
            WebKitSettings* settings = webkit_web_view_get_settings(FSeed);
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
            webkit_web_view_load_uri(FSeed, "about:blank");
        }
        return FSeed;
    }

    // Cairo's ARGB32 expects colours already multiplied by alpha. Opaque pictures need no change
    // and their own pixels are returned; otherwise the result lies in buffer. Either way the
    // pointer is valid only as long as its owner.
    static const std::uint32_t* Premultiplied(const vcl::TPixels& pixels, std::vector<std::uint32_t>& buffer)
    {
        if (pixels.opaque)
            return pixels.argb.data();
        buffer.resize(pixels.argb.size());
        for (std::size_t i = 0; i < pixels.argb.size(); ++i) {
            const std::uint32_t p = pixels.argb[i];
            const std::uint32_t a = p >> 24;
            // Adding 127 rounds to the nearest value instead of down: for c = 3 and a = 128 it
            // gives (384 + 127) / 255 = 2, where plain division would give 1.
            auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            buffer[i] = (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) |
                        scale(p & 0xFF);
        }
        return buffer.data();
    }

    // The window's surface at its present size. A resize keeps what was drawn; made only
    // when drawn on, so that the moves and resizes of a window being built cost nothing.
    static cairo_surface_t* Surface(Window& w)
    {
        if (w.surface != nullptr && cairo_image_surface_get_width(w.surface) == w.width &&
            cairo_image_surface_get_height(w.surface) == w.height)
            return w.surface;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w.width, w.height);
        cairo_t* cr = cairo_create(surface);
        // The background goes down first so that a grown window has no unpainted part: from 100 to
        // 150 wide, the old picture covers columns 0 to 99 and the other 50 keep this colour. When
        // shrinking, whatever lies outside is lost.
        SetSourceColor(cr, w.color);
        cairo_paint(cr);
        if (w.surface != nullptr) {
            cairo_set_source_surface(cr, w.surface, 0, 0);
            cairo_paint(cr);
            cairo_surface_destroy(w.surface);
        }
        cairo_destroy(cr);
        w.surface = surface;
        return surface;
    }

    static void QueueDraw(Window& w, const TRect& r)
    {
        gtk_widget_queue_draw_area(w.layout, r.Left, r.Top, r.Width(), r.Height());
    }

    void ApplyCursor(Window& w)
    {
        GdkDisplay* display = gtk_widget_get_display(w.window);
        // Cursors other than these two give a null cursor, which makes the GdkWindow use its
        // parent's.
        const char* name = FCursor == vcl::crHandPoint ? "pointer" : FCursor == vcl::crArrow ? "default" : nullptr;
        GdkCursor* cursor = name != nullptr ? gdk_cursor_new_from_name(display, name) : nullptr;
        if (GdkWindow* gw = gtk_widget_get_window(w.window))
            gdk_window_set_cursor(gw, cursor);
        // The layout's contents lie in a GdkWindow of its own above the top-level one, so the
        // cursor is set on both. It exists only once the layout is realized.
        if (gtk_widget_get_realized(w.layout))
            gdk_window_set_cursor(gtk_layout_get_bin_window(GTK_LAYOUT(w.layout)), cursor);
        if (cursor != nullptr)
            g_object_unref(cursor);
    }

    static void OnRealize(GtkWidget*, Window* w)
    {
        w->backend->ApplyCursor(*w);
    }

    static gboolean OnDraw(GtkWidget*, cairo_t* cr, Window* w)
    {
        // Must run before the surface is fetched: the client may draw here, and that can replace
        // the surface with one of a new size.
        w->client->PaintPending();
        cairo_set_source_surface(cr, Surface(*w), 0, 0);
        cairo_paint(cr);
        w->backend->WindowDrawn(*w);
        return FALSE; // the web view, if any, is drawn over the surface
    }

    static TPoint PointOf(gdouble x, gdouble y)
    {
        // Fractions are cut off towards zero, so 12.9 becomes 12.
        return {static_cast<int>(x), static_cast<int>(y)};
    }

    static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, Window* w)
    {
        w->client->MouseMove(PointOf(e->x, e->y));
        return TRUE;
    }

    static gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, Window* w)
    {
        // An inferior crossing means that the pointer went into a child window, such as a web
        // view, and is still within the layout's area.
        if (e->detail != GDK_NOTIFY_INFERIOR)
            w->client->MouseLeave();
        return FALSE;
    }

    static gboolean OnPress(GtkWidget*, GdkEventButton* e, Window* w)
    {
        // For a double click GTK sends an additional event besides the two ordinary presses;
        // checking the type drops it, so each physical press is reported once.
        if (e->button == GDK_BUTTON_PRIMARY && e->type == GDK_BUTTON_PRESS)
            w->client->MouseDown(PointOf(e->x, e->y));
        return TRUE;
    }

    static gboolean OnRelease(GtkWidget*, GdkEventButton* e, Window* w)
    {
        if (e->button == GDK_BUTTON_PRIMARY)
            w->client->MouseUp(PointOf(e->x, e->y));
        return TRUE;
    }

    static gboolean OnQueryTooltip(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tooltip, Window* w)
    {
        const std::string hint = w->client->HintAt({x, y});
        if (hint.empty())
            return FALSE;
        gtk_tooltip_set_text(tooltip, hint.c_str());
        return TRUE;
    }

    static gboolean OnDelete(GtkWidget*, GdkEvent*, Window* w)
    {
        w->client->CloseRequested();
        return TRUE; // the framework decides what closing means
    }

    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, Browser* b)
    {
        // A finished load counts as well, so that the view does not stay hidden if no commit was
        // seen.
        if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
            b->committed = true;
            ApplyVisibility(*b);
        }
    }

    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, Browser* b)
    {
        b->committed = true; // the browser's own error page is shown
        ApplyVisibility(*b);
        return FALSE;
    }

    static void OnNavigationMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, Browser* b)
    {
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        // Anything other than a string is dropped without a report.
        if (!jsc_value_is_string(value))
            return;
        gchar* url = jsc_value_to_string(value);
        const std::string text = url;
        g_free(url);
        b->client->NavigateComplete(text);
    }

    std::map<WindowId, std::unique_ptr<Window>> FWindows;
    std::map<BrowserId, std::unique_ptr<Browser>> FBrowsers;
    WebKitWebView* FSeed = nullptr;
    bool FStarted = false;
    // Set once the idle callback has been added and never cleared, since the start happens only
    // once.
    bool FStartQueued = false;
    // Zero means that no timeout is pending.
    guint FStartTimeout = 0;
    vcl::TCursor FCursor = vcl::crDefault;
};

} // namespace

// Returns null and fills in error when the display cannot be opened; on success error is left
// untouched.
std::unique_ptr<vcl::Backend> CreateDesktopBackend(std::string& error)
{
    // Windows are placed at exact screen positions, which only X11 allows.
    gdk_set_allowed_backends("x11");
    // The allowed backends must be set before this call, which opens the display. Unlike gtk_init
    // it returns on failure, so the caller can report the reason.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        error = std::string("cannot open display ") + (display != nullptr ? display : "(DISPLAY is not set)");
        return nullptr;
    }
    return std::make_unique<GtkBackend>();
}

} // namespace platform
