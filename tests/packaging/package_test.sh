#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks what apt and a
# user see of it: it depends on the player's parts rather than on the player's
# whole interface, names a real maintainer, and its change log is dated by the
# build. Arguments: the build folder.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
deb=$(ls "$work"/*.deb)
failures=0
check() {  # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
check "depends on the player program, its library and its outputs" \
  bash -c '[[ "$1" == *vlc-bin* && "$1" == *libvlc5* && "$1" == *vlc-plugin-base* && "$1" == *vlc-plugin-video-output* ]]' _ "$depends"
check "does not depend on the vlc package (its Qt interface)" \
  bash -c '! tr "," "\n" <<<"$1" | grep -Eq "^ *vlc( |$)"' _ "$depends"

maintainer=$(dpkg-deb -f "$deb" Maintainer)
echo "Maintainer: $maintainer"
check "the maintainer is the project's, with an address off this machine" \
  bash -c '[[ "$1" == "Velmora Player"*"<"*@*.*">" && "$1" != *@localhost* ]]' _ "$maintainer"

mkdir "$work/tree"
dpkg-deb -x "$deb" "$work/tree"
entry=$(gzip -dc "$work/tree/usr/share/doc/velmora-player/changelog.gz" | grep -m1 '^ -- ')
echo "Change log: $entry"
year=$(date -u ${SOURCE_DATE_EPOCH:+-d @$SOURCE_DATE_EPOCH} +%Y)
check "the change log is signed by the maintainer and dated by the build" \
  bash -c '[[ "$1" == " -- $2  "*" $3 "* ]]' _ "$entry" "$maintainer" "$year"

exit $((failures > 0))
