/*
 * Defines the shared constants of the speech code, filling the decomposition table by asking Qt to
 * normalise each listed letter. Initialisers in other source files must not read them, as the
 * order between files is not fixed.
 */
#include "ttsconstants.h"

#include <QtCore/qobject.h>

namespace {

QHash<char32_t, QString> buildDecompositionTable()
{
    struct Mark
    {
        char16_t mark;
        const char16_t *letters;
    };
    // Each letter with the combining mark that its canonical decomposition ends with.
    const Mark marks[] = {
        {u'\u0300', u"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9"},
        {u'\u0301', u"\u00C1\u00C9\u00CD\u00D3\u00DA\u00E1\u00E9\u00ED\u00F3\u00FA"},
        {u'\u0302', u"\u00C2\u00CA\u00CE\u00D4\u00DB\u00E2\u00EA\u00EE\u00F4\u00FB"},
        {u'\u0303', u"\u00C3\u00D1\u00D5\u00E3\u00F1\u00F5"},
        {u'\u0308', u"\u00C4\u00CB\u00CF\u00D6\u00DC\u00E4\u00EB\u00EF\u00F6\u00FC"},
        {u'\u0327', u"\u00C7\u00E7"},
    };
    QHash<char32_t, QString> table;
    for (const Mark &m : marks) {
        // The literals end in a zero code unit, which stops the loop.
        for (const char16_t *p = m.letters; *p; ++p) {
            // The base letter is the first code unit of the canonical decomposition.
            const QString nfd = QString(QChar(*p)).normalized(QString::NormalizationForm_D);
            Q_ASSERT(nfd.size() == 2 && nfd.at(1) == QChar(m.mark));
            // For example, U+00C9 maps to "E" followed by U+0301. The mark comes from the row, so
            // a letter must stand in the right one.
            table.insert(char32_t(*p), QString(nfd.at(0)) + QChar(m.mark));
        }
    }
    return table;
}

} // namespace

const QHash<char32_t, QString> decompositionTable = buildDecompositionTable();
const QUrl ttsStreamSourceUrl = QUrl(QStringLiteral("tts.wav"), QUrl::TolerantMode);
const QString supertonicDisplayName = QObject::tr("Supertonic");
const QString piperDisplayName = QObject::tr("Piper");
