#!/usr/bin/env python3
"""Serves a directory on 127.0.0.1 as a static host that suits the page's
service worker: a file asked for with its build's version (?v=...) never
changes and is cached for a year; everything else is revalidated each time.

    serve_site.py DIRECTORY PORT
"""
import functools
import http.server
import sys

TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
         ".js": "text/javascript", ".svg": "image/svg+xml"}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        _, _, query = self.path.partition("?")
        versioned = any(part.startswith("v=") for part in query.split("&"))
        self.send_header("Cache-Control",
                         "public, max-age=31536000, immutable" if versioned else "no-cache")
        super().end_headers()


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: serve_site.py DIRECTORY PORT")
    handler = functools.partial(SiteHandler, directory=sys.argv[1])
    with http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    main()
