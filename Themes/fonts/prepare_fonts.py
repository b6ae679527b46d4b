#!/usr/bin/python3
"""Prepares the fonts the theme ships from the installed font packages.

Usage: prepare_fonts.py OUT_DIR FONTSOURCE_DIR

Copies each static weight and rewrites its naming table (outlines untouched)
so that every weight groups under one family: fontsource names its Montserrat
instances "Montserrat Thin ..." and Debian's Quicksand Medium calls itself
"Quicksand Medium". Regular and Bold use the four-style names (family +
subfamily); other weights name the family in the typographic names (16, 17).
"""
import os
import sys

from fontTools.ttLib import TTFont

FONTS = [
    # (source, output file, family, style)
    ("{fs}/montserrat/files/montserrat-latin-400-normal.woff2", "Montserrat-Regular.woff2", "Montserrat", "Regular"),
    ("{fs}/montserrat/files/montserrat-latin-500-normal.woff2", "Montserrat-Medium.woff2", "Montserrat", "Medium"),
    ("{fs}/montserrat/files/montserrat-latin-600-normal.woff2", "Montserrat-SemiBold.woff2", "Montserrat", "SemiBold"),
    ("/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf", "Quicksand-Regular.ttf", "Quicksand", "Regular"),
    ("/usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf", "Quicksand-Medium.ttf", "Quicksand", "Medium"),
    ("/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf", "Quicksand-Bold.ttf", "Quicksand", "Bold"),
]


def rename(font, family, style):
    table = font["name"]
    four_style = style in ("Regular", "Bold")
    names = {
        1: family if four_style else f"{family} {style}",
        2: style if four_style else "Regular",
        4: f"{family} {style}",
        6: f"{family}-{style}",
    }
    if not four_style:
        names[16] = family
        names[17] = style
    for name_id in (16, 17):
        if name_id not in names:
            table.removeNames(nameID=name_id)
    for name_id, text in names.items():
        table.removeNames(nameID=name_id)
        table.setName(text, name_id, 3, 1, 0x409)


def main():
    out_dir, fontsource = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    for source, output, family, style in FONTS:
        font = TTFont(source.format(fs=fontsource))
        rename(font, family, style)
        font.save(os.path.join(out_dir, output))


if __name__ == "__main__":
    main()
