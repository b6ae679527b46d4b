/*
 * Draws PDF files with QPainter on a QPdfWriter and hands back their local URLs. Each writer
 * method follows the same order: resolution and page layout are set before the painter begins,
 * since that opens the first page, and the painter is ended before the URL is returned, so that
 * the file is complete when a test opens it. Positions are in points, because the resolution is 72
 * or the coordinates are scaled up to it. The object also owns the temporary folder that its paths
 * point into.
 */
#include "testpdf.h"

#include <QtCore/QDir>
#include <QtGui/QFont>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtQml/qqml.h>

namespace {

QPageLayout layoutFor(const QSizeF &points)
{
    // Landscape pages are written as such, so that their media box is wider
    // than tall, whatever the page size names it.
    const bool landscape = points.width() > points.height();
    // The size is given upright and the orientation turns it back: 800 x 600 becomes a 600 x 800
    // page in landscape. ExactMatch keeps a size that is merely close to a standard one from being
    // replaced by it.
    const QSizeF portrait = landscape ? points.transposed() : points;
    return QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

} // namespace

QUrl TestPdf::write(const QString &path, const QVariantList &pageSizes)
{
    // Returning before the writer exists leaves the path untouched.
    if (pageSizes.isEmpty())
        return {};
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageLayout(layoutFor(pageSizes.first().toSizeF()));
    QPainter painter;
    if (!painter.begin(&writer))
        return {};
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    for (qsizetype i = 0; i < pageSizes.size(); ++i) {
        const QSizeF size = pageSizes.at(i).toSizeF();
        if (i > 0) {
            // The new layout must be set before newPage(), as it applies to pages begun after it;
            // the other way round each page would get the size of the one before.
            writer.setPageLayout(layoutFor(size));
            writer.newPage();
        }
        for (int line = 0; line < 4; ++line) {
            // Baselines lie at 60, 100, 140 and 180 points, so a page lower than that does not
            // show all four lines.
            painter.drawText(QPointF(40, 60 + line * 40),
                             QStringLiteral("Page %1 line %2 says hello. Another sentence here.")
                                 .arg(i + 1)
                                 .arg(line + 1));
        }
    }
    painter.end();
    return QUrl::fromLocalFile(path);
}

QUrl TestPdf::writeTimetable(const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer))
        return {};
    static const char *const names[] = {"Aurelia Quartet", "The Lindqvist Trio", "Marrow & Vane", "Ostinato",
                                        "Kestrel Brass Band", "Nine Lanterns", "Hollow Pines", "Sabine Okafor",
                                        "Duo Ferreira", "Cinder Choir", "Tomas Halvorsen", "Glass Harbour"};
    QFont heading(QStringLiteral("DejaVu Sans Condensed"));
    heading.setPixelSize(11);
    heading.setBold(true);
    QFont small(QStringLiteral("DejaVu Sans Condensed"));
    small.setPixelSize(7);
    // A4 is 595 x 842 points, which leaves columns of (595 - 56) / 4 = 134.75 points.
    const QSizeF page = writer.pageLayout().fullRect(QPageLayout::Point).size();
    const qreal margin = 28;
    const qreal columnWidth = (page.width() - 2 * margin) / 4;
    const qreal rowHeight = 9.5;
    for (int sheet = 0; sheet < 2; ++sheet) {
        if (sheet > 0)
            writer.newPage();
        painter.setFont(heading);
        painter.drawText(QPointF(margin, margin), QStringLiteral("Day %1 \u2014 stages and times").arg(sheet + 1));
        painter.setFont(small);
        // The count runs on from column to column, and the second sheet starts 7 further on, so
        // its first column opens with another name than the first sheet's.
        int n = sheet * 7;
        for (int column = 0; column < 4; ++column) {
            const qreal x = margin + column * columnWidth;
            painter.drawText(QPointF(x, margin + 16), QStringLiteral("Stage %1").arg(QChar(u'A' + column)));
            int minutes = 10 * 60 + column * 5;
            // Baselines run from 56 to below 814 in steps of 9.5, which makes 80 rows in each
            // column.
            for (qreal y = margin + 28; y < page.height() - margin; y += rowHeight, ++n) {
                // An entry lasts 35 to 50 minutes. As 4 divides 12, a given name has the same
                // length wherever it appears.
                const int end = minutes + 35 + (n % 4) * 5;
                painter.drawText(QPointF(x, y), QString::fromLatin1(names[n % 12]));
                painter.drawText(QPointF(x + columnWidth * 0.58, y),
                                 QStringLiteral("%1:%2\u2013%3:%4")
                                     .arg(minutes / 60 % 24, 2, 10, QLatin1Char('0'))
                                     .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                                     .arg(end / 60 % 24, 2, 10, QLatin1Char('0'))
                                     .arg(end % 60, 2, 10, QLatin1Char('0')));
                minutes = end + 10;
            }
        }
    }
    painter.end();
    return QUrl::fromLocalFile(path);
}

QUrl TestPdf::writeTexts(const QString &path, const QString &family, int pixels, const QVariantList &texts)
{
    QPdfWriter writer(path);
    // Finer than points, so that glyphs stand where they are drawn.
    constexpr qreal dots = 1200.0 / 72;
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer))
        return {};
    QFont font(family);
    // Sizes and positions are both scaled by 1200 / 72: a size of 9 becomes 150 dots, and x = 72
    // becomes 1200.
    font.setPixelSize(qRound(pixels * dots));
    painter.setFont(font);
    for (const QVariant &entry : texts) {
        const QVariantMap text = entry.toMap();
        // A missing "x" or "y" reads as 0 and a missing "text" as an empty string; an empty list
        // still gives one blank page.
        painter.drawText(QPointF(text.value(QStringLiteral("x")).toReal(), text.value(QStringLiteral("y")).toReal())
                             * dots,
                         text.value(QStringLiteral("text")).toString());
    }
    painter.end();
    return QUrl::fromLocalFile(path);
}

QString TestPdf::temporaryPath(const QString &name) const
{
    // Nothing is created at the path. If the temporary folder could not be made the answer is
    // empty, which makeFolder() refuses.
    return m_folder.isValid() ? m_folder.filePath(name) : QString();
}

bool TestPdf::makeFolder(const QString &path) const
{
    return !path.isEmpty() && QDir().mkpath(path);
}

void TestPdf::registerType()
{
    // Each QML engine gets its own object and owns it. The temporary folder goes with that object,
    // so paths from one engine must not be used after it is gone.
    qmlRegisterSingletonType<TestPdf>("PaperloomTest", 1, 0, "TestPdf",
                                      [](QQmlEngine *, QJSEngine *) -> QObject * { return new TestPdf; });
}
