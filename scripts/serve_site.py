#!/usr/bin/env python3
"""Serves a directory on 127.0.0.1 as a static host that suits the page's
service worker: a file asked for with its build's version (?v=...) never
changes and is cached for a year; everything else is revalidated each time.
Says where it serves once it does. A port that is taken is one line of error,
or with --next-free the next free port above it, said plainly.

    serve_site.py DIRECTORY PORT [--next-free]
"""
import errno
import functools
import http.server
import sys

TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
         ".js": "text/javascript", ".svg": "image/svg+xml"}
# How many ports above the one asked for --next-free tries.
NEXT_FREE_TRIES = 20


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        _, _, query = self.path.partition("?")
        versioned = any(part.startswith("v=") for part in query.split("&"))
        self.send_header("Cache-Control",
                         "public, max-age=31536000, immutable" if versioned else "no-cache")
        super().end_headers()


def fail(message):
    sys.exit(f"serve_site.py: {message}")


def main():
    arguments = sys.argv[1:]
    next_free = "--next-free" in arguments
    if next_free:
        arguments.remove("--next-free")
    if len(arguments) != 2:
        fail("usage: serve_site.py DIRECTORY PORT [--next-free]")
    directory, port_text = arguments
    if not port_text.isdigit() or not 1 <= int(port_text) <= 65535:
        fail(f"the port must be a number from 1 to 65535, not '{port_text}'")
    asked = int(port_text)
    handler = functools.partial(SiteHandler, directory=directory)
    tries = range(asked, min(asked + NEXT_FREE_TRIES, 65535) + 1) if next_free else [asked]
    server = None
    for port in tries:
        try:
            server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
            break
        except OSError as error:
            if error.errno != errno.EADDRINUSE:
                fail(f"cannot serve on port {port}: {error.strerror}")
    if server is None:
        if next_free:
            fail(f"ports {tries[0]} to {tries[-1]} are all taken; choose one with --port N")
        fail(f"port {asked} is taken by another program; choose another with --port N")
    port = server.server_address[1]
    taken = f" (port {asked} is taken)" if port != asked else ""
    print(f"Serving the game on http://127.0.0.1:{port}/{taken} (Ctrl-C ends)", flush=True)
    with server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
