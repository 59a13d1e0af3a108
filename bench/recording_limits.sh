#!/usr/bin/env bash
# The memory and time that a recording at the limits takes to be refused or
# replayed: a file of the largest size all poll tokens (a run and an event
# each), and a few bytes of runs of one event up to the events' limit. Prints
# each one's peak resident memory and time. Usage: bench/recording_limits.sh BINARY
set -euo pipefail
BINARY="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'wait 1\n' >script.txt
"$BINARY" --headless --script script.txt --record small.kmr >/dev/null 2>&1 || true
python3 - <<'PYEOF'
import struct, zlib

start = open("small.kmr", "rb").read()
header_end = 10 + 7 + struct.unpack("<I", start[11:15])[0] + 4
header, crc = start[:header_end], struct.unpack("<I", start[header_end - 4:header_end])[0]

def varint(value):
    out = b""
    while value >= 0x80:
        out += bytes([0x80 | (value & 0x7F)])
        value >>= 7
    return out + bytes([value])

def data_block(tokens):
    head = b"D" + struct.pack("<I", len(tokens))
    head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
    return head + tokens + struct.pack("<I", zlib.crc32(head + tokens, crc))

largest = 8 << 20
open("polls.kmr", "wb").write(header + data_block(b"\x41" * (largest - header_end - 11)))
open("runs.kmr", "wb").write(header + data_block(b"\x41\x00" + (b"\x48" + varint(1 << 20)) * 15))
PYEOF
for file in polls.kmr runs.kmr; do
  /usr/bin/time -f "$file ($(stat -c %s "$file") bytes): %M KB peak resident, %e s" \
    "$BINARY" --replay "$file" --headless 2>&1 >/dev/null | tail -1 || true
done
