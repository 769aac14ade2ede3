// The program's entry: the main window and its message loop.
#include "app/princ.h"
#include "controls/Image3StateButton.h"
#include "platform/Platform.h"
#include "platform/framework/Application.h"
#include "platform/framework/Backend.h"
#include "platform/framework/SysUtils.h"
#include "platform/os/Instance.h"
#include "platform/os/Os.h"
#include "support/Messages.h"

#include <cstdio>

namespace {

// The status of a start without a desktop once the reader has been told and the pages
// handed to the web browser: the disc's autorun script has nothing more to do.
constexpr int PagesInBrowser = 3;

std::string HomePage()
{
    return vcl::ExtractFilePath(os::GetModuleFileName()) + "html" + os::PathDelim + "index.htm";
}

// The conference's look: the folder look beside the executable, when the disc has one.
std::string LookFolder()
{
    return vcl::ExtractFilePath(os::GetModuleFileName()) + "look";
}

// What the reader is told where no desktop backend starts, in the disc's language: the
// cause, then what became of the pages.
std::string NoDesktopText(const messages::TMessages& texts, const platform::TDesktopFailure& failure, bool opened)
{
    static constexpr const char* Causes[] = {"NoDisplay", "WaylandWithoutX", "DisplayRefused", "SystemRefused"};
    std::string text = messages::Text(texts, Causes[static_cast<int>(failure.cause)]);
    if (!failure.detail.empty())
        text += " " + failure.detail;
    if (opened)
        return text + "\n\n" + messages::Text(texts, "PagesInBrowser");
    return text + "\n\n" + messages::Text(texts, "PagesNotOpened") + "\n" + HomePage();
}

// The home page handed to the web browser, and the reader told why.
int StartWithoutDesktop(const platform::TDesktopFailure& failure)
{
    vcl::TResources resources(platform::LoadEmbeddedResource);
    resources.SetLookFolder(LookFolder());
    const auto texts = resources.Load<messages::TMessages>("messages.txt", messages::ParseMessages);
    const bool opened = platform::OpenPageWithoutDesktop(HomePage());
    platform::TellWithoutDesktop(NoDesktopText(texts, failure, opened), !opened);
    return opened ? PagesInBrowser : 1;
}

// A file of the look that cannot be used is said once, after the windows are built.
void UseDiscLook(vcl::TApplication& application)
{
    vcl::TResources& resources = application.Resources();
    resources.SetLookFolder(LookFolder());
    resources.SetOnRefused([&application](const std::string& file, const std::string& why) {
        std::fprintf(stderr, "anais: %s: %s\n", file.c_str(), why.c_str());
        application.Platform().RunOnGuiThread([&application, file] {
            application.MessageBox(messages::Text("LookRefused") + "\n" + file);
        });
    });
}

} // namespace

// The program takes no arguments; those it knows are its own taskbar watcher's.
int main(int argc, char** argv)
{
    int watcherExit = 0;
    if (os::RunAsTaskbarWatcher(argc, argv, watcherExit))
        return watcherExit;
    // One menu at a time: a second start shows the first one and leaves.
    if (!os::ClaimInstance("ANAIS_MENU"))
        return 0;
    platform::TDesktopFailure failure;
    std::unique_ptr<vcl::Backend> backend = platform::CreateDesktopBackend(failure);
    if (!backend)
        return StartWithoutDesktop(failure);
    vcl::TApplication application(std::move(backend));
    UseDiscLook(application);
    application.Platform().SetBrowserTexts(messages::BrowserTexts());
    vcl::RegisterClass<TImage3StateButton>("TImage3StateButton");
    application.Initialize();
    try {
        application.CreateForm(fPrinc);
    } catch (const std::exception& e) {
        // Without its main window the program cannot go on.
        application.HandleException(e);
        return 1;
    }
    application.Run();
    return 0;
}
