# Shared by the set-up scripts: reads the Debian packages they need from
# debian/control, installs the missing ones, configures and builds.
# Sourced, not run.

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$REPO/build"

# The packages of debian/control's Build-Depends, the project's one list, for
# the build profiles given (nocheck, pkg.kelmoran.web, pkg.kelmoran.package),
# one a line: build-essential, which every build assumes, then of each entry
# whose restrictions the profiles meet the first alternative, without its
# version or architecture. debhelper reads its debhelper-compat entry only
# unmarked, so that entry counts as marked <!nocheck> <pkg.kelmoran.package>:
# playing needs no packaging tool.
control_packages() {
  awk -v active=" $* " '
    # A restriction list <a !b ...> holds when each of its terms does.
    function holds(list, terms, count, i, name) {
      count = split(list, terms, /[ \t]+/)
      for (i = 1; i <= count; i++) {
        if (terms[i] == "") continue
        name = terms[i]
        sub(/^!/, "", name)
        if ((index(active, " " name " ") > 0) == (substr(terms[i], 1, 1) == "!")) return 0
      }
      return 1
    }
    /^#/ { next }
    /^[^ \t]/ { inside = /^Build-Depends:/ }
    inside { sub(/^Build-Depends:/, ""); field = field " " $0 }
    END {
      print "build-essential"
      count = split(field, entries, ",")
      for (e = 1; e <= count; e++) {
        entry = entries[e]
        lists = 0
        meets = 0
        while (match(entry, /<[^>]*>/)) {
          lists++
          if (holds(substr(entry, RSTART + 1, RLENGTH - 2))) meets = 1
          entry = substr(entry, 1, RSTART - 1) substr(entry, RSTART + RLENGTH)
        }
        if (entry ~ /^[ \t]*debhelper-compat[ (]/) {
          lists++
          if (holds("!nocheck") || holds("pkg.kelmoran.package")) meets = 1
        }
        if (lists > 0 && !meets) continue
        sub(/\|.*/, "", entry)
        gsub(/\([^)]*\)|\[[^]]*\]|:[a-z]+|[ \t]/, "", entry)
        if (entry != "") print entry
      }
    }' "$REPO/debian/control"
}

# Those of the packages named that are missing: neither installed nor
# provided by an installed package (debhelper provides debhelper-compat).
missing_packages() {
  printf '%s\n' "$@" | grep -Fxv -f <(dpkg-query -W \
    -f='${db:Status-Abbrev} ${Package} ${Provides}\n' 2>/dev/null | awk '
      $1 == "ii" {
        line = $0
        gsub(/\([^)]*\)|:[a-z0-9]+/, "", line)
        count = split(line, names, /[ ,]+/)
        for (i = 2; i <= count; i++) if (names[i] != "") print names[i]
      }')
}

# apt-get as root, or through sudo for a normal user; never asks questions.
install_missing() {
  local missing
  mapfile -t missing < <(missing_packages "$@" || true)
  if [ "${#missing[@]}" -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local -a root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "These packages are missing and sudo is not there: ${missing[*]}" >&2
      echo "Run this script as root, or install them first." >&2
      exit 1
    fi
    root=(sudo)
  fi
  "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null
  "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}" </dev/null
}

# Runs a command as the owner of the repository when the script runs as root
# for someone else (through sudo), so that the build and the scores stay theirs.
as_owner() {
  local owner entry
  owner="$(stat -c %u "$REPO")"
  if [ "$(id -u)" -eq 0 ] && [ "$owner" -ne 0 ] && entry="$(getent passwd "$owner")"; then
    runuser -u "$(cut -d: -f1 <<<"$entry")" -- env HOME="$(cut -d: -f6 <<<"$entry")" "$@"
  else
    "$@"
  fi
}

# Configures build/ with these CMake options; play.sh and test.sh share the
# folder, so each names the parts it wants.
configure() {
  as_owner cmake -S "$REPO" -B "$BUILD" -G Ninja "$@"
}

build() {
  as_owner cmake --build "$BUILD" "$@"
}
