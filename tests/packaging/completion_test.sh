#!/usr/bin/env bash
# The bash completion of quennivar-convert, sourced in a plain bash (no bash-completion package
# needed): options by their start, folders and the files of the types a folder yields, or
# those --extension names, and folders only for --output-folder.
#   completion_test.sh COMPLETION
set -euo pipefail
script=$(realpath "$1")
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in/sub folder"
touch "$work/in/letter.docx" "$work/in/notes.txt" "$work/in/OLD.RTF" "$work/in/a memo.doc"
cd "$work"

# The words of a command line being completed (the last is the one under the cursor); prints
# what would be offered, one a line, sorted.
offered() {
  bash --norc --noprofile -c '
    source "$1"
    shift
    complete -p quennivar-convert >/dev/null || exit 3
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _quennivar_convert
    printf "%s\n" "${COMPREPLY[@]}"' bash "$script" quennivar-convert "$@" | sort
}

expect() {
  local want=$1
  shift
  local got
  got=$(offered "$@")
  [ "$got" = "$want" ] || fail "quennivar-convert $*: offered [$got], not [$want]"
}

expect --output-folder --ou
expect "$(printf '%s\n' --relative --render-jobs --render-memory-limit --render-timeout --report)" --re
expect "$(printf '%s\n' "in/OLD.RTF" "in/a memo.doc" "in/letter.docx" "in/sub folder")" in/
expect "$(printf '%s\n' in/notes.txt "in/sub folder")" --extension txt in/
expect "$(printf '%s\n' in/notes.txt "in/sub folder")" --extension = txt in/
expect "in/sub folder" -o in/
expect "in/sub folder" --output-folder = in/
expect "" --jobs ""
expect "" -- --ou
echo "completion offers options, documents and folders"
