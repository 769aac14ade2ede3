// Chooses the desktop backend this build runs on.
#pragma once

#include "platform/framework/Backend.h"

#include <memory>
#include <string>

namespace platform {

// The backend of this desktop, or null with the reason in `error` (no display, say).
std::unique_ptr<vcl::Backend> CreateDesktopBackend(std::string& error);

// Where no desktop backend starts: says why (in a dialog where the toolkit can still show
// one, on a Wayland desktop without X, say; on stderr in any case) and opens page, a
// plain file path, in the desktop's web browser. Whether the browser was asked.
bool ExplainNoDesktop(const std::string& why, const std::string& page);

} // namespace platform
