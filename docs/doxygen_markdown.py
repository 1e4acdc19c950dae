#!/usr/bin/env python3
"""Doxygen's input filter for the manual's pages, docs/*.md.

The pages are written for two readers: a git web view, which follows
relative links and makes each heading an anchor from its words, and
Doxygen 1.9.4, which does neither (it can't link to the main page's file, a
heading has no anchor unless it is given one, and a link to a source file is
left as it is, so it breaks in the HTML). This filter gives Doxygen what it
needs and leaves the files themselves as a git view wants them:

- the first heading becomes the page "page_<name>" (the guide, index.md, is
  the main page), each other heading the anchor "<name>_<slug>", the slug
  made as a git view makes it;
- a link to a page (install.md, install.md#from-source, #a-heading) becomes
  a reference to that page or anchor;
- a link to a header or an example the manual documents becomes a reference
  to its page, with the header's own section names as anchors;
- any other link into the repository keeps its text and loses the link.

    doxygen_markdown.py PAGE.md      the page as Doxygen should read it
"""
import pathlib
import re
import sys

# Files with a page of their own in the manual, by their path from docs/.
DOCUMENTED = {
    "../include/zelmicspi.h": "zelmicspi.h",
    "../drivers/include/quenvoUSB.h": "quenvoUSB.h",
    "../drivers/include/quenvoSerial.h": "quenvoSerial.h",
    "../drivers/include/quenvo.h": "quenvo.h",
    "../examples/identify.c": "identify.c",
    "../examples/generic_calls.cpp": "generic_calls.cpp",
    "../examples/python/settings_json.py": "python/settings_json.py",
    "../examples/dotnet/Settings.cs": "dotnet/Settings.cs",
}

LINK = re.compile(r"(?<!!)\[([^\]]*)\]\(([^)\s]+)\)")  # the text may hold line breaks
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")


def slug(title):
    """The anchor a git web view makes of a heading."""
    text = re.sub(r"[`*]|<[^>]*>", "", title).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def page_label(name):
    # Doxygen knows the main page as "index"; its own heading is "mainpage".
    return "index" if name == "index" else "page_" + name


def heading_label(name):
    return "mainpage" if name == "index" else "page_" + name


def anchor_label(name, anchor):
    return name + "_" + re.sub(r"[^\w-]", "_", anchor)


def link_target(name, target):
    """What [text](target) points at for Doxygen: "@ref label", the target
    itself (outside the repository), or None (no link in the manual)."""
    if re.match(r"^[a-z]+:", target):
        return target
    path, _, anchor = target.partition("#")
    if not path:
        return "@ref " + anchor_label(name, anchor)
    if "/" not in path and path.endswith(".md"):
        page = path[:-3]
        return "@ref " + (anchor_label(page, anchor) if anchor else page_label(page))
    if path in DOCUMENTED:
        # The header's sections carry names of their own: zelmicspi_threads.
        return "@ref " + (anchor if anchor else DOCUMENTED[path])
    return None


def convert_link(name, match):
    text, target = match.group(1), match.group(2)
    converted = link_target(name, target)
    if converted is None:
        return text
    # Doxygen 1.9.4 makes no reference of a link whose text runs across
    # lines, and shows a code span in a reference's text as its backticks:
    # the link goes on one line, in plain words.
    text = " ".join(text.split())
    if converted.startswith("@ref "):
        text = text.replace("`", "")
    return "[%s](%s)" % (text, converted)


CODE_SPAN = re.compile(r"`([^`\n]+)`")


def doxygen_code_spans(line):
    """Code spans as Doxygen 1.9.4 shows them rightly: one that starts with a
    quote is taken for a quotation (`'...'), so it becomes <code>; an
    escaped bar in a table's code span keeps its backslash, so the span is
    cut around the bar."""
    def span(match):
        code = match.group(1)
        if code.startswith("'"):
            return "<code>%s</code>" % code.replace("&", "&amp;").replace("<", "&lt;")
        if "\\|" in code and line.lstrip().startswith("|"):
            return "&nbsp;\\|&nbsp;".join("`%s`" % piece.strip() for piece in code.split("\\|"))
        return match.group(0)

    return CODE_SPAN.sub(span, line)


def convert(name, lines):
    """The page's lines as Doxygen should read them. Links are converted a
    paragraph at a time, as a link's text may run across lines."""
    out = []
    prose = []
    in_fence = False
    first = True
    seen = {}

    def flush():
        text = "".join(prose)
        out.append(LINK.sub(lambda m: convert_link(name, m), text))
        prose.clear()

    for line in lines:
        if FENCE.match(line) or in_fence:
            if FENCE.match(line):
                in_fence = not in_fence
            flush()
            out.append(line)
            continue
        heading = HEADING.match(line)
        if heading and "{#" not in line:
            level, title = heading.groups()
            if first:
                label = heading_label(name)
                first = False
            else:
                anchor = slug(title)
                count = seen.get(anchor, 0)
                seen[anchor] = count + 1
                label = anchor_label(name, anchor if count == 0 else "%s-%d" % (anchor, count))
            # Doxygen 1.9.4 shows a code span in a labelled heading as its
            # markup: the heading keeps the words only.
            title = LINK.sub(lambda m: convert_link(name, m), title).replace("`", "")
            prose.append("%s %s {#%s}\n" % (level, title, label))
            continue
        prose.append(doxygen_code_spans(line))
    flush()
    return out


def main():
    page = pathlib.Path(sys.argv[1])
    lines = page.read_text(encoding="utf-8").splitlines(keepends=True)
    sys.stdout.write("".join(convert(page.stem, lines)))


if __name__ == "__main__":
    main()
