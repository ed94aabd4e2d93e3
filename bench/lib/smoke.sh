# The check of bench/run --smoke: every part that was asked for printed its
# figures. Sourced by bench/run; reads $BENCH_FIGURES and $work/scale.txt.

smoke_check() {
  local part missing=0
  declare -A section=([commands]="^Commands" [replication]="^Replication" [merge]="^Merge"
                       [abgleich]="^Abgleich" [web]="^Web, wrk" [limits]="^Web under hostile clients"
                       [tools]="^Tools" [auswertung]="^Auswertung")
  for part in commands replication merge abgleich web limits tools auswertung; do
    wanted "$part" || continue
    if ! grep -q "${section[$part]}" "$BENCH_FIGURES"; then
      note "smoke: the $part part printed no figures"
      missing=1
    fi
  done
  if wanted scale && ! grep -q "^  size" "$work/scale.txt" 2>/dev/null; then
    note "smoke: the scale part printed no table"
    missing=1
  fi
  # A figure that came out empty or as a dash on our side means a part broke.
  if awk -F'\t' '$3 == "" || $3 == "-" || $3 ~ /^0(\.0+)? / { bad = 1 } END { exit !bad }' "$BENCH_FIGURES"; then
    note "smoke: a figure of korvane's is empty"
    missing=1
  fi
  [ "$missing" = 0 ] || exit 1
  note "smoke: every part ran and printed its figures"
}
