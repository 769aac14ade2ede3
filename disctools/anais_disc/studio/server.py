"""The studio's web server: 127.0.0.1 only, a random token in every address, and only
requests from its own pages. It serves the studio's pages, the conference's content
(for the previews), its build folder and the JSON interface of api.py."""
import http.server
import json
import mimetypes
import os
import secrets
import socketserver
import sys
import threading
import traceback
import urllib.parse

from . import api

STATIC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "static")
HOST = "127.0.0.1"
# The largest body a request may carry: a paper table or a logo.
BODY_LIMIT = 64 * 1024 * 1024
# Every answer: an address with the token is never sent on as a referrer, and no page
# of another site frames the studio.
HEADERS = (("Referrer-Policy", "no-referrer"), ("X-Content-Type-Options", "nosniff"),
           ("Cache-Control", "no-store"), ("Content-Security-Policy", "frame-ancestors 'self'"))
# The conference's pages, shown in the preview, run as on the disc but in an origin of
# their own: their scripts cannot reach the studio's interface (their requests come from
# another origin, which is refused) or its page.
CONTENT_HEADERS = (("Content-Security-Policy", "sandbox allow-scripts allow-forms allow-popups"),)
CONTENT_AREA = "disc"


class Refused(Exception):
    """A request the studio does not answer: (status, why)."""

    def __init__(self, status, why):
        super().__init__(why)
        self.status = status


def inside(root, relative):
    """The file `relative` (a decoded URL path, '/' between folders) of the folder root,
    or Refused when the path leaves it."""
    parts = [p for p in relative.split("/") if p not in ("", ".")]
    if any(p == ".." or "\\" in p or ":" in p or "\0" in p for p in parts):
        raise Refused(403, "the path leaves its folder")
    path = os.path.join(root, *parts)
    real_root = os.path.realpath(root)
    real = os.path.realpath(path)
    if real != real_root and not real.startswith(real_root.rstrip(os.sep) + os.sep):
        raise Refused(403, "the path leaves its folder")
    return real


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "anais-studio"
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass  # the token is in every address: no request is written anywhere

    # --- what is refused ---

    def own_origins(self):
        port = self.server.server_address[1]
        return {f"{HOST}:{port}", f"localhost:{port}"}

    def check_request(self, method):
        """(the path after the token, the query) of a request the studio answers."""
        if self.headers.get("Host", "") not in self.own_origins():
            raise Refused(403, "not the studio's own address")
        path, query = self.token_path()
        # The conference's pages load their own files from their sandbox, whose origin is
        # opaque ("null"); nothing else is answered to it.
        content = method == "GET" and path.split("/", 1)[0] == CONTENT_AREA
        origins = {"http://" + o for o in self.own_origins()} | ({"null"} if content else set())
        origin = self.headers.get("Origin")
        if origin is not None and origin not in origins:
            raise Refused(403, "a request from another page")
        if not content and self.headers.get("Sec-Fetch-Site", "same-origin") not in ("same-origin", "none"):
            raise Refused(403, "a request from another page")
        return path, query

    def token_path(self):
        url = urllib.parse.urlsplit(self.path)
        token = self.server.token
        if url.path == "/":
            given = urllib.parse.parse_qs(url.query).get("token", [""])[0]
            if not secrets.compare_digest(given.encode(), token.encode()):
                raise Refused(403, "no token")
            return "", url.query
        first, _, rest = url.path.lstrip("/").partition("/")
        if not secrets.compare_digest(first.encode(), token.encode()):
            raise Refused(403, "no token")
        return urllib.parse.unquote(rest, errors="strict"), url.query

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length > BODY_LIMIT:
            raise Refused(413, f"more than {BODY_LIMIT // 1048576} MiB")
        return self.rfile.read(length)

    # --- answers ---

    def answer(self, status, data, kind, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        own = dict(HEADERS)
        own.update(extra)
        for name, value in own.items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def answer_json(self, value, status=200):
        self.answer(status, json.dumps(value, ensure_ascii=False).encode(), "application/json; charset=utf-8")

    def answer_file(self, path, download=False, extra=()):
        if not os.path.isfile(path):
            raise Refused(404, "no such file")
        kind = mimetypes.guess_type(path)[0] or "application/octet-stream"
        if kind.startswith("text/") or kind.endswith("javascript"):
            kind += "; charset=" + api.page_charset(path)
        with open(path, "rb") as f:
            data = f.read()
        extra = list(extra)
        if download:
            name = urllib.parse.quote(os.path.basename(path))
            extra.append(("Content-Disposition", f"attachment; filename*=UTF-8''{name}"))
        self.answer(200, data, kind, extra)

    def refuse(self, e):
        self.close_connection = True
        self.answer(e.status, (str(e) + "\n").encode(), "text/plain; charset=utf-8")

    # --- the routes ---

    def route(self, method):
        try:
            path, query = self.check_request(method)
            if self.path.startswith("/?"):
                # The address the studio gives: on to the token's folder, which the
                # page's own addresses are relative to.
                self.send_response(303)
                self.send_header("Location", f"/{self.server.token}/")
                self.send_header("Content-Length", "0")
                for name, value in HEADERS:
                    self.send_header(name, value)
                return self.end_headers()
            if method == "GET" and path in ("", "index.html"):
                return self.answer_file(os.path.join(STATIC, "index.html"))
            area, _, rest = path.partition("/")
            studio = self.server.studio
            if area == "static" and method == "GET":
                return self.answer_file(inside(STATIC, rest))
            if area == CONTENT_AREA and method == "GET":
                return self.answer_file(studio.content_file(rest, inside), extra=CONTENT_HEADERS)
            if area == "build" and method == "GET":
                return self.answer_file(inside(studio.build_folder(), rest), download=True)
            if area == "api":
                arguments = dict(urllib.parse.parse_qsl(query))
                data = self.body() if method == "POST" else b""
                result = studio.call(method, rest, arguments, data)
                if isinstance(result, api.Picture):
                    return self.answer(200, result.data, "image/png")
                return self.answer_json(result)
            raise Refused(404, "no such page")
        except Refused as e:
            self.refuse(e)
        except api.StudioError as e:
            self.answer_json({"error": str(e)}, 400)
        except UnicodeDecodeError:
            self.refuse(Refused(400, "the address is not UTF-8"))
        except Exception as e:  # a fault of the studio itself: told to the page, kept in the window
            traceback.print_exc()
            self.answer_json({"error": f"the studio failed ({e!r}); its window shows where"}, 500)

    def do_GET(self):
        self.route("GET")

    def do_HEAD(self):
        self.route("GET")

    def do_POST(self):
        self.route("POST")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, studio, port):
        super().__init__((HOST, port), Handler)
        self.studio = studio
        self.token = secrets.token_urlsafe(24)

    def address(self):
        return f"http://{HOST}:{self.server_address[1]}/?token={self.token}"


def serve(folder, port=0, browser=True, programs=None, say=print):
    """Runs the studio on `folder` until interrupted; `programs` holds the menu's
    executables."""
    studio = api.Studio(os.path.abspath(folder), programs)
    server = Server(studio, port)
    address = server.address()
    say(f"Studio: {address}")
    say(f"The conference's folder: {studio.folder}")
    say("Leave this window open while you work; close it (or press Ctrl+C) to end the studio.")
    sys.stdout.flush()
    if browser:
        import webbrowser
        threading.Thread(target=webbrowser.open, args=(address,), daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0
