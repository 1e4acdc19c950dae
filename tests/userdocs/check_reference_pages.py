#!/usr/bin/env python3
"""The manual as users meet it: its front page is the guide, and every call
the public headers declare (the library's and both transports') has its
place in the HTML reference and a section-3 manual page; the headers' pages
render without a warning.

    check_reference_pages.py DOCS_BUILD_DIRECTORY HEADER...
"""
import os
import pathlib
import re
import subprocess
import sys

DECLARATION = re.compile(r"^(?:ZELMICSPI|QUENVO)_API\s[^(;]*?\b(\w+)\s*\(", re.M)


def main():
    docs = pathlib.Path(sys.argv[1])
    problems = []
    front = (docs / "html" / "index.html").read_text(encoding="utf-8")
    for guide_link in ("page_install.html", "page_first-program.html", "page_transports.html"):
        if guide_link not in front:
            problems.append("the front page does not lead to %s" % guide_link)
    calls = []
    for header in sys.argv[2:]:
        text = pathlib.Path(header).read_text(encoding="utf-8")
        found = DECLARATION.findall(text)
        if not found:
            problems.append("%s declares no call" % header)
        html = (docs / "html" / (pathlib.Path(header).name.replace(".", "_8") + ".html"))
        page = html.read_text(encoding="utf-8") if html.exists() else ""
        for call in found:
            calls.append(call)
            if not re.search(r'<h2 class="memtitle">(?:(?!</h2>).)*</span>%s\(\)</h2>' % call, page, re.S):
                problems.append("%s: no entry for %s in %s" % (header, call, html.name))
            if not (docs / "man" / "man3" / (call + ".3")).is_file():
                problems.append("no section-3 page for %s" % call)
    # The headers' section-3 pages render without a complaint from troff.
    for page in sorted((docs / "man" / "man3").glob("*.h.3")):
        rendered = subprocess.run(["man", "--warnings", "-l", str(page)], capture_output=True, text=True,
                                  env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
        if rendered.returncode != 0 or rendered.stderr.strip():
            problems.append("%s does not render cleanly: %s" % (page.name, rendered.stderr.strip()[:200]))
    for problem in problems:
        print("check_reference_pages.py: " + problem, file=sys.stderr)
    print("%d calls" % len(calls))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
