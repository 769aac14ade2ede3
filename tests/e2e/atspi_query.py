#!/usr/bin/python3
"""What a screen reader sees of the program, asked over AT-SPI (Debian's python3 with
gir1.2-atspi-2.0), on the desktop whose session bus the environment names.

    atspi_query.py tree              the program's tree down to its web documents, as JSON
    atspi_query.py press NAME        runs the first action of the push button NAME
    atspi_query.py focus SECONDS     prints "ready", then one JSON line per object that
                                     takes the focus, until SECONDS have passed
    atspi_query.py events SECONDS    the same for the focus, and for every object
                                     whose name changes or that turns selected, each
                                     line with its "event"
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

PROGRAM = "anais"


def program():
    root = Atspi.get_desktop(0)
    for i in range(root.get_child_count()):
        app = root.get_child_at_index(i)
        if app is not None and app.get_name() == PROGRAM:
            return app
    return None


def describe(node, depth=0):
    role = node.get_role_name()
    states = node.get_state_set()
    entry = {
        "role": role,
        "name": node.get_name() or "",
        "description": node.get_description() or "",
        "showing": states.contains(Atspi.StateType.SHOWING),
        "focused": states.contains(Atspi.StateType.FOCUSED),
        "states": sorted(Atspi.StateType(s).value_nick for s in states.get_states()),
        "actions": [],
        "children": [],
    }
    action = node.get_action_iface()
    if action is not None:
        entry["actions"] = [action.get_action_name(i) for i in range(action.get_n_actions())]
    component = node.get_component_iface()
    if component is not None and role in ("push button", "frame"):
        r = component.get_extents(Atspi.CoordType.WINDOW if role == "push button"
                                  else Atspi.CoordType.SCREEN)
        entry["extents"] = [r.x, r.y, r.width, r.height]
    # A web document is the browser's own: its count of children is enough here.
    if role == "document web":
        entry["child_count"] = node.get_child_count()
        return entry
    if depth < 12:
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                entry["children"].append(describe(child, depth + 1))
    return entry


def buttons(node):
    if node.get_role_name() == "push button":
        yield node
    if node.get_role_name() == "document web":
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from buttons(child)


def listen(all_events, seconds):
    kinds = ["object:state-changed:focused"]
    if all_events:
        kinds += ["object:state-changed:selected", "object:property-change:accessible-name"]

    def heard(event):
        source = event.source
        turned_on = event.type.startswith("object:state-changed:") and event.detail1 == 1
        if not (turned_on or event.type.startswith("object:property-change:")):
            return
        line = {"role": source.get_role_name(), "name": source.get_name()}
        if all_events:
            line["event"] = event.type.split(":")[-1]
        print(json.dumps(line), flush=True)
    listener = Atspi.EventListener.new(heard)
    for kind in kinds:
        listener.register(kind)
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    print("ready", flush=True)
    loop.run()
    for kind in kinds:
        listener.deregister(kind)


def main(argv):
    app = program()
    if argv[1] == "tree":
        print(json.dumps(describe(app) if app else None))
    elif argv[1] == "press":
        found = [b for b in buttons(app)] if app else []
        named = [b for b in found if b.get_name() == argv[2]]
        if not named:
            sys.exit(f"no push button named {argv[2]!r} among {[b.get_name() for b in found]}")
        print(json.dumps(named[0].get_action_iface().do_action(0)))
    elif argv[1] in ("focus", "events"):
        listen(argv[1] == "events", float(argv[2]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
