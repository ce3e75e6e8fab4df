#!/bin/bash
# function_length.sh SOURCE_DIR: fails when a function of the tree is longer than 150 lines, and names each
# one with its length, file and first line. Universal Ctags finds the functions and where each ends; a
# function's length runs from its first line to its last. Exits 77 (skipped) without Universal Ctags.
set -u
root=${1:?usage: function_length.sh SOURCE_DIR}
limit=150
folders=(app engine framework graphics motion platform sound ui demo tools tests bench fuzz)

# Functions that other work in progress splits: each leaves this list once that work is merged.
pending=(
)

if ! ctags --version 2>/dev/null | grep -q "Universal Ctags"; then
  echo "skipped: Universal Ctags is not installed (the universal-ctags package, scripts/packages.sh)"
  exit 77
fi

# Lengths, files, first lines and names of the functions defined under the folders given, tab-separated
# (a name may hold spaces: "operator ()").
measure() {
  ctags -R --languages=C++ --kinds-C++=f --fields=+ne -x --_xformat=$'%{end}\t%{line}\t%N\t%F' "$@" |
    awk -F'\t' '$1 ~ /^[0-9]+$/ { print ($1 - $2 + 1) "\t" $4 "\t" $2 "\t" $3 }'
}

# The measure itself is checked first on two functions, one at the limit and one past it, so that a
# ctags that reads nothing cannot pass the tree.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
for n in $limit $((limit + 1)); do
  {
    echo "int Lines$n() {"
    for ((i = 0; i < n - 3; ++i)); do echo "  int v$i = $i;"; done
    echo "  return 0;"
    echo "}"
  } >"$probe/f$n.cpp"
done
seen=$(cd "$probe" && measure . | awk -F'\t' -v limit=$limit '$1 > limit { print $4 }')
if [ "$seen" != "Lines$((limit + 1))" ]; then
  echo "the measure is wrong: of functions of $limit and $((limit + 1)) lines it finds too long: '$seen'"
  exit 1
fi

cd "$root" || exit 1
present=()
for f in "${folders[@]}"; do [ -d "$f" ] && present+=("$f"); done
all=$(measure "${present[@]}")
count=$(printf '%s\n' "$all" | grep -c .)
if [ "$count" -lt 1000 ]; then
  echo "ctags found only $count functions in $root"
  exit 1
fi

failed=0
while IFS=$'\t' read -r length file line name; do
  for p in "${pending[@]}"; do
    [ "$p" = "$file $name" ] && continue 2
  done
  echo "$file:$line: $name has $length lines (at most $limit)"
  failed=1
done < <(printf '%s\n' "$all" | awk -F'\t' -v limit=$limit '$1 > limit' | sort -t$'\t' -k1,1rn)
[ $failed -eq 0 ] && echo "$count functions, none over $limit lines"
exit $failed
