#pragma once

// What opening the database shares among its parts (the connection, the
// migration from the old library, the tables made at start), and nobody
// else: the texts of two failures and the statement that hands SQLCipher a
// key.
// Takes: nothing. Gives: the helpers of DataBaseOpening.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace DataBaseOpening {

inline const QString NotInitialised = QStringLiteral("DB is not initialized");
inline const QString KeyUnavailableText = QStringLiteral("The database key could not be read");

inline QString keyStatement(const char *pragma, const QByteArray &key)
{
    return QStringLiteral("PRAGMA %1=\"x'%2'\";").arg(QLatin1String(pragma), QString::fromLatin1(key.toHex()));
}

} // namespace DataBaseOpening
