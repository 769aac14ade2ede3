// What screen readers see of a window (ATK): its painted controls as push buttons, named
// and described by the form, with a press action, listed before the layout's real
// children so that the web view stays in the tree.
#pragma once

#include <gtk/gtk.h>

namespace platform {

struct GtkFormWindow;

// The window's layout: a GtkLayout whose accessible lists the form's controls first.
GtkWidget* NewAccessibleLayout(GtkFormWindow* w);
// The form's controls have changed: names, shown or hidden, latched, the focus (announced).
void UpdateAccessibles(GtkFormWindow& w);
// Before the window goes: its buttons answer as defunct from then on.
void DropAccessibles(GtkFormWindow& w);

} // namespace platform
