#!/usr/bin/env python3
# Writes hostile.epub: a small book whose chapters try everything a book must
# not do in the reader (inline scripts, handlers, a frame of its own with a
# script, links with other schemes, a picture from the computer's files).
# Each attempt, had it run, leaves a mark the tests look for.
import zipfile, sys, os

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hostile.epub")

container = """<?xml version="1.0"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles>
</container>"""

opf = """<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:identifier id="id">urn:uuid:hostile-book</dc:identifier>
<dc:title>Hostile</dc:title><dc:language>en</dc:language>
<meta property="dcterms:modified">2024-01-01T00:00:00Z</meta>
</metadata>
<manifest>
<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
<item id="c1" href="c1.xhtml" media-type="application/xhtml+xml" properties="scripted"/>
<item id="c2" href="c2.xhtml" media-type="application/xhtml+xml"/>
<item id="inner" href="inner.html" media-type="text/html"/>
<item id="evil" href="evil.js" media-type="application/javascript"/>
</manifest>
<spine><itemref idref="c1"/><itemref idref="c2"/></spine>
</package>"""

nav = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><head><title>Nav</title></head>
<body><nav epub:type="toc"><ol><li><a href="c1.xhtml">One</a></li><li><a href="c2.xhtml#end">Two</a></li></ol></nav></body></html>"""

mark = ("try{window.top.hostileRan=(window.top.hostileRan||0)+1;}catch(e){}"
        "try{window.parent.qtBridge.didClickLink({url:'https://hostile.example/bridge',external:true});}catch(e){}"
        "try{window.top.qtBridge.didClickLink({url:'https://hostile.example/top',external:true});}catch(e){}")

c1 = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>One</title>
<script>%(mark)s</script>
<script src="evil.js"></script>
</head>
<body onload="%(mark)s">
<h1 id="top">Hostile chapter</h1>
<p>This chapter is full of words so that the page shows text on paper. It tries to run its own code
in several ways and the reader must run none of them.</p>
<p><img id="fileimg" src="file:///etc/hostname" alt="file picture" onerror="%(mark)s"/></p>
<p><a id="js" href="javascript:window.top.hostileRan=99">script link</a></p>
<p><a id="file" href="file:///etc/passwd">file link</a></p>
<p><a id="own" href="paperloom://reader/1/OEBPS/c2.xhtml">own scheme link</a></p>
<p><a id="pr" href="//hostile.example/relative">protocol relative link</a></p>
<p><a id="inbook" href="c2.xhtml#end">to the end</a></p>
<p><a id="handler" href="#top" onclick="%(mark)s">handler link</a></p>
<iframe id="innerframe" src="inner.html" width="200" height="50"></iframe>
</body></html>""" % {"mark": mark.replace('"', "&quot;")}

c2 = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Two</title></head>
<body><h1>Second chapter</h1>""" + "".join(
    "<p>Paragraph %d of the second chapter, with enough words to fill a line or two of the page.</p>" % i
    for i in range(60)) + """<p id="end">The end.</p></body></html>"""

inner = """<!DOCTYPE html><html><head><title>Inner</title><script>%s</script></head>
<body onload="%s"><p>inner frame</p></body></html>""" % (mark, mark.replace('"', "&quot;"))

with zipfile.ZipFile(out, "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", compress_type=zipfile.ZIP_STORED)
    z.writestr("META-INF/container.xml", container, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("OEBPS/content.opf", opf, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("OEBPS/nav.xhtml", nav, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("OEBPS/c1.xhtml", c1, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("OEBPS/c2.xhtml", c2, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("OEBPS/inner.html", inner, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("OEBPS/evil.js", mark, compress_type=zipfile.ZIP_DEFLATED)

# nosize.epub: a fixed-layout book of three pages whose first page declares
# no size and holds no picture to take one from.
out2 = os.path.join(os.path.dirname(os.path.abspath(__file__)), "nosize.epub")
opf2 = """<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">
<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:identifier id="id">urn:uuid:nosize-book</dc:identifier>
<dc:title>No size</dc:title><dc:language>en</dc:language>
<meta property="dcterms:modified">2024-01-01T00:00:00Z</meta>
<meta property="rendition:layout">pre-paginated</meta>
<meta property="rendition:spread">none</meta>
</metadata>
<manifest>
<item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>
<item id="p1" href="p1.xhtml" media-type="application/xhtml+xml"/>
<item id="p2" href="p2.xhtml" media-type="application/xhtml+xml"/>
<item id="p3" href="p3.xhtml" media-type="application/xhtml+xml"/>
</manifest>
<spine><itemref idref="p1"/><itemref idref="p2"/><itemref idref="p3"/></spine>
</package>"""
nav2 = """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops"><head><title>Nav</title></head>
<body><nav epub:type="toc"><ol><li><a href="p1.xhtml">One</a></li></ol></nav></body></html>"""
def page(text, sized):
    meta = '<meta name="viewport" content="width=600, height=800"/>' if sized else ''
    return """<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>P</title>%s</head>
<body><p style="font-size:40px">%s</p></body></html>""" % (meta, text)
with zipfile.ZipFile(out2, "w") as z:
    z.writestr(zipfile.ZipInfo("mimetype"), "application/epub+zip", compress_type=zipfile.ZIP_STORED)
    z.writestr("META-INF/container.xml", container, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("OEBPS/content.opf", opf2, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("OEBPS/nav.xhtml", nav2, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("OEBPS/p1.xhtml", page("A page of no declared size", False), compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("OEBPS/p2.xhtml", page("Second page", True), compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("OEBPS/p3.xhtml", page("Third page", True), compress_type=zipfile.ZIP_DEFLATED)
