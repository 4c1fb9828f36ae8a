# Sourced by the end-to-end checks: a scratch folder $work and the loopback
# page server on $base, both gone when the check ends, as is the program
# whose id the check keeps in $pid.
work="$(mktemp -d)"
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$(dirname "${BASH_SOURCE[0]}")/../../bench/loopback_server.py" --named-pages-only >"$work/port" &
server=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port="$(head -n1 "$work/port")"
base="http://127.0.0.1:$port"
