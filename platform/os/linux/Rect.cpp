/*
 * Shifts opposite edges equally, so the rectangle moves without changing size.
 */
#include "platform/os/Os.h"

namespace os {

void OffsetRect(vcl::TRect& r, int dx, int dy)
{
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
}

} // namespace os
