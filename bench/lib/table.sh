# Collects the benchmark's figures and prints them as one table: each of
# korvane's figures beside the reference's, their ratio and the target.
# Sourced by bench/run; figures go to $BENCH_FIGURES, one tab-separated line each:
#   section  figure  ours  reference  ratio  target  (target: "<=1.5" or ">=2")

# record SECTION FIGURE OURS REFERENCE RATIO TARGET
record() {
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$BENCH_FIGURES"
}

# thousands N: 50000 as 50,000.
thousands() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }

# ratio A B: A / B with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'; }

# ms SECONDS / us SECONDS: a time for the table.
ms() { awk -v s="$1" 'BEGIN { v = s * 1000; printf (v < 10 ? "%.2f ms" : (v < 100 ? "%.1f ms" : "%.0f ms")), v }'; }
secs() { awk -v s="$1" 'BEGIN { printf (s < 10 ? "%.2f s" : "%.1f s"), s }'; }

# Whether a ratio meets its target ("<=1.5": at most, ">=2": at least).
verdict() {
  awk -v r="$1" -v t="$2" 'BEGIN {
    if (r == "-" || t == "" || t == "-") { print ""; exit }
    op = substr(t, 1, 2); v = substr(t, 3) + 0
    ok = (op == "<=") ? (r + 0 <= v) : (r + 0 >= v)
    print ok ? "met" : "MISSED"
  }'
}

print_table() {
  local section figure ours ref r target last=""
  printf '%-46s %20s %20s %7s %7s  %s\n' "" korvane reference ratio target ""
  while IFS=$'\t' read -r section figure ours ref r target; do
    if [ "$section" != "$last" ]; then
      printf '%s\n' "$section"
      last=$section
    fi
    local shown_ratio=$r shown_target=${target/<=/≤}
    [ "$r" = "-" ] || shown_ratio="${r}x"
    shown_target=${shown_target/>=/≥}
    [ "$target" = "-" ] || shown_target="${shown_target}x"
    # printf counts bytes: pad by characters instead, so ≤, µ and … line up.
    printf '  %s %s %s %s %s  %s\n' "$(pad_right 44 "$figure")" "$(pad_left 20 "$ours")" \
      "$(pad_left 20 "$ref")" "$(pad_left 7 "$shown_ratio")" "$(pad_left 7 "$shown_target")" \
      "$(verdict "$r" "$target")"
  done <"$BENCH_FIGURES"
}

pad_left() { local n=$(($1 - ${#2})); [ $n -gt 0 ] || n=0; printf '%*s%s' "$n" "" "$2"; }
pad_right() { local n=$(($1 - ${#2})); [ $n -gt 0 ] || n=0; printf '%s%*s' "$2" "$n" ""; }
