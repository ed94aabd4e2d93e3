#!/usr/bin/env bash
# Builds the Debian package from a build tree with cpack in a fresh temporary
# folder, unpacks it and checks the binary, its declared dependencies and
# files, and that lintian reports neither an error nor a warning on it; checks
# the service's unit with systemd-analyze (verify, and an exposure of 2.0 or
# lower). Also checks that `cmake --install` puts the same files under a prefix.
# Usage: deb_test.sh <build dir> <project version> <source dir>
set -euo pipefail
build=$1 version=$2 source=$3

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg dpkg-parsechangelog lintian systemd-analyze; do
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
[ "$(field Recommends)" = git ] || fail "Recommends: $(field Recommends) (abgleich runs git)"
# The web overview is part of the program: no HTTP, TLS or Boost library.
# libssl3 is the package of OpenSSL's libcrypto, which the program links for
# the SHA-256 of stored items (that it links no libssl.so the program test
# OneProgram checks); any other libssl package would be the TLS library.
if grep -Eiq 'httplib|boost' <<<"$depends" ||
   grep -Eq '(^|, )libssl' <<<"${depends//libssl3/}"; then
  fail "Depends names a web library: $depends"
fi

# Debian's own checks: any error or warning fails (so does lintian failing to
# run); informational and pedantic tags are shown. lintian's standard error
# only says that it runs as root.
lintian_status=0
lintian_out=$(lintian --display-info --pedantic --fail-on error,warning "$deb" 2>lintian.err) ||
  lintian_status=$?
echo "lintian:"; sed 's/^/  /' <<<"$lintian_out"
if [ "$lintian_status" != 0 ] || grep -Eq '^[EW]: ' <<<"$lintian_out"; then
  cat lintian.err >&2
  fail "lintian reports errors or warnings (status $lintian_status)"
fi

# Exactly these files, all under /usr but the service's settings, each as the
# tree has it; the settings are a conffile.
expected_files='./etc/default/korvane
./usr/bin/korvane
./usr/lib/systemd/system/korvane-abgleich.service
./usr/lib/systemd/system/korvane-abgleich.timer
./usr/lib/systemd/system/korvane.service
./usr/share/bash-completion/completions/korvane
./usr/share/doc/korvane/changelog.gz
./usr/share/doc/korvane/copyright
./usr/share/korvane/ansible-inventory
./usr/share/man/man1/korvane.1.gz'
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$files" = "$expected_files" ] || fail "the package holds: $files"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/default/korvane ||
  fail "/etc/default/korvane is no conffile"
[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'inst$|rm$')" ] ||
  fail "the package has maintainer scripts: the service must not be enabled on installation"

root="$work/root"
dpkg-deb -x "$deb" "$root"
# The documents, the manual page and the completion match their sources.
check_files() {
  local prefix=$1 where=$2
  gzip -dc "$prefix/share/man/man1/korvane.1.gz" | cmp -s - "$source/man/korvane.1" ||
    fail "$where: the manual page differs from man/korvane.1"
  gzip -dc "$prefix/share/doc/korvane/changelog.gz" | cmp -s - "$source/packaging/changelog" ||
    fail "$where: the changelog differs from packaging/changelog"
  cmp -s "$prefix/share/bash-completion/completions/korvane" "$source/completion/korvane.bash" ||
    fail "$where: the completion differs from completion/korvane.bash"
  cmp -s "$prefix/lib/systemd/system/korvane.service" "$source/packaging/korvane.service" ||
    fail "$where: the unit differs from packaging/korvane.service"
  for unit in korvane-abgleich.service korvane-abgleich.timer; do
    cmp -s "$prefix/lib/systemd/system/$unit" "$source/packaging/$unit" ||
      fail "$where: the unit differs from packaging/$unit"
  done
  cmp -s "$prefix/../etc/default/korvane" "$source/packaging/korvane.default" ||
    fail "$where: /etc/default/korvane differs from packaging/korvane.default"
  cmp -s "$prefix/share/korvane/ansible-inventory" "$source/packaging/ansible-inventory" ||
    fail "$where: the inventory script differs from packaging/ansible-inventory"
  [ -x "$prefix/share/korvane/ansible-inventory" ] || fail "$where: the inventory script is not executable"
  local copyright="$prefix/share/doc/korvane/copyright"
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" ||
    fail "$where: the copyright file is not in the machine-readable format"
  # The licence text of LICENSE, as the copyright file indents it.
  sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' |
    cmp -s - <(sed '1,/^Copyright (c)/d' "$source/LICENSE" | sed '/./,$!d') ||
    fail "$where: the copyright file does not carry the text of LICENSE"
}
check_files "$root/usr" package
changelog_version=$(gzip -dc "$root/usr/share/doc/korvane/changelog.gz" |
  dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's newest entry is $changelog_version, the project is $version"

# The service's unit: systemd checks it (with the unpacked binary and manual
# page in place of the installed ones), and rates its exposure.
sed "s|/usr/bin/korvane|$root/usr/bin/korvane|" "$root/usr/lib/systemd/system/korvane.service" \
  >"$work/korvane.service"
verify_out=$(MANPATH="$root/usr/share/man" systemd-analyze verify "$work/korvane.service" 2>&1) ||
  fail "systemd-analyze verify: $verify_out"
[ -z "$verify_out" ] || fail "systemd-analyze verify: $verify_out"
exposure=$(systemd-analyze security --offline=true "$work/korvane.service" 2>&1 |
  sed -n 's/.*Overall exposure level for korvane.service: \([0-9.]*\).*/\1/p')
[ -n "$exposure" ] || fail "systemd-analyze security rated nothing"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || fail "the unit's exposure is $exposure, above 2.0"
echo "unit: exposure $exposure"

# The team's service and its timer: systemd checks both together (the
# timer names the service), and rates the service's exposure; it reaches the
# network and writes the store, so it may rate higher than the overview.
for unit in korvane-abgleich.service korvane-abgleich.timer; do
  sed "s|/usr/bin/korvane|$root/usr/bin/korvane|" "$root/usr/lib/systemd/system/$unit" >"$work/$unit"
done
verify_out=$(MANPATH="$root/usr/share/man" systemd-analyze verify "$work/korvane-abgleich.service" \
  "$work/korvane-abgleich.timer" 2>&1) || fail "systemd-analyze verify: $verify_out"
[ -z "$verify_out" ] || fail "systemd-analyze verify: $verify_out"
exposure=$(systemd-analyze security --offline=true "$work/korvane-abgleich.service" 2>&1 |
  sed -n 's/.*Overall exposure level for korvane-abgleich.service: \([0-9.]*\).*/\1/p')
[ -n "$exposure" ] || fail "systemd-analyze security rated nothing for korvane-abgleich.service"
awk -v e="$exposure" 'BEGIN { exit !(e <= 3.0) }' ||
  fail "korvane-abgleich.service's exposure is $exposure, above 3.0"
echo "abgleich unit: exposure $exposure"

# cmake --install puts the same files under a prefix of one's choice, and
# the settings in /etc below DESTDIR.
DESTDIR="$work/dest" cmake --install "$build" --prefix /usr >install.log 2>&1 ||
  { cat install.log >&2; fail "cmake --install"; }
installed=$(cd "$work/dest" && find . -type f | sort)
[ "$installed" = "$expected_files" ] || fail "cmake --install put: $installed"
check_files "$work/dest/usr" "cmake --install"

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
