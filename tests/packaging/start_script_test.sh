#!/usr/bin/env bash
# The start script runs a per-user copy of an installation it may not write to.
# The copy must follow the installed files by content: an upgrade whose files
# carry older times than the copy still replaces it, a copy the program has
# updated itself runs until the installation changes, and a reinstall of the
# same files leaves it alone.
# Arguments: the configured start script, the program's file name.
set -euo pipefail
script=$1
exe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# The layout the script expects: bin/ beside lib/velmora-player.
mkdir -p "$work/usr/bin" "$work/usr/lib/velmora-player" "$work/home"
cp "$script" "$work/usr/bin/velmora-player"
chmod 755 "$work/usr/bin/velmora-player"
dist="$work/usr/lib/velmora-player"

# Root may write anywhere, so the installation must be read-only to someone:
# as root the script runs as nobody.
run_as=()
if [[ $(id -u) -eq 0 ]]; then
  chown nobody "$work/home"
  run_as=(runuser -u nobody --)
fi

install_program() {  # install_program TEXT [TOUCH-DATE]
  chmod u+w "$dist"
  printf '#!/bin/sh\necho %s\n' "$1" >"$dist/$exe"
  printf '<html>%s</html>\n' "$1" >"$dist/main.htm"
  chmod 755 "$dist/$exe"
  [[ -n "${2:-}" ]] && touch -d "$2" "$dist/$exe" "$dist/main.htm"
  chmod 555 "$dist"
}

failures=0
expect() {  # expect WHAT OUTPUT
  local got
  got=$("${run_as[@]}" env -i PATH=/usr/bin:/bin HOME="$work/home" "$work/usr/bin/velmora-player")
  if [[ "$got" == "$2" ]]; then
    echo "ok: $1"
  else
    echo "FAILED: $1: ran '$got', expected '$2'" >&2
    failures=$((failures + 1))
  fi
}
copy="$work/home/.local/share/velmora-player"

install_program package-1
expect "first start runs the installed program" package-1
[[ -f "$copy/config.ini" ]] || { echo "FAILED: no settings seeded" >&2; failures=$((failures + 1)); }

# The program replaces its own copy (a signed self-update).
"${run_as[@]}" sh -c "printf '#!/bin/sh\necho self-updated\n' >'$copy/$exe'"
expect "a self-updated copy runs" self-updated

install_program package-1 "2030-01-01"
expect "a reinstall of the same files keeps the self-updated copy" self-updated

install_program package-2 "2001-01-01"
expect "an upgrade with files older than the copy replaces it" package-2
grep -q package-2 "$copy/main.htm" || { echo "FAILED: main.htm not refreshed" >&2; failures=$((failures + 1)); }

"${run_as[@]}" rm -f "$copy/$exe"
expect "a missing copy is made again" package-2

exit $((failures > 0))
