// What the reader panels' QML tests need beside the shared host (module
// ReaderPanelsTest): the program's DataStore started on a real encrypted
// database in a temporary folder, as soon as the application exists; tables
// of contents built from small trees of nodes (TocTrees); highlight rows put
// into a highlights model and the clipboard's text (HighlightRows); EPUB
// books written on the fly (TestBooks); what is logged (LogRecorder); and
// asynchronous creation a step a frame (Incubation).

#include "AppStorage/database/highlightentry.h"
#include "AppStorage/pdf/pdfbookmarknode.h"
#include "models/bookhighlightsmodel.h"
#include "models/tableofcontentsmodel.h"
#include "qmlvalues.h"
#include "testdatabase.h"

#include "epubtestbooks.h"
#include "logrecorder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlIncubationController>
#include <QtQuick/QQuickWindow>
#include <QtQml/qqml.h>

#include <atomic>

namespace {

using QmlValues::plain;

void addChildren(const QSharedPointer<PdfBookmarkNode> &parent, const QVariantList &entries, int level)
{
    for (const QVariant &value : entries) {
        const QVariantMap entry = plain(value).toMap();
        auto node = QSharedPointer<PdfBookmarkNode>::create(parent.toWeakRef());
        node->title = entry.value(QStringLiteral("title")).toString();
        node->level = level;
        node->pageIndex = entry.value(QStringLiteral("pageIndex"), -1).toInt();
        const QVariant location = entry.value(QStringLiteral("location"));
        node->location = location.isValid() ? location.toPointF() : QPointF();
        node->href = entry.value(QStringLiteral("href")).toString();
        addChildren(node, plain(entry.value(QStringLiteral("children"))).toList(), level + 1);
        parent->children.append(node);
    }
}

} // namespace

// Tables of contents for tests: each entry is { title, pageIndex (-1 when
// missing), location (a point), href, children }.
class TocTrees : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void fill(TableOfContentsModel *model, const QVariantList &entries) const
    {
        if (!model)
            return;
        auto root = QSharedPointer<PdfBookmarkNode>::create(QWeakPointer<PdfBookmarkNode>());
        addChildren(root, entries, 0);
        model->setData(root);
    }
};

// Highlight rows for tests: each row is { localId, addedAt, metadata }, the
// metadata as the database keeps it.
class HighlightRows : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void fill(BookHighlightsModel *model, const QVariantList &rows) const
    {
        if (!model)
            return;
        QList<HighlightEntry> entries;
        for (const QVariant &row : rows)
            entries.append(entryOf(plain(row).toMap()));
        model->setHighlights(entries);
    }
    Q_INVOKABLE void add(BookHighlightsModel *model, const QVariant &row) const
    {
        if (model)
            model->addHighlight(entryOf(plain(row).toMap()));
    }
    Q_INVOKABLE void update(BookHighlightsModel *model, const QVariant &row) const
    {
        if (model)
            model->updateHighlightEntry(entryOf(plain(row).toMap()));
    }
    Q_INVOKABLE void remove(BookHighlightsModel *model, int localId) const
    {
        if (model)
            model->removeHighlightByLocalId(localId);
    }
    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE void setClipboardText(const QString &text) const { QGuiApplication::clipboard()->setText(text); }

private:
    static HighlightEntry entryOf(const QVariantMap &row)
    {
        HighlightEntry entry;
        entry.localId = row.value(QStringLiteral("localId")).toInt();
        entry.remoteId = row.value(QStringLiteral("remoteId"), -1).toInt();
        entry.addedAt = row.value(QStringLiteral("addedAt")).toLongLong();
        entry.timestamp = entry.addedAt;
        entry.localBookId = row.value(QStringLiteral("localBookId"), 1).toInt();
        entry.metadata = QJsonObject::fromVariantMap(plain(row.value(QStringLiteral("metadata"))).toMap());
        return entry;
    }
};

// EPUB books written for a test, kept until the program ends.
class TestBooks : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A book of `chapters` short chapters, each one paragraph of `text`.
    Q_INVOKABLE QUrl manyChapters(int chapters, const QString &text) const
    {
        static QTemporaryDir dir;
        static int written = 0;
        QByteArray manifest;
        QByteArray spine;
        QByteArray nav;
        QMap<QString, QByteArray> entries;
        entries[QStringLiteral("META-INF/container.xml")] = EpubTest::container("OEBPS/content.opf");
        for (int i = 0; i < chapters; ++i) {
            const QByteArray id = "c" + QByteArray::number(i);
            const QByteArray file = id + ".xhtml";
            manifest += "<item id=\"" + id + "\" href=\"" + file + "\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
            nav += "<li><a href=\"" + file + "\">Chapter " + QByteArray::number(i + 1) + "</a></li>";
            entries[QStringLiteral("OEBPS/") + QString::fromLatin1(file)] =
                EpubTest::chapter("Chapter " + QByteArray::number(i + 1),
                                  "<p>" + text.toHtmlEscaped().toUtf8() + "</p>");
        }
        entries[QStringLiteral("OEBPS/content.opf")] =
            "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
            "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Many chapters</dc:title>"
            "<dc:language>en</dc:language></metadata><manifest>"
            "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
            + manifest + "</manifest><spine>" + spine + "</spine></package>";
        entries[QStringLiteral("OEBPS/nav.xhtml")] =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
            "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Contents</title></head><body>"
            "<nav epub:type=\"toc\"><ol>" + nav + "</ol></nav></body></html>";
        const QString name = QStringLiteral("book%1.epub").arg(++written);
        return QUrl::fromLocalFile(EpubTest::writeEpub(dir, name, entries));
    }
};

// Asynchronous creation (an asynchronous Loader, the delegates made inside
// it) as the busiest machine has it: one step a frame, the step being the
// least the engine will do before it looks at the time again (an object, or
// one object's completion), so every frame's polish sees what is made so
// far, items completed while those round them are not yet. A window's own
// controller incubates for a share of each frame, and where those shares
// end depends on how busy the machine is.
class Incubation : public QObject, public QQmlIncubationController
{
    Q_OBJECT

public:
    explicit Incubation(QQmlEngine *engine) : m_engine(engine) {}
    ~Incubation() override { restore(); }

    // Until restore(), the engine's asynchronous creation goes a step a
    // frame of `window`.
    Q_INVOKABLE void oneStepAFrame(QQuickWindow *window)
    {
        if (!window || !m_engine || m_engine->incubationController() == this)
            return;
        m_window = window;
        m_before = m_engine->incubationController();
        connect(window, &QQuickWindow::afterAnimating, this, &Incubation::step, Qt::DirectConnection);
        m_engine->setIncubationController(this);
        window->update();
    }
    Q_INVOKABLE void restore()
    {
        if (!m_engine || m_engine->incubationController() != this)
            return;
        if (m_window)
            disconnect(m_window, nullptr, this, nullptr);
        // Whatever is still being made is finished by the window's own.
        m_engine->setIncubationController(m_before);
        m_window = nullptr;
    }

protected:
    void incubatingObjectCountChanged(int count) override
    {
        if (count > 0 && m_window)
            m_window->update();
    }

private:
    // Just before the frame's polish.
    void step()
    {
        if (incubatingObjectCount() == 0)
            return;
        std::atomic<bool> goOn(false);
        incubateWhile(&goOn);
        if (m_window)
            m_window->update();
    }

    QPointer<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QQmlIncubationController *m_before = nullptr;
};

namespace {

void registerReaderPanelsTestTypes()
{
    qmlRegisterSingletonType<TocTrees>("ReaderPanelsTest", 1, 0, "TocTrees",
                                       [](QQmlEngine *, QJSEngine *) { return new TocTrees; });
    qmlRegisterSingletonType<HighlightRows>("ReaderPanelsTest", 1, 0, "HighlightRows",
                                            [](QQmlEngine *, QJSEngine *) { return new HighlightRows; });
    qmlRegisterSingletonType<TestBooks>("ReaderPanelsTest", 1, 0, "TestBooks",
                                        [](QQmlEngine *, QJSEngine *) { return new TestBooks; });
    qmlRegisterSingletonType<LogRecorder>("ReaderPanelsTest", 1, 0, "LogRecorder",
                                          [](QQmlEngine *, QJSEngine *) { return new LogRecorder; });
    qmlRegisterSingletonType<Incubation>("ReaderPanelsTest", 1, 0, "Incubation",
                                         [](QQmlEngine *engine, QJSEngine *) { return new Incubation(engine); });
}
Q_CONSTRUCTOR_FUNCTION(registerReaderPanelsTestTypes)

Q_COREAPP_STARTUP_FUNCTION(startTestDatabase)

} // namespace

#include "readerpanelstestsupport.moc"
