#!/usr/bin/env bash
# The installed trainer in a real terminal (tmux), used as a pupil would: the title, the
# intro, the first exercises with a wrong-alphabet error, ESC, the farewell. Afterwards
# the farewell screen must stay, the cursor be visible at row 13 column 1, the
# terminal's settings and modes be as they were, and the exit status be 0. Then the
# same with standard input redirected from a file of keys: the trainer ends at the
# input's end, with the terminal restored.
#
# usage: tmux_session_test.sh BUILD_DIR
set -euo pipefail

build=$1
work=$(mktemp -d)
# Each session gets a tmux server on a socket of its own: kill-server returns before
# the old server has gone, and a client that reaches the dying server on the same
# socket fails with "server exited unexpectedly" (seen on a loaded machine).
sockets=()
cleanup() {
  for socket in "${sockets[@]}"; do tmux -L "$socket" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
passes=0
check() {
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

# Install as a user would, into a prefix of our own.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
program="$work/prefix/bin/klaviatura"
check "installs bin/klaviatura" test -x "$program"
check "installs the manual page" test -f "$work/prefix/share/man/man1/klaviatura.1.gz"

tmux_() { tmux -L "$socket" "$@"; }
screen() { tmux_ capture-pane -p -t trainer; }
# Waits until the screen shows the text; fails after 20 s.
wait_for() {
  local text=$1
  for _ in $(seq 400); do
    if screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  echo "timed out waiting for: $text" >&2
  screen >&2
  return 1
}
row() { screen | sed -n "${1}p"; }

# Starts the trainer in a fresh 80x25 pane of a new server once the server is set up;
# the pane stays after it ends so that its last screen can be read.
start() {
  local command=$1
  socket="klaviatura-test-$$-${#sockets[@]}"
  sockets+=("$socket")
  tmux_ -f /dev/null new-session -d -x 80 -y 25 -s trainer \
    "while [ ! -e '$work/go' ]; do sleep 0.02; done; stty -g > '$work/stty.before';
     $command; echo \$? > '$work/status'; stty -g > '$work/stty.after'; exec sleep 600"
  tmux_ set -g escape-time 0
  tmux_ set -g status off
  touch "$work/go"
}

# --- A pupil's session -------------------------------------------------------------
start "LANG=C.UTF-8 AUDIODEV=null '$program'"
wait_for "Для продолжения нажмите ПРОБЕЛ"
check "title line on row 9" test "$(row 9)" = "         Эта программа предназначена для тренировки учащихся по теме :"
tmux_ send-keys -t trainer Space
wait_for "Введите данное слово или предложение в память компьютера :"
check "first exercise is Школа" grep -qF "Школа" <<<"$(row 6)"
tmux_ send-keys -t trainer -l "Шко"
wait_for "║   Шко"
tmux_ send-keys -t trainer -l "f"
wait_for "А алфавит за Вас тётя будет переключать ?!!"
# The hint goes when its tune is over; the letters typed meanwhile wait their turn.
tmux_ send-keys -t trainer -l "ла"
tmux_ send-keys -t trainer Enter
wait_for "Для продолжения нажмите ПРОБЕЛ"
check "hint row blank again" test -z "$(row 19 | tr -d ' ')"
check "memory panel holds Школа" grep -qF "║   Школа" <<<"$(row 17)"
check "command buffer emptied" test -z "$(row 11 | tr -d ' ║')"
tmux_ send-keys -t trainer Space
wait_for "звоНок"
tmux_ send-keys -t trainer -l "звоНок"
tmux_ send-keys -t trainer Enter
wait_for "Для продолжения нажмите ПРОБЕЛ"
tmux_ send-keys -t trainer Escape
wait_for "До свидания."
for _ in $(seq 200); do [ -e "$work/status" ] && break; sleep 0.05; done
check "exit status 0" test "$(cat "$work/status" 2>/dev/null)" = 0
check "farewell screen stays" test "$(row 12)" = "                               До свидания."
check "nothing else on the farewell screen" test "$(screen | tr -d ' \n')" = "Досвидания."
check "cursor visible at row 13, column 1" \
  test "$(tmux_ display -p -t trainer '#{cursor_flag},#{cursor_y},#{cursor_x}')" = "1,12,0"
check "autowrap on, no alternate screen, modes as before" \
  test "$(tmux_ display -p -t trainer '#{wrap_flag},#{alternate_on},#{insert_flag},#{keypad_flag},#{origin_flag}')" = "1,0,0,0,0"
check "terminal settings as before" cmp -s "$work/stty.before" "$work/stty.after"
tmux_ kill-server
rm -f "$work/go" "$work/status" "$work/stty.before" "$work/stty.after"

# --- Keys from a file ---------------------------------------------------------------
printf ' Шк' > "$work/keys"
start "LANG=C.UTF-8 AUDIODEV=null '$program' < '$work/keys'"
for _ in $(seq 400); do [ -e "$work/status" ] && break; sleep 0.05; done
check "redirected run ends with status 0" test "$(cat "$work/status" 2>/dev/null)" = 0
check "redirected run leaves the workspace" grep -qF "Введите данное слово" <<<"$(screen)"
check "no farewell after the input's end" bash -c "! grep -qF 'До свидания' <<<\"\$1\"" _ "$(screen)"
check "redirected run: cursor visible" test "$(tmux_ display -p -t trainer '#{cursor_flag},#{wrap_flag}')" = "1,1"
check "redirected run: terminal settings as before" cmp -s "$work/stty.before" "$work/stty.after"

echo "tmux session: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
