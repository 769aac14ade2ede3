// The GTK backend's event loop, screen, message dialogs and embedded resources, and the
// choice of this backend at start.
#include "platform/Platform.h"
#include "platform/gtk/GtkBackend.h"

#include <csignal>
#include <string>

namespace platform {

void GtkBackend::RunLoop()
{
    gtk_main();
}

void GtkBackend::QuitLoop()
{
    if (gtk_main_level() > 0)
        gtk_main_quit();
}

void GtkBackend::ProcessPendingEvents()
{
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

vcl::TPoint GtkBackend::ScreenSize()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr)
        monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle geometry{0, 0, 0, 0};
    if (monitor != nullptr)
        gdk_monitor_get_geometry(monitor, &geometry);
    return {geometry.width, geometry.height};
}

void GtkBackend::SetCursor(vcl::TCursor cursor)
{
    FCursor = cursor;
    for (auto& [id, w] : FWindows)
        ApplyCursor(*w);
}

void GtkBackend::MessageBox(const std::string& title, const std::string& text, bool error)
{
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // Above the topmost page viewer, or the user could not reach it.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

std::string GtkBackend::LoadResource(const std::string& path)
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

std::unique_ptr<vcl::Backend> CreateDesktopBackend(std::string& error)
{
    // Windows are placed at exact screen positions, which only X11 allows.
    gdk_set_allowed_backends("x11");
    // The web engine suspends its threads with SIGUSR1 by default, and its handler
    // crashes on a SIGUSR1 that a user sends. Before it starts it is given SIGURG, which
    // nothing here sends and whose default action ends nothing, so that every signal
    // that would end the program is left to the taskbar's restore.
    g_setenv("JSC_SIGNAL_FOR_GC", std::to_string(SIGURG).c_str(), TRUE);
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        error = std::string("cannot open display ") + (display != nullptr ? display : "(DISPLAY is not set)");
        return nullptr;
    }
    return std::make_unique<GtkBackend>();
}

} // namespace platform
