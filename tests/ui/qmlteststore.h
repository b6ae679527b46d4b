#pragma once

// The test database (testdatabase.h) as QML tests reach it: opening it,
// plain SQL on the store's own database thread to lay out a library and read
// back what was kept, and JSON text of a value. A module registers one
// instance of a subclass, with its own extras, as its singleton TestStore.

#include <QtCore/QObject>
#include <QtCore/QVariant>

class QmlTestStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString booksFolder READ booksFolder CONSTANT)

public:
    explicit QmlTestStore(QObject *parent = nullptr);

    QString booksFolder() const;

    // Opens the database (once) and waits until the store is ready.
    Q_INVOKABLE bool open();
    Q_INVOKABLE bool isOpenRequested() const;

    // Runs one statement on the database thread after every job queued
    // before it, and gives the rows back as lists of values.
    Q_INVOKABLE QVariantList sql(const QString &statement, const QVariant &binds = {});

    Q_INVOKABLE QString json(const QVariant &value) const;

    // The database thread's word that the library was set aside at this
    // start, as it gives it when its key no longer opens the file.
    Q_INVOKABLE void tellLibrarySetAside(const QString &keptFile);
};
