#!/usr/bin/env bash
# Runs a command against a private Secret Service, with HOME and the XDG folders in a throw-away
# folder and no display (so nothing can raise a prompt):
#   with-secret-service.sh [--hanging] COMMAND...
# By default the service is an unlocked gnome-keyring (secrets component only); with --hanging it
# is a stand-in that owns the name and never answers, to test time-outs. Everything started here
# is ended by its pid; the private bus ends with the command.
set -euo pipefail

if [[ "${1:-}" != "--inside" ]]; then
  root=$(mktemp -d "${TMPDIR:-/tmp}/morvelt-keyring-XXXXXX")
  trap 'rm -rf "$root"' EXIT
  export HOME="$root" XDG_DATA_HOME="$root/.local/share" XDG_CONFIG_HOME="$root/.config" \
         XDG_CACHE_HOME="$root/.cache" XDG_RUNTIME_DIR="$root/run"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
  set +e
  dbus-run-session -- bash "$0" --inside "$@"
  status=$?
  set -e
  exit "$status"
fi
shift

mode=keyring
if [[ "${1:-}" == "--hanging" ]]; then mode=hanging; shift; fi

pid=""
stop() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}
trap stop EXIT

if [[ "$mode" == keyring ]]; then
  # Tests that start the keyring again (locked, then unlocked) need its password.
  export MORVELT_TEST_KEYRING_PASSWORD="throw-away-test-password"
  printf '%s' "$MORVELT_TEST_KEYRING_PASSWORD" |
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  pid=$!
else
  /usr/bin/python3 - <<'PY' &
from gi.repository import Gio, GLib
# Owns org.freedesktop.secrets and takes every call without ever answering it.
pending = []
def on_call(*args):
    pending.append(args[-1])
xml = """<node><interface name="org.freedesktop.Secret.Service">
<method name="OpenSession"><arg type="s" direction="in"/><arg type="v" direction="in"/>
<arg type="v" direction="out"/><arg type="o" direction="out"/></method>
<method name="SearchItems"><arg type="a{ss}" direction="in"/>
<arg type="ao" direction="out"/><arg type="ao" direction="out"/></method>
</interface></node>"""
node = Gio.DBusNodeInfo.new_for_xml(xml)
def on_bus(connection, name):
    connection.register_object("/org/freedesktop/secrets", node.interfaces[0], on_call, None, None)
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.NONE,
                 on_bus, None, None)
GLib.MainLoop().run()
PY
  pid=$!
fi

# Wait (at most 10 s) until the service owns its name; asking does not activate anything.
for _ in $(seq 1 100); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
       org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
    break
  fi
  sleep 0.1
done

set +e
"$@"
status=$?
set -e
exit "$status"
