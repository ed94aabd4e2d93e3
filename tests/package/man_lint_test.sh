#!/usr/bin/env bash
# Checks the manual page: no warnings from mandoc and groff, its version example
# is the project's version, and its synopsis shows every word the program
# routes: each command word, and each subcommand word together with its
# command word in one synopsis line. The words come from the program's own
# tables, through its hidden listing `korvane __complete --list`.
# Usage: man_lint_test.sh <source dir> <project version> <korvane binary>
set -euo pipefail
source=$1 version=$2 korvane=$3
page="$source/man/korvane.1"
fail() { echo "FAIL: $*" >&2; exit 1; }

linted=0
if command -v mandoc >/dev/null; then
  out=$(mandoc -T lint -W warning "$page" 2>&1 || true)
  [ -z "$out" ] || fail "mandoc: $out"
  linted=1
fi
if command -v groff >/dev/null; then
  out=$(groff -man -ww -z "$page" 2>&1 || true)
  [ -z "$out" ] || fail "groff: $out"
  linted=1
fi
if [ "$linted" = 0 ]; then
  echo "SKIP: neither mandoc nor groff is installed (scripts/setup test installs mandoc)"
  exit 77
fi

grep -qx "korvane vessa $version" "$page" ||
  fail "the version example does not show \"korvane vessa $version\""

# One line per command ("host") or subcommand ("host add").
listed=$("$korvane" __complete --list) || fail "$korvane __complete --list failed"
[ "$(wc -l <<<"$listed")" -ge 20 ] || fail "the program lists only: $listed"
# The synopsis as one line per .SY block holding its bold words (.B, .BR;
# the arguments are italic), roff's \- as a plain dash, padded with spaces
# so that a word is " word ".
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$page" | sed 's/\\-/-/g' |
  awk '/^\.SY/ { if (line != "") print line " "; line = ""; next }
       /^\.BR? / { line = line " " $0 }
       END { if (line != "") print line " " }')
[ "$(wc -l <<<"$synopsis")" -ge 10 ] || fail "no synopsis lines found in $page"
while read -r -a words; do
  found=0
  while IFS= read -r line; do
    found=1
    for word in "${words[@]}"; do
      [[ $line == *" $word "* ]] || { found=0; break; }
    done
    [ "$found" = 1 ] && break
  done <<<"$synopsis"
  [ "$found" = 1 ] || fail "the synopsis lacks \"${words[*]}\""
done <<<"$listed"
