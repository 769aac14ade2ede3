#include "platform/gtk/WebKitLibrary.h"

#include <gmodule.h>


namespace platform::webkit {

namespace {

// The newest first; 4.0 (libsoup 2) is all that older systems such as Debian 11 have.
constexpr const char* Names[] = {"libwebkit2gtk-4.1.so.0", "libwebkit2gtk-4.0.so.37"};

template <typename F>
bool Resolve(GModule* library, const char* name, F& function)
{
    gpointer symbol = nullptr;
    if (!g_module_symbol(library, name, &symbol))
        return false;
    function = reinterpret_cast<F>(symbol);
    return true;
}

// Every function from one library, or none: the JavaScriptCore ones come with it.
bool ResolveAll(GModule* handle, Library& l)
{
    return Resolve(handle, "webkit_web_view_get_type", l.web_view_get_type) &&
           Resolve(handle, "webkit_web_context_new_ephemeral", l.web_context_new_ephemeral) &&
           Resolve(handle, "webkit_web_view_new_with_context", l.web_view_new_with_context) &&
           Resolve(handle, "webkit_web_view_get_settings", l.web_view_get_settings) &&
           Resolve(handle, "webkit_settings_set_hardware_acceleration_policy",
                   l.settings_set_hardware_acceleration_policy) &&
           Resolve(handle, "webkit_web_view_load_uri", l.web_view_load_uri) &&
           Resolve(handle, "webkit_web_view_terminate_web_process", l.web_view_terminate_web_process) &&
           Resolve(handle, "webkit_web_view_run_javascript", l.web_view_run_javascript) &&
           Resolve(handle, "webkit_web_view_run_javascript_finish", l.web_view_run_javascript_finish) &&
           Resolve(handle, "webkit_user_content_manager_new", l.user_content_manager_new) &&
           Resolve(handle, "webkit_user_script_new_for_world", l.user_script_new_for_world) &&
           Resolve(handle, "webkit_user_content_manager_add_script", l.user_content_manager_add_script) &&
           Resolve(handle, "webkit_user_script_unref", l.user_script_unref) &&
           Resolve(handle, "webkit_user_content_manager_register_script_message_handler_in_world",
                   l.user_content_manager_register_script_message_handler_in_world) &&
           Resolve(handle, "webkit_javascript_result_get_js_value", l.javascript_result_get_js_value) &&
           Resolve(handle, "webkit_javascript_result_unref", l.javascript_result_unref) &&
           Resolve(handle, "jsc_value_is_string", l.jsc_value_is_string) &&
           Resolve(handle, "jsc_value_to_string", l.jsc_value_to_string);
}

// Through GModule, whose lock is taken before the loader's: libsoup's initialisation
// opens a module itself, and GTK may open one on the main thread meanwhile. Loaded for
// good: the library stays for the life of the program.
gpointer Load(gpointer)
{
    static Library library;
    for (const char* name : Names) {
        GModule* handle = g_module_open(name, G_MODULE_BIND_LOCAL);
        if (handle == nullptr)
            continue;
        g_module_make_resident(handle);
        if (ResolveAll(handle, library))
            return &library;
        g_warning("%s lacks functions this program needs", name);
    }
    return nullptr;
}

GThread* Loader = nullptr;

} // namespace

void StartLoading()
{
    if (Loader == nullptr)
        Loader = g_thread_new("webkit-loader", Load, nullptr);
}

const Library* Loaded()
{
    static const Library* library = [] {
        StartLoading();
        return static_cast<const Library*>(g_thread_join(Loader));
    }();
    return library;
}

} // namespace platform::webkit
