#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace PdfHelpers {

// INTERIM sentence splitter, used until Core's rule-based splitter (the
// segmenter) is on the main branch; then this file and its source go and
// getSentencesSelectionsByOffset calls the segmenter instead. It knows
// terminators, closing quotes and brackets, initials and a short list of
// English abbreviations, nothing per language.
// Answers the UTF-16 offsets in `text` where sentences start, ascending.
QList<int> interimSentenceStarts(const QString &text, const QString &language);

} // namespace PdfHelpers
