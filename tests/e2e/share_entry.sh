#!/usr/bin/env bash
# --share-entry against a real hall on loopback: a game recorded headless is
# entered with the name, score and level of its table; the same game again, a
# damaged recording, a missing one and one too large are refused with their
# reasons; a hall that is not there says so; an https hall is reached through
# TLS, its certificate checked; the game itself loads no HTTP or TLS
# library. The hall is the build's (KELMORAN_HALL).
# shellcheck source=tests/e2e/rewrite_common.bash
source "$(dirname "$0")/rewrite_common.bash"
HALL="${KELMORAN_HALL:?the hall server of the build}"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

freePort() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# Until something listens on the port, for at most 10 s.
waitForPort() {
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  fail "nothing listens on port $1"
}

# The hall client is a program of its own: the game's process loads no HTTP
# or TLS library, which would take some 4 MB of its memory.
if ldd "$BINARY" | grep -E 'libssl|libcrypto|httplib|brotli'; then
  fail "the game loads the libraries above"
fi

# A game that enters the table of low scores as "Sharer", recorded headless.
play="$run"
qualifying_script Sharer >"$scratch/game.txt"
(cd "$play" && "$BINARY" --headless --script "$scratch/game.txt" --record "$scratch/game.kmr") ||
  fail "the game was not recorded"
line="$(head -n 1 "$play/hi.dat" | tr -d '\r')"
[[ "$line" =~ ^Sharer\ +([0-9])\ ([0-9]{5})([0-9]*)$ ]] || fail "the game made no entry: $line"
score=$((10#${BASH_REMATCH[2]}))
level="${BASH_REMATCH[1]}${BASH_REMATCH[3]}"
cp "$scratch/game.kmr" "$play/hi.dat.1.kmr"
# The same game with one byte of its keys flipped.
python3 - "$scratch/game.kmr" "$play/hi.dat.2.kmr" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[len(data) // 2] ^= 0x55
open(sys.argv[2], "wb").write(data)
PY

port="$(freePort)"
"$HALL" --listen "127.0.0.1:$port" --database "$scratch/hall.sqlite" >"$scratch/hall.log" 2>&1 &
pids+=($!)
waitForPort "$port"
url="http://127.0.0.1:$port"

share() {
  set +e
  (cd "$play" && "$BINARY" --share-entry "$@" >"$scratch/out" 2>"$scratch/err")
  status=$?
  set -e
  out="$(cat "$scratch/out")"
  err="$(cat "$scratch/err")"
}
expect() {
  local what="$1" status_wanted="$2" out_pattern="$3" err_pattern="$4"
  [ "$status" = "$status_wanted" ] || fail "$what: status $status ($out / $err)"
  [[ "$out" =~ $out_pattern ]] || fail "$what: standard output '$out'"
  [[ "$err" =~ $err_pattern ]] || fail "$what: standard error '$err'"
}

share 1 --hall "$url"
expect "the game" 0 "^The hall at $url has entered entry 1 as number [0-9]+: \"Sharer\", $score points, level $level\.$" "^$"
share 1 --hall "$url/"
expect "the same game again" 1 "^$" "^kelmoran: the hall at $url did not enter entry 1 \(422\): .+$"
share 2 --hall "$url"
expect "a damaged recording" 1 "^$" "^kelmoran: the hall at $url did not enter entry 2 \(422\): .+$"
share 3 --hall "$url"
expect "an entry without a recording" 1 "^$" "^kelmoran: entry 3 has no recording \(hi\.dat\.3\.kmr\)$"
truncate -s $((8 * 1024 * 1024 + 1)) "$play/hi.dat.4.kmr"
share 4 --hall "$url"
expect "a file larger than a recording" 1 "^$" "^kelmoran: hi\.dat\.4\.kmr: larger than 8 MiB"
share 2 --hall "$url/api/entries"
expect "a URL with a path" 2 "^$" "^kelmoran: option '--hall' needs an http:// or https:// URL"
absent="$(freePort)"
share 1 --hall "http://127.0.0.1:$absent"
expect "no hall" 1 "^$" "^kelmoran: cannot reach the hall at http://127.0.0.1:$absent: could not connect$"

# https: the same hall behind a TLS end of our own with a certificate made
# here, refused until the system's certificates (SSL_CERT_FILE) hold it.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$scratch/key.pem" -out "$scratch/cert.pem" \
  -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>/dev/null
tls="$(freePort)"
python3 - "$tls" "$port" "$scratch/cert.pem" "$scratch/key.pem" <<'PY' &
import socket, ssl, sys, threading
listen, target, cert, key = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = socket.create_server(("127.0.0.1", listen))
def pipe(source, sink):
    try:
        while data := source.recv(65536):
            sink.sendall(data)
    except OSError:
        pass
    for end in (source, sink):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
while True:
    client, _ = server.accept()
    try:
        secure = context.wrap_socket(client, server_side=True)
    except (ssl.SSLError, OSError):
        client.close()
        continue
    hall = socket.create_connection(("127.0.0.1", target))
    threading.Thread(target=pipe, args=(secure, hall), daemon=True).start()
    threading.Thread(target=pipe, args=(hall, secure), daemon=True).start()
PY
pids+=($!)
waitForPort "$tls"
share 2 --hall "https://127.0.0.1:$tls"
expect "an unknown certificate" 1 "^$" "^kelmoran: cannot reach the hall at https://127.0.0.1:$tls: its certificate could not be verified$"
SSL_CERT_FILE="$scratch/cert.pem" share 1 --hall "https://127.0.0.1:$tls"
expect "a trusted certificate" 1 "^$" "^kelmoran: the hall at https://127.0.0.1:$tls did not enter entry 1 \(422\): .+$"
echo "ok"
