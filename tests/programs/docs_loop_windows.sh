#!/usr/bin/env bash
# Runs the cmd script of "A folder of data bases" in docs/windows.md as it
# stands there, under Wine's cmd with the Windows ventex.exe: twice over a
# folder holding an upper-case (ROADS.NDX) and a lower-case (rivers.ndx)
# data base, the second time over its own stale results, and once more with
# a data base that fails, whose status the script must name. Every output
# must be the Linux dialogue's for the same data base.
#
#   tests/programs/docs_loop_windows.sh WINDOWS_BIN LINUX_BIN SAMPLES DOC
# Wine's environment (WINEPREFIX, WINEDEBUG ...) is the caller's.
set -euo pipefail
win_bin=$(cd "$1" && pwd)
bin=$(cd "$2" && pwd)
samples=$(cd "$3" && pwd)
doc=$4
wine=/usr/lib/wine/wine64

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $1"; exit 1; }

# The block, with the CR LF line ends a Windows editor gives it.
awk '
  /^## A folder of data bases/ { section = 1; next }
  section && /^##/ { exit }
  section && /^```bat$/ { block = 1; next }
  block && /^```$/ { exit }
  block { print }
' "$doc" | sed 's/$/\r/' >"$work/loop.bat"
grep -q 'for %%f' "$work/loop.bat" || fail "no cmd loop in the section of $doc"

cd "$work"
mkdir bases expected
"$bin/make_database" "$samples/sample_ventol.txt" bases/ROADS >/dev/null
"$bin/make_database" "$samples/sample_ventol.txt" bases/rivers >/dev/null
mv bases/rivers.NDX bases/rivers.ndx
mv bases/rivers.LSF bases/rivers.lsf
cp "$samples/params/code1_transverse_mercator.txt" params.txt
cp "$win_bin/ventex.exe" .
for base in ROADS rivers; do
  cp bases/"$base".* expected/
  printf '\nexpected/%s\nparams.txt\nexpected/%s.loc\nexpected/%s.att\n-1\n0\n' \
    "$base" "$base" "$base" | "$bin/ventex" >/dev/null
done

check_outputs() {
  for base in ROADS rivers; do
    for kind in loc att prj; do
      cmp -s "out/$base.$kind" "expected/$base.$kind" ||
        fail "$1: out/$base.$kind is not the Linux dialogue's"
    done
  done
  [ "$(ls out | wc -l)" = 6 ] || fail "$1: other files in out: $(ls out)"
}

"$wine" cmd /c loop.bat 2>errors || fail "the loop failed: $(cat errors)"
[ ! -s errors ] || fail "the loop said: $(cat errors)"
check_outputs "first run"

echo stale >out/ROADS.loc
echo stale >out/rivers.att
"$wine" cmd /c loop.bat 2>errors || fail "the second loop failed: $(cat errors)"
[ ! -s errors ] || fail "the second loop said: $(cat errors)"
check_outputs "second run"

# A data base without its coordinate file: the script names its status.
cp bases/ROADS.NDX bases/broken.ndx
"$wine" cmd /c loop.bat 2>errors || true
grep -q '^broken: exit status 1' errors ||
  fail "the loop did not name the failing data base's status: $(cat errors)"
echo "docs loop on Windows: ok"
