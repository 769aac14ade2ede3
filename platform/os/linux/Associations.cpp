// The desktop's default application for a document, through GIO: the content type
// guessed from the file's name, its default application as the desktop's settings
// (mimeapps.list) and the installed .desktop files give it.
#include "platform/os/Process.h"

#include <gio/gio.h>

namespace os {

bool OpenWithDefaultApplication(const std::string& path)
{
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
    GAppInfo* app = g_app_info_get_default_for_type(type, FALSE);
    g_free(type);
    if (app == nullptr)
        return false;
    GFile* file = g_file_new_for_path(path.c_str());
    GList* files = g_list_append(nullptr, file);
    // GIO starts the program itself from the .desktop file's Exec line, not through a shell.
    const gboolean launched = g_app_info_launch(app, files, nullptr, nullptr);
    g_list_free(files);
    g_object_unref(file);
    g_object_unref(app);
    return launched != FALSE;
}

} // namespace os
