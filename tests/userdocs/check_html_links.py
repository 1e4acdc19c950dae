#!/usr/bin/env python3
"""Every link inside the HTML manual leads somewhere: each relative href or
src names a file of the manual, and each #anchor one of that file's ids (or
names); and no reference was left unmade, as "@ref" in a page's text.

    check_html_links.py HTML_DIRECTORY

Prints each broken link as "page: target" and exits 1 if there is any.
Links to other sites (http:, https:, mailto:) and javascript: ones are not
followed.
"""
import html.parser
import pathlib
import sys
import urllib.parse


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []
        self.anchors = set()
        self.unmade = []

    def handle_data(self, data):
        # A reference Doxygen could not make is left as its words.
        if "@ref " in data or "\\ref " in data:
            self.unmade.append(data.strip()[:60])

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        for name in ("id", "name"):
            if attributes.get(name):
                self.anchors.add(attributes[name])
        for name in ("href", "src"):
            if attributes.get(name) is not None:
                self.links.append(attributes[name])


def parse(path):
    page = Page()
    page.feed(path.read_text(encoding="utf-8", errors="replace"))
    return page


def broken_links(root):
    pages = {path: parse(path) for path in sorted(root.rglob("*.html"))}
    broken = []
    for path, page in pages.items():
        for text in page.unmade:
            broken.append("%s: a reference left as text: %s" % (path.relative_to(root), text))
        for link in page.links:
            parts = urllib.parse.urlsplit(link)
            if parts.scheme or parts.netloc:
                continue
            target = path if not parts.path else (path.parent / urllib.parse.unquote(parts.path)).resolve()
            if not target.exists() or root.resolve() not in [target, *target.parents]:
                broken.append("%s: %s" % (path.relative_to(root), link))
                continue
            if parts.fragment and target.suffix == ".html":
                anchors = pages[target].anchors if target in pages else parse(target).anchors
                if parts.fragment not in anchors:
                    broken.append("%s: %s (no such anchor)" % (path.relative_to(root), link))
    return pages, broken


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    if not (root / "index.html").is_file():
        print("check_html_links.py: no %s/index.html" % root, file=sys.stderr)
        return 1
    pages, broken = broken_links(root)
    for line in broken:
        print("check_html_links.py: broken link in " + line, file=sys.stderr)
    print("%d pages, %d broken links" % (len(pages), len(broken)))
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
