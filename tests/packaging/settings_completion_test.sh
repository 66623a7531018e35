#!/usr/bin/env bash
# The bash completion of quennivar-settings, sourced in a plain bash: its commands, the names the
# program itself lists, and the values a setting takes.
#   settings_completion_test.sh COMPLETION PROGRAM_FOLDER
set -euo pipefail
script=$(realpath "$1")
export PATH="$(realpath "$2"):$PATH"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUENNIVAR_REGISTRY=$work/registry.sqlite3
mkdir -p "$work/in/sub folder"
touch "$work/in/report.tsv"
cd "$work"

offered() {
  bash --norc --noprofile -c '
    source "$1"
    shift
    complete -p quennivar-settings >/dev/null || exit 3
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _quennivar_settings
    printf "%s\n" "${COMPREPLY[@]}"' bash "$script" quennivar-settings "$@" | sort
}

expect() {
  local want=$1
  shift
  local got
  got=$(offered "$@")
  [ "$got" = "$want" ] || fail "quennivar-settings $*: offered [$got], not [$want]"
}

expect "$(printf '%s\n' get list set unset)" ""
expect "$(printf '%s\n' RenderMemoryLimit RenderTimeout ReportFile)" set Re
expect "$(printf '%s\n' ConverterTimeout ErrorBoxes OutputFolder PrintLockTimeout \
  RenderMemoryLimit RenderTimeout ReportFile Sandbox)" get ""
expect "" list ""
expect summary set errorboxes s
expect required set Sandbox ""
expect "in/sub folder" set OutputFolder in/
expect "$(printf '%s\n' in/report.tsv "in/sub folder")" set ReportFile in/
expect "" unset ErrorBoxes ""
echo "completion offers commands, the settings' names and their values"
