// Starts the PDF service's thread in a QML test runner, as start-up does in
// the program: the QML engine makes its own PdfStore singleton, so the test
// hands it over (PdfStoreStarter.start(PdfStore) of module PaperloomPdfTest),
// and the thread stops when the application object goes.
#include "AppStorage/pdf/pdfstore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <functional>

namespace {

class PdfStoreStarter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Stops the service's thread, leaving what is asked of it waiting in its
    // queue to be looked at, and starts it again. The documents the thread
    // held go with it: open them again after resume().
    Q_INVOKABLE void pause(QObject *store)
    {
        if (auto *pdfStore = qobject_cast<PdfStore *>(store))
            pdfStore->backend()->stopThread();
    }
    Q_INVOKABLE void resume(QObject *store)
    {
        if (auto *pdfStore = qobject_cast<PdfStore *>(store))
            pdfStore->backend()->startThread();
    }

    // The pages of a document whose data a view asked for, as shown pages,
    // that still wait in the service's queue.
    Q_INVOKABLE QVariantList shownPagesWaiting(QObject *store, const QUrl &url) const
    {
        QVariantList pages;
        auto *pdfStore = qobject_cast<PdfStore *>(store);
        if (!pdfStore)
            return pages;
        for (const auto &job : pdfStore->backend()->queuedJobs()) {
            if (job->type != PdfBackend::RequestPageParagraphData)
                continue;
            const auto &data = static_cast<const PdfBackend::JobRequestPageParagraphData &>(*job);
            if (data.shownPage && data.url == url)
                pages.append(data.pageIndex);
        }
        return pages;
    }

    // The pages of a document whose renders wait in the service's queue, in
    // the queue's order.
    Q_INVOKABLE QVariantList rendersWaiting(QObject *store, const QUrl &url) const
    {
        QVariantList pages;
        auto *pdfStore = qobject_cast<PdfStore *>(store);
        if (!pdfStore)
            return pages;
        for (const auto &job : pdfStore->backend()->queuedJobs()) {
            if (job->type != PdfBackend::RenderPage)
                continue;
            const auto &render = static_cast<const PdfBackend::JobRenderPage &>(*job);
            if (render.url == url)
                pages.append(render.pageIndex);
        }
        return pages;
    }

    // Switches Qt's accessibility on or off as a screen reader's coming and
    // going does (what the views follow; no bridge is there offscreen).
    Q_INVOKABLE void setScreenReader(bool active) { QAccessible::setActive(active); }

    // What a screen reader finds in an item's window: every accessible
    // object, in the tree's order, with its role's number, its name and
    // its rectangle on the screen; invisible ones are left out with what
    // they hold.
    Q_INVOKABLE QVariantList accessibleIn(QQuickItem *item) const
    {
        QVariantList found;
        QAccessibleInterface *top = item && item->window() ? QAccessible::queryAccessibleInterface(item->window())
                                                           : nullptr;
        if (!top)
            return found;
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
            for (int i = 0; i < node->childCount() && depth < 64; ++i) {
                QAccessibleInterface *child = node->child(i);
                if (!child || child->state().invisible)
                    continue;
                found.append(QVariantMap{{QStringLiteral("role"), int(child->role())},
                                         {QStringLiteral("name"), child->text(QAccessible::Name)},
                                         {QStringLiteral("rect"), QRectF(child->rect())}});
                walk(child, depth + 1);
            }
        };
        walk(top, 0);
        return found;
    }

    // What the views asked of the store so far: page data (sentences
    // included) and text rectangles alone.
    Q_INVOKABLE QVariantMap requestCounts(QObject *store) const
    {
        auto *pdfStore = qobject_cast<PdfStore *>(store);
        if (!pdfStore)
            return {};
        const PdfStore::RequestCounts counts = pdfStore->requestCounts();
        return {{QStringLiteral("pageData"), double(counts.pageData)},
                {QStringLiteral("pageRects"), double(counts.pageRects)},
                {QStringLiteral("pageLines"), double(counts.pageLines)},
                {QStringLiteral("pages"), double(counts.pages)},
                {QStringLiteral("cachedPages"), double(counts.cachedPages)}};
    }

    Q_INVOKABLE bool start(QObject *store)
    {
        auto *pdfStore = qobject_cast<PdfStore *>(store);
        if (!pdfStore)
            return false;
        if (!m_started.contains(pdfStore)) {
            m_started.append(pdfStore);
            pdfStore->init();
            QPointer<PdfStore> guarded(pdfStore);
            QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [guarded] {
                if (guarded)
                    guarded->shutdown();
            });
        }
        return true;
    }

private:
    QList<QPointer<PdfStore>> m_started;
};

void registerStarter()
{
    qmlRegisterSingletonType<PdfStoreStarter>("PaperloomPdfTest", 1, 0, "PdfStoreStarter",
                                              [](QQmlEngine *, QJSEngine *) -> QObject * {
                                                  return new PdfStoreStarter;
                                              });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerStarter)

#include "pdfstorestartup.moc"
