// Chooses the desktop backend this build runs on.
#pragma once

#include "platform/framework/Backend.h"

#include <memory>
#include <string>

namespace platform {

// Why no desktop backend started, as the reader is told it.
enum class TNoDesktop {
    NoDisplay,       // no display named: not started from a desktop
    WaylandWithoutX, // a Wayland desktop that runs no Xwayland
    DisplayRefused,  // the display named cannot be opened; the detail is its name
    SystemRefused,   // the system refused the windows; the detail is the system's reason
};

struct TDesktopFailure {
    TNoDesktop cause = TNoDesktop::NoDisplay;
    std::string detail;
};

// The backend of this desktop, or null with the reason in `failure`.
std::unique_ptr<vcl::Backend> CreateDesktopBackend(TDesktopFailure& failure);

// The program's own resource of that path, also with no backend; throws
// vcl::EFrameworkError where there is none.
std::string LoadEmbeddedResource(const std::string& path);

// Without a desktop backend: page, a plain file path, handed to the desktop's web
// browser. Whether the browser was asked.
bool OpenPageWithoutDesktop(const std::string& page);

// Without a desktop backend: the text on stderr, and in a dialog where the toolkit can
// still show one (on a Wayland desktop without X, say), until the reader closes it.
void TellWithoutDesktop(const std::string& text, bool error);

} // namespace platform
