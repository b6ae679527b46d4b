/*
 * Maps each character of the alphabet string to its index, so reordering the string would change
 * how hashes decode; 'A' stands at index 10.
 */
#include "base83digits.h"

#include <QtCore/QLatin1StringView>

namespace {

QMap<QChar, int> makeBase83Digits()
{
    static const QLatin1StringView alphabet(
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz#$%*+,-.:;=?@[]^_{|}~");
    QMap<QChar, int> digits;
    for (qsizetype i = 0; i < alphabet.size(); ++i)
        digits.insert(QChar(alphabet.at(i)), int(i));
    return digits;
}

} // namespace

const QMap<QChar, int> base83Digits = makeBase83Digits();
