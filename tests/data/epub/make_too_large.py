#!/usr/bin/env python3
# Writes too-large.epub: a book of one chapter whose spine lists it one time
# more than the reader's bound on spine items (EpubUtils::MaxSpineItems,
# 50,000), so that the reader refuses it as too large to open. Deflated, the
# package is a few kilobytes.
import os, zipfile

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "too-large.epub")
bound = 50000

container = """<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>"""

opf = ("""<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Too large</dc:title><dc:language>en</dc:language></metadata>
<manifest><item id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/></manifest>
<spine>""" + '<itemref idref="c1"/>' * (bound + 1) + """</spine>
</package>""")

chapter = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>One</title></head><body><p>Text.</p></body></html>"""

with zipfile.ZipFile(out, "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype", (2024, 1, 1, 0, 0, 0)), "application/epub+zip", zipfile.ZIP_STORED)
    for name, data in (("META-INF/container.xml", container), ("OEBPS/content.opf", opf), ("OEBPS/c1.xhtml", chapter)):
        z.writestr(zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED, 9)
