// The GTK backend's windows: each a cairo surface that the framework draws on, put on
// the screen by the layout's draw handler, and the pointer input that the window reports.
#include "platform/gtk/Accessible.h"
#include "platform/gtk/GtkBackend.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr guint StartTimeoutMs = 500;

using vcl::TColor;
using vcl::TPoint;
using vcl::TRect;
using vcl::WindowId;

void SetSourceColor(cairo_t* cr, TColor c)
{
    cairo_set_source_rgb(cr, vcl::RedOf(c) / 255.0, vcl::GreenOf(c) / 255.0, vcl::BlueOf(c) / 255.0);
}

void ClipTo(cairo_t* cr, const TRect& clip)
{
    cairo_rectangle(cr, clip.Left, clip.Top, clip.Width(), clip.Height());
    cairo_clip(cr);
}

// The window's surface at its present size, in device pixels at the window's scale. A
// resize keeps what was drawn; made only when drawn on, so that the moves and resizes
// of a window being built cost nothing.
cairo_surface_t* Surface(GtkFormWindow& w)
{
    const int scale = gtk_widget_get_scale_factor(w.window);
    if (w.surface != nullptr && cairo_image_surface_get_width(w.surface) == w.width * scale &&
        cairo_image_surface_get_height(w.surface) == w.height * scale)
        return w.surface;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w.width * scale, w.height * scale);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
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

void QueueDraw(GtkFormWindow& w, const TRect& r)
{
    gtk_widget_queue_draw_area(w.layout, r.Left, r.Top, r.Width(), r.Height());
}

// Not premultiplied, bytes R, G, B, A.
GdkPixbuf* NewPixbuf(const vcl::TPixels& image)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
    guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.argb[static_cast<std::size_t>(y * image.width + x)];
            guchar* out = rows + y * stride + x * 4;
            out[0] = static_cast<guchar>(p >> 16);
            out[1] = static_cast<guchar>(p >> 8);
            out[2] = static_cast<guchar>(p);
            out[3] = static_cast<guchar>(p >> 24);
        }
    return pixbuf;
}

TPoint PointOf(gdouble x, gdouble y)
{
    return {static_cast<int>(x), static_cast<int>(y)};
}

void OnRealize(GtkWidget*, GtkFormWindow* w)
{
    w->backend->ApplyCursor(*w);
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, GtkFormWindow* w)
{
    w->client->PaintPending();
    cairo_set_source_surface(cr, Surface(*w), 0, 0);
    cairo_paint(cr);
    w->backend->WindowDrawn(*w);
    return FALSE; // the web view, if any, is drawn over the surface
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* e, GtkFormWindow* w)
{
    w->client->MouseMove(PointOf(e->x, e->y));
    return TRUE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing* e, GtkFormWindow* w)
{
    if (e->detail != GDK_NOTIFY_INFERIOR)
        w->client->MouseLeave();
    return FALSE;
}

gboolean OnPress(GtkWidget*, GdkEventButton* e, GtkFormWindow* w)
{
    if (e->button == GDK_BUTTON_PRIMARY && e->type == GDK_BUTTON_PRESS)
        w->client->MouseDown(PointOf(e->x, e->y));
    return TRUE;
}

gboolean OnRelease(GtkWidget*, GdkEventButton* e, GtkFormWindow* w)
{
    if (e->button == GDK_BUTTON_PRIMARY)
        w->client->MouseUp(PointOf(e->x, e->y));
    return TRUE;
}

gboolean OnQueryTooltip(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tooltip, GtkFormWindow* w)
{
    const std::string hint = w->client->HintAt({x, y});
    if (hint.empty())
        return FALSE;
    gtk_tooltip_set_text(tooltip, hint.c_str());
    return TRUE;
}

vcl::TKey KeyOf(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
        return vcl::vkTab;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
        return vcl::vkReturn;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
        return vcl::vkSpace;
    case GDK_KEY_F4:
        return vcl::vkF4;
    case GDK_KEY_F6:
        return vcl::vkF6;
    case GDK_KEY_plus:
    case GDK_KEY_equal: // Ctrl+= is Ctrl+plus without Shift, as in web browsers
        return vcl::vkOemPlus;
    case GDK_KEY_KP_Add:
        return vcl::vkAdd;
    case GDK_KEY_minus:
        return vcl::vkOemMinus;
    case GDK_KEY_KP_Subtract:
        return vcl::vkSubtract;
    case GDK_KEY_0:
        return vcl::vk0;
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert:
        return vcl::vkNumpad0;
    default:
        return 0;
    }
}

// Before the widget with the focus (a web view) sees the key.
gboolean OnKeyPress(GtkWidget*, GdkEventKey* e, GtkFormWindow* w)
{
    const vcl::TKey key = KeyOf(e->keyval);
    if (key == 0)
        return FALSE;
    const vcl::TShiftState shift{(e->state & GDK_SHIFT_MASK) != 0, (e->state & GDK_CONTROL_MASK) != 0,
                                 (e->state & GDK_MOD1_MASK) != 0};
    return w->client->KeyDown(key, shift);
}

// A web view with the focus hands it on to its window past its page's last or first
// element; the form decides where it goes.
gboolean OnFocus(GtkWidget* window, GtkDirectionType direction, GtkFormWindow* w)
{
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    if (focus == nullptr || focus == w->layout || (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD))
        return FALSE;
    w->client->BrowserFocusLeft(direction == GTK_DIR_TAB_FORWARD);
    return TRUE;
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, GtkFormWindow* w)
{
    w->backend->WindowFocused(*w);
    return FALSE;
}

// Root coordinates: GDK translates them for a window the window manager has reparented.
gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, GtkFormWindow* w)
{
    w->at = {e->x, e->y};
    w->client->Moved(w->at);
    return FALSE;
}

// A window manager may put a new window elsewhere than asked (a window larger than the
// screen, moved to lie on it from its top): asked once more, as a move of a window on
// the screen is granted where a new window's place is not.
gboolean OnMap(GtkWidget*, GdkEvent*, GtkFormWindow* w)
{
    if (w->at != w->asked)
        gtk_window_move(GTK_WINDOW(w->window), w->asked.X, w->asked.Y);
    return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, GtkFormWindow* w)
{
    w->client->CloseRequested();
    return TRUE; // the framework decides what closing means
}

} // namespace

WindowId GtkBackend::CreateWindow(vcl::WindowClient* client, const vcl::WindowStyle& style)
{
    auto w = std::make_unique<GtkFormWindow>();
    w->backend = this;
    w->client = client;
    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w->layout = NewAccessibleLayout(w.get());
    gtk_container_add(GTK_CONTAINER(w->window), w->layout);
    gtk_widget_add_events(w->layout, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                         GDK_LEAVE_NOTIFY_MASK);
    gtk_widget_set_has_tooltip(w->layout, TRUE);
    gtk_widget_show(w->layout);
    GtkFormWindow* raw = w.get();
    g_signal_connect(w->layout, "draw", G_CALLBACK(OnDraw), raw);
    g_signal_connect(w->layout, "motion-notify-event", G_CALLBACK(OnMotion), raw);
    g_signal_connect(w->layout, "leave-notify-event", G_CALLBACK(OnLeave), raw);
    g_signal_connect(w->layout, "button-press-event", G_CALLBACK(OnPress), raw);
    g_signal_connect(w->layout, "button-release-event", G_CALLBACK(OnRelease), raw);
    g_signal_connect(w->layout, "query-tooltip", G_CALLBACK(OnQueryTooltip), raw);
    g_signal_connect(w->layout, "realize", G_CALLBACK(OnRealize), raw);
    g_signal_connect(w->window, "delete-event", G_CALLBACK(OnDelete), raw);
    g_signal_connect(w->window, "key-press-event", G_CALLBACK(OnKeyPress), raw);
    g_signal_connect(w->window, "focus", G_CALLBACK(OnFocus), raw);
    g_signal_connect(w->window, "focus-in-event", G_CALLBACK(OnFocusIn), raw);
    g_signal_connect(w->window, "configure-event", G_CALLBACK(OnConfigure), raw);
    g_signal_connect(w->window, "map-event", G_CALLBACK(OnMap), raw);
    const WindowId id = reinterpret_cast<WindowId>(raw);
    FWindows[id] = std::move(w);
    SetWindowStyle(id, style);
    return id;
}

// Its web views are gone by now (the framework destroys them first): destroying the
// window would destroy them with it.
void GtkBackend::DestroyWindow(WindowId id)
{
    auto it = FWindows.find(id);
    if (it == FWindows.end())
        return;
    DropAccessibles(*it->second);
    gtk_widget_destroy(it->second->window);
    cairo_surface_destroy(it->second->surface);
    FWindows.erase(it);
}

void GtkBackend::SetWindowStyle(WindowId id, const vcl::WindowStyle& style)
{
    GtkFormWindow& w = At(id);
    gtk_window_set_decorated(GTK_WINDOW(w.window), !style.borderless);
    gtk_window_set_keep_above(GTK_WINDOW(w.window), style.stayOnTop);
    gtk_window_set_transient_for(GTK_WINDOW(w.window), style.owner != 0 ? GTK_WINDOW(At(style.owner).window) : nullptr);
    // A window kept above another takes the keyboard only when given it (Tab, F6, a
    // click): a section opened from the keyboard leaves it in the menu.
    gtk_window_set_focus_on_map(GTK_WINDOW(w.window), style.owner == 0);
    w.owner = style.owner;
    gtk_window_set_title(GTK_WINDOW(w.window), style.title.c_str());
    gtk_window_set_role(GTK_WINDOW(w.window), style.role.c_str());
    w.color = style.color;
}

// Decoded by the framework: gdk-pixbuf takes the PNG image of an icon for noise.
void GtkBackend::SetWindowIcon(WindowId id, const std::string& icoData)
{
    GList* icons = nullptr;
    for (const vcl::TPixels& image : vcl::DecodeIconImages(icoData, "the window icon"))
        icons = g_list_append(icons, NewPixbuf(image));
    gtk_window_set_icon_list(GTK_WINDOW(At(id).window), icons);
    g_list_free_full(icons, g_object_unref);
}

void GtkBackend::SetWindowBounds(WindowId id, const TRect& r)
{
    GtkFormWindow& w = At(id);
    w.width = std::max(1, r.Width());
    w.height = std::max(1, r.Height());
    // Of a fixed size: a window manager would otherwise shrink a window larger than the
    // screen, and cut off what lies at its bottom.
    GdkGeometry size{};
    size.min_width = size.max_width = w.width;
    size.min_height = size.max_height = w.height;
    gtk_window_set_geometry_hints(GTK_WINDOW(w.window), nullptr, &size,
                                  GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    w.asked = {r.Left, r.Top};
    gtk_window_move(GTK_WINDOW(w.window), r.Left, r.Top);
    gtk_window_resize(GTK_WINDOW(w.window), w.width, w.height);
}

// A window shown before its owner (the viewer is) waits for it: it is mapped right
// after its owner, so that the window manager takes the owner first (its first frame
// comes sooner) and knows the window it is transient for.
void GtkBackend::ShowWindow(WindowId id)
{
    GtkFormWindow& w = At(id);
    if (w.owner != 0 && !gtk_widget_get_visible(At(w.owner).window)) {
        w.waitingForOwner = true;
        return;
    }
    w.waitingForOwner = false;
    gtk_widget_show(w.window);
    gdk_window_raise(gtk_widget_get_window(w.window));
    for (const auto& [otherId, other] : FWindows)
        if (other->owner == id && other->waitingForOwner)
            ShowWindow(otherId);
}

void GtkBackend::HideWindow(WindowId id)
{
    GtkFormWindow& w = At(id);
    w.waitingForOwner = false;
    gtk_widget_hide(w.window);
}

int GtkBackend::WindowScale(WindowId id)
{
    return gtk_widget_get_scale_factor(At(id).window);
}

bool GtkBackend::IsWindowActive(WindowId id)
{
    return gtk_window_is_active(GTK_WINDOW(At(id).window));
}

// The keyboard goes to this window: the others' pages let go of their focused elements
// first, while they still have it. Told after the engine has seen its window lose the
// keyboard, a page takes the element's focus off but leaves its ring drawn.
void GtkBackend::FocusWindow(WindowId id)
{
    for (const auto& [otherId, other] : FWindows)
        if (otherId != id)
            FWebViews.LetGo(other->layout);
    gtk_window_present_with_time(GTK_WINDOW(At(id).window), gtk_get_current_event_time());
}

// The keyboard is in one window of the program at a time: the others let go of their
// focused widgets, so that a page's link draws no focus beside the menu's.
void GtkBackend::WindowFocused(GtkFormWindow& w)
{
    for (const auto& [id, other] : FWindows)
        if (other.get() != &w) {
            gtk_window_set_focus(GTK_WINDOW(other->window), nullptr);
            FWebViews.LetGo(other->layout);
            other->client->KeyboardTakenByOther();
        }
}

void GtkBackend::AccessibleChanged(WindowId id)
{
    UpdateAccessibles(At(id));
}

void GtkBackend::PressLater(GtkFormWindow& w, std::size_t index)
{
    const WindowId id = reinterpret_cast<WindowId>(&w);
    RunOnGuiThread([this, id, index] {
        auto it = FWindows.find(id);
        if (it != FWindows.end())
            it->second->client->AccessiblePress(index);
    });
}

// True-colour surfaces have no palette to realise, so nothing is delivered.
void GtkBackend::PostToWindow(WindowId, unsigned) {}

void GtkBackend::FillRect(WindowId id, const TRect& rect, const TRect& clip, TColor color)
{
    cairo_t* cr = cairo_create(Surface(At(id)));
    ClipTo(cr, clip);
    SetSourceColor(cr, color);
    cairo_rectangle(cr, rect.Left, rect.Top, rect.Width(), rect.Height());
    cairo_fill(cr);
    cairo_destroy(cr);
}

void GtkBackend::FrameRect(WindowId id, const TRect& rect, const TRect& clip, TColor color, bool dashed)
{
    cairo_t* cr = cairo_create(Surface(At(id)));
    ClipTo(cr, clip);
    SetSourceColor(cr, color);
    cairo_set_line_width(cr, 1.0);
    if (dashed) {
        const double dashes[] = {4.0, 2.0};
        cairo_set_dash(cr, dashes, 2, 0.0);
    }
    cairo_rectangle(cr, rect.Left + 0.5, rect.Top + 0.5, rect.Width() - 1, rect.Height() - 1);
    cairo_stroke(cr);
    cairo_destroy(cr);
}

void GtkBackend::StretchDraw(WindowId id, const TRect& rect, const TRect& clip, const vcl::TPixels& pixels)
{
    if (pixels.width <= 0 || pixels.height <= 0 || rect.Width() == 0 || rect.Height() == 0)
        return;
    std::vector<std::uint32_t> premultiplied;
    const std::uint32_t* data = pixels.argb.data();
    if (!pixels.opaque) {
        premultiplied.resize(pixels.argb.size());
        vcl::Premultiply(pixels, premultiplied.data());
        data = premultiplied.data();
    }
    cairo_surface_t* picture =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(data)),
                                            CAIRO_FORMAT_ARGB32, pixels.width, pixels.height, pixels.width * 4);
    cairo_t* cr = cairo_create(Surface(At(id)));
    ClipTo(cr, clip);
    cairo_translate(cr, rect.Left, rect.Top);
    cairo_scale(cr, static_cast<double>(rect.Width()) / pixels.width,
                static_cast<double>(rect.Height()) / pixels.height);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
}

// Both with the next frame: GTK puts a window on the screen only from its draw handler,
// which asks the framework for what is pending first (nothing, after a flush).
void GtkBackend::InvalidateRect(WindowId id, const TRect& r)
{
    QueueDraw(At(id), r);
}

void GtkBackend::FlushRect(WindowId id, const TRect& r)
{
    QueueDraw(At(id), r);
}

void GtkBackend::ApplyCursor(GtkFormWindow& w)
{
    GdkDisplay* display = gtk_widget_get_display(w.window);
    const char* name = FCursor == vcl::crHandPoint ? "pointer" : FCursor == vcl::crArrow ? "default" : nullptr;
    GdkCursor* cursor = name != nullptr ? gdk_cursor_new_from_name(display, name) : nullptr;
    if (GdkWindow* gw = gtk_widget_get_window(w.window))
        gdk_window_set_cursor(gw, cursor);
    if (gtk_widget_get_realized(w.layout))
        gdk_window_set_cursor(gtk_layout_get_bin_window(GTK_LAYOUT(w.layout)), cursor);
    if (cursor != nullptr)
        g_object_unref(cursor);
}

// The first web view costs more than a frame to make: it is made once every shown
// window has been drawn, so that the user sees the program at once.
void GtkBackend::WindowDrawn(GtkFormWindow& w)
{
    w.drawn = true;
    if (!FStartQueued && AllShownWindowsDrawn()) {
        FStartQueued = true;
        g_idle_add(OnStartIdle, this);
    }
}

bool GtkBackend::AllShownWindowsDrawn() const
{
    for (const auto& [id, w] : FWindows)
        if (gtk_widget_get_mapped(w->window) && !w->drawn)
            return false;
    return true;
}

// The panels go first: they take a few milliseconds, the web engine far more.
gboolean GtkBackend::OnStartIdle(gpointer self)
{
    auto* backend = static_cast<GtkBackend*>(self);
    if (backend->FStarted)
        return G_SOURCE_REMOVE;
    backend->FStarted = true;
    for (auto& work : std::exchange(backend->FAfterFirstFrame, {}))
        work();
    backend->FWebViews.Start();
    return G_SOURCE_REMOVE;
}

void GtkBackend::AfterFirstFrame(std::function<void()> work)
{
    if (FStarted) {
        RunOnGuiThread(std::move(work));
        return;
    }
    // In case a window is never drawn (a desktop that does not show it), start anyway.
    if (FAfterFirstFrame.empty())
        g_timeout_add(StartTimeoutMs, OnStartIdle, this);
    FAfterFirstFrame.push_back(std::move(work));
}

GtkFormWindow& GtkBackend::At(WindowId id)
{
    return *FWindows.at(id);
}

} // namespace platform
