#!/usr/bin/env bash
# scripts/serve_site.py, the static host of ./scripts/web.sh, on a throwaway
# site: the headers that the page's service worker relies on.
set -euo pipefail
SOURCE="$1"

scratch="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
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
python3 "$SOURCE/scripts/serve_site.py" "$site" "$port" 2>"$scratch/log" &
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
echo "ok"
