#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without a remark, starts `quennivar` with the
# chosen files, and offers to open each Word format by a MIME type shared-mime-info gives it.
#   desktop_entry_test.sh ENTRY
set -euo pipefail
entry=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

remarks=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $remarks"
[ -z "$remarks" ] || fail "desktop-file-validate: $remarks"

value() { sed -n "s/^$1=//p" "$entry"; }
[ "$(value Exec)" = "quennivar %F" ] || fail "Exec=$(value Exec)"
[ "$(value Icon)" = quennivar ] || fail "Icon=$(value Icon)"
# The class Qt gives the window on X11: the executable's name.
[ "$(value StartupWMClass)" = quennivar ] || fail "StartupWMClass=$(value StartupWMClass)"
[ -n "$(value Categories)" ] || fail "no Categories"

mime_types=";$(value MimeType)"
for extension in doc docx docm dot dotx rtf; do
  found=
  for type in $(awk -F: -v glob="*.$extension" '$3 == glob {print $2}' /usr/share/mime/globs2); do
    case $mime_types in *";$type;"*) found=$type ;; esac
  done
  [ -n "$found" ] || fail "no MIME type of .$extension in MimeType"
done
