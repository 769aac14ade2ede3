// What the Windows backend tells the taskbar routines.
#pragma once

namespace os {

// The session is about to end (log-off, shut-down), or its end was called off: a
// window hidden through ShowWindow is shown for the end, and hidden again when the end
// is called off.
void SessionEnding(bool ending);

} // namespace os
