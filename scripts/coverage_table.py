#!/usr/bin/env python3
"""The table of scripts/coverage.sh: functions and lines executed by library, from gcovr's JSON report,
and the check of the unreached functions against the list of those the game cannot reach.

usage: coverage_table.py COVERAGE.json UNREACHED_LIST OUTPUT.txt [--build DIR [--jobs N] [--fixed OUT.json]]

gcov counts a function executed only when its own out-of-line copy was entered, so a function whose every
call was inlined shows as never executed although its lines ran. With --build, the extent of each function
(its first and last line, from gcov's JSON of the build's .gcno files) is read, and a function counts as
executed when a line of its body ran:
- a function nested in another (a lambda, a local class's member) counts only the lines strictly inside
  its own braces, since its first and last lines may hold code of the function around it;
- functions that begin on the same line (the instances of one template, or two on one line) share their
  lines' counts and cannot be told apart: they keep gcov's own count.
--fixed writes the report with those functions' counts set (to their body's first executed line's count),
for the HTML report.

The list names one function a line, "FILE: FUNCTION -- REASON" (the function as the report names it);
blank lines and lines starting with '#' are left out. A function that no run executes and the list does
not name, or one the list names that a run executes or that no longer exists, is reported; with
TAVELIN_COVERAGE_STRICT=1 they fail the check (exit code 1).
"""
import concurrent.futures
import json
import os
import subprocess
import sys

# Libraries by their top folder, in the table's order; the goal holds for the first five.
LIBRARIES = ["engine", "graphics", "ui", "sound", "motion", "framework", "platform"]
GOAL_LIBRARIES = LIBRARIES[:5]
GOAL = 0.90


def library_of(path):
    top = path.split("/", 1)[0]
    return top if top in LIBRARIES else None


def read_list(path):
    listed = {}
    if not os.path.exists(path):
        return listed
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            head, sep, reason = line.rpartition(" -- ")
            file, colon, function = head.partition(": ")
            if not sep or not colon or not reason.strip() or not function.strip():
                print(f"{path}:{number}: not 'FILE: FUNCTION -- REASON': {line}")
                listed[("?", line)] = None
                continue
            listed[(file.strip(), function.strip())] = reason.strip()
    return listed


def gcov_extents(paths, root):
    """(file, demangled name) -> (first line, last line) of the functions of these .gcno files."""
    out = {}
    run = subprocess.run(["gcov", "--json-format", "--stdout", *paths], cwd=root, capture_output=True,
                         text=True, check=False)
    for line in run.stdout.splitlines():
        if not line.startswith("{"):
            continue
        for entry in json.loads(line).get("files", []):
            path = os.path.relpath(entry["file"], root) if os.path.isabs(entry["file"]) else entry["file"]
            if library_of(path) is None and not path.startswith("build"):
                continue
            for fn in entry.get("functions", []):
                name = fn.get("demangled_name", fn["name"])
                out.setdefault((path, name), (fn["start_line"], fn["end_line"]))
    return out


def read_extents(build, jobs):
    """The extents of every function that the libraries' objects hold, gcov run over batches at once."""
    root = os.path.abspath(os.path.join(build, os.pardir))
    notes = []
    for top in LIBRARIES:
        for folder, _, names in os.walk(os.path.join(build, top)):
            notes += [os.path.abspath(os.path.join(folder, n)) for n in names if n.endswith(".gcno")]
    notes.sort()
    batches = [notes[i:i + 40] for i in range(0, len(notes), 40)]
    extents = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(jobs, 1)) as pool:
        for part in pool.map(lambda b: gcov_extents(b, root), batches):
            for key, extent in part.items():
                extents.setdefault(key, extent)
    return extents


def inlined_runs(entry, extents):
    """For each function of one file of the report that gcov counts unexecuted but whose body ran: its
    index in the file's list and the count of its body's first executed line."""
    counts = {}
    for line in entry.get("lines", []):
        if not line.get("gcovr/noncode"):
            n = line["line_number"]
            counts[n] = max(counts.get(n, 0), line["count"])
    spans = []  # (index, first, last)
    for i, fn in enumerate(entry.get("functions", [])):
        extent = extents.get((entry["file"], fn["name"]))
        if extent is not None:
            spans.append((i, extent[0], extent[1]))
    starts = {}
    for _, first, _ in spans:
        starts[first] = starts.get(first, 0) + 1
    found = {}
    functions = entry["functions"]
    for i, first, last in spans:
        if functions[i]["execution_count"] > 0 or starts[first] > 1:
            continue
        nested = any(o_first <= first and last <= o_last and (o_first, o_last) != (first, last)
                     for _, o_first, o_last in spans)
        body = range(first + 1, last) if nested else range(first, last + 1)
        ran = next((counts[n] for n in body if counts.get(n, 0) > 0), 0)
        if ran > 0:
            found[i] = ran
    return found


def main():
    args = sys.argv[1:]
    options = {}
    for flag in ("--build", "--jobs", "--fixed"):
        if flag in args:
            at = args.index(flag)
            options[flag] = args[at + 1]
            del args[at:at + 2]
    report, list_path, output = args[:3]
    with open(report, encoding="utf-8") as f:
        data = json.load(f)
    moved = []
    if "--build" in options:
        extents = read_extents(options["--build"], int(options.get("--jobs", "4")))
        for entry in data["files"]:
            if library_of(entry["file"]) is None:
                continue
            for i, count in inlined_runs(entry, extents).items():
                entry["functions"][i]["execution_count"] = count
                moved.append((entry["file"], entry["functions"][i]["name"]))
        if "--fixed" in options:
            with open(options["--fixed"], "w", encoding="utf-8") as f:
                json.dump(data, f)
    functions = {}  # (file, name) -> executed
    lines = {lib: [0, 0] for lib in LIBRARIES}
    for entry in data["files"]:
        path = entry["file"]
        lib = library_of(path)
        if lib is None:
            continue
        seen = {}
        for line in entry.get("lines", []):
            if line.get("gcovr/noncode"):
                continue
            n = line["line_number"]
            seen[n] = seen.get(n, 0) or line["count"]
        lines[lib][0] += sum(1 for c in seen.values() if c > 0)
        lines[lib][1] += len(seen)
        for fn in entry.get("functions", []):
            key = (path, fn["name"])
            functions[key] = functions.get(key, False) or fn["execution_count"] > 0

    table = ["library      functions executed          lines executed",
             "-----------  --------------------------  --------------------------"]
    goal_run = goal_all = 0
    for lib in LIBRARIES:
        keys = [k for k in functions if library_of(k[0]) == lib]
        run = sum(1 for k in keys if functions[k])
        if lib in GOAL_LIBRARIES:
            goal_run += run
            goal_all += len(keys)
        lr, la = lines[lib]
        table.append(f"{lib:<11}  {run:>6} / {len(keys):<6} {100.0 * run / max(len(keys), 1):5.1f}%    "
                     f"{lr:>7} / {la:<7} {100.0 * lr / max(la, 1):5.1f}%")
    share = goal_run / max(goal_all, 1)
    table.append(f"goal: {100 * GOAL:.0f}% of the functions of {', '.join(GOAL_LIBRARIES)}: "
                 f"{goal_run} / {goal_all} = {100.0 * share:.1f}%")

    listed = read_list(list_path)
    unreached = sorted(k for k, run in functions.items() if not run)
    unlisted = [k for k in unreached if k not in listed]
    reached = sorted(k for k in listed if functions.get(k))
    stale = sorted(k for k in listed if k not in functions)

    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(table) + "\n\nFunctions no run executes (* when tests/app/unreached.txt does not "
                "name it):\n")
        for k in unreached:
            f.write(f"{' ' if k in listed else '*'} {k[0]}: {k[1]}\n")
        if moved:
            f.write("\nFunctions counted executed by their lines, every call of theirs inlined:\n")
            for k in sorted(moved):
                f.write(f"  {k[0]}: {k[1]}\n")
    print("\n".join(table))
    if "--build" in options:
        print(f"coverage: {len(moved)} library functions whose calls were all inlined count as executed: their "
              f"bodies' lines ran")
    print(f"coverage: {len(unreached)} library functions unreached, {len(unlisted)} of them not on "
          f"{list_path}; the list in {output}")
    for k in reached:
        print(f"coverage: on the list but reached: {k[0]}: {k[1]}")
    for k in stale:
        print(f"coverage: on the list but not in the libraries: {k[0]}: {k[1]}")
    failed = bool(unlisted or reached or stale)
    if failed and os.environ.get("TAVELIN_COVERAGE_STRICT") == "1":
        for k in unlisted[:50]:
            print(f"coverage: unreached and not on the list: {k[0]}: {k[1]}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
