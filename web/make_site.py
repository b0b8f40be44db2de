"""Makes the page's folder, ready for any static host, from the built core and the page's files.

    make_site.py --texts TEXTS.json --out SITE --page FILE... --script ENTRY
                 --service-worker FILE --core FILE... --copy FROM=TO...
                 --icon PNG SIZE PURPOSE... --touch-icon PNG
                 --face FACE FONT FAMILY FILE LICENCE... --message-face FACE
    make_site.py @ARGUMENTS      (the same, one argument a line in the file ARGUMENTS)

(FACE is "gothic" or "pop", as TEXTS.json names the layout's two faces.)

- Each face is cut to the characters the page can show in it (TEXTS.json, written by
  velquo_page_texts from the game's own form; the message face also takes every text of
  index.html and every literal of the page's scripts that holds Japanese) and written as WOFF2
  under a family name of its own, beside its licence.
- The page's script (ENTRY and the modules it imports) is bundled into one file of ENTRY's
  name, and every script of the site is minified, by Debian's esbuild.
- Every file that the page names is renamed after its content (name.0123456789.ext), and every
  name is rewritten where another file mentions it, so a host that keeps files for a year never
  serves one version's page with another's script. The entry points keep their names: the
  page, its service worker, its manifest and the licences.
- The service worker (sw.js) keeps every file the page loads to play, and the page itself
  only if it is the one built with them (it knows the page's hash); the manifest
  (velquo.webmanifest) names the game and its icons for a phone that installs the page.
- Beside every file that compression makes smaller go its .br and .gz, for the server to send
  as they are.

Only Python's standard library, fontTools and brotli (Debian's python3-fonttools and
python3-brotli), and Debian's esbuild.
"""

import argparse
import gzip
import hashlib
import html.parser
import io
import json
import re
import shutil
import subprocess
import sys
from pathlib import Path

import brotli
from fontTools import subset
from fontTools.ttLib import TTFont

# The files a visitor or the browser opens by name: they are revalidated at every visit
# instead. The texts beside the faces (licences, README) keep their names too, to be found.
ENTRY_POINTS = {"index.html", "sw.js", "velquo.webmanifest"}
ESBUILD = "/usr/bin/esbuild"


class _BodyText(html.parser.HTMLParser):
    """The text of a page's body, noscript included, as the reader can see it."""

    def __init__(self):
        super().__init__()
        self.in_body = False
        self.skipping = 0
        self.text = []

    def handle_starttag(self, tag, attrs):
        if tag == "body":
            self.in_body = True
        elif tag in ("script", "style"):
            self.skipping += 1

    def handle_endtag(self, tag):
        if tag in ("script", "style"):
            self.skipping -= 1

    def handle_data(self, data):
        if self.in_body and not self.skipping:
            self.text.append(data)


def page_messages(html_text):
    parser = _BodyText()
    parser.feed(html_text)
    return parser.text


_ESCAPE = re.compile(r"\\(u\{[0-9a-fA-F]+\}|u[0-9a-fA-F]{4}|x[0-9a-fA-F]{2}|.)", re.S)


def _unescape(body):
    def one(m):
        e = m.group(1)
        if e[0] in "ux" and len(e) > 1:
            return chr(int(e.strip("ux{}"), 16))
        return {"n": "\n", "t": "\t", "r": "\r"}.get(e, e)

    return _ESCAPE.sub(one, body)


_WORDS = re.compile(r"[^\x00-\x7f]|[A-Za-z]+ [A-Za-z]+")
_CSS_FONT = re.compile(r"\d+px \"")


def script_messages(js_text):
    """Every string literal of a script that reads as words: one holding Japanese, or letters
    with a space between them. The code's own literals (names, events) are single tokens; a
    CSS font ("bold 16px \"ＭＳ Ｐゴシック\"") names a face and is no message."""
    found = []
    i = 0
    while i < len(js_text):
        c = js_text[i]
        if js_text.startswith("//", i):
            i = js_text.find("\n", i)
            i = len(js_text) if i < 0 else i
        elif js_text.startswith("/*", i):
            i = js_text.index("*/", i) + 2
        elif c in "'\"`":
            j = i + 1
            while js_text[j] != c:
                j += 2 if js_text[j] == "\\" else 1
            literal = _unescape(js_text[i + 1 : j])
            if c == "`":
                literal = re.sub(r"\$\{[^}]*\}", "", literal)  # the code in a template
            if (_WORDS.search(literal) and not _CSS_FONT.search(literal)
                    and literal != "use strict"):
                found.append(literal)
            i = j + 1
        else:
            i += 1
    return found


def shown_characters(texts):
    # Line breaks and tabs only place the text; they need no glyph.
    return {ch for text in texts for ch in text if ch >= " "}


def cut_face(source, characters, family):
    """The face with only `characters`, under `family`, as WOFF2 bytes."""
    options = subset.Options()
    options.flavor = "woff2"
    options.name_IDs = ["*"]  # the copyright and licence records travel with the cut
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.desubroutinize = True
    # The page draws its text at the device's resolution and at any scale; the hinting
    # instructions would be a third of the gothic cut.
    options.hinting = False
    # The cut keeps its face's own dates: it changes only when the face or the characters do,
    # so a rebuild of the same page renames no face and returning players fetch none again.
    font = TTFont(source, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(ord(ch) for ch in characters))
    subsetter.subset(font)
    missing = sorted(ch for ch in characters if ord(ch) not in font.getBestCmap())
    if missing:
        sys.exit(f"make_site.py: {source} has no glyph for {''.join(missing)!r}")
    rename(font, family)
    out = io.BytesIO()
    font.flavor = "woff2"
    font.save(out)
    return out.getvalue()


def rename(font, family):
    """A cut is not the original face, so it carries a name of its own: the original's name
    is never the name of a modified version (the IPA Font License Agreement, article 3.1(4))."""
    name = font["name"]
    version = name.getDebugName(5) or ""
    postscript = family.replace(" ", "") + "-Regular"
    for record_id in (1, 2, 3, 4, 6, 16, 17, 18, 21, 22):
        name.removeNames(nameID=record_id)
    for record_id, text in (
        (1, family),
        (2, "Regular"),
        (3, f"{postscript};{version}"),
        (4, family),
        (6, postscript),
        (10, "The characters of the game Velquo, cut from the face named in the copyright "
             "notice, under that face's licence."),
    ):
        name.setName(text, record_id, 3, 1, 0x409)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FullName = family
        top.FamilyName = family


def minified(source, bundle=False):
    """A script as esbuild minifies it; with `bundle`, the entry module `source` with every
    module it imports, as one classic script. Non-ASCII text stays as it is (a Japanese
    caption is 3 bytes, not the 6 of an escape)."""
    command = [ESBUILD, "--minify", "--charset=utf8", "--legal-comments=none",
               "--log-level=warning"]
    if bundle:
        command += [str(source), "--bundle", "--format=iife"]
        stdin = None
    else:
        command += ["--loader=js"]
        stdin = source
    done = subprocess.run(command, input=stdin, capture_output=True, check=False)
    if done.returncode:
        sys.exit(f"make_site.py: esbuild failed: {done.stderr.decode()}")
    return done.stdout


def font_face(family, url):
    """The style sheet's rule that serves a cut face under the name the layout gives it, which
    the core's fonts name: the core's list of names is the only one. Text in a face not yet
    loaded shows in a fallback face rather than not at all (the page's notices; the scene
    waits for both faces)."""
    return (f"@font-face {{\n  font-family: {json.dumps(family, ensure_ascii=False)};\n"
            f"  src: url(\"{url}\") format(\"woff2\");\n  font-display: swap;\n}}\n")


def hashed_name(path, content):
    digest = hashlib.sha256(content).hexdigest()[:10]
    p = Path(path)
    return str(p.with_name(f"{p.stem}.{digest}{p.suffix}"))


def is_text(path):
    return Path(path).suffix in {".html", ".css", ".js", ".webmanifest", ".txt"}


def name_by_content(files):
    """Renames every file but the entry points after its content, rewriting each mention of a
    renamed file in the others. A file is hashed only once every file it mentions has its
    final name, so its hash covers what it loads."""
    pending = {p for p in files if Path(p).name not in ENTRY_POINTS and not p.endswith(".txt")}
    renamed = {}

    # A name stands alone, or after "./" as a module's import names its neighbour.
    def mention(path):
        return re.compile(r"(?:(?<=[\"'(\s]\./)|(?<![\w./-]))" + re.escape(path) + r"(?![\w.-])")

    def mentions(text, path):
        return mention(path).search(text)

    def rewrite(text):
        for old, new in renamed.items():
            text = mention(old).sub(lambda _: new, text)
        return text

    while pending:
        ready = [p for p in pending
                 if not is_text(p) or not any(mentions(files[p].decode(), q)
                                              for q in pending if q != p)]
        if not ready:
            sys.exit(f"make_site.py: the files {sorted(pending)} mention each other")
        for p in sorted(ready):
            content = files.pop(p)
            if is_text(p):
                content = rewrite(content.decode()).encode()
            renamed[p] = hashed_name(p, content)
            files[renamed[p]] = content
            pending.remove(p)
    for p in list(files):
        if is_text(p) and p not in renamed.values():
            files[p] = rewrite(files[p].decode()).encode()
    return renamed


def manifest(texts, icons):
    return json.dumps({
        "name": texts["name"],
        "short_name": texts["name"],
        "lang": "ja",
        "id": "./",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "landscape",
        "background_color": texts["background"],
        "theme_color": texts["background"],
        "icons": icons,
    }, ensure_ascii=False, indent=1).encode()


def played_files(files):
    """What the page loads to play: every file but the worker itself, the icons (a phone takes
    them once, when the page is installed) and the texts beside the faces."""
    return sorted(p for p in files
                  if p != "sw.js" and not p.startswith("icons/") and not p.endswith(".txt"))


def service_worker(template, files):
    """The worker, told its version, the page it belongs to (by its SHA-256) and the other
    files the page loads."""
    cached = played_files(files)
    version = hashlib.sha256("\n".join(
        f"{p} {hashlib.sha256(files[p]).hexdigest()}" for p in cached).encode()).hexdigest()[:10]
    head = (f"const version = {json.dumps(version)};\n"
            f"const page = {json.dumps(hashlib.sha256(files['index.html']).hexdigest())};\n"
            f"const files = {json.dumps([p for p in cached if p != 'index.html'])};\n")
    return minified(head.encode() + template)


def compressed(files):
    out = {}
    for p, content in files.items():
        for suffix, squeeze in ((".br", lambda b: brotli.compress(b, quality=11)),
                                (".gz", lambda b: gzip.compress(b, 9, mtime=0))):
            small = squeeze(content)
            # Pictures and faces come compressed already; a copy that saves nothing is left out.
            if len(small) < 0.95 * len(content):
                out[p + suffix] = small
    return out


def main():
    args = argparse.ArgumentParser(fromfile_prefix_chars="@")
    args.add_argument("--texts", required=True, type=Path)
    args.add_argument("--out", required=True, type=Path)
    args.add_argument("--page", nargs="+", required=True, type=Path)
    args.add_argument("--script", required=True, type=Path)
    args.add_argument("--service-worker", required=True, type=Path)
    args.add_argument("--core", nargs="+", required=True, type=Path)
    args.add_argument("--copy", nargs="*", default=[])
    args.add_argument("--icon", nargs=3, action="append", default=[],
                      metavar=("PNG", "SIZE", "PURPOSE"))
    args.add_argument("--touch-icon", type=Path)
    args.add_argument("--face", nargs=5, action="append", required=True,
                      metavar=("FACE", "FONT", "FAMILY", "FILE", "LICENCE"))
    args.add_argument("--message-face", required=True)
    a = args.parse_args()

    texts = json.loads(a.texts.read_text(encoding="utf-8"))
    files = {}
    for source in a.page:
        files[source.name] = source.read_bytes()
    files[a.script.name] = minified(a.script, bundle=True)
    for source in a.core:
        content = source.read_bytes()
        files[source.name] = minified(content) if source.suffix == ".js" else content
    for pair in a.copy:
        source, to = pair.split("=", 1)
        files[to] = Path(source).read_bytes()

    faces = {name: list(shown) for name, shown in texts["faces"].items()}
    messages = page_messages(files["index.html"].decode())
    messages += script_messages(files[a.script.name].decode())
    faces.setdefault(a.message_face, []).extend(messages)
    declared = ""
    for name, font, family, file, licence in a.face:
        files[f"fonts/{file}.woff2"] = cut_face(font, shown_characters(faces.pop(name, [])),
                                                family)
        files[f"fonts/{file}.LICENSE.txt"] = Path(licence).read_bytes()
        declared += font_face(texts["families"][name], f"fonts/{file}.woff2")
    declared += f".notice {{\n  font-family: {json.dumps(texts['families'][a.message_face], ensure_ascii=False)}, sans-serif;\n}}\n"
    files["velquo.css"] = declared.encode() + files["velquo.css"]
    if faces:
        sys.exit(f"make_site.py: no font given for the faces {sorted(faces)}")

    icons = []
    for png, size, purpose in a.icon:
        to = f"icons/{Path(png).name}"
        files[to] = Path(png).read_bytes()
        icons.append({"src": to, "sizes": f"{size}x{size}", "type": "image/png",
                      "purpose": purpose})
    if a.touch_icon:
        files[f"icons/{a.touch_icon.name}"] = a.touch_icon.read_bytes()
    files["velquo.webmanifest"] = manifest(texts, icons)

    name_by_content(files)
    files["sw.js"] = service_worker(a.service_worker.read_bytes(), files)
    files.update(compressed(files))

    if a.out.exists():
        shutil.rmtree(a.out)
    for p, content in files.items():
        (a.out / p).parent.mkdir(parents=True, exist_ok=True)
        (a.out / p).write_bytes(content)


if __name__ == "__main__":
    main()
