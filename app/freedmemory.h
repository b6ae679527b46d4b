#pragma once

// The heap that the program's worker threads freed, handed back to the
// system. The PDF thread keeps freed pixel memory in its heap while it draws
// (so that the next page does not fault it in again), and every thread that
// decodes pictures has a heap of its own: once the work is done, what they
// freed would otherwise stay resident for as long as the book is open.
namespace FreedMemory {

// Gives back the free memory of every heap of the process (the C library's
// trim; nothing where that is not glibc's). A few milliseconds: call it off
// the GUI thread, once work has stopped, not between the pages of a scroll.
void handBack();

// For tests: how many times memory was handed back, all told.
int handBacks();

} // namespace FreedMemory
