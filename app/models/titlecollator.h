#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

struct UCollator;

// Orders titles as a reader expects in the default locale, letters alone
// counting: "abc", "ABC" and "àbç" are equal. The script engine's
// localeCompare takes no options and cannot ignore case or accents, and
// QCollator cannot ignore accents, so this asks ICU for a collation at
// primary strength.
class TitleCollator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TitleCollator(QObject *parent = nullptr);
    ~TitleCollator() override;

    // Below 0, 0 or above 0 as a sorts before, with or after b.
    Q_INVOKABLE int compare(const QString &a, const QString &b) const;

private:
    struct Closer
    {
        void operator()(UCollator *collator) const;
    };
    std::unique_ptr<UCollator, Closer> m_collator;
};
