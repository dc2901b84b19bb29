#!/usr/bin/python3
# Follows a text field of a web page through its window's title and reports it as the test
# window does (tests/support/TestWindow.cpp): "ready <pid>" once the window is found, then
# "text <name> <text>" whenever the field's text changes and "focus <name>" / "blur <name>" when
# the page and its field take and lose the focus, one line each, flushed. Nothing reads the page
# over the accessibility bus, which Chromium would take for an assistive technology: the page
# (TypingTarget's) writes its field into its title, percent-encoded, as "MVT <F|B><W|w><keys>
# [<text>]" (F: the field has the page's focus, W: the page has the window's), and the window
# manager's title property is followed with `xprop -spy`. A line feed in the text is written as
# "\n". Nothing is typed; on SIGUSR1 the field is emptied by a click on the bar along the page's
# bottom, and the pointer goes back where it was.
#
#   /usr/bin/python3 TitleTextWatch.py <pid> <name>

import os
import re
import signal
import subprocess
import sys
import time
import urllib.parse

PID = sys.argv[1]
NAME = sys.argv[2]
TITLE = re.compile(r'^_NET_WM_NAME\(UTF8_STRING\) = "MVT ([FB])([Ww])\d+ \[(.*)\](?: - .*)?"$')


def say(line):
    print(line, flush=True)


def window():
    # The browser's top-level window showing the page: of its process, titled by the page.
    while True:
        found = subprocess.run(["xdotool", "search", "--pid", PID], capture_output=True, text=True)
        for candidate in found.stdout.split():
            title = subprocess.run(["xprop", "-id", candidate, "_NET_WM_NAME"], capture_output=True, text=True)
            if TITLE.match(title.stdout.strip()):
                return candidate
        time.sleep(0.1)


WINDOW = None


def empty(*_):
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", WINDOW], capture_output=True, text=True)
    geometry = dict(line.split("=", 1) for line in shell.stdout.split() if "=" in line)
    pointer = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True)
    was = dict(line.split("=", 1) for line in pointer.stdout.split() if "=" in line)
    x = int(geometry["X"]) + int(geometry["WIDTH"]) // 2
    y = int(geometry["Y"]) + int(geometry["HEIGHT"]) - 20
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1", "mousemove", was.get("X", "1"),
                    was.get("Y", "1")], check=False)


def main():
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    global WINDOW
    WINDOW = window()
    signal.signal(signal.SIGUSR1, empty)
    spy = subprocess.Popen(["xprop", "-spy", "-id", WINDOW, "_NET_WM_NAME"], stdout=subprocess.PIPE,
                           text=True, encoding="utf-8", errors="replace")
    text, focused, ready = None, None, False
    for line in spy.stdout:
        match = TITLE.match(line.strip())
        if match is None:
            continue
        if not ready:
            ready = True
            say("ready %s" % PID)
        now = urllib.parse.unquote(match.group(3))
        if now != text:
            text = now
            say("text %s %s" % (NAME, now.replace("\n", "\\n")))
        has = match.group(1) == "F" and match.group(2) == "W"
        if has != focused:
            focused = has
            say(("focus " if has else "blur ") + NAME)


main()
