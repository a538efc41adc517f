#!/usr/bin/env python3
"""Holds scripts/needs.txt to what the builds need.

Each configure preset is configured afresh in a folder of its own; each build writes down
the files its dependencies were found at (needed.txt), and dpkg says which package holds
each. Every such package must be named in the list for the preset's purpose (its
"kolvari/needs" in CMakePresets.json). A find in the CMake files that goes around
kolvari_find would not be written down, and fails too.

    needs_test.py [--list FILE] [--expect-missing PURPOSE:PACKAGE]

--expect-missing checks the guard as well: with PACKAGE left out of PURPOSE's line of the
list, the check must fail and name it.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HELPER = "cmake/find.cmake"
RAW_FIND = re.compile(
    r"\b(find_package|find_path|find_library|find_program|find_file|pkg_check_modules|pkg_search_module)\s*\(",
    re.IGNORECASE)


def raw_finds():
    """Finds in the CMake files other than through the helper, as FILE:LINE: TEXT."""
    files = subprocess.run(["git", "ls-files", "CMakeLists.txt", "*/CMakeLists.txt", "*.cmake"],
                           cwd=ROOT, capture_output=True, text=True, check=True).stdout.split()
    found = []
    for name in files:
        if name == HELPER:
            continue
        with open(os.path.join(ROOT, name), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                code = line.split("#", 1)[0]
                if RAW_FIND.search(code):
                    found.append(f"{name}:{number}: {line.strip()}")
    return found


def entries(list_file, purpose):
    out = subprocess.run([os.path.join(ROOT, "scripts/setup.sh"), "--from", list_file, "--print", purpose],
                         capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"setup.sh cannot read {list_file} for {purpose}: {out.stderr.strip()}")
    return set(out.stdout.split())


def configure(source, build, args):
    out = subprocess.run(["cmake", *args, "-B", build] if source is None else
                         ["cmake", "-S", source, "-B", build, "-G", "Ninja"],
                         cwd=ROOT, capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError(f"configuring {args or source} failed:\n{out.stdout}{out.stderr}")
    records = []
    with open(os.path.join(build, "needed.txt"), encoding="utf-8") as f:
        for line in f:
            tag, what, path = line.rstrip("\n").split("\t")
            records.append((tag, what, path))
    return records


def records_of_presets(work):
    """{preset: (purpose, [(tag, what, file)])}, subprojects' records with their build's."""
    with open(os.path.join(ROOT, "CMakePresets.json"), encoding="utf-8") as f:
        presets = [p for p in json.load(f)["configurePresets"] if not p.get("hidden")]
    result = {}

    def one(preset):
        name = preset["name"]
        purpose = preset.get("vendor", {}).get("kolvari/needs")
        if not purpose:
            raise RuntimeError(f'preset {name} says no "kolvari/needs" in its "vendor"')
        build = os.path.join(work, name)
        records = configure(None, build, ["--preset", name, f"-DKOLVARI_WEB_OUTPUT={build}/web"])
        for tag, what, path in list(records):
            if what == "project":
                records.remove((tag, what, path))
                records += configure(path, build + "-" + os.path.basename(path), [])
        return name, (purpose, records)

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for name, value in pool.map(one, presets):
            result[name] = value
    return result


def candidates(path):
    """The paths dpkg may know a file by: itself, each link on the way, where it ends; with
    /usr merged, dpkg knows some files only under /bin or /lib, others only under /usr."""
    seen = []
    for _ in range(40):
        for p in (path, re.sub(r"^/usr/(bin|sbin|lib[^/]*)/", r"/\1/", path),
                  re.sub(r"^/(bin|sbin|lib[^/]*)/", r"/usr/\1/", path)):
            if p not in seen:
                seen.append(p)
        if not os.path.islink(path):
            break
        path = os.path.normpath(os.path.join(os.path.dirname(path), os.readlink(path)))
    real = os.path.realpath(path)
    if real not in seen:
        seen.append(real)
    return seen


def owners(paths):
    """{file: [package...]} as dpkg-query -S says, for the files dpkg knows."""
    out = subprocess.run(["dpkg-query", "-S", *paths], capture_output=True, text=True)
    known = {}
    for line in out.stdout.splitlines():
        if line.startswith("diversion "):
            continue
        packages, _, path = line.partition(": ")
        known[path] = [p.strip().split(":")[0] for p in packages.split(",")]
    return known


def essential(packages):
    out = subprocess.run(["dpkg-query", "-W", "-f=${Package} ${Essential}\n", *packages],
                         capture_output=True, text=True)
    return {p for p, flag in (l.split() for l in out.stdout.splitlines() if len(l.split()) == 2) if flag == "yes"}


def needed(records_by_preset):
    """{preset: (purpose, [(tag, what, file, [owners])])}"""
    files = {path for _, records in records_by_preset.values() for _, _, path in records}
    chains = {path: candidates(path) for path in files}
    known = owners(sorted({c for chain in chains.values() for c in chain}))
    owned = {}
    for path, chain in chains.items():
        owned[path] = next((known[c] for c in chain if c in known), [])
    result = {}
    for preset, (purpose, records) in records_by_preset.items():
        result[preset] = (purpose, [(tag, what, path, owned[path]) for tag, what, path in sorted(set(records))])
    return result


def check(list_file, needs):
    """The faults of the list against what the builds needed, one a line."""
    faults = []
    always = essential(sorted({p for _, rs in needs.values() for *_, os_ in rs for p in os_}))
    listed = {}
    for preset, (purpose, records) in sorted(needs.items()):
        for tag, what, path, packages in records:
            wanted = purpose if tag == "-" else tag
            if wanted not in listed:
                listed[wanted] = entries(list_file, wanted)
            have = listed[wanted]
            if not packages:
                faults.append(f"{preset}: {what} was found at {path}, which no Debian package holds")
            elif not (set(packages) & (have | always)) and f"command:{os.path.basename(path)}" not in have:
                faults.append(f"{preset}: {what} ({path}) needs {' or '.join(packages)}, "
                              f"which the list does not name for {wanted}")
    return faults


def without(list_file, purpose, package, work):
    """A copy of the list with PACKAGE left out of PURPOSE's lines."""
    out, current = [], None
    with open(list_file, encoding="utf-8") as f:
        for line in f:
            code = line.split("#", 1)[0]
            m = re.match(r"([a-z]+):", code)
            if m:
                current = m.group(1)
            if current == purpose and code.strip():
                line = re.sub(rf"(?<=[\s:]){re.escape(package)}(?=\s)", "", line)
            out.append(line)
    path = os.path.join(work, "needs-without.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.writelines(out)
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", default=os.path.join(ROOT, "scripts/needs.txt"))
    parser.add_argument("--expect-missing", metavar="PURPOSE:PACKAGE")
    options = parser.parse_args()

    status = 0
    for found in raw_finds():
        print(f"{found}: found around kolvari_find, so not written down")
        status = 1
    with tempfile.TemporaryDirectory() as work:
        needs = needed(records_of_presets(work))
        for preset, (purpose, records) in sorted(needs.items()):
            by_purpose = {}
            for tag, _, _, packages in records:
                by_purpose.setdefault(purpose if tag == "-" else tag, set()).update(packages[:1])
            print(f"{preset} needs", "; ".join(f"for {p}: {' '.join(sorted(ps))}" for p, ps in sorted(by_purpose.items())))
        faults = check(options.list, needs)
        for fault in faults:
            print(fault)
        status = status or (1 if faults else 0)
        if options.expect_missing:
            purpose, package = options.expect_missing.split(":")
            faults = check(without(options.list, purpose, package, work), needs)
            if not any(f"needs {package}" in f or f" or {package}," in f for f in faults):
                print(f"the list without {package} for {purpose} still passed: the guard does not hold")
                status = 1
            else:
                print(f"without {package} for {purpose}, as it must:", *faults, sep="\n  ")
    print("needs: ok" if status == 0 else "needs: FAILED")
    return status


if __name__ == "__main__":
    sys.exit(main())
