#!/usr/bin/env bash
# The form-1832 editor on a desktop: Xvfb with the openbox window manager,
# the real `pelmo` on a copy of the demo tree with a stand-in validator, driven
# only by real mouse and key events (xdotool). Each case checks files and the
# windows' state (xprop, xwininfo), never pixels.
#   editor.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)

# Under a virtual screen of its own, with a free display number.
if [ -z "${EDITOR_DESKTOP_INNER:-}" ]; then
  export EDITOR_DESKTOP_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$bin" "$src"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Waits until the command succeeds, polling, for at most $1 seconds.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# The real X platform, whatever the test environment asks of other programs.
export HOME=$work/home LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
mkdir -p "$HOME"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20 wm_ready || { echo "openbox did not start" >&2; exit 1; }

# A fresh install tree: the demo files, the editor, Kvario registered in a
# registration file of the tree's own, and a stand-in validator that counts
# its runs, sleeps while the file "lento" exists, crashes while "falla"
# exists, reports the name as missing while "hallazgo" exists, and otherwise
# reports no findings.
new_tree() {
  tree=$work/$1
  rm -rf "$tree"
  mkdir -p "$tree"
  cp -r "$src/demo/Orvex18/." "$tree/"
  cp "$bin/pelmo" "$bin/liborvex_components.so" "$tree/"
  export ORVEX_COMPONENTS=$tree/components
  "$bin/regsvr32" /s "$bin/libKvario3.so"
  cat >"$tree/Vexal" <<'EOF'
#!/bin/sh
d=$(dirname "$0")
echo x >>"$d/corridas"
[ -e "$d/lento" ] && sleep 4
[ -e "$d/falla" ] && kill -SEGV $$
if [ -e "$d/hallazgo" ]; then
  printf 'H012a=Falta el nombre&' >"$d/Forms/Temp/errores.txt"
else
  : >"$d/Forms/Temp/errores.txt"
fi
EOF
  chmod +x "$tree/Vexal"
}

active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
runs() { [ -e "$tree/corridas" ] && wc -l <"$tree/corridas" || echo 0; }
runs_at_least() { [ "$(runs)" -ge "$1" ]; }

# The editor's window whose role is $1 (MDIFormDJ, frmBotones, frmErrores).
window() {
  local w
  for w in $(xdotool search --pid "$editor" 2>/dev/null); do
    if xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q "\"$1\""; then
      xwininfo -id "$w" | grep -q IsViewable && { echo "$w"; return 0; }
    fi
  done
  return 1
}

# Outer geometry (frame included) of window $1: "x y width height".
outer() {
  local info ext l r t b
  info=$(xwininfo -id "$1")
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',')
  read -r l r t b <<<"${ext:-0 0 0 0}"
  local x y w h
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# Inner top left of window $1 (where its widgets start).
inner() {
  xwininfo -id "$1" | sed -n 's/.*Absolute upper-left [XY]: *//p' | tr '\n' ' '
}

# Starts the editor on $tree and waits until its start-up validation ran and
# its three windows are up.
start_editor() {
  (cd "$tree" && exec ./pelmo >"$tree/salida.log" 2>&1) &
  editor=$!
  pids+=("$editor")
  wait_for 30 runs_at_least 1 || { fail "$1: no start-up validation"; return 1; }
  wait_for 20 window MDIFormDJ >/dev/null &&
    wait_for 10 window frmBotones >/dev/null &&
    wait_for 10 window frmErrores >/dev/null || { fail "$1: windows missing"; return 1; }
  frame=$(window MDIFormDJ) bar=$(window frmBotones) errs=$(window frmErrores)
  sleep 0.5  # the start-up ends after the validation
}

stop_editor() {
  kill -9 "$editor" 2>/dev/null || true
  wait "$editor" 2>/dev/null || true
}

# Clicks at the point ($2, $3) in pixels inside window $1.
click_in() {
  local o
  read -r -a o <<<"$(inner "$1")"
  # (--sync would wait for ever when the pointer is already there)
  xdotool mousemove $((o[0] + $2)) $((o[1] + $3)) sleep 0.1 click 1
}

# Twips to pixels, as the editor lays out its windows.
px() { echo $((($1 + 7) / 15)); }

# A cell of the informados grid, row 1..3 and column 1..6: its centre, inside
# the frame (the grid's section starts 3835 twips down, its frame 120 right).
click_cell() {
  local tops=(0 1080 1320 1560) lefts=(0 600 2160 2520 6120 8400 9840)
  local widths=(0 1575 375 3615 2295 1455 1455)
  click_in "$frame" $(($(px 120) + $(px "${lefts[$2]}") + $(px "${widths[$2]}") / 2)) \
    $(($(px 3835) + $(px "${tops[$1]}") + 9))
}

# The button of the bar with top $1 and height $2 (twips).
click_button() {
  click_in "$bar" "$(px $((75 + 457)))" "$(px $(($1 + $2 / 2)))"
}
validar() { click_button 435 885; }
grabar() { click_button 5310 915; }

data=Forms/1832/76123456.Rut

# ---- Typed values reach the validation and the data file ----
case_typed() {
  new_tree typed
  start_editor typed || return 0
  # Line 2: a new amount and date, then straight to "&Validar".
  click_cell 2 4
  xdotool type --delay 30 2500000
  click_cell 2 5
  xdotool type --delay 30 01012014
  validar
  wait_for 20 runs_at_least 2 || fail "typed: no validation after the click"
  wait_for 10 grep -q 'ITEM12=2500000&ITEM13=01012014&' "$tree/Forms/Temp/Temporal.txt" ||
    fail "typed: the typed line is not in the validation file"
  # Line 3's amount, then "&Grabar".
  click_cell 3 4
  xdotool type --delay 30 700000
  grabar
  wait_for 20 grep -q 'ITEM19=700000&' "$tree/$data" ||
    fail "typed: the typed amount is not in the data file"
  grep -q 'ITEM12=2500000&' "$tree/$data" || fail "typed: line 2 lost on saving"
  stop_editor
}

# ---- Windows where the layout puts them; satellites stay ----
case_windows() {
  new_tree windows
  start_editor windows || return 0
  local f b e
  read -r -a f <<<"$(outer "$frame")"
  read -r -a b <<<"$(outer "$bar")"
  read -r -a e <<<"$(outer "$errs")"
  [ "${f[0]} ${f[1]}" = "0 0" ] || fail "windows: frame at ${f[0]},${f[1]}, not 0,0"
  [ "${b[0]} ${b[1]}" = "${f[2]} 0" ] || fail "windows: bar at ${b[0]},${b[1]}, not ${f[2]},0"
  [ "${e[0]} ${e[1]}" = "0 ${f[3]}" ] || fail "windows: error window at ${e[0]},${e[1]}, not 0,${f[3]}"
  # Alt+F4 on the bar and the error window: nothing closes.
  local w
  for w in "$bar" "$errs"; do
    xdotool windowactivate --sync "$w" 2>/dev/null || click_in "$w" 3 3
    xdotool key alt+F4
    sleep 0.5
    xwininfo -id "$w" | grep -q IsViewable || fail "windows: Alt+F4 closed window $w"
  done
  # Moving a satellite puts it back.
  xdotool windowmove "$bar" 300 300
  sleep 1
  read -r -a b <<<"$(outer "$bar")"
  [ "${b[0]} ${b[1]}" = "${f[2]} 0" ] || fail "windows: the bar stayed moved at ${b[0]},${b[1]}"
  # The manager itself offers no move, resize, minimise or maximise on the
  # satellites (a title and a border, no functions), also after the editor
  # has re-laid them out. (openbox keeps a close action on every window with
  # a title bar; the Alt+F4 check above covers it.)
  local hints actions
  for w in "$bar" "$errs"; do
    hints=$(xprop -id "$w" _MOTIF_WM_HINTS | sed -n 's/.*= *//p')
    [ "$hints" = "0x3, 0x0, 0xa, 0x0, 0x0" ] || fail "windows: hints of window $w are '$hints'"
    actions=$(xprop -id "$w" _NET_WM_ALLOWED_ACTIONS)
    if grep -Eo '_NET_WM_ACTION_(MOVE|RESIZE|MINIMIZE|MAXIMIZE_[A-Z]+|FULLSCREEN)' <<<"$actions"; then
      fail "windows: the manager offers the above on window $w"
    fi
  done
  # A minimise request leaves them (and the frame) on screen.
  for w in "$bar" "$errs"; do
    xdotool windowminimize "$w"
    sleep 0.5
    xwininfo -id "$w" | grep -q IsViewable || fail "windows: window $w was minimised"
    xwininfo -id "$frame" | grep -q IsViewable || fail "windows: minimising $w hid the frame"
  done
  kill -0 "$editor" 2>/dev/null || fail "windows: the editor ended"
  stop_editor
}

# ---- Clicks during a slow validation are not replayed ----
case_double_save() {
  new_tree double
  start_editor double || return 0
  # One save advances the folio sequence past the folio's own (its
  # characters 6 and 7).
  local folio
  folio=$(grep -ao 'FOLIO=[0-9]*' "$tree/$data" | cut -c 12-13)
  local expected
  expected=$(printf '%02d' $((10#$folio + 1)))
  : >"$tree/lento"
  grabar
  sleep 0.5
  grabar
  grabar
  wait_for 20 test -e "$tree/${data%.Rut}.seq" || fail "double: nothing saved"
  sleep 6  # room for a second save, were it queued
  [ "$(runs)" -eq 2 ] || fail "double: $(($(runs) - 1)) validations after the clicks, not 1"
  [ "$(tr -d '\r\n' <"$tree/${data%.Rut}.seq")" = "$expected" ] ||
    fail "double: folio sequence $(tr -d '\r\n' <"$tree/${data%.Rut}.seq"), not $expected (one save)"
  stop_editor
}

# ---- A finding leads to its field; pasted text passes the typing rules ----
case_list_and_paste() {
  new_tree list
  : >"$tree/hallazgo"
  start_editor list || return 0
  # The finding's row: the name field takes the focus, typing goes there.
  click_in "$errs" "$(px 600)" $(($(px 585) + 8))
  wait_for 5 active "$frame" || fail "list: the frame was not activated by the click"
  xdotool type --delay 30 NUEVO
  printf 'A&B' | xclip -selection clipboard
  xdotool key ctrl+v
  sleep 0.2
  grabar
  wait_for 20 grep -aq 'RAZ=NUEVOAB&' "$tree/$data" ||
    fail "list: the name saved is '$(grep -ao 'RAZ=[^&]*' "$tree/$data")', not NUEVOAB"
  stop_editor
}

# ---- A validator that crashes: the list says not validated ----
case_crash() {
  new_tree crash
  start_editor crash || return 0
  : >"$tree/falla"
  validar
  wait_for 20 runs_at_least 2 || fail "crash: no validation"
  sleep 1
  # The list's line, copied from the error window.
  printf '' | xclip -selection clipboard
  click_in "$errs" "$(px 600)" "$(px 700)"
  xdotool key ctrl+c
  local line
  line=$(xclip -o -selection clipboard 2>/dev/null || true)
  case "$line" in
    *"NO fue validada"*) ;;
    *) fail "crash: the list shows '$line'" ;;
  esac
  kill -0 "$editor" 2>/dev/null || fail "crash: the editor ended"
  stop_editor
}

case_windows
case_list_and_paste
case_typed
case_double_save
case_crash

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "desktop: all cases passed"
