#!/usr/bin/python3
"""Makes the program's icon font, plm-icons, from the style's SVG icons.

Usage: make_icon_font.py OUT_FILE ICON_DIR

Each glyph is drawn from one icon of the style (GLYPHS below). The icons are
line drawings: their shapes are stroked, not filled, so the outline of each
stroke is computed here (round joins, as the icons draw them): a rectangle,
rounded or not, and a closed polygon of straight lines that turns one way
only. A filled path is taken as it is. Anything else stops the build rather
than leave a glyph wrong.

The view box's height fills the em from the baseline up and the advance is
its width, so a square icon is as wide as the font's pixel size.
"""
import math
import os
import sys
import xml.etree.ElementTree as ET

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.reverseContourPen import ReverseContourPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.svgLib.path import parse_path

FAMILY = "plm-icons"
UNITS_PER_EM = 960
# (glyph name, code point, icon file)
GLYPHS = [
    ("two-books", 0xF13D, "two-books.svg"),
]
# How far a quadratic curve may stray from the circle arcs, in font units.
MAX_ERROR = 1.0
SVG_NS = "{http://www.w3.org/2000/svg}"


class IconError(Exception):
    pass


def number(element, name, default=None):
    value = element.get(name)
    if value is None:
        if default is None:
            raise IconError(f"<{local_name(element)}> has no {name}")
        return default
    return float(value.replace("px", ""))


def local_name(element):
    return element.tag[len(SVG_NS):] if element.tag.startswith(SVG_NS) else element.tag


def inherited(element, parents, name, default):
    """A presentation attribute as the element gets it from itself or a group."""
    for e in [element] + parents[::-1]:
        if e.get(name) is not None:
            return e.get(name)
        style = e.get("style")
        if style:
            for item in style.split(";"):
                key, _, value = item.partition(":")
                if key.strip() == name:
                    return value.strip()
    return default


class Outline:
    """Draws contours given in SVG units, y down, into a glyph pen in font units."""

    def __init__(self, pen, scale, min_x, min_y, height):
        self.pen = pen
        self.scale = scale
        self.min_x = min_x
        self.min_y = min_y
        self.height = height

    def point(self, p):
        return ((p[0] - self.min_x) * self.scale, (self.height - (p[1] - self.min_y)) * self.scale)

    def contour(self, segments, clockwise_on_page):
        """segments: a start point, then ("line", p) and ("arc", centre, radius,
        start angle, sweep) in page units; angles are on the page (y down).
        TrueType wants outer contours clockwise as seen with y up, holes the
        other way: a contour that runs clockwise on the page runs
        counter-clockwise in the font, so it is reversed for an outer one."""
        pen = Cu2QuPen(self.pen, MAX_ERROR)
        if clockwise_on_page:
            pen = ReverseContourPen(pen)
        start = segments[0]
        pen.moveTo(self.point(start))
        for seg in segments[1:]:
            if seg[0] == "line":
                pen.lineTo(self.point(seg[1]))
            else:
                _, centre, radius, a0, sweep = seg
                steps = max(1, math.ceil(abs(sweep) / (math.pi / 2) - 1e-9))
                step = sweep / steps
                k = 4 / 3 * math.tan(step / 4) * radius
                for i in range(steps):
                    s = a0 + i * step
                    e = s + step
                    p0 = (centre[0] + radius * math.cos(s), centre[1] + radius * math.sin(s))
                    p3 = (centre[0] + radius * math.cos(e), centre[1] + radius * math.sin(e))
                    c1 = (p0[0] - k * math.sin(s), p0[1] + k * math.cos(s))
                    c2 = (p3[0] + k * math.sin(e), p3[1] - k * math.cos(e))
                    pen.curveTo(self.point(c1), self.point(c2), self.point(p3))
        pen.closePath()


def rounded_rect(x, y, w, h, r):
    """A rectangle's contour, clockwise on the page, corners of radius r."""
    r = max(0.0, min(r, w / 2, h / 2))
    if r == 0:
        return [(x, y), ("line", (x + w, y)), ("line", (x + w, y + h)), ("line", (x, y + h))]
    half = math.pi / 2
    return [
        (x + r, y),
        ("line", (x + w - r, y)),
        ("arc", (x + w - r, y + r), r, -half, half),
        ("line", (x + w, y + h - r)),
        ("arc", (x + w - r, y + h - r), r, 0, half),
        ("line", (x + r, y + h)),
        ("arc", (x + r, y + h - r), r, half, half),
        ("line", (x, y + r)),
        ("arc", (x + r, y + r), r, math.pi, half),
    ]


def stroke_rect(outline, element, width):
    x, y = number(element, "x", 0.0), number(element, "y", 0.0)
    w, h = number(element, "width"), number(element, "height")
    rx = element.get("rx", element.get("ry"))
    r = float(rx) if rx is not None else 0.0
    half = width / 2
    if w <= width or h <= width:
        raise IconError("a stroked rectangle thinner than its stroke")
    outline.contour(rounded_rect(x - half, y - half, w + width, h + width, r + half), True)
    outline.contour(rounded_rect(x + half, y + half, w - width, h - width, r - half), False)


def polygon_points(d):
    """The corners of a closed path of straight lines (M, L, H, V, Z)."""
    tokens = d.replace(",", " ")
    for c in "MmLlHhVvZz":
        tokens = tokens.replace(c, f" {c} ")
    tokens = tokens.split()
    points, command, i = [], None, 0
    cur = (0.0, 0.0)
    closed = False
    while i < len(tokens):
        t = tokens[i]
        if t in "MmLlHhVvZz" and len(t) == 1:
            command = t
            i += 1
            if command in "Zz":
                closed = True
                if i != len(tokens):
                    raise IconError("a stroked path with more than one closed shape")
            elif command in "Mm" and points:
                raise IconError("a stroked path with more than one shape")
            continue
        if command is None or closed:
            raise IconError(f"unexpected '{t}' in a path")
        relative = command.islower()
        if command in "MmLl":
            px, py = float(tokens[i]), float(tokens[i + 1])
            i += 2
            cur = (cur[0] + px, cur[1] + py) if relative and points else (px, py)
            if command in "Mm":
                command = "l" if relative else "L"
        elif command in "Hh":
            v = float(tokens[i])
            i += 1
            cur = (cur[0] + v if relative else v, cur[1])
        else:
            v = float(tokens[i])
            i += 1
            cur = (cur[0], cur[1] + v if relative else v)
        points.append(cur)
    if not closed:
        raise IconError("a stroked path that is not closed")
    if len(points) > 1 and points[0] == points[-1]:
        points.pop()
    if len(points) < 3:
        raise IconError("a stroked path with fewer than three corners")
    return points


def stroke_polygon(outline, element, width):
    pts = polygon_points(element.get("d", ""))
    n = len(pts)
    area = sum(pts[i][0] * pts[(i + 1) % n][1] - pts[(i + 1) % n][0] * pts[i][1] for i in range(n))
    if area < 0:  # make it clockwise on the page (y down)
        pts.reverse()
    half = width / 2
    normals, edges = [], []
    for i in range(n):
        a, b = pts[i], pts[(i + 1) % n]
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy)
        if length <= width:
            raise IconError("a stroked path with a side shorter than its stroke")
        # Outward on the page for a clockwise contour with y down.
        normals.append((dy / length, -dx / length))
        edges.append((dx, dy))
    for i in range(n):
        cross = edges[i - 1][0] * edges[i][1] - edges[i - 1][1] * edges[i][0]
        if cross < 0:
            raise IconError("a stroked path that is not convex")

    outer = []
    for i in range(n):
        p = pts[i]
        n_in, n_out = normals[i - 1], normals[i]
        a0 = math.atan2(n_in[1], n_in[0])
        a1 = math.atan2(n_out[1], n_out[0])
        sweep = (a1 - a0) % (2 * math.pi)
        start = (p[0] + half * n_in[0], p[1] + half * n_in[1])
        if not outer:
            outer.append(start)
        else:
            outer.append(("line", start))
        if sweep > 1e-9:
            outer.append(("arc", p, half, a0, sweep))
    outline.contour(outer, True)

    # The inner edge: each side moved inwards, corners where they meet.
    inner = []
    for i in range(n):
        n0, n1 = normals[i - 1], normals[i]
        a = (pts[i - 1][0] - half * n0[0], pts[i - 1][1] - half * n0[1])
        b = (pts[i][0] - half * n1[0], pts[i][1] - half * n1[1])
        d0, d1 = edges[i - 1], edges[i]
        det = d0[0] * d1[1] - d0[1] * d1[0]
        t = ((b[0] - a[0]) * d1[1] - (b[1] - a[1]) * d1[0]) / det
        corner = (a[0] + t * d0[0], a[1] + t * d0[1])
        inner.append(corner if not inner else ("line", corner))
    outline.contour(inner, False)


def draw_icon(path, pen):
    root = ET.parse(path).getroot()
    box = root.get("viewBox")
    if box:
        min_x, min_y, box_w, box_h = (float(v) for v in box.replace(",", " ").split())
    else:
        min_x, min_y = 0.0, 0.0
        box_w, box_h = number(root, "width"), number(root, "height")
    scale = UNITS_PER_EM / box_h
    outline = Outline(pen, scale, min_x, min_y, box_h)
    shapes = 0

    def visit(element, parents):
        nonlocal shapes
        name = local_name(element)
        if name in ("svg", "g"):
            for child in element:
                visit(child, parents + [element])
            return
        if name in ("title", "desc", "defs", "metadata"):
            return
        if element.get("transform") or any(p.get("transform") for p in parents if p is not root):
            raise IconError("transforms are not supported")
        fill = inherited(element, parents, "fill", "black")
        stroke = inherited(element, parents, "stroke", "none")
        if stroke != "none" and fill != "none":
            raise IconError(f"<{name}> both filled and stroked")
        if stroke != "none":
            width = float(inherited(element, parents, "stroke-width", "1"))
            join = inherited(element, parents, "stroke-linejoin", "miter")
            if name == "rect":
                stroke_rect(outline, element, width)
            elif name == "path":
                if join != "round":
                    raise IconError("only round joins are drawn for stroked paths")
                stroke_polygon(outline, element, width)
            else:
                raise IconError(f"stroked <{name}> is not supported")
            shapes += 1
        elif fill != "none":
            if name != "path":
                raise IconError(f"filled <{name}> is not supported")
            flip = TransformPen(Cu2QuPen(pen, MAX_ERROR),
                                (scale, 0, 0, -scale, -min_x * scale, (box_h + min_y) * scale))
            parse_path(element.get("d", ""), flip)
            shapes += 1

    visit(root, [])
    if shapes == 0:
        raise IconError("the icon draws nothing")
    return round(box_w * scale)


def build(out_file, icon_dir):
    names = [".notdef"] + [g[0] for g in GLYPHS]
    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({code: name for name, code, _ in GLYPHS})
    glyphs, metrics = {}, {}
    empty = TTGlyphPen(None)
    glyphs[".notdef"] = empty.glyph()
    metrics[".notdef"] = (UNITS_PER_EM, 0)
    for name, _, file_name in GLYPHS:
        pen = TTGlyphPen(None)
        path = os.path.join(icon_dir, file_name)
        try:
            advance = draw_icon(path, pen)
        except IconError as e:
            raise SystemExit(f"{path}: {e}")
        glyph = pen.glyph()
        glyphs[name] = glyph
        metrics[name] = (advance, 0)
    fb.setupGlyf(glyphs)
    for name, glyph in glyphs.items():
        glyph.recalcBounds(fb.font["glyf"])
        metrics[name] = (metrics[name][0], getattr(glyph, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=UNITS_PER_EM, descent=0)
    fb.setupNameTable({
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"{FAMILY}-Regular",
        "fullName": FAMILY,
        "psName": f"{FAMILY}-Regular",
        "version": "Version 1.000",
    })
    fb.setupOS2(version=4, sTypoAscender=UNITS_PER_EM, sTypoDescender=0, sTypoLineGap=0,
                usWinAscent=UNITS_PER_EM, usWinDescent=0,
                fsSelection=0x40 | 0x80, achVendID="PLMI")
    fb.setupPost()
    os.makedirs(os.path.dirname(os.path.abspath(out_file)), exist_ok=True)
    fb.save(out_file)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    build(sys.argv[1], sys.argv[2])
