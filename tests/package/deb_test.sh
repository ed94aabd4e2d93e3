#!/usr/bin/env bash
# Builds the Debian package from a build tree with cpack in a fresh temporary
# folder, unpacks it and checks the binary, its declared dependencies and files.
# Usage: deb_test.sh <build dir> <project version> <source dir>
set -euo pipefail
build=$1 version=$2 source=$3

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/setup test installs it)"
    exit 77
  fi
done

fail() { echo "FAIL: $*" >&2; exit 1; }

# Everything cpack writes (its _CPack_Packages staging folder included) stays
# in this folder, so neither the source tree nor the build tree collects files
# and two runs never share one.
work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >cpack.log 2>&1; then
  cat cpack.log >&2
  fail "cpack could not build the package"
fi

arch=$(dpkg --print-architecture)
deb="$work/out/korvane_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(cd out && ls -- *.deb 2>/dev/null)"

# The control fields.
info=$(dpkg-deb -I "$deb")
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korvane ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the project is $version"
[ "$(field Section)" = admin ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for lib in libsqlite3-0 libc6 libcpp-httplib0.11; do
  # A whole package name in the comma-separated list, with or without a version.
  grep -Eq "(^|, )$lib( |,|\$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# Only the program, the manual page and their folders, all under /usr.
stray=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -vx '\./' || true)
[ -z "$stray" ] || fail "files outside /usr: $stray"

root="$work/root"
dpkg-deb -x "$deb" "$root"
page="$root/usr/share/man/man1/korvane.1.gz"
[ -f "$page" ] || fail "no usr/share/man/man1/korvane.1.gz in the package"
gzip -dc "$page" | cmp -s - "$source/man/korvane.1" || fail "the packaged manual page differs from man/korvane.1"

# The unpacked program loads the web module it carries: a malformed address
# is refused by the module's code, after its start-up line, without listening.
mkdir serve
serve_out=$(cd serve && KORVANE_DB="$work/serve/s.db" "$root/usr/bin/korvane" serve "kein-port" 2>&1 || true)
grep -q '^Korvane-Overview (read-only) auf http://kein-port' <<<"$serve_out" ||
  fail "serve from the package did not start: $serve_out"
grep -q '^fehler: listen tcp: Adresse "kein-port": Port fehlt' <<<"$serve_out" ||
  fail "serve from the package: $serve_out"

# The unpacked binary answers the version question without a store: run it in
# an empty folder and make sure no store file appears there.
mkdir run
version_line=$(cd run && env -u KORVANE_DB "$root/usr/bin/korvane" version)
[ "$version_line" = "korvane vessa $version" ] || fail "version printed: $version_line"
[ -z "$(ls -A run)" ] || fail "version left files behind: $(ls -A run)"

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
echo "Depends: $depends"
