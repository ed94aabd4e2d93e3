# bash completion for korvane                               -*- shell-script -*-
#
# Completes the command words, the subcommand words, the architecture and
# status values and the field names of `set`. Host names, master-data names,
# secret services and names and operation ids come from the store through
# `korvane __complete`, which reads the store file that the configuration
# names only when that file exists: completing never creates a store.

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
    *) word=$(printf '%s' "$word" | sed 's/\\\(.\)/\1/g') ;;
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

# Offers the values that `korvane __complete <was> [words]` lists. Without
# KORVANE_DB and config.json the store is ./korvane.db; when that is missing
# too there is nothing to ask, and no program is run at all.
_korvane_offer_stored() {
  local program values
  [[ -n ${KORVANE_DB-} || -e config.json || -e korvane.db ]] || return 0
  program=$(_korvane_program)
  mapfile -t values < <("$program" __complete "$@" 2>/dev/null)
  _korvane_offer "${values[@]}"
}

# The word at position i of the command line, dequoted.
_korvane_word() { _korvane_dequote "${COMP_WORDS[$1]}"; }

_korvane_host() {
  case $1 in
    2) _korvane_offer list add show set rm ;;
    *)
      case "${COMP_WORDS[2]}:$1" in
        add:4) _korvane_offer amd64 arm64 aarch64 ;;
        show:3 | set:3 | rm:3) _korvane_offer_stored host ;;
        set:4) _korvane_offer name arch os rolle vpn_ip public_ip kommentar ;;
        set:5) [[ ${COMP_WORDS[4]} == arch ]] && _korvane_offer amd64 arm64 aarch64 ;;
      esac
      ;;
  esac
}

_korvane_secret() {
  case $1 in
    2) _korvane_offer list add rm rotiert set ;;
    *)
      case "${COMP_WORDS[2]}:$1" in
        add:3 | rm:3 | rotiert:3 | set:3) _korvane_offer_stored host ;;
        rm:4 | rotiert:4 | set:4) _korvane_offer_stored dienst "$(_korvane_word 3)" ;;
        rm:5 | rotiert:5 | set:5)
          _korvane_offer_stored secret "$(_korvane_word 3)" "$(_korvane_word 4)" ;;
        set:6) _korvane_offer speicher zweck kommentar ;;
      esac
      ;;
  esac
}

_korvane_stammdaten() {
  case $2 in
    2) _korvane_offer list add rm set ;;
    *)
      case "${COMP_WORDS[2]}:$2" in
        rm:3 | set:3) _korvane_offer_stored "$1" ;;
        set:4) _korvane_offer name kommentar ;;
      esac
      ;;
  esac
}

_korvane_vorgang() {
  case $1 in
    2) _korvane_offer list show add status position rm ;;
    *)
      case "${COMP_WORDS[2]}:$1" in
        show:3 | status:3 | position:3 | rm:3) _korvane_offer_stored vorgang ;;
        status:4) _korvane_offer laufend erfolg fehler ;;
        position:5) _korvane_offer offen ok ;;
      esac
      ;;
  esac
}

_korvane() {
  COMPREPLY=()
  local cword=$COMP_CWORD
  if ((cword == 1)); then
    if [[ ${COMP_WORDS[1]} == -* ]]; then
      _korvane_offer -v --version
    else
      _korvane_offer version init migrate host hosts secret hersteller lieferant \
        verkaeufer vorgang export import sync serve
    fi
    return 0
  fi
  case ${COMP_WORDS[1]} in
    host) _korvane_host "$cword" ;;
    secret) _korvane_secret "$cword" ;;
    hersteller | lieferant | verkaeufer) _korvane_stammdaten "${COMP_WORDS[1]}" "$cword" ;;
    vorgang) _korvane_vorgang "$cword" ;;
    sync)
      if ((cword == 2)); then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "${COMP_WORDS[2]}")
      fi
      ;;
  esac
  return 0
}

complete -F _korvane korvane
