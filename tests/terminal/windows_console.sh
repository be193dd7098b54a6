#!/usr/bin/env bash
# The screen dialogue of the Windows ventex.exe on Wine's console in a real
# terminal (tmux, 80x25), beside the Linux ventex given the same keystrokes:
# - the screens are the same: the title, the questions with answers typed
#   ahead of a key wait and edited with Backspace and Ctrl-U, the corner
#   report, the selection loop and the counter on row 25; the files are the
#   same and end with END, the console's modes and code page are as before
#   (and the terminal's on Linux), and the status is 0;
# - Ctrl-C at the code question removes the temporaries beside earlier
#   files, says so as on Linux, puts the console's modes back, and ends
#   with the status of a console
#   program ended by Ctrl-C (STATUS_CONTROL_C_EXIT, 0xC000013A, whose low
#   byte 58 is what Wine gives the shell);
# - a terminal of 70x20 gives the screens of Linux at that size;
# - started with Ctrl-C ignored (as from the background), the program keeps
#   ignoring it and ends as answered.
# What Wine's console cannot show is not checked here: it sends no
# window-size event for a tmux resize and keeps the screen's escapes as
# characters (the escapes are then carried out through the console's calls,
# which is what this shows), and a closed pty ends Wine's process without a
# close event.
#
#   tests/terminal/windows_console.sh WINDOWS_BIN LINUX_BIN SAMPLES
#
# Skipped (77) without tmux, Wine, the MinGW-w64 compiler (for
# console_parent.cpp) or the Windows build.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
wine=/usr/lib/wine/wine64
compiler=x86_64-w64-mingw32-g++-posix
skip() { echo "$1: skipped"; exit 77; }
command -v tmux >/dev/null || skip "tmux not installed"
[ -x "$wine" ] || skip "Wine not installed"
command -v "$compiler" >/dev/null || skip "$compiler not installed"
[ -e "$1/ventex.exe" ] || skip "no ventex.exe in $1"
win_bin=$(cd "$1" && pwd)
linux_bin=$(cd "$2" && pwd)
samples=$(cd "$3" && pwd)
export WINEPREFIX=${WINEPREFIX:-$(cd "$win_bin/.." && pwd)/wineprefix}
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all

work=$(mktemp -d)
socket="windows-console-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tm kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

"$compiler" -municode -O1 -static "$root/tests/terminal/console_parent.cpp" \
  -o "$work/console_parent.exe"
parent=$work/console_parent.exe
# The data base of each system made by its own make_database (Wine's prefix
# is made on the way when it is missing).
mkdir -p "$work/db-windows" "$work/db-linux"
(cd "$work/db-windows" &&
  "$root/scripts/wine-run" "$win_bin/make_database.exe" \
    "$samples/sample_ventol.txt" SAMPLE >/dev/null)
(cd "$work/db-linux" &&
  "$linux_bin/make_database" "$samples/sample_ventol.txt" SAMPLE >/dev/null)

# start NAME SYSTEM COMMAND...: the command in a terminal of its own
# (columns x rows from $size, 80x25 unless set), in a folder NAME with
# SYSTEM's data base and the parameters; EXIT=status is written after it.
# Ctrl-C is caught by the shell around it (not ignored, which the program
# would inherit), so that the status is written. Before it comes the line
# that tells whether the terminal's modes are as before: on Windows from
# console_parent.exe, which the command runs under; on Linux from stty.
start() {
  local name=$1 system=$2
  shift 2
  mkdir -p "$work/$name"
  cp "$work/db-$system"/SAMPLE.* "$work/$name/"
  cp "$samples/params/code1_transverse_mercator.txt" "$work/$name/PARAMS"
  {
    echo "trap : INT"
    printf 'cd %q\n' "$work/$name"
    if [ "$system" = linux ]; then echo 'modes=$(stty -g)'; fi
    printf '%q ' "$@"
    echo
    echo 'status=$?'
    if [ "$system" = linux ]; then
      echo 'if [ "$(stty -g)" = "$modes" ]; then echo "console modes: as before"'
      echo 'else echo "console modes changed"; fi'
    fi
    printf 'echo "EXIT=$status"\nexec sleep 600\n'
  } >"$work/$name.sh"
  tm new-session -d -s "$name" -x "${size%x*}" -y "${size#*x}" \
    "bash $work/$name.sh"
}
screen() { tm capture-pane -p -t "$1"; }
fail() {
  echo "FAIL: $1"
  for name in "${@:2}"; do
    echo "--- $name:"
    screen "$name" | cat -A
  done
  exit 1
}
# Waits until the screen of NAME shows the text COUNT times (at most 60 s:
# Wine starts slowly), then until it stays the same for 0.3 s.
wait_for() {
  local name=$1 text=$2 count=${3:-1}
  for _ in $(seq 1 600); do
    if [ "$(screen "$name" | grep -cF -- "$text")" -ge "$count" ]; then
      local before
      for _ in $(seq 1 30); do
        before=$(screen "$name")
        sleep 0.3
        [ "$(screen "$name")" = "$before" ] && return 0
      done
      return 0
    fi
    sleep 0.1
  done
  fail "$name: timed out waiting for: $text" "$name"
}
keys() {
  local name=$1
  shift
  tm send-keys -t "$name" "$@"
}
same_screens() {
  local windows=${2:-windows} linux=${3:-linux}
  [ "$(screen "$windows")" = "$(screen "$linux")" ] ||
    fail "the screens differ $1" "$windows" "$linux"
}
size=80x25

# The whole dialogue: the key wait takes one key (x), the answers typed
# ahead of it wait, SAMPLX is corrected by Backspace and junk by Ctrl-U, and
# the location file's name has a letter beyond ASCII.
start windows windows "$wine" "$parent" "$win_bin/ventex.exe"
start linux linux "$linux_bin/ventex"
for name in windows linux; do wait_for "$name" "Hit any key to continue"; done
same_screens "at the title"
row4=$(screen windows | sed -n 4p)
[ "${row4:28:15}" = "    V E N T E X" ] ||
  fail "title not at row 4, column 29: '$row4'" windows
for name in windows linux; do
  keys "$name" x SAMPLX BSpace E Enter PARAMS Enter junk C-u ÄLOC Enter
  keys "$name" ATT Enter
done
for name in windows linux; do
  wait_for "$name" "ENTER CODE TO BE SELECTED"
done
same_screens "at the code question"
screen windows | grep -qF "ENTER VENTOL DATA BASE NAME: SAMPLE" ||
  fail "Backspace did not erase" windows
screen windows | grep -qF "ENTER OUTPUT FILENAME FOR LOCATION DATA FILE: ÄLOC" ||
  fail "Ctrl-U did not erase" windows
for name in windows linux; do keys "$name" -- -1 Enter; done
for name in windows linux; do
  wait_for "$name" "ENTER CODE TO BE SELECTED" 2
done
same_screens "after the selection"
[ "$(screen windows | sed -n 25p)" = " 7" ] ||
  fail "progress counter not on row 25" windows
for name in windows linux; do keys "$name" 0 Enter; done
for name in windows linux; do wait_for "$name" "EXIT="; done
# The screen put back: the shell's line below the screen, which scrolled.
same_screens "at the end"
screen windows | grep -qx "EXIT=0" || fail "status not 0" windows
screen windows | grep -qx "console modes: as before" ||
  fail "the console's modes were not put back" windows
for f in ÄLOC ATT ÄLOC.prj; do
  cmp "$work/windows/$f" "$work/linux/$f" || fail "$f differs" windows
done
tail -n 3 "$work/windows/ÄLOC" | grep -q '^END' ||
  fail "no END in the location file" windows

# Ctrl-C at the code question, with earlier files in the outputs' places;
# the key wait takes Escape, and Delete erases as Backspace does (keys
# without a character, given the bytes of a terminal's keys).
start windows-interrupted windows "$wine" "$parent" "$win_bin/ventex.exe"
start linux-interrupted linux "$linux_bin/ventex"
for name in windows-interrupted linux-interrupted; do
  echo earlier >"$work/$name/LOC2"
  echo earlier >"$work/$name/ATT2"
  wait_for "$name" "Hit any key to continue"
  keys "$name" Escape
  wait_for "$name" "ENTER VENTOL DATA BASE NAME:"
  keys "$name" SAMPLE Enter PARAMS Enter LOC2 Enter ATT22 DC Enter
done
for name in windows-interrupted linux-interrupted; do
  wait_for "$name" "ENTER CODE TO BE SELECTED"
  ls -A "$work/$name" | grep -q '^\.LOC2\.' ||
    fail "no temporary beside LOC2 before Ctrl-C" "$name"
  keys "$name" C-c
done
message="ventex: interrupted: the earlier LOC2 and ATT2 are kept as they were"
for name in windows-interrupted linux-interrupted; do
  wait_for "$name" "EXIT="
  screen "$name" | grep -qxF "$message" || fail "no interrupt line" "$name"
  if ls -A "$work/$name" | grep -q '^\.'; then
    fail "temporaries left: $(ls -A "$work/$name" | grep '^\.')" "$name"
  fi
  [ "$(cat "$work/$name/LOC2")" = earlier ] || fail "LOC2 changed" "$name"
  screen "$name" | grep -qx "console modes: as before" ||
    fail "the modes were not put back after Ctrl-C" "$name"
done
[ "$(screen windows-interrupted | sed 's/^EXIT=58$/EXIT=/')" = \
  "$(screen linux-interrupted | sed 's/^EXIT=130$/EXIT=/')" ] ||
  fail "the screens differ after Ctrl-C" windows-interrupted linux-interrupted
screen windows-interrupted | grep -qx "EXIT=58" ||
  fail "status not STATUS_CONTROL_C_EXIT" windows-interrupted
screen linux-interrupted | grep -qx "EXIT=130" ||
  fail "status not that of SIGINT" linux-interrupted

# A terminal of 70x20 from the start: the size is the console window's,
# and the screen tells that it needs 80 columns, as on Linux.
size=70x20
start windows-narrow windows "$wine" "$win_bin/ventex.exe"
start linux-narrow linux "$linux_bin/ventex"
for name in windows-narrow linux-narrow; do
  wait_for "$name" "Hit any key to continue"
  keys "$name" x
done
for name in windows-narrow linux-narrow; do
  wait_for "$name" "ENTER VENTOL DATA BASE NAME:"
done
same_screens "in a terminal of 70x20" windows-narrow linux-narrow
screen windows-narrow |
  grep -qF "The console needs 80 columns; this terminal has 70." ||
  fail "the narrow terminal was not told" windows-narrow
size=80x25

# Started with Ctrl-C ignored: Ctrl-C at the code question changes
# nothing, and the run goes on as answered. The attribute file's name has a
# character beyond U+FFFF, whose two UTF-16 halves come as two key events
# (the screen shows it as U+FFFD: a console cell holds one half).
start windows-ignoring windows "$wine" "$parent" --ignore-ctrl-c \
  "$win_bin/ventex.exe"
wait_for windows-ignoring "Hit any key to continue"
keys windows-ignoring x SAMPLE Enter PARAMS Enter LOC Enter 𝔸TT Enter
wait_for windows-ignoring "ENTER CODE TO BE SELECTED"
keys windows-ignoring C-c
sleep 2
keys windows-ignoring -- -1 Enter
wait_for windows-ignoring "ENTER CODE TO BE SELECTED" 2
keys windows-ignoring 0 Enter
wait_for windows-ignoring "EXIT="
screen windows-ignoring | grep -qx "EXIT=0" ||
  fail "an ignored Ctrl-C ended the program" windows-ignoring
screen windows-ignoring | grep -qx "console modes: as before" ||
  fail "the console's modes were not put back" windows-ignoring
cmp "$work/windows-ignoring/LOC" "$work/linux/ÄLOC" ||
  fail "LOC differs after an ignored Ctrl-C" windows-ignoring
cmp "$work/windows-ignoring/𝔸TT" "$work/linux/ATT" ||
  fail "no 𝔸TT, or it differs" windows-ignoring
# A message on the console names a file beyond ASCII as it was typed, in
# whatever code page the console was in: the same line as on Linux.
start windows-message windows "$wine" "$win_bin/ventex.exe" -p PARAMS Нет LOC ATT
start linux-message linux "$linux_bin/ventex" -p PARAMS Нет LOC ATT
wait_for windows-message "EXIT="
wait_for linux-message "EXIT="
grep_message() { screen "$1" | grep -F "cannot open"; }
[ "$(grep_message windows-message)" = "$(grep_message linux-message |
  sed 's/No such file or directory/File not found/')" ] ||
  fail "the message on the console differs" windows-message linux-message
echo "windows console passed"
