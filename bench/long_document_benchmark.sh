#!/usr/bin/env bash
# A long document with the defaults: makes a .docx of PAGES pages (a line of text, then a page
# break, over and over; default 3000), converts it with quennivar-convert and no bound given,
# and prints its size, the bound LibreOffice got for it, the outcome, its pages and the time.
# Usage: bench/long_document_benchmark.sh BUILD_FOLDER [PAGES]
set -euo pipefail
pages=${2:-3000}
source "$(dirname "$0")/bench_setup.sh" "$1" --small 0
doc=$work/long-$pages.docx
python3 - "$doc" "$pages" <<'PY'
import sys, zipfile
out, pages = sys.argv[1], int(sys.argv[2])
line = ('<w:p><w:r><w:t xml:space="preserve">Page %d. The quick brown fox jumps over the lazy '
        'dog; a line of ordinary text so that every page holds something to lay out.</w:t></w:r></w:p>')
brk = '<w:p><w:r><w:br w:type="page"/></w:r></w:p>'
body = brk.join(line % (i + 1) for i in range(pages))
w = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
doc = f'<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="{w}"><w:body>{body}</w:body></w:document>'
pkg = 'http://schemas.openxmlformats.org/package/2006'
types = (f'<?xml version="1.0" encoding="UTF-8"?><Types xmlns="{pkg}/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-'
         'officedocument.wordprocessingml.document.main+xml"/></Types>')
rels = (f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{pkg}/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/officeDocument" Target="word/document.xml"/></Relationships>')
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', types)
    z.writestr('_rels/.rels', rels)
    z.writestr('word/document.xml', doc)
PY
inflated=$(python3 -c 'import sys, zipfile; print(sum(i.file_size for i in zipfile.ZipFile(sys.argv[1]).infolist()))' "$doc")
mb=$(((inflated + 1048575) / 1048576))
echo "document: $pages pages, $(stat -c %s "$doc") bytes, $inflated bytes inflated"
echo "LibreOffice's bound for it (RenderTimeout unset): $((120 + 120 * mb)) s"
mkdir -p "$work/out"
since() { awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
start=$(date +%s.%N)
"$prog/quennivar-convert" -o "$work/out" --report "$work/report.tsv" "$doc" >"$work/log" 2>&1 &
cli=$!
# The PDF is moved into the output folder once LibreOffice has written it whole.
rendered=
while kill -0 "$cli" 2>/dev/null; do
  if [ -z "$rendered" ] && compgen -G "$work/out/.quennivar-*.pdf" >/dev/null; then
    rendered=$(since)
  fi
  sleep 0.5
done
status=0
wait "$cli" || status=$?
echo "exit status: $status; took $(since) s, LibreOffice's part (until the PDF was there)" \
  "${rendered:-?} s"
tail -n +2 "$work/report.tsv" | awk -F'\t' '{ print "status:", $2, " pages:", $4, " reason:", $6 }'
