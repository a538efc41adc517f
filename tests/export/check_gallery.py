#!/usr/bin/env python3
"""Checks a gallery folder: index.html parses with every element closed and no attribute but
the page's own, every file it links exists where a browser looks for it, every file in the
folder is linked and named in small letters, digits and dashes. Prints what is wrong; exit
status 1 if anything is."""
import os
import re
import sys
from html.parser import HTMLParser
from urllib.parse import unquote, urlsplit

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
# Elements whose end tag HTML lets one leave out; the page closes them all the same.
OPTIONAL_END = {"li", "p", "dt", "dd", "tr", "td", "th", "option"}
# What the page writes; any other attribute came out of a text.
ATTRIBUTES = {"lang", "charset", "media", "id", "class", "href", "src", "alt"}
FILE_NAME = re.compile(r"[a-z0-9]+(-[a-z0-9]+)*\.(gif|png|html)")


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.faults = []
        self.links = []
        self.ids = set()
        self.doctype = False

    def handle_decl(self, decl):
        self.doctype = self.doctype or decl.lower() == "doctype html"

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for name, _ in attrs:
            if name not in ATTRIBUTES:
                self.faults.append(f"<{tag}> at line {self.getpos()[0]} has an attribute {name}")
        if "id" in a:
            if a["id"] in self.ids:
                self.faults.append(f"id {a['id']} twice")
            self.ids.add(a["id"])
        for name in ("href", "src"):
            if a.get(name):
                self.links.append(a[name])
        if tag == "img" and not a.get("alt"):
            self.faults.append(f"img {a.get('src')} without alt text")
        if tag not in VOID:
            self.open.append((tag, self.getpos()))

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.open.pop()

    def handle_endtag(self, tag):
        if tag in VOID:
            self.faults.append(f"end tag for void element {tag} at line {self.getpos()[0]}")
            return
        if not self.open or self.open[-1][0] != tag:
            where = self.open[-1] if self.open else ("nothing", (0, 0))
            self.faults.append(f"</{tag}> at line {self.getpos()[0]} closes {where[0]} opened at line {where[1][0]}")
            return
        self.open.pop()


def main(folder):
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        text = f.read()
    page = Page()
    page.feed(text)
    page.close()
    faults = list(page.faults)
    if not page.doctype:
        faults.append("no <!DOCTYPE html>")
    for tag, pos in page.open:
        faults.append(f"<{tag}> opened at line {pos[0]} is never closed")
    files = set()
    for link in page.links:
        if link.startswith("#"):
            if link[1:] not in page.ids:
                faults.append(f"link to missing id {link}")
            continue
        # As a browser reads the address: a query and a fragment are no part of the file's name.
        parts = urlsplit(link)
        path = unquote(parts.path)
        if parts.scheme or parts.netloc or "/" in path or path in ("", ".", ".."):
            faults.append(f"link {link} leaves the folder")
            continue
        if parts.query or parts.fragment:
            faults.append(f"link {link} is read as {path} with more after it")
        files.add(path)
        if not os.path.isfile(os.path.join(folder, path)):
            faults.append(f"linked file {link} does not exist")
    for name in sorted(os.listdir(folder)):
        if not FILE_NAME.fullmatch(name):
            faults.append(f"file {name!r} is named otherwise than in small letters, digits and dashes")
        if name != "index.html" and name not in files:
            faults.append(f"file {name} is not linked")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
