#!/bin/sh
# Run after each compile of the tree's sources: fails the compile when a header was found by a relative
# path that climbs out of the including file's folder ("../x.h"), which the include roots cannot refuse
# since the compiler looks beside the source first. Reads the compiler's dependency file.
# Usage: relative_includes.sh <dependency file> <object> <source root>
[ -f "$1" ] || exit 0
# A path of the tree with a ".." that does not only lead up to it from the build folder (ccache may make
# paths relative); the compiler's own system paths lie outside the tree.
found=$(awk -v root="$3/" '{
  for (i = 1; i <= NF; ++i) {
    p = $i
    if (p ~ /^\//) { if (index(p, root) != 1) continue; p = substr(p, length(root) + 1) }
    else while (substr(p, 1, 3) == "../") p = substr(p, 4)
    if (p ~ /(^|\/)\.\.\//) print p
  }
}' "$1")
[ -z "$found" ] && exit 0
for header in $found; do
  echo "error: $header: included by a relative path that leaves the including file's folder" >&2
done
rm -f "$2"
exit 1
