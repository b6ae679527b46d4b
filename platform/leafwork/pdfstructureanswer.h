#pragma once

#include "pdfstructure.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

#include <optional>

// The structure check's answer as its own process writes it and the program
// reads it back. The answer is framed (a mark, the structure, an end mark),
// so that a check cut short, or anything else written to its output, reads
// as no answer at all rather than as a partial structure.
namespace Leafwork {

QByteArray encodeStructureAnswer(const DocumentStructure &structure, qint64 peakKb);

struct StructureAnswer
{
    DocumentStructure structure;
    qint64 peakKb = -1;  // the check's own peak resident memory, as it measured it
};

// Nothing for bytes that are not one whole answer.
std::optional<StructureAnswer> decodeStructureAnswer(QByteArrayView bytes);

} // namespace Leafwork
