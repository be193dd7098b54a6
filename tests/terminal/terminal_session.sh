#!/usr/bin/env bash
# Runs ventex in a real terminal (tmux, 80x25), answers with keystrokes and
# checks the screen: the title at row 4, column 29, an output name that is the
# data base refused and asked again, the progress counter on row 25, a usable
# terminal after the program ends, and Ctrl-C naming the incomplete files.
set -euo pipefail
bin=$1
samples=$2
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 77; }

work=$(mktemp -d)
session="ventex-test-$$"
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
"$bin/make_database" "$samples/sample_ventol.txt" "$work/SAMPLE"
cp "$samples/params/code1_transverse_mercator.txt" "$work/PARAMS"

tmux -f /dev/null new-session -d -s "$session" -x 80 -y 25 "cd '$work' && env PS1='$ ' bash --norc --noprofile"
screen() { tmux capture-pane -p -t "$session"; }
# Waits until the screen shows the text (at most 10 s).
wait_for() {
  for _ in $(seq 1 100); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $1"; screen; exit 1
}
fail() { echo "FAIL: $1"; screen | cat -A | head -30; exit 1; }

tmux send-keys -t "$session" "$bin/ventex; echo EXIT=\$?" Enter
wait_for "Hit any key to continue"
row4=$(screen | sed -n 4p)
[ "${row4:28:15}" = "    V E N T E X" ] || fail "title not at row 4, column 29: '$row4'"
[ "$(screen | sed -n 24p)" = "Hit any key to continue" ] || fail "key prompt not on row 24"

tmux send-keys -t "$session" x
wait_for "ENTER VENTOL DATA BASE NAME:"
ndx_sum=$(md5sum < "$work/SAMPLE.NDX")
for answer in SAMPLE PARAMS SAMPLE.NDX; do
  tmux send-keys -t "$session" "$answer" Enter
  sleep 0.2
done
wait_for "refused as the location data file"
[ "$(screen | grep -c 'ENTER OUTPUT FILENAME FOR LOCATION DATA FILE')" = 2 ] ||
  fail "the location question was not asked again"
[ "$(md5sum < "$work/SAMPLE.NDX")" = "$ndx_sum" ] || fail "the index file changed"
for answer in LOC ATT; do
  tmux send-keys -t "$session" "$answer" Enter
  sleep 0.2
done
wait_for "ENTER CODE TO BE SELECTED"
tmux send-keys -t "$session" -- "-1" Enter
sleep 0.5
wait_for "CORNERS(METERS) ="
row25=$(screen | sed -n 25p)
[ "$row25" = " 7" ] || [ "$row25" = " 7 " ] || fail "progress counter not on row 25: '$row25'"
tmux send-keys -t "$session" 0 Enter
wait_for "EXIT=0"
# The terminal is usable again: typed text echoes, and output scrolls the whole screen.
tmux send-keys -t "$session" "clear; seq 1 30; echo DONE-\$((20+22))" Enter
wait_for "DONE-42"
[ "$(screen | grep -c '^[0-9]*$')" -ge 20 ] || fail "the scroll region was not restored"
tail -n 3 "$work/LOC" | grep -q '^END' || fail "no END in the location file"

# Ctrl-C at the code question: the terminal comes back and the message names
# the files left without END.
# (the shell drops the rest of its command line at Ctrl-C, as a loop would
# stop, so the status is asked for after)
tmux send-keys -t "$session" "clear; $bin/ventex" Enter
wait_for "Hit any key to continue"
tmux send-keys -t "$session" x
wait_for "ENTER VENTOL DATA BASE NAME:"
for answer in SAMPLE PARAMS LOC2 ATT2; do
  tmux send-keys -t "$session" "$answer" Enter
  sleep 0.2
done
wait_for "ENTER CODE TO BE SELECTED"
tmux send-keys -t "$session" C-c
wait_for "ventex: interrupted: LOC2 and ATT2 are incomplete (no END)"
tmux send-keys -t "$session" "echo EXIT=\$? TYPED-\$((40+2))" Enter
wait_for "EXIT=130 TYPED-42"
echo "terminal session passed"
