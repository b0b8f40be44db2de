"""Serves the built page on this machine only, as a careful static host would:

    serve_web.py FOLDER [PORT]      (PORT 0: one the system picks; the address is printed)

- the precompressed .br or .gz beside a file, as the browser accepts, with its
  Content-Encoding; the file as it is otherwise;
- Cache-Control: a file named after its content (name.0123456789.ext) is kept a year and never
  asked again; the rest (the page, its worker, its manifest) is asked again at every visit,
  and answered 304 while it has not changed;
- on every answer, a Content-Security-Policy that lets the page run only its own scripts and
  WebAssembly;
- no folder listings and nothing outside FOLDER; only GET and HEAD;
- one line a request on the standard error: the request, the status and every byte sent for
  it, headers included (what a visit costs, as the page's tests and benchmark count it).

Python's standard library alone.
"""

import hashlib
import http.server
import re
import sys
from pathlib import Path

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".woff2": "font/woff2",
    ".gif": "image/gif",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".webmanifest": "application/manifest+json",
    ".txt": "text/plain; charset=utf-8",
}
NAMED_BY_CONTENT = re.compile(r"\.[0-9a-f]{10}\.[a-z0-9]+$")
POLICY = "; ".join([
    "default-src 'none'",
    # WebAssembly is compiled from the page's own module; no script is ever evaluated.
    "script-src 'self' 'wasm-unsafe-eval'",
    "style-src 'self'",
    "font-src 'self'",
    "img-src 'self'",
    "connect-src 'self'",
    "manifest-src 'self'",
    "worker-src 'self'",
    "base-uri 'none'",
    "form-action 'none'",
    # No frame-ancestors: a games site may show the page in a frame of its own.
])


class Handler(http.server.BaseHTTPRequestHandler):
    root: Path
    # Kept-alive connections: a page of a dozen files costs one handshake, not a dozen. The
    # headers and the body go out as two writes; without Nagle's wait the second leaves at
    # once, rather than after the browser's delayed acknowledgement of the first (40 ms).
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def version_string(self):
        return "velquo"

    def flush_headers(self):
        self.bytes_sent = sum(map(len, getattr(self, "_headers_buffer", [])))
        super().flush_headers()

    def log_request(self, code="-", size="-"):
        # Logged once the answer is sent, with its size.
        self.status = code

    def log_sent(self, body_bytes):
        self.log_message('"%s" %s %d', self.requestline, self.status,
                         self.bytes_sent + body_bytes)

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def file_for(self, url_path):
        """The file a request names, or None: a folder stands for its index.html, and no path
        leaves the root."""
        path = url_path.split("?", 1)[0].split("#", 1)[0]
        parts = [p for p in path.split("/") if p]
        if any(p in (".", "..") or p.startswith(".") or "\\" in p for p in parts):
            return None
        file = self.root.joinpath(*parts)
        if path.endswith("/") or not parts:
            file = file / "index.html"
        try:
            file = file.resolve(strict=True)
        except (OSError, RuntimeError):
            return None
        if not file.is_file() or not file.is_relative_to(self.root):
            return None
        return file

    def answer(self, with_body):
        file = self.file_for(self.path)
        if file is None or file.suffix not in TYPES:
            self.send_error(404)
            return
        encoding, body_file = None, file
        accepted = {e.split(";")[0].strip()
                    for e in self.headers.get("Accept-Encoding", "").split(",")}
        for name, suffix in (("br", ".br"), ("gzip", ".gz")):
            candidate = file.with_name(file.name + suffix)
            if name in accepted and candidate.is_file():
                encoding, body_file = name, candidate
                break
        body = body_file.read_bytes()
        tag = '"' + hashlib.sha256(body).hexdigest()[:20] + '"'
        fresh = self.headers.get("If-None-Match") == tag
        self.send_response(304 if fresh else 200)
        self.send_header("Content-Type", TYPES[file.suffix])
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        if NAMED_BY_CONTENT.search(file.name):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        self.send_header("ETag", tag)
        if fresh:
            self.end_headers()
            self.log_sent(0)
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if with_body:
            self.wfile.write(body)
        self.log_sent(len(body) if with_body else 0)

    def send_error(self, code, message=None, explain=None):
        # The error page is plain text: no markup for the policy to weigh.
        self.error_content_type = "text/plain; charset=utf-8"
        self.error_message_format = "%(code)d %(message)s\n"
        super().send_error(code, message, explain)
        self.log_sent(0)

    def end_headers(self):
        self.send_header("Content-Security-Policy", POLICY)
        super().end_headers()


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and not sys.argv[2].isdigit()):
        sys.exit("usage: serve_web.py FOLDER [PORT]")
    Handler.root = Path(sys.argv[1]).resolve(strict=True)
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    print(f"Velquo is at http://127.0.0.1:{server.server_port}/ (Ctrl+C stops the server)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
