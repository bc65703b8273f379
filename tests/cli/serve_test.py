#!/usr/bin/env python3
"""`kesto serve` answers other requests while one client leaves a large
response unread (as a page's fetch may while it asks for the next file),
and that client still gets the whole file when it reads.

    serve_test.py KESTO
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cli_checks import check, report  # noqa: E402

BIG = 48 * 1024 * 1024  # far more than the sockets' buffers hold


def main():
    kesto = sys.argv[1]
    with tempfile.TemporaryDirectory() as site:
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write("<p>page</p>")
        with open(os.path.join(site, "big.wasm"), "wb") as f:
            f.write(bytes(range(256)) * (BIG // 256))
        server = subprocess.Popen([kesto, "serve", site, "--port", "0"], stdout=subprocess.PIPE, text=True)
        try:
            m = re.search(r"127\.0\.0\.1:(\d+)/", server.stdout.readline())
            check("kesto serve says where it serves", m is not None)
            if not m:
                return report()
            port = int(m.group(1))
            stalled = socket.create_connection(("127.0.0.1", port), timeout=10)
            stalled.sendall(b"GET /big.wasm HTTP/1.0\r\n\r\n")
            try:
                page = urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=5).read()
                check("a page while a large response waits unread", page == b"<p>page</p>", repr(page[:40]))
            except OSError as e:
                check("a page while a large response waits unread", False, str(e))
            got = bytearray()
            while chunk := stalled.recv(1 << 20):
                got += chunk
            stalled.close()
            body = bytes(got).split(b"\r\n\r\n", 1)[-1]
            check("the stalled client gets the whole file", len(body) == BIG and body[:256] == bytes(range(256)),
                  f"{len(body)} bytes")
        finally:
            server.kill()
            server.wait()
    return report()


if __name__ == "__main__":
    sys.exit(main())
