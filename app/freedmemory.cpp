#include "freedmemory.h"

#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
std::atomic<int> handedBack{0};
} // namespace

namespace FreedMemory {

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
