#include "freedmemory.h"

#include <atomic>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

std::atomic<int> handedBack{0};

std::mutex keepersMutex;
int keepers = 0;

void setLargeBlocks(long mappedFrom, long topPad)
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, int(mappedFrom));
    mallopt(M_TOP_PAD, int(topPad));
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
