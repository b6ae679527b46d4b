#pragma once

#include "pdfstructure.h"

#include <QtCore/QString>

// The structure check (readDocumentStructure) runs in a process of its own,
// the program's small helper beside this library, under limits the system
// holds it to: its address space, its processor time and a wall-clock
// deadline. qpdf and zlib decode what the file tells them to, and what they
// take cannot be counted from here: one 967-byte file took the check past a
// gigabyte. Whatever the file holds, the program's own process never holds
// more than the answer, and a check that ends past its limits, or answers
// anything but one whole answer, refuses the file as damaged. It is not run
// again: the same file would take it past them again.
namespace Leafwork {

// The limits one check runs under. Far past what any real document's check
// takes (a few milliseconds and megabytes for a book of a thousand pages;
// the bounds of pdfstructure.h in the worst case), and the address space
// grows by the size of the file, which the check maps.
constexpr int kStructureCheckProcessorMs = 2000;
constexpr qint64 kStructureCheckMemory = qint64(768) << 20;
// A check that has not ended by then is waiting, not working (a file that
// never ends, a machine that does not schedule it): it is ended too.
constexpr int kStructureCheckWallMs = 30000;
// Files up to this size are checked by helpers that stay, each check a
// request to one of them (a process start costs more than the check of a
// book); a larger file gets a helper of its own, whose address space grows
// by the file it maps. Helpers that stay have room for the largest of them.
constexpr qint64 kStructureCheckServedFile = qint64(64) << 20;

DocumentStructure checkDocumentStructure(const QString &fileName);

} // namespace Leafwork
