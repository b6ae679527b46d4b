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

struct StructureAnswer
{
    DocumentStructure structure;
    quint64 request = 0;     // the request it answers (0 for the one check of a helper started for it)
    qint64 peakKb = -1;      // the check's own peak resident memory, as it measured it
    qint64 processorMs = -1; // the processor time the check took, as the system counts it of its process
    qint64 processTotalMs = -1; // all its process has taken so far
    bool closing = false;    // its process ends after this answer
};

// How the check's process exits when it could not finish, besides 0 for an
// answer: asked wrongly, out of its address space (its memory bound), or a
// failure of its own.
constexpr int kStructureCheckUsage = 2;
constexpr int kStructureCheckOutOfMemory = 3;
constexpr int kStructureCheckFailed = 4;

QByteArray encodeStructureAnswer(const StructureAnswer &answer);

// Nothing for bytes that are not one whole answer.
std::optional<StructureAnswer> decodeStructureAnswer(QByteArrayView bytes);

} // namespace Leafwork
