#!/usr/bin/env bash
# The AppStream metainfo passes appstreamcli without a remark, launches the desktop entry, offers
# the MIME types the entry opens, and its screenshot is the one kept beside it.
#   metainfo_test.sh METAINFO DESKTOP_ENTRY
set -euo pipefail
metainfo=$1
entry=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

remarks=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
  fail "appstreamcli validate: $remarks"
grep -q '^✔' <<<"$remarks" && [ "$(wc -l <<<"$remarks")" -eq 1 ] ||
  fail "appstreamcli validate: $remarks"

id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "the file is not named after $id"
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = "$(basename "$entry")" ] || fail "launchable $launchable"

offered=$(sed -n 's:.*<mediatype>\(.*\)</mediatype>.*:\1:p' "$metainfo" | sort)
opened=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d' | sort)
[ "$offered" = "$opened" ] || fail "media types $(echo $offered), the entry opens $(echo $opened)"

for image in $(sed -n 's:.*<image>\(.*\)</image>.*:\1:p' "$metainfo"); do
  shot=$(dirname "$metainfo")/screenshots/$(basename "$image")
  [ -s "$shot" ] || fail "no $shot for $image"
  [ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$shot: no PNG"
done
