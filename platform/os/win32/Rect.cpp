/*
 * Moves a rectangle in place through the Windows RECT, whose LONG fields are cast back to int.
 */
#include "platform/os/Os.h"

#include <windows.h>

namespace os {

void OffsetRect(vcl::TRect& r, int dx, int dy)
{
    RECT rect{r.Left, r.Top, r.Right, r.Bottom};
    ::OffsetRect(&rect, dx, dy);
    r = {static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
         static_cast<int>(rect.bottom)};
}

} // namespace os
