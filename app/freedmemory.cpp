#include "freedmemory.h"

#include <atomic>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

std::atomic<int> handedBack{0};

// The smallest block mapped on its own, and the room kept at a heap's end,
// as the program runs and while large blocks are kept.
constexpr int LargeBlockBytes = 1 << 20;
constexpr int KeptBlockBytes = 32 << 20;
constexpr int TopPadBytes = 128 << 10;
constexpr int KeptTopPadBytes = 64 << 20;

std::mutex keepersMutex;
int keepers = 0;

void setLargeBlocks(int mappedFrom, int topPad)
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
    mallopt(M_TOP_PAD, topPad);
#else
    (void)mappedFrom;
    (void)topPad;
#endif
}

} // namespace

namespace FreedMemory {

void giveLargeBlocksBack()
{
    std::lock_guard lock(keepersMutex);
    if (keepers == 0)
        setLargeBlocks(LargeBlockBytes, TopPadBytes);
}

void keepLargeBlocks()
{
    std::lock_guard lock(keepersMutex);
    if (keepers++ == 0)
        setLargeBlocks(KeptBlockBytes, KeptTopPadBytes);
}

void stopKeepingLargeBlocks()
{
    std::lock_guard lock(keepersMutex);
    if (keepers == 0)
        return;
    if (--keepers == 0)
        setLargeBlocks(LargeBlockBytes, TopPadBytes);
}

bool largeBlocksKept()
{
    std::lock_guard lock(keepersMutex);
    return keepers > 0;
}

void handBack()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    handedBack.fetch_add(1, std::memory_order_relaxed);
}

int handBacks()
{
    return handedBack.load(std::memory_order_relaxed);
}

} // namespace FreedMemory
