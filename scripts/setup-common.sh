# Shared by play.sh and test.sh: installs missing Debian packages, configures and builds.
# Sourced, not run.

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$REPO/build"

missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$package"
    fi
  done
}

# apt-get as root, or through sudo for a normal user; never asks questions.
install_missing() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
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
