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
for lib in libsqlite3-0 libc6; do
  # A whole package name in the comma-separated list, with or without a version.
  grep -Eq "(^|, )$lib( |,|\$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
# The web overview is part of the program: no HTTP, TLS or Boost library.
if grep -Eiq 'httplib|libssl|boost' <<<"$depends"; then fail "Depends names a web library: $depends"; fi

# Only the program, the manual page and their folders, all under /usr.
stray=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -vx '\./' || true)
[ -z "$stray" ] || fail "files outside /usr: $stray"

root="$work/root"
dpkg-deb -x "$deb" "$root"
page="$root/usr/share/man/man1/korvane.1.gz"
[ -f "$page" ] || fail "no usr/share/man/man1/korvane.1.gz in the package"
gzip -dc "$page" | cmp -s - "$source/man/korvane.1" || fail "the packaged manual page differs from man/korvane.1"

# The unpacked program serves the overview on its own.
mkdir serve
port=18500
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
(cd serve && KORVANE_DB="$work/serve/s.db" exec "$root/usr/bin/korvane" serve "127.0.0.1:$port" >serve.log 2>&1) &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
# One request in a subshell of its own, whose descriptors go with it.
fetch() {
  exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
  printf 'GET /api/hosts HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n' >&3
  cat <&3
}
answer=""
for ((i = 0; i < 100; i++)); do
  answer=$(fetch 2>/dev/null) && break
  sleep 0.1
done
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
grep -q '^Korvane-Overview (read-only) auf http://127.0.0.1:' serve/serve.log ||
  fail "serve from the package did not start: $(cat serve/serve.log)"
[[ "$answer" == "HTTP/1.1 200 OK"* && "$answer" == *$'\r\n\r\n[]' ]] ||
  fail "serve from the package answered: $answer"

# The unpacked binary answers the version question without a store: run it in
# an empty folder and make sure no store file appears there.
mkdir run
version_line=$(cd run && env -u KORVANE_DB "$root/usr/bin/korvane" version)
[ "$version_line" = "korvane vessa $version" ] || fail "version printed: $version_line"
[ -z "$(ls -A run)" ] || fail "version left files behind: $(ls -A run)"

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
echo "Depends: $depends"
