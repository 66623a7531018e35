#!/usr/bin/env python3
# Writes a .docx whose word/document.xml is one paragraph repeated until it holds MB megabytes:
# small on disk, huge once LibreOffice inflates and lays it out.
#   make_inflating_docx.py OUT MB
import sys, zipfile
out, mb = sys.argv[1], int(sys.argv[2])
w = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
pkg = 'http://schemas.openxmlformats.org/package/2006'
para = ('<w:p><w:r><w:t>All work and no play makes a document that inflates far beyond its '
        'size on disk.</w:t></w:r></w:p>').encode() * 1000
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr('[Content_Types].xml',
               f'<?xml version="1.0" encoding="UTF-8"?><Types xmlns="{pkg}/content-types">'
               '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
               'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
               '<Override PartName="/word/document.xml" ContentType="application/vnd.'
               'openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    z.writestr('_rels/.rels',
               f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{pkg}/relationships">'
               '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/'
               '2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    with z.open('word/document.xml', 'w', force_zip64=True) as f:
        f.write(f'<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="{w}"><w:body>'.encode())
        written = 0
        while written < mb * 1024 * 1024:
            f.write(para)
            written += len(para)
        f.write(b'</w:body></w:document>')
