#include "platform/gtk/WebKitLibrary.h"

#include "platform/os/posix/DynamicLibrary.h"

#include <csignal>

namespace platform::webkit {

namespace {

// The newest first; 4.0 (libsoup 2) is all that older systems such as Debian 11 have.
constexpr const char* Names[] = {"libwebkit2gtk-4.1.so.0", "libwebkit2gtk-4.0.so.37"};

// Every function from one library, or none: the JavaScriptCore ones come with it.
bool ResolveAll(void* handle, Library& l)
{
    return os::Resolve(handle, "webkit_web_view_get_type", l.web_view_get_type) &&
           os::Resolve(handle, "webkit_web_context_new_ephemeral", l.web_context_new_ephemeral) &&
           os::Resolve(handle, "webkit_web_view_new_with_context", l.web_view_new_with_context) &&
           os::Resolve(handle, "webkit_web_view_get_settings", l.web_view_get_settings) &&
           os::Resolve(handle, "webkit_settings_set_hardware_acceleration_policy",
                       l.settings_set_hardware_acceleration_policy) &&
           os::Resolve(handle, "webkit_web_view_load_uri", l.web_view_load_uri) &&
           os::Resolve(handle, "webkit_web_view_set_zoom_level", l.web_view_set_zoom_level) &&
           os::Resolve(handle, "webkit_web_view_terminate_web_process", l.web_view_terminate_web_process) &&
           os::Resolve(handle, "webkit_web_view_get_title", l.web_view_get_title) &&
           os::Resolve(handle, "webkit_web_view_run_javascript", l.web_view_run_javascript) &&
           os::Resolve(handle, "webkit_web_view_run_javascript_in_world", l.web_view_run_javascript_in_world) &&
           os::Resolve(handle, "webkit_web_view_run_javascript_finish", l.web_view_run_javascript_finish) &&
           os::Resolve(handle, "webkit_user_content_manager_new", l.user_content_manager_new) &&
           os::Resolve(handle, "webkit_user_script_new_for_world", l.user_script_new_for_world) &&
           os::Resolve(handle, "webkit_user_content_manager_add_script", l.user_content_manager_add_script) &&
           os::Resolve(handle, "webkit_user_script_unref", l.user_script_unref) &&
           os::Resolve(handle, "webkit_user_content_manager_register_script_message_handler_in_world",
                       l.user_content_manager_register_script_message_handler_in_world) &&
           os::Resolve(handle, "webkit_javascript_result_get_js_value", l.javascript_result_get_js_value) &&
           os::Resolve(handle, "webkit_javascript_result_unref", l.javascript_result_unref) &&
           os::Resolve(handle, "jsc_value_is_string", l.jsc_value_is_string) &&
           os::Resolve(handle, "jsc_value_to_string", l.jsc_value_to_string) &&
           os::Resolve(handle, "webkit_navigation_policy_decision_get_navigation_action",
                       l.navigation_policy_decision_get_navigation_action) &&
           os::Resolve(handle, "webkit_navigation_action_is_user_gesture", l.navigation_action_is_user_gesture) &&
           os::Resolve(handle, "webkit_navigation_action_get_request", l.navigation_action_get_request) &&
           os::Resolve(handle, "webkit_uri_request_get_uri", l.uri_request_get_uri) &&
           os::Resolve(handle, "webkit_policy_decision_ignore", l.policy_decision_ignore);
}

// JavaScriptCore suspends its threads with SIGUSR1 unless told otherwise, so a user's
// SIGUSR1 would reach its handler instead of ending the program. This process tells it
// SIGURG, which no part of the program uses and whose default action ends nothing; the
// web processes keep their own. (The environment variable JSC_SIGNAL_FOR_GC does the
// same, but every WebKit process then prints that it is no valid option.)
int ChooseSuspendSignal(void* handle)
{
    bool (*configure)(int) = nullptr;
    return os::Resolve(handle, "JSConfigureSignalForGC", configure) && configure(SIGURG) ? SIGURG : 0;
}

} // namespace

// Opened for good: the library stays for the life of the program.
const Library* Load()
{
    static const Library* loaded = []() -> const Library* {
        static Library library;
        for (const char* name : Names) {
            void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr)
                continue;
            if (ResolveAll(handle, library)) {
                library.suspendSignal = ChooseSuspendSignal(handle);
                return &library;
            }
            g_warning("%s lacks functions this program needs", name);
        }
        return nullptr;
    }();
    return loaded;
}

} // namespace platform::webkit
