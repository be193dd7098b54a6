#!/usr/bin/env bash
# Runs ventex in real terminals (tmux) of 80x24, 120x40 and 80x25 and checks
# the screen at each size: the title where it belongs, answers typed ahead
# (all of them at the title, the last one during the pass) on their question
# lines, the question after a pass on the row above the counter, the answer
# edited with Backspace (a UTF-8 character erased whole). At 80x24 also: the
# screen follows resizes to 120x40 and back, and Ctrl-Z gives the shell a
# working terminal, fg the screen again. At 80x25 also: the screen after a
# pass shrunk to 12 rows and grown back, and at 60 columns (rows cut at the
# width, a long answer's tail in sight).
set -euo pipefail
bin=$1
samples=$2
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }
# A server of its own, so that other tmux sessions do not meddle.
tm() { tmux -L "$session" "$@"; }

work=$(mktemp -d)
session="ventex-sizes-$$"
cleanup() { tm kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
"$bin/make_database" "$samples/sample_ventol.txt" "$work/SAMPLE"
cp "$samples/params/code1_transverse_mercator.txt" "$work/PARAMS"

question='ENTER CODE TO BE SELECTED(-1=ALL, 0=EXIT):'
screen() { tm capture-pane -p -t "$session"; }
row() { screen | sed -n "$1p"; }
# The cursor as row and column, counted from 1.
cursor() { tm display -p -t "$session" '#{e|+:#{cursor_y},1} #{e|+:#{cursor_x},1}'; }
fail() { echo "FAIL ($size): $1"; screen | cat -A | head -45; exit 1; }
# Waits until the screen shows the text (at most 10 s).
wait_for() {
  for _ in $(seq 1 100); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "timed out waiting for: $1"
}
# Waits until a row reads exactly the text (at most 10 s).
wait_for_row() {
  for _ in $(seq 1 100); do
    if [ "$(row "$1")" = "$2" ]; then return 0; fi
    sleep 0.1
  done
  fail "row $1 is '$(row "$1")', not '$2'"
}
has_line() { screen | grep -qxF -- "$1" || fail "no line '$1'"; }

# A third argument picks sizes, e.g. "80x25".
for size in ${3:-80x24 120x40 80x25}; do
  columns=${size%x*}
  rows=${size#*x}
  counter=$((rows < 25 ? rows : 25)) # the console's row 25
  last=$((counter - 1))              # its row 24: the last text row
  tm kill-session -t "$session" 2>/dev/null || true
  tm -u -f /dev/null new-session -d -s "$session" -x "$columns" -y "$rows" \
    "cd '$work' && env PS1='$ ' bash --norc --noprofile"

  # The answers typed at once on the title screen: the key wait takes one
  # keystroke, each answer shows on its question line. Then the code and the
  # 0 that waits during the pass, which shows on the question after it.
  tm send-keys -t "$session" "clear; $bin/ventex; echo EXIT=\$?" Enter
  wait_for "Hit any key to continue"
  row4=$(row 4)
  [ "${row4:28:15}" = "    V E N T E X" ] || fail "title not at row 4, column 29: '$row4'"
  [ "$(row "$last")" = "Hit any key to continue" ] || fail "key prompt not on row $last"
  tm send-keys -t "$session" -- x SAMPLE Enter PARAMS Enter LOC Enter ATT Enter
  wait_for_row "$last" "$question"
  has_line "ENTER VENTOL DATA BASE NAME: SAMPLE"
  has_line "ENTER FILENAME OF PROJECTION PARAMETERS: PARAMS"
  has_line "ENTER OUTPUT FILENAME FOR LOCATION DATA FILE: LOC"
  has_line "ENTER OUTPUT FILENAME FOR ATTRIBUTE DATA FILE: ATT"
  tm send-keys -t "$session" -- -1 Enter 0 Enter
  wait_for "EXIT=0"
  has_line "$question -1"
  has_line "$question 0"
  # Below it the row its Enter opened, then the counter.
  [ "$(screen | grep -A2 -xF -- "$question 0" | tail -n 2 | tr '\n' '|')" = "| 7|" ] ||
    fail "the counter is not two rows below the last question"
  tail -n 3 "$work/LOC" | grep -q '^END' || fail "no END in the location file"

  # Step by step: the question after a pass above the counter, the cursor at
  # its end, the answer edited.
  done_marker="EXIT=0"
  tm send-keys -t "$session" "clear; $bin/ventex; echo EXIT=\$?" Enter
  wait_for "Hit any key to continue"
  tm send-keys -t "$session" x
  wait_for "ENTER VENTOL DATA BASE NAME:"
  for answer in SAMPLE PARAMS LOC2 ATT2; do
    tm send-keys -t "$session" "$answer" Enter
    sleep 0.2
  done
  wait_for "$question"
  if [ "$size" = 80x25 ]; then
    # At the first code question, rows taken away and given back, then
    # columns: each time the answers and the corner lines are on their rows,
    # cut at the width, and the question on the row above the last.
    # (the terminal shows its own cut of the old screen until the program
    # has painted, so the whole picture is waited for)
    first=$(screen | sed -n 1,8p)
    for resize in 80x12 80x25 60x25 80x25; do
      tm resize-window -t "$session" -x "${resize%x*}" -y "${resize#*x}"
      r=${resize#*x}
      expected=$(printf '%s\n' "$first" | cut -c "1-${resize%x*}"
        printf '\n%.0s' $(seq 1 "$((r - 10))")
        echo "$question")
      for _ in $(seq 1 100); do
        [ "$(screen | sed -n "1,$((r - 1))p")" = "$expected" ] &&
          [ "$(cursor)" = "$((r - 1)) 44" ] && break
        sleep 0.1
      done
      [ "$(screen | sed -n "1,$((r - 1))p")" = "$expected" ] ||
        fail "rows 1 to $((r - 1)) at $resize"
      [ "$(cursor)" = "$((r - 1)) 44" ] || fail "cursor at $(cursor) at $resize"
    done
  fi
  tm send-keys -t "$session" -- -1 Enter
  wait_for_row "$counter" " 7"
  wait_for_row "$last" "$question"
  [ "$(cursor)" = "$last 44" ] || fail "cursor at $(cursor), not at the question's end"
  if [ "$size" = 80x24 ]; then
    echo "--- the 80x24 screen after a pass:"
    screen
    echo "---"
  fi
  tm send-keys -t "$session" 7
  wait_for_row "$last" "$question 7"
  tm send-keys -t "$session" BSpace é
  wait_for_row "$last" "$question é"
  [ "$(cursor)" = "$last 45" ] || fail "a UTF-8 character takes more than a column"
  tm send-keys -t "$session" BSpace
  wait_for_row "$last" "$question"
  [ "$(cursor)" = "$last 44" ] || fail "Backspace did not erase the whole character"

  if [ "$size" = 80x25 ]; then
    # An answer typed past 60 columns shows its last characters.
    tm resize-window -t "$session" -x 60 -y 25
    wait_for_row 24 "$question"
    tm send-keys -t "$session" 1234567890123456789
    wait_for_row 24 "${question:3} 1234567890123456789"
    [ "$(cursor)" = "24 60" ] || fail "cursor at $(cursor) while typing at 60 columns"
    tm send-keys -t "$session" C-u
    wait_for_row 24 "$question"
    tm resize-window -t "$session" -x 80 -y 25
    wait_for_row 24 "$question"
  fi
  if [ "$size" = 80x24 ]; then
    tm resize-window -t "$session" -x 120 -y 40
    wait_for_row 25 " 7"
    wait_for_row 24 "$question" # the 80x25 screen, row for row
    tm resize-window -t "$session" -x 80 -y 24
    wait_for_row 24 " 7"
    wait_for_row 23 "$question"
    [ "$(cursor)" = "23 44" ] || fail "cursor at $(cursor) after the resizes"
    # Stopped, the shell echoes again; continued, the screen comes back.
    tm send-keys -t "$session" C-z
    wait_for "Stopped"
    tm send-keys -t "$session" "echo TYPED-\$((40+2))" Enter
    wait_for "TYPED-42"
    has_line "$ echo TYPED-\$((40+2))"
    tm send-keys -t "$session" "fg; echo FG=\$?" Enter
    done_marker="FG=0"
    wait_for_row 23 "$question"
    wait_for_row 24 " 7"
  fi
  tm send-keys -t "$session" 0 Enter
  wait_for "$done_marker"
  tail -n 3 "$work/LOC2" | grep -q '^END' || fail "no END in the second location file"
  rm -f "$work/LOC" "$work/ATT" "$work/LOC2" "$work/ATT2"
done
echo "terminal sizes passed"
