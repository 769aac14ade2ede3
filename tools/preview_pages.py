#!/usr/bin/python3
"""Renders disc pages as the page viewer shows them, to PNG files, for a look at the design.

The browser is 735 x 403 at (-2, -2) of a 731 x 403 white window, so the picture is the
browser's columns 2..732 and rows 2..402, with two white rows below.

    xvfb-run -a tools/preview_pages.py OUT_DIR PAGE.htm...

Needs python3-gi, gir1.2-webkit2-4.1 and a display (Xvfb will do).
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402
import cairo  # noqa: E402

BROWSER = (735, 403)
VIEWER = (731, 403)
OFFSET = 2


def render(path, out_png):
    window = Gtk.OffscreenWindow()
    view = WebKit2.WebView()
    view.set_size_request(*BROWSER)
    window.add(view)
    window.show_all()
    loop = GLib.MainLoop()
    result = {}

    def snapshot_done(source, task):
        result["surface"] = source.get_snapshot_finish(task)
        source.evaluate_javascript("document.documentElement.scrollHeight", -1, None, None,
                                   None, height_done)

    def height_done(source, task):
        result["height"] = source.evaluate_javascript_finish(task).to_int32()
        loop.quit()

    def take_snapshot():
        view.get_snapshot(WebKit2.SnapshotRegion.VISIBLE, WebKit2.SnapshotOptions.NONE, None,
                          snapshot_done)
        return False

    def changed(_, event):
        if event == WebKit2.LoadEvent.FINISHED:
            # Give frames and fonts a moment to settle before the picture.
            GLib.timeout_add(300, take_snapshot)

    view.connect("load-changed", changed)
    view.load_uri(GLib.filename_to_uri(os.path.abspath(path), None))
    loop.run()

    page = result["surface"]
    out = cairo.ImageSurface(cairo.FORMAT_RGB24, *VIEWER)
    cr = cairo.Context(out)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    cr.set_source_surface(page, -OFFSET, -OFFSET)
    cr.rectangle(0, 0, VIEWER[0], VIEWER[1] - OFFSET)
    cr.fill()
    out.write_to_png(out_png)
    window.destroy()
    return result["height"]


def main():
    out_dir, pages = sys.argv[1], sys.argv[2:]
    os.makedirs(out_dir, exist_ok=True)
    for page in pages:
        name = os.path.splitext(os.path.basename(page))[0]
        height = render(page, os.path.join(out_dir, name + ".png"))
        # Pages taller than the browser scroll.
        print(f"{os.path.join(out_dir, name + '.png')}: page height {height} of {BROWSER[1]}")


if __name__ == "__main__":
    main()
