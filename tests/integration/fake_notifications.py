#!/usr/bin/python3
"""A notification server for the GUI tests, on the session bus: it owns
org.freedesktop.Notifications, advertises body markup (as GNOME Shell, Plasma
and dunst do), and writes one JSON line per Notify call, and per
com.canonical.Unity.LauncherEntry Update signal seen on the bus, to the file
named by its first argument. It prints "ready" once it owns the name and stops
when its standard input closes.

Runs with the system's Python, which has PyGObject (python3-gi)."""

import json
import sys
import threading

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


def main():
    record_path = sys.argv[1]
    loop = GLib.MainLoop()
    counter = [0]

    def record(entry):
        with open(record_path, "a", encoding="utf-8") as record_file:
            record_file.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "body-markup", "actions"],)))
        elif method == "Notify":
            app_name, _replaces, _icon, summary, body, actions, _hints, _timeout = parameters.unpack()
            counter[0] += 1
            record({"type": "notify", "app_name": app_name, "summary": summary, "body": body, "actions": actions})
            invocation.return_value(GLib.Variant("(u)", (counter[0],)))
        elif method == "CloseNotification":
            invocation.return_value(None)
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "ruvo-tests", "1.0", "1.2")))

    def on_launcher_entry(connection, sender, path, interface, signal, parameters):
        uri, properties = parameters.unpack()
        record({"type": "launcher_entry", "uri": uri, "properties": properties})

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    bus.register_object("/org/freedesktop/Notifications", node.interfaces[0], on_call, None, None)
    bus.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None, None,
                         Gio.DBusSignalFlags.NONE, on_launcher_entry)

    def on_acquired(*_):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                                   on_acquired, lambda *_: loop.quit())

    def watch_stdin():
        sys.stdin.read()
        GLib.idle_add(loop.quit)

    threading.Thread(target=watch_stdin, daemon=True).start()
    loop.run()


if __name__ == "__main__":
    main()
