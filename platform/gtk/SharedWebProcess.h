// The one web process that every viewer shares, held by a seed view that is never shown
// (views made related to it join its process, so a section switch starts none). A process
// that stops answering is ended; then, as when it ends by itself, the seed is dropped and
// the next view gets a fresh process.
#pragma once

#include "platform/gtk/WebKitLibrary.h"

#include <functional>

namespace platform {

class SharedWebProcess {
public:
    // lost: the process is gone (after the seed is dropped); called from the main loop.
    SharedWebProcess(const webkit::Library& webkit, std::function<void()> lost);
    ~SharedWebProcess();
    SharedWebProcess(const SharedWebProcess&) = delete;
    SharedWebProcess& operator=(const SharedWebProcess&) = delete;

    // Made on first use, with its own context that keeps nothing on disk.
    webkit::WebView* Seed();
    // A view was put in the process, or sent to a page: it must answer within 3 s.
    void Check();
    // The engine found the process unresponsive: it is ended at once.
    void Unresponsive();

private:
    void Ping();
    void Drop();
    void StartTimer(guint ms);
    static void OnSeedLoad(webkit::WebView*, int event, SharedWebProcess* self);
    static void OnTerminated(webkit::WebView*, int reason, SharedWebProcess* self);
    static void OnAnswer(GObject* source, GAsyncResult* result, gpointer self);
    static gboolean OnTimeout(gpointer self);

    const webkit::Library& FWebKit;
    std::function<void()> FLost;
    webkit::WebView* FSeed = nullptr;
    bool FReady = false;       // the seed's blank page is loaded: the process runs
    bool FCheckWanted = false; // a check waits for the process to run
    GCancellable* FPing = nullptr; // the question in flight
    guint FTimer = 0;
};

} // namespace platform
