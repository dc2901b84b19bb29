#!/usr/bin/python3
# Follows the text field of another application over the test desktop's accessibility bus and
# reports it as the test window does (tests/support/TestWindow.cpp), so that the desktop tests
# read a real application's field the way they read the test window's: "ready <pid>" once the
# field is found, then "text <name> <text>" whenever its text changes and "focus <name>" /
# "blur <name>" when it takes and loses the focus, one line each, flushed. Nothing is typed:
# the text is read (every 10 ms) and, on SIGUSR1, emptied through the field's editable text.
#
#   /usr/bin/python3 AtspiTextWatch.py <pid> <name> [attribute=value]
#
# <pid> is the application's process (as AT-SPI names it); the field is the editable text whose
# object attribute matches (Firefox gives a page's element id as "id"), else the focused one,
# else the first one showing. A line feed in the text is written as "\n".

import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

PID = int(sys.argv[1])
NAME = sys.argv[2]
MATCH = sys.argv[3].split("=", 1) if len(sys.argv) > 3 else None
TEXT_ROLES = {Atspi.Role.TEXT, Atspi.Role.ENTRY, Atspi.Role.DOCUMENT_TEXT, Atspi.Role.PARAGRAPH,
              Atspi.Role.PASSWORD_TEXT, Atspi.Role.TERMINAL}


def say(line):
    print(line, flush=True)


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == PID:
                return app
        except GLib.Error:
            continue
    return None


def editable(node):
    try:
        states = node.get_state_set()
        return node.get_role() in TEXT_ROLES and states.contains(Atspi.StateType.EDITABLE)
    except GLib.Error:
        return False


def matches(node):
    if MATCH is None:
        return False
    try:
        return node.get_attributes().get(MATCH[0]) == MATCH[1]
    except GLib.Error:
        return False


def find(app):
    # Breadth first: the document's field before menus and hidden search bars deeper down.
    focused, showing = None, None
    queue, seen = [app], 0
    while queue and seen < 20000:
        node = queue.pop(0)
        seen += 1
        if editable(node):
            if matches(node):
                return node
            states = node.get_state_set()
            if MATCH is None and focused is None and states.contains(Atspi.StateType.FOCUSED):
                focused = node
            if MATCH is None and showing is None and states.contains(Atspi.StateType.SHOWING):
                showing = node
        try:
            count = node.get_child_count()
        except GLib.Error:
            continue
        for i in range(min(count, 500)):
            try:
                child = node.get_child_at_index(i)
            except GLib.Error:
                continue
            if child is not None:
                queue.append(child)
    return focused or showing


class Watch:
    def __init__(self):
        self.field = None
        self.text = None
        self.focused = False
        self.ready = False

    def read(self):
        count = Atspi.Text.get_character_count(self.field)
        return Atspi.Text.get_text(self.field, 0, count)

    def tick(self):
        try:
            if self.field is None:
                app = application()
                self.field = find(app) if app is not None else None
                if self.field is None:
                    return True
            text = self.read()
            focused = self.field.get_state_set().contains(Atspi.StateType.FOCUSED)
        except GLib.Error:
            # The field went (its window closed): look for it again.
            self.field = None
            return True
        if not self.ready:
            self.ready = True
            say("ready %d" % PID)
        if text != self.text:
            self.text = text
            say("text %s %s" % (NAME, text.replace("\n", "\\n")))
        if focused != self.focused:
            self.focused = focused
            say(("focus " if focused else "blur ") + NAME)
        return True

    def empty(self):
        # Firefox takes no new contents for a textarea, but deletes its text.
        if self.field is not None:
            try:
                if not Atspi.EditableText.set_text_contents(self.field, "") or self.read():
                    Atspi.EditableText.delete_text(self.field, 0, Atspi.Text.get_character_count(self.field))
            except GLib.Error:
                pass
        return True


def main():
    watch = Watch()
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGUSR1, watch.empty)
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, lambda: loop.quit() or False)
    GLib.timeout_add(10, watch.tick)
    loop = GLib.MainLoop()
    loop.run()


main()
