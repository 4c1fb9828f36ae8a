#!/usr/bin/env bash
# Typing Chinese through the desktop's input-method framework (IBus with
# libpinyin, as Debian ships them) into the real program, under a window
# manager on a display and a session bus of the check's own:
# - "nihao" and a space commit 你好 into a page's field, and the page is
#   drawn again (the field shows the text in a screenshot);
# - the candidate list stands right at the caret, checked against the
#   field's place on the screen: on a page as it opens, on a page scrolled by
#   200 px, and in a separate window near the bottom of the screen (where the
#   list, finding no room below, goes above);
# - the same typing commits 你好 into the Address box;
# - a page's field again with the session's own locale zh_CN.UTF-8, GTK
#   choosing its input-method module for it (the desktop's framework serves
#   the X input method too).
# Skipped (77) only where the framework cannot start on the machine.
set -euo pipefail
shell="$1"

skip() {
  echo "skipped: $*"
  exit 77
}

if [ "${2:-}" != --inside ]; then
  for tool in ibus-daemon ibus xclip; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps installs it)"
  done
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash "$0" "$shell" --inside
fi

work="$(mktemp -d)"
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
  [ -n "${ime:-}" ] && kill "$ime" 2>/dev/null || true
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Every process of the check keeps its settings and caches in the scratch
# folder; the framework's address is found there by the program.
mkdir -p "$work/pages" "$work/home" "$work/config" "$work/cache" "$work/data"
mkdir -m 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
  XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
# The tools read their texts as UTF-8.
export LC_ALL=C.UTF-8
unset GTK_IM_MODULE XMODIFIERS QT_IM_MODULE

wait_for() { # condition, seconds
  local tries=$(($2 * 10))
  for _ in $(seq "$tries"); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

fail() {
  echo "FAILED: $*"
  import -window root "$work/failure.png" 2>/dev/null && cp "$work/failure.png" "${TMPDIR:-/tmp}/input_method-failure.png" &&
    echo "screenshot: ${TMPDIR:-/tmp}/input_method-failure.png"
  exit 1
}

# --- the pages: a red field, whose value (and whether a composition is under
# way) the page puts in its title -----------------------------------------------
page() { # name, the field's style, more body
  cat >"$work/pages/$1" <<HTML
<!DOCTYPE html><html><head><meta charset="utf-8"><title>字段</title>
<style>body{margin:0;height:3000px}
input{position:$2;left:40px;width:300px;height:30px;border:0;padding:0 4px;
background:#ff0000;color:#000;font-size:20px;outline:none}</style></head>
<body><input id="f">$3
<script>
var f = document.getElementById('f'), composing = false;
function show() { document.title = (composing ? '输入中=' : '值=') + f.value; }
f.addEventListener('compositionstart', function () { composing = true; });
f.addEventListener('compositionend', function () { composing = false; show(); });
f.addEventListener('input', show);
if (location.search == '?scrolled') { scrollTo(0, 200); document.title = '卷动' + scrollY; }
</script></body></html>
HTML
}
# On the page as it opens the field is at 40,230 (and at 40,30 scrolled by
# 200 px); the green link opens the separate window.
page field.html "absolute;top:230px" \
  "<a href='bottom.html' target='_blank' style='position:absolute;left:40px;top:20px;width:120px;height:40px;background:#00ff00'>新窗口</a>"
page bottom.html "fixed;bottom:20px" ""

python3 -c '
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()' "$work/pages" >"$work/port" 2>/dev/null &
server=$!
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
wait_for '[ -s "$work/port" ] && xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1' 20 ||
  fail "the page server or the window manager did not start"
base="http://127.0.0.1:$(head -n1 "$work/port")"

# --- the framework ---------------------------------------------------------------
# Settings in memory; no accessibility bus for its panel.
GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 ibus-daemon --xim --replace >"$work/ibus.log" 2>&1 &
ime=$!
# The daemon answers a second or two after it starts, unless it ends.
wait_for '! kill -0 "$ime" 2>/dev/null || ibus engine xkb:us::eng >/dev/null 2>&1' 30 || true
ibus engine xkb:us::eng >/dev/null 2>&1 || skip "IBus did not start: $(tail -n3 "$work/ibus.log")"
ibus list-engine 2>/dev/null | grep -q '^ *libpinyin ' || skip "IBus has no libpinyin engine (ibus-libpinyin)"

# Sets the framework's engine. The command may answer failure after it has
# switched (it then tries to set a keyboard layout the engine does not name):
# what counts is the engine in use.
use_engine() {
  wait_for "ibus engine $1 >/dev/null 2>&1; [ \"\$(ibus engine 2>/dev/null)\" = $1 ]" 10 ||
    fail "IBus did not switch to $1"
}

# --- the screen -------------------------------------------------------------------
shot() { import -window root "$work/shot.png"; }

# The box of a colour in a window, once the page shows it.
find_box() { # window, colour
  local found=""
  for _ in $(seq 20); do
    shot
    found="$(box_of "$1" "$2")"
    [ -n "$found" ] && break
    sleep 0.25
  done
  [ -n "$found" ] && echo "$found"
}

# A window's place on the screen: "x y width height".
place_of() { # window
  xwininfo -id "$1" 2>/dev/null | awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2}
    /Width/ {w=$2} /Height/ {h=$2} END {print x + 0, y + 0, w + 0, h + 0}'
}

# The bounding box of one colour inside a window in the last screenshot, on
# the screen: "x y width height".
box_of() { # window, colour
  local x y w h
  read -r x y w h < <(place_of "$1")
  convert "$work/shot.png" -crop "${w}x${h}+${x}+${y}" +repage -fill black +opaque "$2" -trim info: 2>/dev/null |
    awk -v x="$x" -v y="$y" '{split($3, s, "x"); split($4, o, "+");
      if (s[1] > 1 && s[2] > 1) print x + o[2], y + o[3], s[1], s[2]}'
}

# The share, in per cent, of the box's pixels that are not the field's red:
# its text and its caret.
ink_percent() { # x y width height
  convert "$work/shot.png" -crop "$3x$4+$1+$2" +repage -fill black -opaque '#ff0000' -fill white +opaque black \
    -format '%[fx:int(mean*1000)/10]' info:
}

# The candidate list: the window of the framework's panel that is shown and
# is not one of its 10x10 leaders. Prints "x y width height".
candidates() {
  local w
  for w in $(xdotool search --onlyvisible --classname ibus-ui-gtk3 2>/dev/null); do
    place_of "$w"
  done | awk '$3 > 10 || $4 > 10' | head -n1
}

caption() { xdotool getwindowname "$1" 2>/dev/null || true; }

# --- the program -------------------------------------------------------------------
start_program() { # address, environment...
  local address="$1"
  shift
  env "$@" "$shell" "$address" >>"$work/program.log" 2>&1 &
  pid=$!
  wait_for '[ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ]' 30 ||
    fail "the program's window never showed"
  main="$(xdotool search --onlyvisible --pid "$pid" | head -n1)"
}

stop_program() {
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

wait_caption() { # window, caption, what
  wait_for "[ \"\$(caption $1)\" = '$2' ]" 15 || fail "$3: the caption is '$(caption "$1")', not '$2'"
}

# Clicks into the red field of the window, types nihao and a space through
# libpinyin and checks the list at the caret, the commit and the drawing.
type_into_field() { # window, what, candidates may go above (yes/no)
  local window="$1" what="$2" fx fy fw fh cx cy cw ch ink
  read -r fx fy fw fh < <(find_box "$window" '#ff0000') || fail "$what: the field is not on the screen"
  timeout 5 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool mousemove $((fx + fw / 2)) $((fy + fh / 2)) click 1
  use_engine libpinyin
  xdotool type --delay 100 nihao
  wait_for '[ -n "$(candidates)" ]' 10 || fail "$what: no candidate list showed"
  read -r cx cy cw ch < <(candidates)
  echo "$what: field ${fw}x${fh}+${fx}+${fy}, candidate list ${cw}x${ch}+${cx}+${cy}"
  # The list's left edge is the caret's, in the field; its top is the caret's
  # bottom, in the lower half of the field, or where there is no room below,
  # its bottom is the caret's top, in the upper half.
  ((cx >= fx && cx <= fx + fw)) || fail "$what: the candidate list's left edge $cx is outside the field's span $fx..$((fx + fw))"
  if ((cy >= fy + fh / 2 && cy <= fy + fh + 12)); then
    :
  elif [ "$3" = yes ] && ((cy + ch >= fy - 12 && cy + ch <= fy + fh / 2)); then
    :
  else
    fail "$what: the candidate list spans y $cy..$((cy + ch)), not at the caret in the field at y $fy..$((fy + fh))"
  fi
  xdotool key space
  wait_caption "$window" "值=你好" "$what"
  use_engine xkb:us::eng
  # The page is drawn again: the field shows its text.
  sleep 0.2
  shot
  ink="$(ink_percent "$fx" "$fy" "$fw" "$fh")"
  awk -v ink="$ink" 'BEGIN {exit !(ink >= 1.5)}' ||
    fail "$what: the field holds 你好 but shows no text on the screen ($ink % of it is not red)"
  echo "ok: $what: 你好 committed and drawn ($ink % of the field), the candidate list at the caret"
}

# --- a page's field, a scrolled page, a separate window, the Address box -----------
use_engine xkb:us::eng
desktop=(GTK_IM_MODULE=ibus XMODIFIERS=@im=ibus)

start_program "$base/field.html" "${desktop[@]}"
wait_caption "$main" "字段" "the page"
type_into_field "$main" "a page's field" no

# The separate window, moved to the bottom of the screen.
read -r lx ly lw lh < <(find_box "$main" '#00ff00') || fail "the link to the separate window is not on the screen"
xdotool mousemove $((lx + lw / 2)) $((ly + lh / 2)) click 1
separate_window() { xdotool search --all --onlyvisible --pid "$pid" --name '^字段$' 2>/dev/null | grep -vx "$main" | head -n1; }
wait_for '[ -n "$(separate_window)" ]' 20 || fail "the link opened no separate window"
separate="$(separate_window)"
wait_for 'xprop -id "$separate" _NET_FRAME_EXTENTS | grep -q =' 5 || fail "the separate window got no frame"
read -r _ _ top bottom < <(xprop -id "$separate" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
read -r _ _ _ height < <(place_of "$separate")
below=$((1024 - bottom - height))
xdotool windowmove "$separate" 300 $((below - top))
wait_for '[ "$(place_of "$separate" | cut -d" " -f2)" = "$below" ]' 5 ||
  fail "the separate window did not move to the bottom of the screen: $(place_of "$separate")"
timeout 5 xdotool windowactivate --sync "$separate" >/dev/null 2>&1 || true
type_into_field "$separate" "a separate window at the bottom of the screen" yes
xdotool key --clearmodifiers alt+F4
wait_for '[ -z "$(separate_window)" ]' 10 || fail "Alt+F4 did not close the separate window"

# The Address box: where the window's description puts it, beside the page,
# whose corner is the field's less its place in the page.
timeout 5 xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
read -r fx fy _ _ < <(find_box "$main" '#ff0000') || fail "the page's field is gone"
# In the client area (mainwindow/window_description.h) the pane's corner is
# at 10,33, the box at 439,5, 200x20.
xdotool mousemove $((fx - 40 + 429 + 100)) $((fy - 230 - 28 + 10)) click 1
xdotool key --clearmodifiers ctrl+a BackSpace
use_engine libpinyin
xdotool type --delay 100 nihao
xdotool key space
use_engine xkb:us::eng
printf '' | xclip -selection clipboard
xdotool key --clearmodifiers ctrl+a ctrl+c
wait_for '[ "$(xclip -o -selection clipboard 2>/dev/null)" = 你好 ]' 5 ||
  fail "the Address box holds '$(xclip -o -selection clipboard 2>/dev/null)', not 你好"
echo "ok: the Address box: 你好 committed"
stop_program

# The list on a page scrolled by 200 px.
start_program "$base/field.html?scrolled" "${desktop[@]}"
wait_caption "$main" "卷动200" "the scrolled page"
type_into_field "$main" "a page scrolled by 200 px" no
stop_program

# The session's locale Chinese, and GTK choosing the module for it.
start_program "$base/field.html" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 XMODIFIERS=@im=ibus
wait_caption "$main" "字段" "the page in a zh_CN.UTF-8 session"
echo "the module GTK chose for the zh_CN.UTF-8 session: $(grep -o 'im-[a-z0-9-]*\.so' "/proc/$pid/maps" | sort -u | tr '\n' ' ')"
type_into_field "$main" "a page's field in a zh_CN.UTF-8 session" no
stop_program
echo "ok: typing through IBus and libpinyin"
