#!/usr/bin/env python3
"""Write the Debian packages' changelog from NEWS.md.

    scripts/debian-changelog.py NEWS.md MAINTAINER > debian/changelog

Each "## VERSION - DATE" heading becomes one entry, its bullets the entry's
items; a DATE of "unreleased" gives the distribution UNRELEASED and the
build's time (SOURCE_DATE_EPOCH when set, so that a rebuild is the same).
"""

import os
import re
import sys
import textwrap
import time
from datetime import datetime, timezone

HEADING = re.compile(r"^## (\d+\.\d+\.\d+) - (\d{4}-\d{2}-\d{2}|unreleased)\s*$")


def releases(lines):
    """(version, date, [item text]) for each heading, in the file's order."""
    found = []
    for line in lines:
        heading = HEADING.match(line)
        if heading:
            found.append((heading.group(1), heading.group(2), []))
        elif line.startswith("## "):
            raise SystemExit(f"debian-changelog.py: a heading that is not '## VERSION - DATE': {line.strip()}")
        elif found and line.startswith("- "):
            found[-1][2].append(line[2:].strip())
        elif found and line.startswith("  ") and found[-1][2]:
            found[-1][2][-1] += " " + line.strip()
    return found


DAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def rfc2822(stamp):
    """The date as dpkg wants it, in English whatever the locale."""
    t = time.gmtime(stamp)
    return f"{DAYS[t.tm_wday]}, {t.tm_mday:02d} {MONTHS[t.tm_mon - 1]} {t.tm_year} {t.tm_hour:02d}:{t.tm_min:02d}:{t.tm_sec:02d} +0000"


def entry(package, version, date, items, maintainer):
    if date == "unreleased":
        distribution = "UNRELEASED"
        stamp = float(os.environ.get("SOURCE_DATE_EPOCH", time.time()))
    else:
        distribution = "unstable"
        stamp = datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=timezone.utc).timestamp()
    out = [f"{package} ({version}) {distribution}; urgency=medium", ""]
    for item in items:
        # Debian's changelog has no markup: the backquotes go.
        text = item.replace("`", "")
        out += textwrap.wrap(text, width=78, initial_indent="  * ", subsequent_indent="    ",
                             break_on_hyphens=False)
    out += ["", f" -- {maintainer}  {rfc2822(stamp)}", ""]
    return "\n".join(out)


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: debian-changelog.py NEWS.md MAINTAINER")
    with open(sys.argv[1], encoding="utf-8") as news:
        found = releases(news.read().splitlines())
    if not found:
        raise SystemExit(f"debian-changelog.py: no '## VERSION - DATE' heading in {sys.argv[1]}")
    for version, date, items in found:
        if not items:
            raise SystemExit(f"debian-changelog.py: {version} has no item")
        sys.stdout.write(entry("zelmicspi", version, date, items, sys.argv[2]) + "\n")


if __name__ == "__main__":
    main()
