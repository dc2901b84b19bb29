#!/usr/bin/python3
# What the keyring tests do to gnome-keyring from another process, on the session bus:
#   keyring-helper.py record FILE      owns the names of the keyring's unlock prompter and writes
#                                      every call made to them to FILE, one line each, answering
#                                      none (so a prompt asked for shows up there, and nothing
#                                      appears on a screen); prints "ready" once it owns them
#   keyring-helper.py unlock PASSWORD  unlocks the default collection with its password, as a
#                                      login does, without a prompt
import sys

from gi.repository import Gio, GLib

SERVICE = 'org.freedesktop.secrets'


def call(bus, path, interface, method, args, reply=None):
    return bus.call_sync(SERVICE, path, interface, method, args, reply, Gio.DBusCallFlags.NONE, 5000, None)


def record(path):
    out = open(path, 'a', buffering=1)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def seen(connection, message, incoming):
        if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
            out.write('%s %s\n' % (message.get_interface(), message.get_member()))
        return message

    bus.add_filter(seen)
    for name in ('org.gnome.keyring.SystemPrompter', 'org.gnome.keyring.PrivatePrompter'):
        bus.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'RequestName',
                      GLib.Variant('(su)', (name, 4)), GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, 2000, None)
    print('ready', flush=True)
    GLib.MainLoop().run()


def unlock(password):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    collection = call(bus, '/org/freedesktop/secrets', 'org.freedesktop.Secret.Service', 'ReadAlias',
                      GLib.Variant('(s)', ('default',))).unpack()[0]
    session = call(bus, '/org/freedesktop/secrets', 'org.freedesktop.Secret.Service', 'OpenSession',
                   GLib.Variant('(sv)', ('plain', GLib.Variant('s', '')))).unpack()[1]
    call(bus, '/org/freedesktop/secrets', 'org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface',
         'UnlockWithMasterPassword',
         GLib.Variant('(o(oayays))', (collection, (session, b'', password.encode(), 'text/plain'))))


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'record':
        record(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == 'unlock':
        unlock(sys.argv[2])
    else:
        sys.exit('usage: keyring-helper.py record FILE | unlock PASSWORD')
