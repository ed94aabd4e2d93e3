#!/usr/bin/env bash
# Checks the manual page: no warnings from mandoc and groff, its version example
# is the project's version, and its synopsis names every command word of the entry
# and every subcommand word of the inventory and journal commands.
# Usage: man_lint_test.sh <source dir> <project version>
set -euo pipefail
source=$1 version=$2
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

# The command words of the dispatch table, from its rows {"word", ...}.
words=$(sed -n '/^const Command kCommands\[\] = {/,/^};/p' "$source/src/app/main.cpp" |
  grep -oE '^ *\{"[a-z]+"' | tr -dc 'a-z\n')
[ "$(wc -l <<<"$words")" -ge 2 ] || fail "no command words found in src/app/main.cpp"
synopsis=$(sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' "$page")
# The subcommand words, from the comparisons that route them
# (words[0] == "rm" in the inventory, sub == "status" in the journal).
subwords=$(grep -ohE '(words\[0\]|sub) == "[a-z]+"' "$source/src/inventory/inventory.cpp" \
  "$source/src/journal/journal.cpp" | grep -oE '"[a-z]+"' | tr -d '"' | sort -u)
[ "$(wc -l <<<"$subwords")" -ge 2 ] || fail "no subcommand words found in src/inventory, src/journal"
for word in version $words $subwords; do
  grep -Eq "(^|[ .])$word( |\$)" <<<"$synopsis" || fail "the synopsis lacks \"$word\""
done
