#!/usr/bin/python3
# The test window's GTK twin, for what GTK alone does (it follows the focus of every keyboard the
# server has): one entry per field named on the command line, the first one focused. It prints
# "ready <pid>" once shown, "text <name> <text>" whenever an entry's text changes, "focus <name>"
# when an entry takes the focus and "blur <name>" when it loses it, one line each, flushed.
#
#   /usr/bin/python3 GtkTestWindow.py plain

import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def say(line):
    print(line, flush=True)


def main():
    window = Gtk.Window(title="Morvelt GTK test window")
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    window.add(box)
    entries = []
    for name in sys.argv[1:]:
        entry = Gtk.Entry()
        entry.connect("changed", lambda e, n=name: say("text %s %s" % (n, e.get_text())))
        entry.connect("focus-in-event", lambda *a, n=name: say("focus " + n) or False)
        entry.connect("focus-out-event", lambda *a, n=name: say("blur " + n) or False)
        box.pack_start(entry, False, False, 0)
        entries.append(entry)
    window.connect("destroy", Gtk.main_quit)
    window.set_default_size(400, 60 * max(1, len(entries)))
    window.show_all()
    if entries:
        entries[0].grab_focus()
    window.present()
    GLib.idle_add(lambda: say("ready %d" % os.getpid()) or False)
    Gtk.main()


main()
