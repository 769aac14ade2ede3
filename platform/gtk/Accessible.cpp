// The GTK backend's accessible objects: the window's layout lists one push button per
// control of the form (ATK), then its real children; each button is named, described,
// placed and pressed through the form's WindowClient.
#include "platform/gtk/Accessible.h"
#include "platform/gtk/GtkBackend.h"

#include <gtk/gtk-a11y.h>

namespace platform {

namespace {

// Key under which the layout widget carries its GtkFormWindow: set by NewAccessibleLayout, read by
// WindowOf, cleared by DropAccessibles.
constexpr const char* WindowKey = "anais-window";

// --- one painted control ---

struct ButtonAccessible {
    // Must stay the first member, since GObject treats a pointer to the instance as a pointer to
    // its parent type.
    AtkObject parent;
    GtkFormWindow* window; // null once the window has gone
    // Position in both accessibleItems and accessibles of the window, which run in parallel.
    gint index;
};

struct ButtonAccessibleClass {
    AtkObjectClass parent_class;
};

// Declared ahead because the type macro below refers to the two interface initialisers.
GType button_accessible_get_type();
void button_accessible_action_init(AtkActionIface* iface);
void button_accessible_component_init(AtkComponentIface* iface);

G_DEFINE_TYPE_WITH_CODE(ButtonAccessible, button_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, button_accessible_action_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, button_accessible_component_init))

ButtonAccessible* Button(gpointer object)
{
    return G_TYPE_CHECK_INSTANCE_CAST(object, button_accessible_get_type(), ButtonAccessible);
}

// The form's item behind the button, or null when the window has gone.
const vcl::AccessibleItem* ItemOf(gpointer object)
{
    const ButtonAccessible* b = Button(object);
    // The items are replaced on each update and may become fewer, so the index is checked every
    // time.
    if (b->window == nullptr || static_cast<std::size_t>(b->index) >= b->window->accessibleItems.size())
        return nullptr;
    return &b->window->accessibleItems[static_cast<std::size_t>(b->index)];
}

// Builds a new set on each call from the item as last fetched, and hands the caller the reference
// to it. Changes announced by UpdateAccessibles must agree with what is derived here.
AtkStateSet* ButtonStates(AtkObject* object)
{
    AtkStateSet* states = atk_state_set_new();
    const vcl::AccessibleItem* item = ItemOf(object);
    // An object that outlives its window reports only that it is defunct.
    if (item == nullptr) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    if (item->focusable)
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    // The form knows one kind of visibility, so it stands for both ATK states.
    if (item->visible) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    if (item->focused)
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    if (item->selected)
        atk_state_set_add_state(states, ATK_STATE_SELECTED);
    return states;
}

gint ButtonIndex(AtkObject* object)
{
    // Valid as the index in the parent because LayoutChild lists the buttons before the real
    // children.
    return Button(object)->index;
}

void button_accessible_class_init(ButtonAccessibleClass* klass)
{
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->ref_state_set = ButtonStates;
    atk->get_index_in_parent = ButtonIndex;
}

void button_accessible_init(ButtonAccessible* b)
{
    // A fresh object counts as defunct until EnsureButtons gives it a window and an index.
    b->window = nullptr;
    b->index = 0;
}

gint ActionCount(AtkAction*)
{
    return 1;
}

const gchar* ActionName(AtkAction*, gint i)
{
    return i == 0 ? "click" : nullptr;
}

// Later, from the loop: a click shows its pressed picture for a while, and the screen
// reader that asked waits for no answer but this one.
gboolean Press(AtkAction* action, gint i)
{
    const ButtonAccessible* b = Button(action);
    // ItemOf also covers a window that has gone, so b->window can be used below.
    if (i != 0 || ItemOf(action) == nullptr)
        return FALSE;
    b->window->backend->PressLater(*b->window, static_cast<std::size_t>(b->index));
    return TRUE;
}

void button_accessible_action_init(AtkActionIface* iface)
{
    iface->get_n_actions = ActionCount;
    iface->get_name = ActionName;
    iface->do_action = Press;
}

void Extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords)
{
    *x = *y = *width = *height = 0;
    const vcl::AccessibleItem* item = ItemOf(component);
    // The zeros set above are the answer for a button without an item.
    if (item == nullptr)
        return;
    // Item bounds are relative to the window, so only screen coordinates need an offset: with the
    // window at 100,50, a button at 20,10 is reported at 120,60.
    gint left = 0;
    gint top = 0;
    GdkWindow* window = gtk_widget_get_window(Button(component)->window->window);
    if (coords == ATK_XY_SCREEN && window != nullptr)
        gdk_window_get_origin(window, &left, &top);
    *x = left + item->bounds.Left;
    *y = top + item->bounds.Top;
    *width = item->bounds.Width();
    *height = item->bounds.Height();
}

void button_accessible_component_init(AtkComponentIface* iface)
{
    iface->get_extents = Extents;
}

// --- the layout: the buttons, then its real children ---

struct LayoutAccessible {
    GtkContainerAccessible parent;
};

struct LayoutAccessibleClass {
    GtkContainerAccessibleClass parent_class;
};

GType layout_accessible_get_type();
G_DEFINE_TYPE(LayoutAccessible, layout_accessible, GTK_TYPE_CONTAINER_ACCESSIBLE)

GtkFormWindow* WindowOf(AtkObject* object)
{
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    return widget != nullptr ? static_cast<GtkFormWindow*>(g_object_get_data(G_OBJECT(widget), WindowKey)) : nullptr;
}

// Creates the buttons at the first question about the layout's children, so a form that nobody
// inspects has none. Later calls return at once while the list holds any; a form without items is
// asked again each time.
void EnsureButtons(GtkFormWindow& w)
{
    if (!w.accessibles.empty())
        return;
    w.accessibleItems = w.client->AccessibleItems();
    AtkObject* parent = gtk_widget_get_accessible(w.layout);
    for (std::size_t i = 0; i < w.accessibleItems.size(); ++i) {
        auto* object = static_cast<AtkObject*>(g_object_new(button_accessible_get_type(), nullptr));
        // A plain pointer that keeps nothing alive: DropAccessibles must run before the window is
        // destroyed.
        Button(object)->window = &w;
        Button(object)->index = static_cast<gint>(i);
        atk_object_set_role(object, ATK_ROLE_PUSH_BUTTON);
        atk_object_set_name(object, w.accessibleItems[i].name.c_str());
        atk_object_set_description(object, w.accessibleItems[i].description.c_str());
        atk_object_set_parent(object, parent);
        // The list keeps the reference that g_object_new returned; DropAccessibles gives it up.
        w.accessibles.push_back(object);
    }
}

gint LayoutChildCount(AtkObject* object)
{
    // The parent class counts the real child widgets; the painted buttons are unknown to it.
    const gint real = ATK_OBJECT_CLASS(layout_accessible_parent_class)->get_n_children(object);
    GtkFormWindow* w = WindowOf(object);
    if (w == nullptr)
        return real;
    EnsureButtons(*w);
    return static_cast<gint>(w->accessibles.size()) + real;
}

AtkObject* LayoutChild(AtkObject* object, gint i)
{
    GtkFormWindow* w = WindowOf(object);
    gint own = 0;
    if (w != nullptr) {
        EnsureButtons(*w);
        own = static_cast<gint>(w->accessibles.size());
    }
    // With three buttons, 0 to 2 are buttons and 3 is passed on as real child 0. The caller of
    // ref_child owns the reference it receives, so a button gets an extra one here.
    if (i >= 0 && i < own)
        return ATK_OBJECT(g_object_ref(w->accessibles[static_cast<std::size_t>(i)]));
    return ATK_OBJECT_CLASS(layout_accessible_parent_class)->ref_child(object, i - own);
}

void layout_accessible_class_init(LayoutAccessibleClass* klass)
{
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = LayoutChildCount;
    atk->ref_child = LayoutChild;
}

void layout_accessible_init(LayoutAccessible*) {}

// --- the layout widget that has this accessible ---

struct AccessibleLayout {
    GtkLayout parent;
};

struct AccessibleLayoutClass {
    GtkLayoutClass parent_class;
};

GType accessible_layout_get_type();
G_DEFINE_TYPE(AccessibleLayout, accessible_layout, GTK_TYPE_LAYOUT)

void accessible_layout_class_init(AccessibleLayoutClass* klass)
{
    // Makes GTK create a LayoutAccessible for this widget, which is how the two overrides above
    // come into play.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), layout_accessible_get_type());
}

void accessible_layout_init(AccessibleLayout*) {}

void NotifyState(AtkObject* object, AtkStateType state, bool before, bool now)
{
    if (before != now)
        atk_object_notify_state_change(object, state, now);
}

} // namespace

GtkWidget* NewAccessibleLayout(GtkFormWindow* w)
{
    auto* layout = static_cast<GtkWidget*>(
        g_object_new(accessible_layout_get_type(), "hadjustment", nullptr, "vadjustment", nullptr, nullptr));
    // Attached without a destroy function, since the widget does not own the window structure.
    g_object_set_data(G_OBJECT(layout), WindowKey, w);
    return layout;
}

// Only what has changed is announced: the button that lost the focus, then the one that
// has it.
void UpdateAccessibles(GtkFormWindow& w)
{
    // No buttons have been created, so no one has asked for them and there is nothing to announce.
    if (w.accessibles.empty())
        return;
    // A copy, because the next line overwrites the items that the comparison needs.
    const std::vector<vcl::AccessibleItem> before = w.accessibleItems;
    w.accessibleItems = w.client->AccessibleItems();
    // Old and new items are paired by index, which means nothing once their number differs; no
    // change is announced then.
    if (w.accessibleItems.size() != before.size())
        return;
    for (std::size_t i = 0; i < before.size(); ++i) {
        AtkObject* object = w.accessibles[i];
        const vcl::AccessibleItem& now = w.accessibleItems[i];
        if (now.name != before[i].name)
            atk_object_set_name(object, now.name.c_str());
        if (now.description != before[i].description)
            atk_object_set_description(object, now.description.c_str());
        NotifyState(object, ATK_STATE_SHOWING, before[i].visible, now.visible);
        NotifyState(object, ATK_STATE_VISIBLE, before[i].visible, now.visible);
        NotifyState(object, ATK_STATE_FOCUSABLE, before[i].focusable, now.focusable);
        NotifyState(object, ATK_STATE_SELECTED, before[i].selected, now.selected);
        if (before[i].focused && !now.focused)
            atk_object_notify_state_change(object, ATK_STATE_FOCUSED, FALSE);
    }
    // A loop of its own, so that the loss comes first whatever the positions: when the focus moves
    // from button 4 to button 1, a single loop would announce the gain before the loss.
    for (std::size_t i = 0; i < before.size(); ++i)
        if (!before[i].focused && w.accessibleItems[i].focused)
            atk_object_notify_state_change(w.accessibles[i], ATK_STATE_FOCUSED, TRUE);
}

// Cuts the buttons loose from the window. The layout widget must still exist, as its key is
// cleared at the end.
void DropAccessibles(GtkFormWindow& w)
{
    for (AtkObject* object : w.accessibles) {
        // Cleared before the announcement, so that a listener asking for the states during it
        // already finds the button defunct. A screen reader may hold its own reference and go on
        // asking after the unref below.
        Button(object)->window = nullptr;
        atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(object);
    }
    w.accessibles.clear();
    // Without this, the next question about the children would find the list empty and build the
    // buttons anew.
    g_object_set_data(G_OBJECT(w.layout), WindowKey, nullptr);
}

} // namespace platform
