#pragma once

// The program's way with the memory its threads free, in one place: the C
// library's allocator settings are the process's, whoever sets them.
//
// Large blocks (a mebibyte or more) are mapped and given back when freed:
// where the web engine draws in software, every frame of a page that moves
// is a bitmap of the view's size made and let go in this program, and kept
// in the allocator's heaps they fragment and pile up (giveLargeBlocksBack).
// The PDF thread, while it draws pages one after another, keeps freed pixel
// memory in its heap instead, so that the next page does not fault it in
// again; once it has had no work for a moment, the program's way comes back
// and what it kept is handed back (keepLargeBlocks, handBack). Every thread
// that decodes pictures has a heap of its own: once the work is done, what
// they freed would otherwise stay resident for as long as the book is open.
namespace FreedMemory {

// Sets the program's way: large blocks mapped and given back when freed.
// Left to itself, the C library's allocator raises its threshold for mapping
// large blocks past the first such frame freed and from then on serves them
// from its per-thread heaps, which it keeps as they fragment: with the
// processor starved (two cores kept busy), the program grew by 30 to 440 MB
// while a chapter that the renderer takes a minute to parse loaded, by 11 to
// 19 MB with the threshold held. Smaller blocks, tiles among them, stay in
// the heaps. Call once at start, before the web engine starts.
void giveLargeBlocksBack();

// While drawing pictures one after another: freed large blocks stay in the
// heaps for the next ones. Counted: the program's way comes back when every
// keeper has let go (letting go with none kept does nothing).
void keepLargeBlocks();
void stopKeepingLargeBlocks();

// For tests: whether large blocks are being kept.
bool largeBlocksKept();

// Gives back the free memory of every heap of the process (the C library's
// trim; nothing where that is not glibc's). A few milliseconds: call it off
// the GUI thread, once work has stopped, not between the pages of a scroll.
void handBack();

// For tests: how many times memory was handed back, all told.
int handBacks();

} // namespace FreedMemory
