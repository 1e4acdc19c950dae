#!/usr/bin/env python3
"""Write the code blocks of a markdown page to files, one per language, so
that the programs a page shows are built and run as they stand.

    extract_code_blocks.py PAGE.md OUTPUT_STEM LANGUAGE...

The first block of each LANGUAGE (c, cpp, python) goes to OUTPUT_STEM.c,
.cpp or .py. A language the page has no block of is an error.
"""
import pathlib
import re
import sys

SUFFIX = {"c": ".c", "cpp": ".cpp", "python": ".py"}


def main():
    page, stem, languages = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3:]
    blocks = {}
    for language, code in re.findall(r"^```(\w+)\n(.*?)^```", page.read_text(encoding="utf-8"), re.M | re.S):
        blocks.setdefault(language, code)
    for language in languages:
        if language not in blocks:
            print("extract_code_blocks.py: %s has no %s block" % (page, language), file=sys.stderr)
            return 1
        out = pathlib.Path(stem + SUFFIX[language])
        if not out.exists() or out.read_text(encoding="utf-8") != blocks[language]:
            out.write_text(blocks[language], encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
