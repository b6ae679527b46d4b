#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

// Book descriptions and similar HTML come from outside (the book, the
// service). Qt's rich text would render every tag they carry and fetch every
// <img> from wherever it points, so such HTML is rebuilt here from a parse
// tree, keeping only paragraphs, line breaks, lists, bold, italic and links
// to the web. Every attribute but a link's http(s) address is dropped;
// scripts, styles and other containers of non-text go with their content;
// text is escaped again on the way out.
class HtmlSanitizer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString sanitize(const QString &html);
    // The same, keeping the headings h1 to h4 as well: release notes are
    // sectioned by them, and their style sheet sets them.
    Q_INVOKABLE static QString sanitizeWithHeadings(const QString &html);
    // True for an absolute http or https address with a host: the only links
    // that may leave the program.
    Q_INVOKABLE static bool isWebLink(const QString &link);
};
