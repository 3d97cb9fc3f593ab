#!/usr/bin/env python3
"""Serves the built site: serve.py DIR HOST PORT.

With PORT 0 the system picks a free port, and its number is the first line printed (for
tests, which may run several servers at once).

The standard library's file server with the types the page needs (wasm, manifest) and no
caching by the browser's HTTP cache, so the service worker alone decides what is kept.
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass


def main():
    directory, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    handler = functools.partial(Handler, directory=directory)
    with http.server.ThreadingHTTPServer((host, port), handler) as httpd:
        if port == 0:
            print(httpd.server_address[1], flush=True)
        httpd.serve_forever()


if __name__ == "__main__":
    main()
