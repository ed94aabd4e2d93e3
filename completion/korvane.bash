# bash completion for korvane                               -*- shell-script -*-
#
# korvane itself says what fits at the word being completed, from the same
# tables it routes its commands by: `korvane __complete <n> <word>...` gets
# the words of the line after the program name, simple quoting removed, and
# the position of the word being completed, and answers "words" with the
# candidates, one per line, or "files" for a file name. Names from the store
# come from the store file that the configuration names only when that file
# exists: completing never creates a store. This script only filters the
# candidates by what is typed and quotes them for the shell.

# The program as typed (a path such as build/korvane included), else the
# one on PATH.
_korvane_program() {
  local program=${COMP_WORDS[0]}
  [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
  if [[ $program == */* && -x $program ]]; then
    printf '%s' "$program"
  else
    printf '%s' korvane
  fi
}

# A word as the shell will pass it, for the simple quotings: '...', "..."
# and backslashes. Nothing is evaluated.
_korvane_dequote() {
  local word=$1
  case $word in
    \'*\') word=${word:1:${#word}-2} ;;
    \"*\") word=${word:1:${#word}-2} ;;
    *\\*) word=$(printf '%s' "$word" | sed 's/\\\(.\)/\1/g') ;;
  esac
  printf '%s' "$word"
}

# Adds to COMPREPLY each candidate that starts with the current word,
# quoted for the shell where it needs quoting.
_korvane_offer() {
  local prefix value quoted
  prefix=$(_korvane_dequote "${COMP_WORDS[COMP_CWORD]}")
  for value in "$@"; do
    [[ $value == "$prefix"* ]] || continue
    printf -v quoted '%q' "$value"
    COMPREPLY+=("$quoted")
  done
}

_korvane() {
  COMPREPLY=()
  local i words=() answer=()
  for ((i = 1; i < ${#COMP_WORDS[@]}; i++)); do
    words+=("$(_korvane_dequote "${COMP_WORDS[i]}")")
  done
  mapfile -t answer < <("$(_korvane_program)" __complete "$COMP_CWORD" "${words[@]}" 2>/dev/null)
  case ${answer[0]-} in
    words) _korvane_offer "${answer[@]:1}" ;;
    files)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "${COMP_WORDS[COMP_CWORD]}")
      ;;
  esac
  return 0
}

complete -F _korvane korvane
