#!/usr/bin/python3
# The work of one of the other desktops a loaded machine runs beside a test's (LoadedDesktop.h),
# one part per process:
#
#   DesktopLoad.py window         a window that redraws itself as fast as it can (a video call,
#                                 a game, a page's animations) beside a text view that takes the
#                                 keys a typist sends; prints "ready <pid>" and "focus plain" as
#                                 the test window does once its text view has the focus
#   DesktopLoad.py reader         an accessibility client (a screen reader, an autofill): it
#                                 listens to every text change and focus change on the bus and
#                                 walks every application's whole tree, over and over
#   DesktopLoad.py disk <dir> <MB>  memory held and touched (<MB> megabytes) and files written,
#                                 synced, read back and removed under <dir> (a build, a cache;
#                                 "-": no files)
#
# Each runs until it is ended (SIGTERM ends it at once).

import math
import os
import signal
import sys
import time

import gi


def say(line):
    print(line, flush=True)


def window():
    gi.require_version("Gtk", "3.0")
    from gi.repository import GLib, Gtk

    win = Gtk.Window(title="Morvelt desktop load")
    box = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL)
    win.add(box)
    text = Gtk.TextView()
    text.set_size_request(400, 600)
    box.pack_start(text, False, False, 0)
    area = Gtk.DrawingArea()
    area.set_size_request(800, 600)
    box.pack_start(area, True, True, 0)
    frame = [0]

    def draw(widget, cr):
        width, height = widget.get_allocated_width(), widget.get_allocated_height()
        t = frame[0] / 10.0
        for i in range(60):
            cr.set_source_rgb((math.sin(t + i) + 1) / 2, (math.cos(t * 1.3 + i) + 1) / 2, (i % 7) / 7.0)
            cr.arc(width * (i % 10) / 10.0 + 30 * math.sin(t + i), height * (i // 10) / 6.0 + 30 * math.cos(t + i),
                   25 + 10 * math.sin(t * 2 + i), 0, 2 * math.pi)
            cr.fill()
        return False

    def tick():
        frame[0] += 1
        area.queue_draw()
        return True

    area.connect("draw", draw)
    text.connect("focus-in-event", lambda *a: say("focus plain") or False)
    buffer = text.get_buffer()
    # Keeps the text view short: what the typist sends is thrown away now and then.
    buffer.connect("changed", lambda b: b.set_text("") if b.get_char_count() > 2000 else None)
    win.connect("destroy", Gtk.main_quit)
    win.set_default_size(1200, 600)
    win.show_all()
    text.grab_focus()
    win.present()
    GLib.timeout_add(16, tick)
    GLib.idle_add(lambda: say("ready %d" % os.getpid()) or False)
    Gtk.main()


def reader():
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib

    heard = [0]

    def on_event(event):
        heard[0] += 1
        try:
            source = event.source
            if source is not None and source.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY):
                count = Atspi.Text.get_character_count(source)
                Atspi.Text.get_text(source, max(0, count - 40), count)
        except GLib.Error:
            pass

    listener = Atspi.EventListener.new(on_event)
    for kind in ("object:text-changed", "object:text-caret-moved", "object:state-changed:focused",
                 "window:activate"):
        listener.register(kind)

    def walk():
        seen = 0
        desktop = Atspi.get_desktop(0)
        queue = [desktop]
        while queue and seen < 5000:
            node = queue.pop()
            seen += 1
            try:
                node.get_name()
                node.get_role()
                node.get_state_set()
                count = node.get_child_count()
                for i in range(min(count, 200)):
                    child = node.get_child_at_index(i)
                    if child is not None:
                        queue.append(child)
            except GLib.Error:
                continue
        return True

    GLib.timeout_add(50, walk)
    loop = GLib.MainLoop()
    say("ready %d" % os.getpid())
    loop.run()


def disk(folder, megabytes):
    held = bytearray(megabytes * 1024 * 1024)
    page = 4096
    block = os.urandom(1024 * 1024)
    path = os.path.join(folder, "desktop-load.bin")
    say("ready %d" % os.getpid())
    n = 0
    while True:
        # Touches the memory held, a slice at a time, so that it stays in use.
        start = (n * 16 * 1024 * 1024) % max(1, len(held))
        for at in range(start, min(len(held), start + 16 * 1024 * 1024), page):
            held[at] = n & 0xFF
        if folder != "-":
            with open(path, "wb") as out:
                for _ in range(8):
                    out.write(block)
                out.flush()
                os.fsync(out.fileno())
            with open(path, "rb") as back:
                while back.read(1024 * 1024):
                    pass
            os.remove(path)
        n += 1
        time.sleep(0.1)


def main():
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    mode = sys.argv[1]
    if mode == "window":
        window()
    elif mode == "reader":
        reader()
    elif mode == "disk":
        disk(sys.argv[2], int(sys.argv[3]))


main()
