#!/usr/bin/env python3
"""Writes three_level_outline.pdf: six empty Letter pages and an outline three
levels deep, for the table-of-contents tests."""
import sys

pages = 6
# (title, page, children)
outline = [
    ("Part One", 0, [
        ("Chapter 1", 1, [("Section 1.1", 1, []), ("Section 1.2", 2, [])]),
        ("Chapter 2", 3, []),
    ]),
    ("Part Two", 4, [("Chapter 3", 5, [("Section 3.1", 5, [])])]),
    ("Index", 5, []),
]

objects = {}
next_id = [1]
def new_id():
    i = next_id[0]; next_id[0] += 1; return i

catalog, pages_id, outlines_id = new_id(), new_id(), new_id()
page_ids = [new_id() for _ in range(pages)]
objects[pages_id] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % p for p in page_ids), pages)
for p in page_ids:
    objects[p] = "<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] >>" % pages_id

def add_items(items, parent):
    ids = [new_id() for _ in items]
    total = 0
    for n, (title, page, children) in enumerate(items):
        first_last, count = add_items(children, ids[n]) if children else (None, 0)
        total += 1 + count
        d = "<< /Title (%s) /Parent %d 0 R /Dest [%d 0 R /XYZ 0 %d 0]" % (title, parent, page_ids[page], 792 - 72)
        if n > 0: d += " /Prev %d 0 R" % ids[n - 1]
        if n + 1 < len(ids): d += " /Next %d 0 R" % ids[n + 1]
        if first_last: d += " /First %d 0 R /Last %d 0 R /Count %d" % (first_last[0], first_last[1], count)
        objects[ids[n]] = d + " >>"
    return (ids[0], ids[-1]), total

(first, last), count = add_items(outline, outlines_id)
objects[outlines_id] = "<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>" % (first, last, count)
objects[catalog] = "<< /Type /Catalog /Pages %d 0 R /Outlines %d 0 R /PageMode /UseOutlines >>" % (pages_id, outlines_id)

out = bytearray(b"%PDF-1.4\n")
offsets = {}
for i in sorted(objects):
    offsets[i] = len(out)
    out += b"%d 0 obj\n%s\nendobj\n" % (i, objects[i].encode())
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for i in sorted(objects):
    out += b"%010d 00000 n \n" % offsets[i]
out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
open(sys.argv[1], "wb").write(out)
