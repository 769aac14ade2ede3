// The GTK backend's event loop, screen, message dialogs and embedded resources, and the
// choice of this backend at start.
#include "platform/Platform.h"
#include "platform/gtk/GtkBackend.h"

#include <gdk/gdkx.h>
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace platform {

namespace {

gboolean RunWork(gpointer work)
{
    (*static_cast<std::function<void()>*>(work))();
    return G_SOURCE_REMOVE;
}

void DeleteWork(gpointer work)
{
    delete static_cast<std::function<void()>*>(work);
}

void QuitMessageLoop(GtkDialog*, gint, GMainLoop* loop)
{
    g_main_loop_quit(loop);
}

} // namespace

void GtkBackend::RunLoop()
{
    gtk_main();
}

// A message box showing would hold the caller, and with it the end, until closed.
void GtkBackend::QuitLoop()
{
    for (GMainLoop* loop : FMessageLoops)
        g_main_loop_quit(loop);
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

void GtkBackend::ProcessPendingEvents()
{
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

// An idle source, not g_main_context_invoke, which would run the work at once when
// called on the GUI thread.
void GtkBackend::RunOnGuiThread(std::function<void()> work)
{
    g_idle_add_full(G_PRIORITY_DEFAULT, RunWork, new std::function<void()>(std::move(work)), DeleteWork);
}

namespace {

// The primary monitor, or the first where none is primary.
GdkMonitor* PrimaryMonitor()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    return monitor != nullptr ? monitor : gdk_display_get_monitor(display, 0);
}

} // namespace

vcl::TPoint GtkBackend::ScreenSize()
{
    GdkRectangle geometry{0, 0, 0, 0};
    if (GdkMonitor* monitor = PrimaryMonitor())
        gdk_monitor_get_geometry(monitor, &geometry);
    return {geometry.width, geometry.height};
}

GtkBackend::GtkBackend() : FDesktopScale(Scale()) {}

// One scale for all monitors of an X display.
int GtkBackend::Scale()
{
    GdkMonitor* monitor = PrimaryMonitor();
    return monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
}

// For every window of the display, those made already included; GDK_SCALE gives way too.
void GtkBackend::SetScale(int scale)
{
    GdkDisplay* display = gdk_display_get_default();
    if (GDK_IS_X11_DISPLAY(display))
        gdk_x11_display_set_window_scale(display, scale);
}

// In logical pixels, as windows are placed: at a device scale of 2, half the pixels.
vcl::TRect GtkBackend::WorkArea()
{
    GdkRectangle area{0, 0, 0, 0};
    if (GdkMonitor* monitor = PrimaryMonitor())
        gdk_monitor_get_workarea(monitor, &area);
    return {area.x, area.y, area.x + area.width, area.y + area.height};
}

void GtkBackend::SetCursor(vcl::TCursor cursor)
{
    FCursor = cursor;
    for (auto& [id, w] : FWindows)
        ApplyCursor(*w);
}

void GtkBackend::MessageBox(const std::string& title, const std::string& text, bool error)
{
    // Not modal, and run by a loop of its own rather than gtk_dialog_run, which grabs
    // the input: the menu's Exit must still work while it shows.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // Above the page viewer, or the user might not see it.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect(dialog, "response", G_CALLBACK(QuitMessageLoop), loop);
    FMessageLoops.push_back(loop);
    gtk_widget_show(dialog);
    g_main_loop_run(loop);
    FMessageLoops.pop_back();
    g_main_loop_unref(loop);
    gtk_widget_destroy(dialog);
}

std::string GtkBackend::LoadResource(const std::string& path)
{
    return LoadEmbeddedResource(path);
}

std::string LoadEmbeddedResource(const std::string& path)
{
    const std::string name = "/anais/" + path;
    GError* error = nullptr;
    GBytes* bytes = g_resources_lookup_data(name.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
    if (bytes == nullptr) {
        g_clear_error(&error);
        throw vcl::EFrameworkError("The resource " + path + " cannot be read");
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string result(data, size);
    g_bytes_unref(bytes);
    return result;
}

// Through the desktop's own handler of its address; a display is not needed.
bool OpenPageWithoutDesktop(const std::string& page)
{
    gchar* uri = g_filename_to_uri(page.c_str(), nullptr, nullptr);
    const bool opened = uri != nullptr && g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
    g_free(uri);
    return opened;
}

void TellWithoutDesktop(const std::string& text, bool error)
{
    std::fprintf(stderr, "anais: %s\n", text.c_str());
    // The dialog where GTK can still reach a display of its own kind.
    gdk_set_allowed_backends("wayland");
    if (g_getenv("WAYLAND_DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr))
        return;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "anais");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

std::unique_ptr<vcl::Backend> CreateDesktopBackend(TDesktopFailure& failure)
{
    // Windows are placed at exact screen positions, which only X11 allows.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        if (display != nullptr && *display != '\0')
            failure = {TNoDesktop::DisplayRefused, display};
        else
            failure = {g_getenv("WAYLAND_DISPLAY") != nullptr ? TNoDesktop::WaylandWithoutX : TNoDesktop::NoDisplay, ""};
        return nullptr;
    }
    // A page larger than the viewer (zoomed, or at a large text scale) shows its scroll
    // bars, not just a thin line that comes and goes.
    g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, nullptr);
    return std::make_unique<GtkBackend>();
}

} // namespace platform
