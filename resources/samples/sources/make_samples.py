#!/usr/bin/env python3
"""Writes the sample documents as flat ODF text files (.fodt) and converts them to Word
formats with LibreOffice. Run by hand when a sample changes; the results are committed,
so building the program needs no LibreOffice.

    python3 make_samples.py OUTPUT_FOLDER
"""
import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from xml.sax.saxutils import escape

NS = (
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
    'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
    'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
    'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
    'xmlns:xlink="http://www.w3.org/1999/xlink" '
    'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
    'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" '
    'xmlns:dc="http://purl.org/dc/elements/1.1/"'
)

STYLES = """
<office:font-face-decls>
  <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/>
  <style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'"/>
  <style:font-face style:name="Noto Sans CJK SC" svg:font-family="'Noto Sans CJK SC'"/>
</office:font-face-decls>
<office:styles>
  <style:default-style style:family="paragraph">
    <style:text-properties style:font-name="Liberation Serif" fo:font-size="11pt"
      style:font-name-asian="Noto Sans CJK SC" style:font-size-asian="11pt" fo:language="en" fo:country="GB"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph" style:class="text">
    <style:paragraph-properties fo:margin-bottom="0.2cm" fo:line-height="115%"/>
  </style:style>
  <style:style style:name="Title" style:family="paragraph" style:parent-style-name="Standard" style:class="chapter">
    <style:paragraph-properties fo:text-align="center" fo:margin-bottom="0.5cm"/>
    <style:text-properties style:font-name="Liberation Sans" fo:font-size="24pt" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph"
      style:parent-style-name="Standard" style:default-outline-level="1" style:class="text">
    <style:paragraph-properties fo:margin-top="0.5cm" fo:margin-bottom="0.25cm" fo:keep-with-next="always"/>
    <style:text-properties style:font-name="Liberation Sans" fo:font-size="16pt" fo:font-weight="bold" fo:color="#1f3864"/>
  </style:style>
  <style:style style:name="Heading_20_2" style:display-name="Heading 2" style:family="paragraph"
      style:parent-style-name="Standard" style:default-outline-level="2" style:class="text">
    <style:paragraph-properties fo:margin-top="0.35cm" fo:margin-bottom="0.2cm" fo:keep-with-next="always"/>
    <style:text-properties style:font-name="Liberation Sans" fo:font-size="13pt" fo:font-weight="bold" fo:color="#2f5496"/>
  </style:style>
  <style:style style:name="Table_20_Contents" style:display-name="Table Contents" style:family="paragraph" style:parent-style-name="Standard"/>
</office:styles>
<office:automatic-styles>
  <style:style style:name="PageBreak" style:family="paragraph" style:parent-style-name="Heading_20_1">
    <style:paragraph-properties fo:break-before="page"/>
  </style:style>
  <style:style style:name="Bold" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="Tbl" style:family="table">
    <style:table-properties style:width="16cm" table:align="margins"/>
  </style:style>
  <style:style style:name="Cell" style:family="table-cell">
    <style:table-cell-properties fo:padding="0.1cm" fo:border="0.5pt solid #808080"/>
  </style:style>
  <style:style style:name="HeadCell" style:family="table-cell">
    <style:table-cell-properties fo:padding="0.1cm" fo:border="0.5pt solid #808080" fo:background-color="#d9e2f3"/>
  </style:style>
  <style:style style:name="Centered" style:family="paragraph" style:parent-style-name="Standard">
    <style:paragraph-properties fo:text-align="center"/>
  </style:style>
  <style:style style:name="fr1" style:family="graphic">
    <style:graphic-properties style:vertical-pos="top" style:vertical-rel="baseline"/>
  </style:style>
  <style:page-layout style:name="pm1">
    <style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"
      fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2.5cm" fo:margin-right="2.5cm"/>
  </style:page-layout>
</office:automatic-styles>
<office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="pm1"/>
</office:master-styles>
"""


def document(title, body):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<office:document {NS} office:version="1.3" '
        'office:mimetype="application/vnd.oasis.opendocument.text">\n'
        f'<office:meta><dc:title>{escape(title)}</dc:title></office:meta>\n'
        f'{STYLES}<office:body><office:text>\n{body}\n</office:text></office:body>'
        '</office:document>\n'
    )


def p(text, style="Standard"):
    return f'<text:p text:style-name="{style}">{escape(text)}</text:p>'


def h(text, level=1, page_break=False):
    style = "PageBreak" if page_break else f"Heading_20_{level}"
    return f'<text:h text:style-name="{style}" text:outline-level="{level}">{escape(text)}</text:h>'


def table(rows):
    cols = len(rows[0])
    out = [f'<table:table table:name="Table1" table:style-name="Tbl">'
           f'<table:table-column table:number-columns-repeated="{cols}"/>']
    for i, row in enumerate(rows):
        cell = "HeadCell" if i == 0 else "Cell"
        out.append("<table:table-row>")
        for value in row:
            out.append(f'<table:table-cell table:style-name="{cell}" office:value-type="string">'
                       f'{p(value, "Table_20_Contents")}</table:table-cell>')
        out.append("</table:table-row>")
    out.append("</table:table>")
    return "".join(out)


def png(width, height, pixel):
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))
                   for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def chart_pixel(x, y):
    """A bar chart: five bars on a pale grid, 300 x 180 pixels."""
    heights = [60, 95, 130, 110, 150]
    colours = [(68, 114, 196), (237, 125, 49), (165, 165, 165), (255, 192, 0), (91, 155, 213)]
    base = 165
    if y == base or x == 20:
        return (40, 40, 40)
    for i, bar in enumerate(heights):
        left = 35 + i * 52
        if left <= x < left + 36 and base - bar <= y < base:
            return colours[i]
    if y % 30 == 15 and x > 20:
        return (220, 220, 220)
    return (255, 255, 255)


def image(data, width_cm, height_cm):
    encoded = base64.b64encode(data).decode()
    return (f'<text:p text:style-name="Centered"><draw:frame draw:style-name="fr1" draw:name="Chart" '
            f'text:anchor-type="as-char" svg:width="{width_cm}cm" svg:height="{height_cm}cm">'
            f'<draw:image><office:binary-data>{encoded}</office:binary-data></draw:image>'
            '</draw:frame></text:p>')


def annual_report():
    regions = [("North", "1,240", "1,395", "+12.5%"), ("South", "980", "1,012", "+3.3%"),
               ("East", "1,105", "1,310", "+18.6%"), ("West", "870", "826", "-5.1%"),
               ("Online", "2,050", "2,630", "+28.3%")]
    body = [p("Harbourline Tea Company", "Title"),
            p("Annual Report for the Year 2023", "Centered"),
            h("1. Letter from the Chair")]
    letter = ("This year our small company grew in ways we did not expect. We opened two new "
              "tasting rooms, sourced leaves from three more family gardens, and learned a great "
              "deal about shipping fragile goods across long distances. ")
    body += [p(letter * 3) for _ in range(4)]
    body += [h("1.1 Our Gardens", 2)]
    body += [p("Every garden we buy from is visited at least once a year. We check the soil, "
               "the drying sheds and the working conditions, and we publish what we find. " * 4)
             for _ in range(3)]
    body += [h("2. Sales by Region", page_break=True),
             p("The table below compares sales, in thousands of cups sold, with the previous year."),
             table([("Region", "2022", "2023", "Change")] + regions)]
    body += [p("Online sales overtook every shop for the first time. The West region fell back "
               "after the closure of the old harbour store. " * 3) for _ in range(3)]
    body += [h("2.1 Outlook", 2)]
    body += [p("For the coming year we plan a modest expansion: one new tasting room, a "
               "refill scheme for tins, and a smaller range of seasonal blends. " * 4)
             for _ in range(4)]
    body += [h("3. Accounts in Brief", page_break=True)]
    body += [p("Revenue rose by eleven per cent. Costs rose by nine per cent, mostly freight. "
               "The board proposes to keep the dividend unchanged and to invest the rest. " * 4)
             for _ in range(5)]
    return document("Annual Report 2023", "\n".join(body))


def greetings():
    lines = [
        ("English", "Good morning! Thank you for reading this short letter."),
        ("Ελληνικά", "Καλημέρα! Σας ευχαριστούμε που διαβάζετε αυτή τη σύντομη επιστολή. "
                     "Η θάλασσα ήταν ήρεμη σήμερα το πρωί."),
        ("Русский", "Доброе утро! Спасибо, что читаете это короткое письмо. "
                    "Сегодня утром море было спокойным."),
        ("中文", "早上好！感谢您阅读这封简短的信。今天早上大海很平静。"),
        ("Українська", "Добрий ранок! Дякуємо, що читаєте цього короткого листа."),
        ("Deutsch", "Guten Morgen! Grüße aus Köln – schöne Straße, große Bäume."),
    ]
    body = [p("Greetings in Many Languages", "Title")]
    for language, text in lines:
        body += [h(language, 2), p(text)]
    return document("Greetings in Many Languages", "\n".join(body))


def illustrated_memo():
    body = [p("Memo: Visitor Numbers", "Title"),
            p("To: All staff. From: The front desk. Subject: visitors per weekday."),
            p("The chart below shows the average number of visitors on each weekday from "
              "Monday to Friday over the last quarter. Friday remains our busiest day."),
            image(png(300, 180, chart_pixel), 10, 6),
            p("Please plan breaks so that at least two people are at the desk on Friday "
              "afternoons. Thank you.")]
    return document("Memo: Visitor Numbers", "\n".join(body))


def meeting_minutes():
    body = [p("Minutes of the Garden Committee", "Title"),
            p("Held on Tuesday, 14 March, in the library. Present: Ada, Bram, Chloe, Dev."),
            h("Items discussed", 2),
            p("1. The new compost bins arrive next week; Bram will collect them."),
            p("2. The spring planting day is set for the first Saturday in April."),
            p("3. The water butt by the shed leaks and will be replaced."),
            h("Actions", 2),
            p("Chloe writes to the council about the gate. Dev orders seeds."),
            p("The meeting closed at eight o'clock.")]
    return document("Minutes of the Garden Committee", "\n".join(body))


SAMPLES = [
    ("Annual Report 2023", annual_report, "docx", 'docx:"MS Word 2007 XML"'),
    ("Greetings in Many Languages", greetings, "doc", 'doc:"MS Word 97"'),
    ("Illustrated Memo", illustrated_memo, "docx", 'docx:"MS Word 2007 XML"'),
    ("Meeting Minutes", meeting_minutes, "doc", 'doc:"MS Word 97"'),
]


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    work = tempfile.mkdtemp(prefix="samples-")
    profile = "file://" + os.path.join(work, "profile")
    try:
        for name, make, ext, target in SAMPLES:
            source = os.path.join(work, name + ".fodt")
            with open(source, "w", encoding="utf-8") as f:
                f.write(make())
            subprocess.run(["soffice", f"-env:UserInstallation={profile}", "--headless",
                            "--convert-to", target.replace('"', ""), "--outdir", work, source],
                           check=True, stdout=subprocess.DEVNULL)
            shutil.copy(os.path.join(work, f"{name}.{ext}"), os.path.join(out, f"{name}.{ext}"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
