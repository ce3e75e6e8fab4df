#!/usr/bin/env python3
"""The table of scripts/coverage.sh: functions and lines executed by library, from gcovr's JSON report,
and the check of the unreached functions against the list of those the game cannot reach.

usage: coverage_table.py COVERAGE.json UNREACHED_LIST OUTPUT.txt

The list names one function a line, "FILE: FUNCTION -- REASON" (the function as the report names it);
blank lines and lines starting with '#' are left out. A function that no run executes and the list does
not name, or one the list names that a run executes or that no longer exists, is reported; with
TAVELIN_COVERAGE_STRICT=1 they fail the check (exit code 1).
"""
import json
import os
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


def main():
    report, list_path, output = sys.argv[1:4]
    with open(report, encoding="utf-8") as f:
        data = json.load(f)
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
    print("\n".join(table))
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
