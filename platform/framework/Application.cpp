#include "platform/framework/Application.h"

#include "platform/framework/Backend.h"
#include "platform/framework/Image.h"
#include "platform/framework/WebBrowser.h"
#include "platform/os/Os.h"

#include <map>

namespace vcl {

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

TScreen TheScreen;

// The title the dialogs carry: the executable's name without its extension.
std::string TitleFromPath(const std::string& path)
{
    // Without a separator the search gives npos, and adding 1 wraps to 0, which keeps the whole
    // string.
    std::string name = path.substr(path.find_last_of("/\\:") + 1);
    const auto dot = name.find_last_of('.');
    // "menu.exe" gives "menu", while a name whose only dot comes first, such as ".menu", stays
    // whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::map<std::string, TComponentFactory>& Registry()
{
    // Built on first use, so registering does not depend on the order in which globals are set up.
    static std::map<std::string, TComponentFactory> registry = {
        {"TImage", [](TComponent* owner) -> TComponent* { return new TImage(owner); }},
        {"TWebBrowser", [](TComponent* owner) -> TComponent* { return new TWebBrowser(owner); }},
    };
    return registry;
}

} // namespace

// The queue and the resources are built from FBackend, so it must stay declared before them in the
// class.
TApplication::TApplication(std::unique_ptr<Backend> backend)
    : TComponent(nullptr), FBackend(std::move(backend)),
      FMainThreadQueue(std::make_shared<TMainThreadQueue>(FBackend.get())), FResources(*FBackend),
      FTitle(TitleFromPath(os::GetModuleFileName()))
{
    Application = this;
    Screen = &TheScreen;
}

TApplication::~TApplication()
{
    // Comes first, so that other threads can no longer queue work while the forms are being freed.
    FMainThreadQueue->Close();
    // The forms go while the application and its backend still serve them.
    while (!Components().empty())
        Free(Components().back());
    Application = nullptr;
    Screen = nullptr;
}

void TApplication::Run()
{
    // Terminate may already have been called before Run, and Show may lead to it too, hence the
    // second test.
    if (FMainForm != nullptr && !FTerminated)
        FMainForm->Show();
    if (!FTerminated)
        FBackend->RunLoop();
}

void TApplication::Terminate()
{
    FTerminated = true;
    FBackend->QuitLoop();
}

void TApplication::ProcessMessages()
{
    FBackend->ProcessPendingEvents();
}

void TApplication::AfterFirstFrame(std::function<void()> work)
{
    FBackend->AfterFirstFrame([work = std::move(work)] { RunHandler(work); });
}

void TApplication::HandleException(const std::exception& e)
{
    ShowException(e.what());
}

void TApplication::ShowException(const std::string& message)
{
    std::string text = message;
    // "Disk full" is shown as "Disk full."; an empty text stays empty.
    if (!text.empty() && text.back() != '.')
        text += '.';
    FBackend->MessageBox(FTitle, text, true);
}

void TApplication::MessageBox(const std::string& text)
{
    FBackend->MessageBox(FTitle, text, false);
}

void TMainThreadQueue::Queue(std::function<void()> work)
{
    // Held through the call, so Close cannot return, and the backend cannot go, while another
    // thread is still handing work over.
    const std::lock_guard<std::mutex> hold(FLock);
    if (FBackend != nullptr)
        FBackend->RunOnGuiThread([work = std::move(work)] { RunHandler(work); });
}

void TMainThreadQueue::Close()
{
    const std::lock_guard<std::mutex> hold(FLock);
    FBackend = nullptr;
}

int TScreen::Width() const
{
    return Application->Platform().ScreenSize().X;
}

int TScreen::Height() const
{
    return Application->Platform().ScreenSize().Y;
}

TRect TScreen::WorkAreaRect() const
{
    return Application->Platform().WorkArea();
}

void TScreen::FitScaleTo(int width, int height)
{
    Backend& backend = Application->Platform();
    const int current = backend.Scale();
    const TRect area = backend.WorkArea();
    int scale = backend.DesktopScale();
    while (scale > 1 && (width * scale > area.Width() * current || height * scale > area.Height() * current))
        --scale;
    if (scale != current)
        backend.SetScale(scale);
}

void TScreen::SetCursor(TCursor value)
{
    FCursor = value;
    Application->Platform().SetCursor(value);
}

void RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        // With no application there is no box to show, and the exception is dropped.
        if (Application != nullptr)
            Application->HandleException(e);
    } catch (...) {
        if (Application != nullptr)
            Application->ShowException("Unknown error");
    }
}

TForm* GetParentForm(const TControl* control)
{
    if (control == nullptr)
        return nullptr;
    // Climbs to the topmost control; a form without a parent gives itself, and any other top
    // control gives null.
    while (control->Parent() != nullptr)
        control = control->Parent();
    return dynamic_cast<TForm*>(const_cast<TControl*>(control));
}

void RegisterComponentClass(const std::string& className, TComponentFactory factory)
{
    // Registering a name again replaces its earlier factory, the built-in ones included.
    Registry()[className] = std::move(factory);
}

TComponent* CreateComponent(const std::string& className, TComponent* owner)
{
    auto it = Registry().find(className);
    if (it == Registry().end())
        throw EFrameworkError("The layout names the unknown class " + className);
    return it->second(owner);
}

} // namespace vcl
