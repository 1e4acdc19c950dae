"""Every folder includes only from the folders below it, and its build file
names no other; and the layout table (the README's, or a page's under docs/,
under a "Layout" heading) names every folder the tree has, and only those.

Each quoted include is resolved as the compiler would find it: beside the
including file, else by its path among the repository's headers. The folder
of the header it names must be the includer's own or one the table allows;
an include that names a folder above its includer (the transports reaching
into the library, the simulator into a program) fails the check. System
headers and the headers the build generates are not looked at.

usage: check_includes.py REPOSITORY
"""
import re
import sys
from pathlib import Path

# Each layer and the layers it may include from, besides itself. The order
# is from the bottom up; a layer never names one after it.
COMMON = ["common/wire", "common/frames", "common/trace_texts", "common/thread_safety", "common/descriptors",
          "common/network_address",
          "common/mingw_runtime"]
ALLOWED = {
    "common/wire": [],
    "common/trace_texts": [],
    "common/thread_safety": [],
    "common/descriptors": [],
    "common/mingw_runtime": [],
    "common/frames": ["common/wire"],
    "common/network_address": [],
    "include": [],
    "drivers/include": [],
    "drivers": ["drivers/include", *COMMON],
    "src/platform": ["include", "common/thread_safety", "common/descriptors"],
    "src": ["src/platform", "include", "drivers/include", *COMMON],
    "sim": [*COMMON],
    "tools/common": ["include", "drivers/include", *COMMON],
    # The library's rule for where its trace file goes, compiled into the tool.
    "tools/zelmic": ["tools/common", "sim", "src/platform", "include", "drivers/include", *COMMON],
    "tools/zelmic-sim": ["tools/common", "sim", "drivers", "include", "drivers/include", *COMMON],
}
# Users of everything: nothing includes from them.
TOP = ["tests", "bench", "fuzz", "examples"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
# A folder a build file puts on a target's path or compiles from.
BUILD_PATH = re.compile(r"\$\{PROJECT_SOURCE_DIR\}/([A-Za-z0-9_./-]+)")


def layer_of(path: str):
    best = None
    for layer in list(ALLOWED) + TOP:
        if (path == layer or path.startswith(layer + "/")) and (best is None or len(layer) > len(best)):
            best = layer
    return best


ROW = re.compile(r"^\|\s*`([^`]+/)`")


def layout_table_faults(repository: Path):
    """The folders the layout table names against the tree's: every top-level
    folder, and every folder of common/, src/ and tools/."""
    named = set()
    for page in [repository / "README.md", *sorted((repository / "docs").glob("*.md"))]:
        in_layout = False
        for line in page.read_text().splitlines():
            if line.startswith("#"):
                in_layout = line.lstrip("#").strip().lower() == "layout"
            elif in_layout:
                row = ROW.match(line)
                if row:
                    folder = row.group(1).rstrip("/")
                    # A row for bindings/dotnet/ names bindings/ too.
                    named |= {folder, *(p.as_posix() for p in Path(folder).parents if p.as_posix() != ".")}
    if not named:
        return ["no layout table found (a table under a 'Layout' heading in README.md or docs/*.md)"]
    tracked = {p.relative_to(repository) for p in repository.iterdir() if p.is_dir()}
    wanted = {p.as_posix() for p in tracked if not p.name.startswith((".", "build"))}
    for parent in ("common", "src", "tools"):
        wanted |= {p.relative_to(repository).as_posix() for p in (repository / parent).iterdir() if p.is_dir()}
    faults = [f"layout table: {folder}/ is not in it" for folder in sorted(wanted - named)]
    faults += [f"layout table: {folder}/ is not in the tree" for folder in sorted(named)
               if not (repository / folder).is_dir()]
    return faults


def main(repository: Path) -> int:
    sources = [p for p in repository.rglob("*") if p.suffix in (".h", ".hpp", ".c", ".cpp") and p.is_file()]
    sources = [p for p in sources if not any(part.startswith("build") for part in p.relative_to(repository).parts)]
    headers = {}
    for p in sources:
        headers.setdefault(p.name, []).append(p.relative_to(repository).as_posix())
    faults = []
    for source in sources:
        relative = source.relative_to(repository).as_posix()
        own = layer_of(relative)
        if own is None or own in TOP:
            continue
        for name in INCLUDE.findall(source.read_text(errors="replace")):
            if (source.parent / name).is_file():
                target = (source.parent / name).resolve().relative_to(repository.resolve()).as_posix()
            else:
                found = [h for h in headers.get(Path(name).name, []) if h.endswith("/" + name) or h == name]
                # Of two headers by one name, the one the includer may see.
                allowed = [h for h in found if layer_of(h) in [own, *ALLOWED[own]]]
                if not found:
                    continue  # a system header
                target = (allowed or found)[0]
            layer = layer_of(target)
            if layer != own and layer not in ALLOWED[own]:
                faults.append(f"{relative}: includes {target} ({layer} is above or beside {own})")
    # The build files of a layer name no folder its sources could not include.
    for build_file in repository.rglob("CMakeLists.txt"):
        relative = build_file.relative_to(repository).as_posix()
        own = layer_of(relative)
        if own is None or own in TOP or relative.startswith("build"):
            continue
        for path in BUILD_PATH.findall(build_file.read_text()):
            layer = layer_of(path.rstrip("/"))
            if layer is not None and layer != own and layer not in ALLOWED[own]:
                faults.append(f"{relative}: names {path} ({layer} is above or beside {own})")
    faults += layout_table_faults(repository)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(Path(sys.argv[1])))
