#include "coreutils.h"

#include "segmenter.h" // the sentence splitter's C interface

#include <limits>
#include <type_traits>

namespace CoreUtils {

namespace {

QByteArray languageBytes(const QString &languageCode)
{
    return languageCode.isEmpty() ? QByteArrayLiteral("en") : languageCode.toUtf8();
}

// The sentence starts of UTF-8 text, as UTF-16 offsets from baseOffset.
QList<int> sentencesFromUtf8(const QByteArray &bytes, const QByteArray &language, int baseOffset)
{
    const SentenceSpanArray answer =
        segmenter_split_sentences(reinterpret_cast<const uint8_t *>(language.constData()), uint64_t(language.size()),
                                  reinterpret_cast<const uint8_t *>(bytes.constData()), uint64_t(bytes.size()));
    if (!answer.spans)
        return {};

    QList<int> offsets;
    offsets.reserve(qsizetype(answer.count));
    // One running pass over the bytes: the spans ascend, so each start only
    // extends the prefix already counted. Decoding the prefix afresh for every
    // span would be quadratic in the chapter's length.
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const uint64_t size = uint64_t(bytes.size());
    uint64_t bytePos = 0;
    qint64 units = 0;
    for (uint64_t k = 0; k < answer.count; ++k) {
        const uint64_t start = answer.spans[k].start;
        if (start > size)
            break; // not a span of this text
        if (start < bytePos) {
            bytePos = 0; // out of order: count again from the beginning
            units = 0;
        }
        for (; bytePos < start; ++bytePos) {
            const unsigned char c = data[bytePos];
            if ((c & 0xC0) != 0x80) // a lead byte starts a character
                units += c >= 0xF0 ? 2 : 1;
        }
        const qint64 offset = qint64(baseOffset) + units;
        if (offset > std::numeric_limits<int>::max())
            break; // the later starts lie further out still
        if (offset < std::numeric_limits<int>::min())
            continue;
        offsets.append(int(offset));
    }
    segmenter_free_spans(answer);
    return offsets;
}

} // namespace

QList<int> sentencesFromChapter(QAnyStringView text, const QString &languageCode, int baseOffset)
{
    if (text.isEmpty())
        return {};
    // A UTF-16 view is converted as it stands; only the other encodings go
    // through a QString first.
    const QByteArray bytes = text.visit([&text](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>)
            return view.toUtf8();
        else
            return text.toString().toUtf8();
    });
    return sentencesFromUtf8(bytes, languageBytes(languageCode), baseOffset);
}

ParagraphData calculateSentenceOffsetsAndPlainText(const QMap<int, QString> &paragraphs, const QString &languageCode)
{
    QString plainText;
    QList<int> offsets;
    if (!paragraphs.isEmpty())
        plainText.reserve(qMax(paragraphs.lastKey(), 0) + paragraphs.last().size());
    const QByteArray language = languageBytes(languageCode);
    for (auto it = paragraphs.cbegin(); it != paragraphs.cend(); ++it) {
        if (plainText.size() < it.key())
            plainText.append(QString(it.key() - plainText.size(), QLatin1Char(' ')));
        plainText.append(it.value());
        if (!it.value().isEmpty())
            offsets.append(sentencesFromUtf8(it.value().toUtf8(), language, it.key()));
    }
    return ParagraphData(plainText, offsets);
}

bool isWordDelimiter(const QChar &c)
{
    return c.unicode() == 45 || c.unicode() == 44;
}

} // namespace CoreUtils
