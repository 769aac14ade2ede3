// Chooses the desktop backend this build runs on.
#pragma once

#include "platform/framework/Backend.h"

#include <memory>
#include <string>

namespace platform {

// The backend of this desktop, or null with the reason in `error` (no display, say).
std::unique_ptr<vcl::Backend> CreateDesktopBackend(std::string& error);

} // namespace platform
