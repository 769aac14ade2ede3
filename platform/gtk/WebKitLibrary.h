// The WebKitGTK functions the backend calls, found at run time in webkit2gtk-4.1, else
// webkit2gtk-4.0, so that the program starts where neither is installed. The program is
// not linked with WebKit and reads none of its headers: the types below are opaque, and
// the values are those both versions define.
#pragma once

#include <gtk/gtk.h>

namespace platform::webkit {

struct WebView;
struct WebContext;
struct Settings;
struct UserContentManager;
struct UserScript;
struct JavascriptResult;
struct JSValue;
struct PolicyDecision;
struct NavigationAction;
struct URIRequest;

constexpr int LoadCommitted = 2;            // WEBKIT_LOAD_COMMITTED
constexpr int LoadFinished = 3;             // WEBKIT_LOAD_FINISHED
constexpr int InjectAllFrames = 0;          // WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
constexpr int InjectAtDocumentStart = 0;    // WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
constexpr int HardwareAccelerationNever = 2; // WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
constexpr int PolicyNavigationAction = 0;   // WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION
constexpr int PolicyNewWindowAction = 1;    // WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION

struct Library {
    GType (*web_view_get_type)();
    WebContext* (*web_context_new_ephemeral)();
    GtkWidget* (*web_view_new_with_context)(WebContext*);
    Settings* (*web_view_get_settings)(WebView*);
    void (*settings_set_hardware_acceleration_policy)(Settings*, int);
    void (*web_view_load_uri)(WebView*, const char*);
    void (*web_view_set_zoom_level)(WebView*, gdouble);
    void (*web_view_terminate_web_process)(WebView*);
    const char* (*web_view_get_title)(WebView*);
    void (*web_view_run_javascript)(WebView*, const char*, GCancellable*, GAsyncReadyCallback, gpointer);
    void (*web_view_run_javascript_in_world)(WebView*, const char*, const char*, GCancellable*,
                                             GAsyncReadyCallback, gpointer);
    JavascriptResult* (*web_view_run_javascript_finish)(WebView*, GAsyncResult*, GError**);
    UserContentManager* (*user_content_manager_new)();
    UserScript* (*user_script_new_for_world)(const char*, int, int, const char*, const char* const*,
                                             const char* const*);
    void (*user_content_manager_add_script)(UserContentManager*, UserScript*);
    void (*user_script_unref)(UserScript*);
    gboolean (*user_content_manager_register_script_message_handler_in_world)(UserContentManager*, const char*,
                                                                           const char*);
    JSValue* (*javascript_result_get_js_value)(JavascriptResult*);
    void (*javascript_result_unref)(JavascriptResult*);
    gboolean (*jsc_value_is_string)(JSValue*);
    char* (*jsc_value_to_string)(JSValue*);
    NavigationAction* (*navigation_policy_decision_get_navigation_action)(PolicyDecision*);
    gboolean (*navigation_action_is_user_gesture)(NavigationAction*);
    URIRequest* (*navigation_action_get_request)(NavigationAction*);
    const char* (*uri_request_get_uri)(URIRequest*);
    void (*policy_decision_ignore)(PolicyDecision*);
    // The signal the engine suspends its threads with in this process, chosen before the
    // engine starts; 0 where this WebKit cannot be told (it keeps its own).
    int suspendSignal = 0;
};

// Opens the library at the first call (about a tenth of a second, so not before the
// windows are painted): its functions, or null when no WebKitGTK with all of them is
// installed.
const Library* Load();

} // namespace platform::webkit
