// Obfuscated fonts: a book may store its fonts with their first bytes mixed
// with a key taken from its identifier, so that the font file alone is of
// no use. META-INF/encryption.xml names such fonts and the method. The
// reader undoes it as it serves the font; the book file stays as it is.

#include "epubutils.h"
#include "epubutils_p.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamReader>

namespace EpubUtils {

namespace {

const QLatin1StringView idpfAlgorithm("http://www.idpf.org/2008/embedding");
const QLatin1StringView adobeAlgorithm("http://ns.adobe.com/pdf/enc#RC");

// The Adobe method's key: the 16 bytes an identifier in UUID form spells in
// hexadecimal, or none.
QByteArray uuidKey(const QString &identifier)
{
    QString hex = identifier.trimmed();
    if (hex.startsWith(QLatin1String("urn:uuid:"), Qt::CaseInsensitive))
        hex = hex.mid(9);
    hex.remove(QLatin1Char('-'));
    hex.remove(QLatin1Char(':'));
    if (hex.size() != 32)
        return {};
    for (const QChar c : std::as_const(hex))
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return {};
    return QByteArray::fromHex(hex.toLatin1());
}

} // namespace

QMap<QString, FontObfuscation> parseEncryption(const QByteArray &encryptionXml)
{
    QMap<QString, FontObfuscation> fonts;
    if (encryptionXml.isEmpty())
        return fonts;
    QXmlStreamReader xml(encryptionXml);
    FontObfuscation method = FontObfuscation::None;
    while (!xml.atEnd() && !xml.hasError()) {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("EncryptedData")) {
            method = FontObfuscation::None;
        } else if (xml.name() == QLatin1String("EncryptionMethod")) {
            const auto algorithm = xml.attributes().value(QLatin1String("Algorithm")).trimmed();
            method = algorithm == idpfAlgorithm ? FontObfuscation::Idpf
                   : algorithm == adobeAlgorithm ? FontObfuscation::Adobe
                                                 : FontObfuscation::None;
        } else if (xml.name() == QLatin1String("CipherReference") && method != FontObfuscation::None) {
            // A path from the container's root, written as a URI.
            QString uri = xml.attributes().value(QLatin1String("URI")).toString().trimmed();
            while (uri.startsWith(QLatin1Char('/')))
                uri.remove(0, 1);
            if (uri.isEmpty())
                continue;
            fonts.insert(uri, method);
            const QString decoded = QUrl::fromPercentEncoding(uri.toUtf8());
            if (decoded != uri)
                fonts.insert(decoded, method);
        }
    }
    if (xml.hasError())
        qCWarning(lcEpub) << "encryption.xml could not be read to its end:" << xml.errorString();
    return fonts;
}

QByteArray fontObfuscationKey(FontObfuscation method, const QString &uniqueIdentifier, const QStringList &identifiers)
{
    switch (method) {
    case FontObfuscation::None:
        return {};
    case FontObfuscation::Idpf: {
        // SHA-1 of the unique identifier without its white space.
        QString id = uniqueIdentifier;
        id.remove(QLatin1Char(' '));
        id.remove(QLatin1Char('\t'));
        id.remove(QLatin1Char('\r'));
        id.remove(QLatin1Char('\n'));
        return QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1);
    }
    case FontObfuscation::Adobe: {
        QByteArray key = uuidKey(uniqueIdentifier);
        for (qsizetype i = 0; key.isEmpty() && i < identifiers.size(); ++i)
            key = uuidKey(identifiers.at(i));
        return key;
    }
    }
    return {};
}

QByteArray deobfuscatedFont(const QByteArray &font, FontObfuscation method, const QByteArray &key)
{
    if (method == FontObfuscation::None || key.isEmpty())
        return font;
    const qsizetype length = qMin(font.size(), qsizetype(method == FontObfuscation::Idpf ? 1040 : 1024));
    QByteArray plain = font;
    char *bytes = plain.data();
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = char(bytes[i] ^ key.at(i % key.size()));
    return plain;
}

} // namespace EpubUtils
