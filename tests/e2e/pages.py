#!/usr/bin/env python3
"""Web pages on 127.0.0.1 for the browser tests and the demo.

Every GET, whatever the host, gets a small page titled "page <host><path>".
The port goes to stdout once the server listens; each request is appended to
LOG as "<host> <path>", so that a test can tell what a browser asked for.
    pages.py LOG
"""
import html
import http.server
import sys


class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        host = (self.headers.get("Host") or "").rsplit(":", 1)[0]
        with open(sys.argv[1], "a", encoding="utf-8") as log:
            log.write(f"{host} {self.path}\n")
        title = html.escape(f"page {host}{self.path[:200]}")
        body = (f"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{title}</title></head>"
                f"<body><h1>{title}</h1></body></html>").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass  # the log file has what a test needs


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
print(server.server_address[1], flush=True)
server.serve_forever()
