#!/usr/bin/env python3
"""The links of the project's markdown pages lead somewhere in the
repository, as a git web view follows them: each relative link names a file
or folder of the tree, and each #anchor a heading of the page it points at
(made into an anchor as such a view does).

    check_markdown_links.py REPOSITORY [PAGE.md ...]

Without pages: README.md, docs/*.md and the other README.md files of the
tree. Prints each broken link as "page:line: target" and exits 1 if any.
"""
import pathlib
import re
import sys

# A heading's anchor, by the one rule the manual's filter also makes its
# references by.
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "docs"))
from doxygen_markdown import slug  # noqa: E402

LINK = re.compile(r"(?<!!)\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"`[^`]*`")


def prose_lines(path):
    """(number, line) of the page's lines outside code blocks."""
    fenced = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
        elif not fenced:
            yield number, line


def anchors(path):
    seen = {}
    result = set()
    for _, line in prose_lines(path):
        heading = HEADING.match(line)
        if heading:
            anchor = slug(heading.group(1))
            count = seen.get(anchor, 0)
            seen[anchor] = count + 1
            result.add(anchor if count == 0 else "%s-%d" % (anchor, count))
    return result


def broken_links(repository, page):
    # The prose as one text, code blocks blanked, so that a link whose text
    # runs across lines is found, at the line it starts on.
    lines = page.read_text(encoding="utf-8").splitlines()
    kept = dict(prose_lines(page))
    text = "\n".join(CODE_SPAN.sub("", kept.get(number, "")) for number in range(1, len(lines) + 1))
    broken = []
    for match in LINK.finditer(text):
        target = match.group(1)
        if re.match(r"^[a-z]+:", target):
            continue
        number = text.count("\n", 0, match.start()) + 1
        path, _, anchor = target.partition("#")
        resolved = (page.parent / path).resolve() if path else page
        where = "%s:%d: %s" % (page.relative_to(repository), number, target)
        if not resolved.exists() or repository not in [resolved, *resolved.parents]:
            broken.append(where)
        elif anchor and resolved.suffix == ".md" and anchor not in anchors(resolved):
            broken.append(where + " (no such heading)")
    return broken


def main():
    repository = pathlib.Path(sys.argv[1]).resolve()
    pages = [pathlib.Path(p).resolve() for p in sys.argv[2:]]
    if not pages:
        pages = [repository / "README.md", *sorted((repository / "docs").glob("*.md"))]
        pages += [repository / "python" / "README.md", repository / "bindings" / "dotnet" / "README.md"]
    broken = []
    for page in pages:
        broken += broken_links(repository, page)
    for line in broken:
        print("check_markdown_links.py: broken link in " + line, file=sys.stderr)
    print("%d pages, %d broken links" % (len(pages), len(broken)))
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
