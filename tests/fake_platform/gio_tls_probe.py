#!/usr/bin/python3
"""Connects to HOST:PORT with GIO's TLS (glib-networking, the stack WebKitGTK
uses) and the system trust, and prints one word: "trusted", or the
certificate problems GIO found (GTlsCertificateFlags nicknames joined by "+"),
or "error: ..." for anything else. Exit status 0 when trusted, 1 otherwise.

    gio_tls_probe.py HOST PORT
"""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def probe(host, port):
    client = Gio.SocketClient.new()
    client.set_timeout(30)
    connection = client.connect_to_host(host, port, None)
    tls = Gio.TlsClientConnection.new(connection, Gio.NetworkAddress.new(host, port))
    problems = []

    def accept(_tls, _certificate, errors):
        problems.append(errors)
        return False

    tls.connect("accept-certificate", accept)
    try:
        tls.handshake(None)
    except GLib.Error as error:
        if problems:
            names = [nick for nick in Gio.TlsCertificateFlags(problems[0]).value_nicks if nick != "no-flags"]
            return "+".join(sorted(names)) or "no-flags"
        return f"error: {error.message}"
    finally:
        connection.close(None)
    return "trusted"


def main():
    result = probe(sys.argv[1], int(sys.argv[2]))
    print(result)
    return 0 if result == "trusted" else 1


if __name__ == "__main__":
    sys.exit(main())
