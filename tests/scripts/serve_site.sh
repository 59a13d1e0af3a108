#!/usr/bin/env bash
# scripts/serve_site.py, the static host of ./scripts/web.sh, on a throwaway
# site: the headers that the page's service worker relies on, and a port that
# is taken (one line, or the next free port); web.sh's --port.
set -euo pipefail
SOURCE="$1"

scratch="$(mktemp -d)"
server=""
second=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  if [ -n "$second" ]; then kill "$second" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

site="$scratch/site"
mkdir -p "$site"
echo '<!DOCTYPE html>' >"$site/index.html"
echo '{}' >"$site/manifest.webmanifest"
printf '\0asm' >"$site/kelmoran.wasm"
echo '"use strict";' >"$site/kelmoran.js"
cp "$site/kelmoran.js" "$site/service-worker.js"

# The status line and headers of a GET of URL, with the request headers given
# as NAME:VALUE arguments; errors are answers too.
fetch() {
  python3 - "$@" <<'PY'
import sys, urllib.error, urllib.request
request = urllib.request.Request(sys.argv[1])
for header in sys.argv[2:]:
    name, _, value = header.partition(":")
    request.add_header(name, value.strip())
try:
    response = urllib.request.urlopen(request)
except urllib.error.HTTPError as error:
    response = error
except OSError:
    sys.exit(1)
print(f"HTTP/1.0 {response.status}")
print(str(response.headers).strip())
PY
}

# A free port: the kernel's choice for a socket bound to port 0.
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 "$SOURCE/scripts/serve_site.py" "$site" "$port" >"$scratch/out" 2>"$scratch/log" &
server=$!
for _ in $(seq 50); do
  fetch "http://127.0.0.1:$port/" >/dev/null && break
  sleep 0.1
done

# path | Cache-Control | Content-Type
while IFS='|' read -r path control type; do
  headers="$(fetch "http://127.0.0.1:$port$path")"
  grep -qi "^HTTP/[0-9.]* 200" <<<"$headers" || fail "$path: $(head -1 <<<"$headers")"
  grep -qix "Cache-Control: $control" <<<"$headers" ||
    fail "$path: $(grep -i '^Cache-Control' <<<"$headers" || echo no Cache-Control), not $control"
  grep -qi "^Content-Type: $type" <<<"$headers" ||
    fail "$path: $(grep -i '^Content-Type' <<<"$headers"), not $type"
done <<'EOF_CASES'
/|no-cache|text/html
/index.html|no-cache|text/html
/service-worker.js|no-cache|text/javascript
/manifest.webmanifest|no-cache|application/manifest+json
/kelmoran.js|no-cache|text/javascript
/kelmoran.js?v=0123456789abcdef|public, max-age=31536000, immutable|text/javascript
/kelmoran.wasm?v=0123456789abcdef|public, max-age=31536000, immutable|application/wasm
/kelmoran.wasm?x=1&v=0123456789abcdef|public, max-age=31536000, immutable|application/wasm
EOF_CASES

# A page asked for again with what the browser kept of it is confirmed unchanged.
modified="$(fetch "http://127.0.0.1:$port/" | sed -n 's/^Last-Modified: //Ip')"
status="$(fetch "http://127.0.0.1:$port/" "If-Modified-Since: $modified" | sed -n '1s/^HTTP\/1.0 //p')"
[ "$status" = 304 ] || fail "a revalidated page gave $status, not 304"
[ "$(cat "$scratch/out")" = "Serving the game on http://127.0.0.1:$port/ (Ctrl-C ends)" ] ||
  fail "the server said: $(cat "$scratch/out")"

# The port is taken now: asked for, it is one line of error and no server.
status=0
python3 "$SOURCE/scripts/serve_site.py" "$site" "$port" >"$scratch/taken.out" \
  2>"$scratch/taken.err" || status=$?
[ "$status" -eq 1 ] || fail "a taken port ended with status $status"
[ "$(cat "$scratch/taken.err")" = \
  "serve_site.py: port $port is taken by another program; choose another with --port N" ] ||
  fail "a taken port said: $(cat "$scratch/taken.err")"
[ ! -s "$scratch/taken.out" ] || fail "a taken port said it serves: $(cat "$scratch/taken.out")"

# With --next-free, the next free port above it, said plainly, and served.
python3 "$SOURCE/scripts/serve_site.py" "$site" "$port" --next-free >"$scratch/next.out" \
  2>"$scratch/next.err" &
second=$!
for _ in $(seq 50); do
  [ -s "$scratch/next.out" ] && break
  sleep 0.1
done
said="$(cat "$scratch/next.out")"
pattern='^Serving the game on http://127\.0\.0\.1:([0-9]+)/ \(port '"$port"' is taken\) \(Ctrl-C ends\)$'
[[ "$said" =~ $pattern ]] || fail "--next-free said: $said $(cat "$scratch/next.err")"
other="${BASH_REMATCH[1]}"
[ "$other" -gt "$port" ] || fail "--next-free took port $other, not one above $port"
headers="$(fetch "http://127.0.0.1:$other/")"
grep -qi '^HTTP/[0-9.]* 200' <<<"$headers" || fail "nothing served on $other: $headers"

# web.sh refuses a port that is no port before it installs or builds anything.
while IFS='|' read -r arguments expected; do
  read -ra words <<<"$arguments"
  status=0
  err="$(bash "$SOURCE/scripts/web.sh" "${words[@]}" 2>&1 >/dev/null)" || status=$?
  [ "$status" -eq 2 ] || fail "web.sh $arguments: status $status"
  [ "$err" = "web.sh: $expected"$'\n'"Usage: web.sh [--build | --port N]" ] ||
    fail "web.sh $arguments said: $err"
done <<'EOF_CASES'
--port|--port needs a port number
--port 0|--port needs a port number from 1 to 65535, not '0'
--port=65536|--port needs a port number from 1 to 65535, not '65536'
--port http|--port needs a port number from 1 to 65535, not 'http'
--serve|unknown argument '--serve'
EOF_CASES
echo "ok"
