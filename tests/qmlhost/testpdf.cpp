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
    const QSizeF portrait = landscape ? points.transposed() : points;
    return QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

} // namespace

QUrl TestPdf::write(const QString &path, const QVariantList &pageSizes)
{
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
            writer.setPageLayout(layoutFor(size));
            writer.newPage();
        }
        for (int line = 0; line < 4; ++line) {
            painter.drawText(QPointF(40, 60 + line * 40),
                             QStringLiteral("Page %1 line %2 says hello. Another sentence here.")
                                 .arg(i + 1)
                                 .arg(line + 1));
        }
    }
    painter.end();
    return QUrl::fromLocalFile(path);
}

QString TestPdf::temporaryPath(const QString &name) const
{
    return m_folder.isValid() ? m_folder.filePath(name) : QString();
}

bool TestPdf::makeFolder(const QString &path) const
{
    return !path.isEmpty() && QDir().mkpath(path);
}

void TestPdf::registerType()
{
    qmlRegisterSingletonType<TestPdf>("PaperloomTest", 1, 0, "TestPdf",
                                      [](QQmlEngine *, QJSEngine *) -> QObject * { return new TestPdf; });
}
