#!/usr/bin/env bash
# Runs the shell blocks of "A folder of data bases" in docs/running.md as they
# stand there: the loop twice over a folder holding an upper-case (ROADS.NDX) and a
# lower-case (rivers.ndx) data base, the second time over its own results,
# then the xargs -P line (and GNU parallel's, where it is installed). Every
# output must be the dialogue's for the same data base.
set -euo pipefail
bin=$1
samples=$2
doc=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $1"; exit 1; }

# One file per ```sh block of the section: block1.sh, block2.sh, ...
awk -v dir="$work" '
  /^### A folder of data bases/ { section = 1; next }
  section && /^##/ { exit }
  section && /^```sh$/ { ++n; block = 1; next }
  block && /^```$/ { block = 0; next }
  block { print > (dir "/block" n ".sh") }
' "$doc"
[ -f "$work/block1.sh" ] || fail "no loop in the section of $doc"
grep -q 'for ' "$work/block1.sh" || fail "the first block is not the loop"
xargs_block=$(grep -l 'xargs -0 -P' "$work"/block*.sh) || fail "no xargs -P block"
parallel_block=$(grep -l '^parallel ' "$work"/block*.sh) || fail "no GNU parallel block"

cd "$work"
mkdir bases expected
"$bin/make_database" "$samples/sample_ventol.txt" bases/ROADS
cat > rivers.txt <<'EOF'
variant ventol
corner 40.0 -105.0
corner 40.0 -104.0
corner 39.0 -104.0
corner 39.0 -105.0
feature 650 2 0
39.50 -104.95
39.55 -104.85
39.52 -104.75
39.60 -104.65
39.58 -104.55
39.66 -104.45
feature 150 3 1
39.70 -104.30
EOF
"$bin/make_database" rivers.txt bases/rivers
mv bases/rivers.NDX bases/rivers.ndx
mv bases/rivers.LSF bases/rivers.lsf
cp "$samples/params/code1_transverse_mercator.txt" params.txt

# The dialogue's files, from data bases of upper-case names.
"$bin/make_database" "$samples/sample_ventol.txt" expected/ROADS
"$bin/make_database" rivers.txt expected/rivers
for base in ROADS rivers; do
  printf '\nexpected/%s\nparams.txt\nexpected/%s.loc\nexpected/%s.att\n-1\n0\n' \
    "$base" "$base" "$base" | "$bin/ventex" > /dev/null
done

check_outputs() {
  for base in ROADS rivers; do
    for kind in loc att prj; do
      cmp -s "out/$base.$kind" "expected/$base.$kind" ||
        fail "$1: out/$base.$kind is not the dialogue's"
    done
  done
  [ "$(ls out | wc -l)" = 6 ] || fail "$1: other files in out: $(ls out)"
}

export PATH="$bin:$PATH"
bash block1.sh 2> errors || fail "the loop failed: $(cat errors)"
[ ! -s errors ] || fail "the loop said: $(cat errors)"
check_outputs "first run"

# Again, over results that are no longer right.
echo stale > out/ROADS.loc
echo stale > out/rivers.att
bash block1.sh 2> errors || fail "the second loop failed: $(cat errors)"
[ ! -s errors ] || fail "the second loop said: $(cat errors)"
check_outputs "second run"

rm out/*
bash "$xargs_block" 2> errors || fail "xargs failed: $(cat errors)"
[ ! -s errors ] || fail "xargs said: $(cat errors)"
check_outputs "xargs -P"

if parallel --version 2>/dev/null | grep -q 'GNU parallel'; then
  rm out/*
  bash "$parallel_block" 2> errors || fail "parallel failed: $(cat errors)"
  check_outputs "GNU parallel"
else
  echo "GNU parallel not installed: its line not run"
fi
echo "docs loop: ok"
