#include "platform/gtk/SharedWebProcess.h"

#include "platform/os/linux/Signals.h"

namespace platform {

namespace {

// How long a running process may take to answer a question from us.
constexpr guint AnswerTimeoutMs = 3000;

GtkWidget* Widget(webkit::WebView* view)
{
    return reinterpret_cast<GtkWidget*>(view);
}

} // namespace

SharedWebProcess::SharedWebProcess(const webkit::Library& webkit, std::function<void()> lost)
    : FWebKit(webkit), FLost(std::move(lost))
{
}

SharedWebProcess::~SharedWebProcess()
{
    Drop();
}

webkit::WebView* SharedWebProcess::Seed()
{
    if (FSeed != nullptr)
        return FSeed;
    webkit::WebContext* context = FWebKit.web_context_new_ephemeral();
    // The first context starts the engine, and with it the handler of its suspend
    // signal, which faults on a signal the engine did not send.
    if (FWebKit.suspendSignal != 0)
        os::KeepSignalToOwnThreads(FWebKit.suspendSignal);
    FSeed = reinterpret_cast<webkit::WebView*>(g_object_ref_sink(FWebKit.web_view_new_with_context(context)));
    g_object_unref(context);
    // Drawn without compositing: a composited view under a tooltip or at the window's
    // edge is not repainted on X servers without a compositor.
    FWebKit.settings_set_hardware_acceleration_policy(FWebKit.web_view_get_settings(FSeed),
                                                      webkit::HardwareAccelerationNever);
    g_signal_connect(FSeed, "load-changed", G_CALLBACK(OnSeedLoad), this);
    g_signal_connect(FSeed, "web-process-terminated", G_CALLBACK(OnTerminated), this);
    FWebKit.web_view_load_uri(FSeed, "about:blank");
    return FSeed;
}

// A process still starting (slow on a loaded machine) is not timed: only one that has
// shown its blank page.
void SharedWebProcess::Check()
{
    if (FSeed == nullptr || FPing != nullptr)
        return;
    if (FReady)
        Ping();
    else
        FCheckWanted = true;
}

void SharedWebProcess::Unresponsive()
{
    if (FSeed != nullptr)
        StartTimer(0);
}

// The seed's page runs on the same thread of the process as every viewer's page.
void SharedWebProcess::Ping()
{
    FCheckWanted = false;
    FPing = g_cancellable_new();
    FWebKit.web_view_run_javascript(FSeed, "0", FPing, OnAnswer, this);
    StartTimer(AnswerTimeoutMs);
}

// The process is ended (if it still runs), and the seed with its context let go.
void SharedWebProcess::Drop()
{
    if (FTimer != 0)
        g_source_remove(FTimer);
    FTimer = 0;
    if (FPing != nullptr) {
        g_cancellable_cancel(FPing);
        g_object_unref(FPing);
        FPing = nullptr;
    }
    if (FSeed == nullptr)
        return;
    g_signal_handlers_disconnect_by_data(FSeed, this);
    FWebKit.web_view_terminate_web_process(FSeed);
    gtk_widget_destroy(Widget(FSeed));
    g_object_unref(FSeed);
    FSeed = nullptr;
    FReady = false;
    FCheckWanted = false;
}

void SharedWebProcess::StartTimer(guint ms)
{
    if (FTimer != 0)
        g_source_remove(FTimer);
    FTimer = g_timeout_add(ms, OnTimeout, this);
}

void SharedWebProcess::OnSeedLoad(webkit::WebView*, int event, SharedWebProcess* self)
{
    if (event != webkit::LoadFinished || self->FReady)
        return;
    self->FReady = true;
    if (self->FCheckWanted && self->FPing == nullptr)
        self->Ping();
}

// Handled from the loop, not inside the seed's own signal.
void SharedWebProcess::OnTerminated(webkit::WebView*, int, SharedWebProcess* self)
{
    self->StartTimer(0);
}

// A cancelled question belongs to a seed already dropped, maybe with this object. An
// error leaves the timer running: a process that ended says so by its own signal.
void SharedWebProcess::OnAnswer(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* self = static_cast<SharedWebProcess*>(data);
    GError* error = nullptr;
    const webkit::Library* webkit = webkit::Load();
    webkit::JavascriptResult* value =
        webkit->web_view_run_javascript_finish(reinterpret_cast<webkit::WebView*>(source), result, &error);
    if (value != nullptr)
        webkit->javascript_result_unref(value);
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    const bool answered = error == nullptr;
    g_clear_error(&error);
    if (cancelled)
        return;
    g_clear_object(&self->FPing);
    if (answered && self->FTimer != 0) {
        g_source_remove(self->FTimer);
        self->FTimer = 0;
    }
}

gboolean SharedWebProcess::OnTimeout(gpointer data)
{
    auto* self = static_cast<SharedWebProcess*>(data);
    self->FTimer = 0;
    self->Drop();
    self->FLost();
    return G_SOURCE_REMOVE;
}

} // namespace platform
