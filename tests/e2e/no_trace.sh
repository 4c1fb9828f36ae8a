#!/usr/bin/env bash
# A session of the real program under a fresh home, fresh XDG folders and a
# fresh temporary folder (no_trace_session: saving, printing, previewing,
# page setup, a download, a crash) leaves nothing behind but the files the
# user saved. A recent-files list that was there before is left as it was.
# Run twice: with a runtime folder, and without one (the engine's sandbox
# then works in the cache folder).
set -euo pipefail
session="$1"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/loopback.sh"

# Every file below the places, with its type, size and time of change, so
# that a file written over shows as well as a new one.
listing() {
  local place
  for place in "$@"; do
    [ -d "$place" ] && find "$place" ! -type d -printf '%p %y %s %T@\n'
  done | sort
}

# Processes that still run with the session's folders.
session_processes() {
  grep -lsF "$run/" /proc/[0-9]*/environ 2>/dev/null | grep -v "^/proc/$$/" || true
}

run_session() { # name, with a runtime folder (yes/no)
  run="$work/$1"
  local home="$run/home" saved="$run/home/saved"
  mkdir -p "$home" "$saved" "$run/config" "$run/cache" "$run/data" "$run/state" "$run/tmp"
  mkdir -m 700 "$run/runtime"
  # Somebody's list of recent files, from other programs.
  cat >"$run/data/recently-used.xbel" <<'XBEL'
<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks" xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///etc/hostname" added="2026-12-01T10:00:00Z" modified="2026-12-01T10:00:00Z" visited="2026-12-01T10:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="text/plain"/>
      <bookmark:applications><bookmark:application name="editor" exec="editor %u" modified="2026-12-01T10:00:00Z" count="1"/></bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
XBEL
  local places=("$home" "$run/config" "$run/cache" "$run/data" "$run/state" "$run/runtime" "$run/tmp")
  listing "${places[@]}" >"$run/before"

  local runtime=(XDG_RUNTIME_DIR="$run/runtime")
  [ "$2" = no ] && runtime=(-u XDG_RUNTIME_DIR)
  env "${runtime[@]}" HOME="$home" XDG_CONFIG_HOME="$run/config" XDG_CACHE_HOME="$run/cache" \
    XDG_DATA_HOME="$run/data" XDG_STATE_HOME="$run/state" TMPDIR="$run/tmp" \
    "$session" "$base" "$saved" >"$run/log" 2>&1 &
  pid=$!
  local status=0
  wait "$pid" || status=$?
  pid=""
  if [ "$status" -ne 0 ]; then
    echo "$1: the session failed (status $status):"
    cat "$run/log"
    return 1
  fi
  # The engine's processes end with the program; give them time to go.
  for _ in $(seq 300); do [ -z "$(session_processes)" ] && break; sleep 0.1; done

  listing "${places[@]}" >"$run/after"
  local expected
  expected="$(printf '%s\n' "$saved/download.bin" "$saved/page.html" "$saved/page.mht" "$saved/printed.pdf" | sort)"
  local left
  left="$(comm -13 "$run/before" "$run/after" | cut -d' ' -f1)"
  if [ "$left" != "$expected" ]; then
    echo "$1: the run left behind more (or less) than the files the user saved."
    echo "places looked at:"; printf '  %s\n' "${places[@]}"
    echo "new or changed files:"; comm -13 "$run/before" "$run/after" | sed 's/^/  /'
    echo "files gone or changed:"; comm -23 "$run/before" "$run/after" | sed 's/^/  /'
    echo "expected only:"; printf '  %s\n' $expected
    echo "the session's log:"; sed 's/^/  /' "$run/log"
    return 1
  fi
  echo "ok: $1 left only the files the user saved"
}

run_session with-runtime-folder yes
run_session without-runtime-folder no
