#pragma once

#include "core_global.h"

#include <QtCore/qobject.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qtimer.h>
#include <QtCore/qurl.h>
#include <QtCore/qvariant.h>
#include <QtGui/qcolor.h>
#include <QtQml/qqml.h>
#include <QtQuick/qquickitem.h>

class QQmlEngine;
class QJSEngine;

// Small stateless helpers shared by many screens and services, for QML through
// the singleton and for native code through the static members.
class CORE_EXPORT Utils : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum SyncStatus { Invalid = -1, Synced = 0, UpdatePending = 1, LocallyRemoved = 2 };
    Q_ENUM(SyncStatus)
    enum ReaderType { Pdf = 0, EpubReflowable = 1, EpubFixedLayout = 2, Comic = 3 };
    Q_ENUM(ReaderType)

    static constexpr int BookMetadataVersion = 2;

    static Utils *instance();
    static Utils *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE QString baseNameForLocalFileUrl(const QUrl &url) const;
    Q_INVOKABLE bool areUrlsEqual(const QUrl &left, const QUrl &right) const;
    Q_INVOKABLE qlonglong currentMSecsSinceEpoch() const;
    Q_INVOKABLE QUrl toLocalFile(const QString &path) const;
    Q_INVOKABLE void setCursorShape(QQuickItem *item, Qt::CursorShape cursorShape) const;
    Q_INVOKABLE void unsetCursorShape(QQuickItem *item) const;
    Q_INVOKABLE void copyToClipboard(const QString &text) const;
    Q_INVOKABLE QStringList defaultHighlightColors() const;
    Q_INVOKABLE bool compareHsvForHighlights(const QColor &left, const QColor &right) const;
    Q_INVOKABLE QString hexColor(const QColor &color) const;
    // The plain name a person gives the colour ("Yellow"), for screen
    // readers and tool tips; empty for an invalid colour.
    Q_INVOKABLE QString colorName(const QColor &color) const;
    // The desktop's own bindings of a standard key (a QKeySequence::StandardKey)
    // followed by further sequences, each sequence once: a Shortcut given the
    // same sequence twice reports every press as ambiguous and never fires.
    Q_INVOKABLE QStringList keySequences(int standardKey, const QStringList &more) const;
    Q_INVOKABLE QString timeAgoUserFriendly(qlonglong timestampZ) const;
    Q_INVOKABLE QString localizedDateTime(qlonglong timestamp) const;
    Q_INVOKABLE bool isPdf(const QString &path, const QString &contentType) const;
    Q_INVOKABLE bool isEpub(const QString &path, const QString &contentType) const;
    Q_INVOKABLE bool isComic(const QString &path) const;
    // Whether the path (or local file URL) names a file that is there to be
    // read: false for a missing file, a folder or an empty path.
    Q_INVOKABLE bool fileExists(const QString &path) const;
    Q_INVOKABLE bool isDateExpired(const QString &dateStr) const;
    Q_INVOKABLE QString localizedDate(const QString &dateStr) const;
    Q_INVOKABLE void openUrlInBrowser(const QString &url) const;
    Q_INVOKABLE QTimer *createTimer();
    Q_INVOKABLE void destroyObject(QObject *obj);
    Q_INVOKABLE QString languageCodeFromLocaleName(const QString &localeName) const;
    Q_INVOKABLE QString languageAndTerritoryForLocale(const QString &localeName) const;
    Q_INVOKABLE QVariantList bookLanguages() const;
    Q_INVOKABLE bool voiceSpeaksLanguage(const QString &lang, const QStringList &langs,
                                         const QString &languageCode) const;
    Q_INVOKABLE QString deviceLocaleLanguageCode() const;
    Q_INVOKABLE QString userFriendlyFileSize(qlonglong sizeBytes) const;
    Q_INVOKABLE QString code128(const QString &text) const;

    static QStringList defaultHighlightColorsList();
    static int highlightsColorsCount();
    static bool isDateExpiredCpp(const QString &dateStr);
    static bool isXhtmlMimeType(QString mimeType);
    static QString languageCodeFromLocaleNameCpp(const QString &localeName);
    static bool voiceSpeaksLanguageCpp(const QString &lang, const QStringList &langs, const QString &code);
    static QString defaultVoiceLanguageCpp(const QString &lang, const QStringList &langs);

    // Folder operations refuse empty and relative paths.
    static bool deleteDir(const QString &path);
    static bool moveDir(const QString &source, const QString &destination);
    static bool removeDirIfExists(const QString &path);

    // A file name that is valid inside directory; empty when none can be made.
    static QString sanitizeFilename(const QString &directory, const QString &fileName);

    // Whether openUrlInBrowser hands url on: http, https and mailto only.
    static bool isBrowsableUrl(const QUrl &url);

signals:
    void reloadQml();

private:
    explicit Utils(QObject *parent = nullptr);
};
