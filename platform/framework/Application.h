// The application object, the screen, and the framework's dialogs.
#pragma once

#include "platform/framework/Component.h"
#include "platform/framework/Form.h"
#include "platform/framework/Resources.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vcl {

class Backend;

// The way back to the GUI thread for work done on another thread. Such a thread keeps
// its own reference and may outlive the application: work queued after the
// application has gone is dropped.
class TMainThreadQueue {
public:
    explicit TMainThreadQueue(Backend* backend) : FBackend(backend) {}
    // From any thread: runs work on the GUI thread when the queue is next served; an
    // exception that leaves it is shown in the standard error box.
    void Queue(std::function<void()> work);
    // On the GUI thread, before the backend goes.
    void Close();

private:
    std::mutex FLock;
    Backend* FBackend;
};

class TApplication : public TComponent {
public:
    explicit TApplication(std::unique_ptr<Backend> backend);
    ~TApplication() override;

    void Initialize() {}

    // Creates a form owned by the application; ref is set before the form is built,
    // so handlers that run while it is built already see it. The first form created
    // becomes the main form.
    template <class T>
    void CreateForm(T*& ref)
    {
        T* form = new T(this);
        ref = form;
        if (FMainForm == nullptr)
            FMainForm = form;
        form->Build();
    }

    // Shows the main form, then serves messages until it is closed.
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Serves every message waiting in the queue, painting included, then returns.
    void ProcessMessages();
    // Work that can wait until the windows shown are on the screen; an exception that
    // leaves it is shown in the standard error box.
    void AfterFirstFrame(std::function<void()> work);

    // The standard error box, for an exception that leaves an event handler.
    void HandleException(const std::exception& e);
    void ShowException(const std::string& message);
    // The simple message dialog: text, one OK button, centred on the screen.
    void MessageBox(const std::string& text);

    TForm* MainForm() const { return FMainForm; }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }

    Backend& Platform() { return *FBackend; }
    // Every resource of the program is read through this, so that the disc's look applies.
    TResources& Resources() { return FResources; }
    // Taken on the GUI thread, by work that another thread finishes.
    std::shared_ptr<TMainThreadQueue> MainThreadQueue() const { return FMainThreadQueue; }

private:
    std::unique_ptr<Backend> FBackend;
    std::shared_ptr<TMainThreadQueue> FMainThreadQueue;
    TResources FResources;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
    std::string FTitle;
};

// Creates and builds a form; when building fails the form is freed again and the error
// passes on.
template <class T>
T* NewForm(TComponent* owner)
{
    T* form = new T(owner);
    try {
        form->Build();
    } catch (...) {
        Free(form);
        throw;
    }
    return form;
}

class TScreen {
public:
    int Width() const;
    int Height() const;
    // The primary monitor's area that the desktop's panels leave free.
    TRect WorkAreaRect() const;
    // Draws the program at the largest scale, up to the desktop's, at which a window of
    // this size (in pixels at scale 1) fits the work area; at scale 1 where none does.
    void FitScaleTo(int width, int height);
    TCursor Cursor() const { return FCursor; }
    // The application-wide cursor, on every window of the program.
    void SetCursor(TCursor value);

private:
    TCursor FCursor = crDefault;
};

extern TApplication* Application;
extern TScreen* Screen;

// Runs an event handler the framework's way: an exception that leaves it is shown in
// the standard error box and the program goes on.
void RunHandler(const std::function<void()>& handler);

// The parent form of a control, or null.
TForm* GetParentForm(const TControl* control);

// Makes a control class available to layouts under its class name.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;
void RegisterComponentClass(const std::string& className, TComponentFactory factory);
template <class T>
void RegisterClass(const std::string& className)
{
    RegisterComponentClass(className, [](TComponent* owner) -> TComponent* { return new T(owner); });
}
TComponent* CreateComponent(const std::string& className, TComponent* owner);

} // namespace vcl
