#pragma once

#include "pdfselection.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <functional>

// The lines of a page's text as drawn, for a screen reader: each line's
// words and its place on the page (page points, y down), in the order the
// library gives the page's characters, which is the order the page's text
// was written in (a column before the next; a table's row, cell after
// cell, before the next row).
//
// The library gives the page's text and one rectangle per run of glyphs, in
// character order, but not which characters each run holds. The runs are
// gathered into lines by where they are drawn: a run that follows another
// on its row, to its right, carries its line on however far it stands
// (a table's row is one line, across its cells). Where the library gave a
// run per glyph, each run's character is known and a line's text is the
// text from its first glyph to its last. Otherwise the text is split where
// the library ended its lines; where the two agree line for line, that is
// all the page costs. Where they do not (the library ends a line at a
// raised mark inside a drawn line), each drawn line that may hold more or
// less than one of the library's lines asks `textBetween` for its own
// text, which costs a text call each.
namespace PdfPageLines {

struct Line
{
    QString text;
    QRectF rect;

    bool operator==(const Line &other) const = default;
};

// The library's answer for a selection between two points: the text from
// the character drawn at `from` up to the one drawn at `to`, which QtPdf
// leaves out; empty when it has none.
using TextBetween = std::function<QString(QPointF from, QPointF to)>;

QList<Line> linesOf(const PdfSelection &page, const TextBetween &textBetween);

// The lines as QML reads them: maps of "text" and "rect".
QVariantList toVariant(const QList<Line> &lines);

} // namespace PdfPageLines
