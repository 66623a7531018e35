#!/usr/bin/env bash
# Registers the word-processor automation server and the virtual PDF printer for this user.
set -euo pipefail
prog=$(cd "${1:?program folder}" && pwd)
"$prog/quennivar-reg" add 'HKCU\Software\Classes\Word.Application\LocalServer' \
  /ve /d "$prog/quennivar-wordserver" /f >/dev/null
"$prog/quennivar-printers" add "Velmarist PDF Writer" "CPW2:" >/dev/null
