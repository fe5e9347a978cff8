#!/usr/bin/env python3
"""A Chromium's tabs through its DevTools port, for shell tests and the demo.

    devtools.py PORT open URL          prints the new tab's id
    devtools.py PORT list              one "id<TAB>url<TAB>title" line per page
    devtools.py PORT screenshot ID PNG saves what the tab shows
    devtools.py PORT navigate ID URL   sends the tab to URL (chrome:// pages too)
    devtools.py PORT allow-incognito EXTENSION [TAB]
                                       switches on Developer mode and the
                                       extension's "Allow in Incognito"

Only the standard library: the screenshot speaks just enough WebSocket for
one DevTools call.
"""
import base64
import json
import os
import socket
import struct
import sys
import time
import urllib.request

TIMEOUT = 20


def endpoint(port, path, method="GET"):
    request = urllib.request.Request(f"http://127.0.0.1:{port}{path}", method=method)
    with urllib.request.urlopen(request, timeout=TIMEOUT) as reply:
        return json.load(reply)


def read_exactly(sock, size):
    data = b""
    while len(data) < size:
        chunk = sock.recv(size - len(data))
        if not chunk:
            raise ConnectionError("DevTools closed the connection")
        data += chunk
    return data


def call(port, tab, method, params):
    """One DevTools method on the tab; its result."""
    sock = socket.create_connection(("127.0.0.1", int(port)), timeout=TIMEOUT)
    with sock:
        key = base64.b64encode(os.urandom(16)).decode()
        sock.sendall((f"GET /devtools/page/{tab} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                      "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                      f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            head += read_exactly(sock, 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError(head.decode(errors="replace"))
        # A client's frames are masked; one text frame holds the call.
        payload = json.dumps({"id": 1, "method": method, "params": params}).encode()
        mask = os.urandom(4)
        length = len(payload)
        if length < 126:
            frame = struct.pack("!BB", 0x81, 0x80 | length)
        elif length < 1 << 16:
            frame = struct.pack("!BBH", 0x81, 0x80 | 126, length)
        else:
            frame = struct.pack("!BBQ", 0x81, 0x80 | 127, length)
        sock.sendall(frame + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))
        message = b""
        while True:
            first, second = read_exactly(sock, 2)
            size = second & 0x7F
            if size == 126:
                size = struct.unpack("!H", read_exactly(sock, 2))[0]
            elif size == 127:
                size = struct.unpack("!Q", read_exactly(sock, 8))[0]
            message += read_exactly(sock, size)
            if not first & 0x80:
                continue  # more fragments follow
            answer = json.loads(message)
            message = b""
            if answer.get("id") == 1:
                if "error" in answer:
                    raise RuntimeError(answer["error"])
                return answer["result"]


def allow_incognito(port, extension, page=None):
    """What the extensions page's switches do. Developer mode first: Chromium
    disables an unpacked extension it reloads without it. Chromium then
    reloads the extension, whose worker starts at its next event: a tab.
    PAGE, an extensions page open in a profile, does it in that profile;
    without it, in the profile DevTools opens tabs in."""
    if page is None:
        page = endpoint(port, "/json/new?chrome://extensions", "PUT")["id"]
    expression = f"""(async () => {{
        const d = chrome.developerPrivate;
        await d.updateProfileConfiguration({{inDeveloperMode: true}});
        await d.updateExtensionConfiguration({{extensionId: "{extension}", incognitoAccess: true}});
        return (await d.getExtensionInfo("{extension}")).incognitoAccess.isEnabled;
    }})()"""
    allowed = False
    for _ in range(50):
        try:
            result = call(port, page, "Runtime.evaluate",
                          {"expression": expression, "awaitPromise": True, "returnByValue": True})
            allowed = result.get("result", {}).get("value") is True
        except (RuntimeError, ConnectionError):
            allowed = False
        if allowed:
            break
        time.sleep(0.1)  # the page is still loading
    endpoint_text(port, f"/json/close/{page}")
    if not allowed:
        raise SystemExit("Chromium refused Allow in Incognito")
    blank = endpoint(port, "/json/new?about:blank", "PUT")["id"]
    endpoint_text(port, f"/json/close/{blank}")


def endpoint_text(port, path):
    with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=TIMEOUT) as reply:
        return reply.read()


def main(argv):
    port, command, args = argv[1], argv[2], argv[3:]
    if command == "open":
        print(endpoint(port, "/json/new?" + args[0], "PUT")["id"])
    elif command == "list":
        for target in endpoint(port, "/json/list"):
            if target.get("type") == "page":
                print(f"{target['id']}\t{target['url']}\t{target['title']}")
    elif command == "screenshot":
        result = call(port, args[0], "Page.captureScreenshot", {"format": "png"})
        with open(args[1], "wb") as png:
            png.write(base64.b64decode(result["data"]))
    elif command == "navigate":
        call(port, args[0], "Page.navigate", {"url": args[1]})
    elif command == "allow-incognito":
        allow_incognito(port, args[0], args[1] if len(args) > 1 else None)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
