#pragma once

// One parse of outside HTML by gumbo whose whole cost is bounded by
// construction, whatever the document holds and whatever any scan before it
// said of it.
//
// Gumbo frees its tree by recursing once per level (gumbo_destroy_output),
// so a tree some hundred thousand levels deep ends the program on a stack
// overflow, and it builds whatever the document makes it build: a chapter
// of 31 MiB of links under a few hundred levels made a tree of 2.6 GB. Here
// gumbo allocates through an arena of our own instead: every block it takes
// is linked into one list with its size, so that
// - the tree is freed by walking that list, never through the tree, with no
//   recursion at any depth (gumbo_destroy_output is never called);
// - the bytes it holds are counted as it takes them, and so is the
//   processor time of the parsing thread: past either bound the parse is
//   abandoned at once, from inside the allocator, and what it held is freed
//   with the list.
//
// Abandoning a parse jumps (longjmp) from the allocator back to the setjmp
// in Arena::parse, over gumbo's own frames. That is sound here because:
// - every frame between the two is gumbo's C code, which has no destructors
//   to skip, and parse() itself holds no object with one;
// - everything gumbo holds (its tree, its parser state, its buffers) it
//   took from this arena (the library calls malloc only inside its default
//   allocator, which these options replace), so freeing the list frees all
//   of it, and nothing else of gumbo's is left half-done;
// - gumbo keeps no global state that a parse writes: its writable data are
//   tables it only reads (names of tags, the default options), so an
//   abandoned parse leaves nothing behind for the next one, on any thread;
// - the arena belongs to one parse on one thread: the jump never leaves the
//   thread that set it, and no lock is held across it.
// After the parse, measure() walks what gumbo built with a stack of its own
// bounded by the depth it accepts, before anything else walks the tree.

#include <gumbo.h>

#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace GumboArena {

enum class Outcome {
    Parsed,
    TooLarge, // the tree would hold more than the arena's bytes
    TooLong,  // the parse took more than the arena's processor time
};

class Arena
{
public:
    Arena(std::size_t maxBytes, long maxCpuMs)
        : m_maxBytes(maxBytes), m_maxCpuMs(maxCpuMs)
    {
        m_options = kGumboDefaultOptions;
        m_options.allocator = &Arena::allocate;
        m_options.deallocator = &Arena::deallocate;
        m_options.userdata = this;
        // The parser's defaults keep every parse error it meets, each with
        // a copy of the elements open at it: three million stray end tags
        // in a chapter of 12 KB took 6 GB. Nothing here reads them.
        m_options.max_errors = 0;
    }
    ~Arena() { release(); }
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;

    // Parses `length` bytes of `text` (UTF-8). The tree lives until
    // release() or the arena's end. Null when the parse was abandoned, with
    // outcome() telling why; everything it held is freed then.
    GumboOutput *parse(const char *text, std::size_t length)
    {
        release();
        m_outcome = Outcome::Parsed;
        m_allocations = 0;
        m_startedMs = threadCpuMs();
        // No object with a destructor may live in this function: the jump
        // from abandon() lands here over gumbo's frames.
        if (setjmp(m_abandon) != 0) {
            release();
            return nullptr;
        }
        return gumbo_parse_with_options(&m_options, text, length);
    }

    // Frees every block the parse holds: the tree with it, at any depth.
    void release()
    {
        Block *block = m_blocks;
        while (block) {
            Block *next = block->next;
            std::free(block);
            block = next;
        }
        m_blocks = nullptr;
        m_live = 0;
    }

    Outcome outcome() const { return m_outcome; }
    std::size_t liveBytes() const { return m_live; }
    std::size_t peakBytes() const { return m_peak; }

private:
    struct alignas(std::max_align_t) Block
    {
        Block *previous;
        Block *next;
        std::size_t size;
    };

    [[noreturn]] void abandon(Outcome why)
    {
        m_outcome = why;
        std::longjmp(m_abandon, 1);
    }

    // The processor time of the parsing thread: a busy machine does not
    // lengthen it as it does the wall time.
    static long threadCpuMs()
    {
#ifdef CLOCK_THREAD_CPUTIME_ID
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#else
        return long(std::clock() / (CLOCKS_PER_SEC / 1000));
#endif
    }
    long cpuMs() const { return threadCpuMs() - m_startedMs; }

    static void *allocate(void *userdata, std::size_t size)
    {
        auto *arena = static_cast<Arena *>(userdata);
        const std::size_t cost = sizeof(Block) + size;
        if (size > arena->m_maxBytes || cost > arena->m_maxBytes - arena->m_live)
            arena->abandon(Outcome::TooLarge);
        // The clock is read every so many blocks: a parse that builds
        // anything takes blocks all along.
        if ((++arena->m_allocations & 0xff) == 0 && arena->cpuMs() > arena->m_maxCpuMs)
            arena->abandon(Outcome::TooLong);
        auto *block = static_cast<Block *>(std::malloc(cost));
        if (!block)
            arena->abandon(Outcome::TooLarge);
        block->previous = nullptr;
        block->next = arena->m_blocks;
        block->size = cost;
        if (arena->m_blocks)
            arena->m_blocks->previous = block;
        arena->m_blocks = block;
        arena->m_live += cost;
        if (arena->m_live > arena->m_peak)
            arena->m_peak = arena->m_live;
        return block + 1;
    }

    static void deallocate(void *userdata, void *pointer)
    {
        if (!pointer)
            return;
        auto *arena = static_cast<Arena *>(userdata);
        Block *block = static_cast<Block *>(pointer) - 1;
        if (block->previous)
            block->previous->next = block->next;
        else
            arena->m_blocks = block->next;
        if (block->next)
            block->next->previous = block->previous;
        arena->m_live -= block->size;
        std::free(block);
    }

    const std::size_t m_maxBytes;
    const long m_maxCpuMs;
    GumboOptions m_options;
    Block *m_blocks = nullptr;
    std::size_t m_live = 0;
    std::size_t m_peak = 0;
    unsigned m_allocations = 0;
    long m_startedMs = 0;
    Outcome m_outcome = Outcome::Parsed;
    std::jmp_buf m_abandon;
};

struct TreeSize
{
    int depth = 0;         // elements on the longest path from the root, the root included
    std::size_t nodes = 0; // nodes of every kind
};

// What gumbo built under `root`, counted with a stack of its own: it goes no
// deeper than `maxDepth` + 1 and counts no further than `maxNodes` + 1, so
// a tree past either bound is told as past it without being walked whole.
inline TreeSize measure(const GumboNode *root, int maxDepth, std::size_t maxNodes)
{
    TreeSize size;
    if (!root)
        return size;
    const auto childrenOf = [](const GumboNode *node) -> const GumboVector * {
        if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
            return &node->v.element.children;
        if (node->type == GUMBO_NODE_DOCUMENT)
            return &node->v.document.children;
        return nullptr;
    };
    const auto isElement = [](const GumboNode *node) {
        return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
    };
    // Each entry: an open node, the next of its children to visit, and its
    // depth in elements.
    struct Open
    {
        const GumboNode *node;
        unsigned next;
        int depth;
    };
    std::vector<Open> open;
    open.reserve(std::size_t(maxDepth) + 2);
    open.push_back({root, 0, isElement(root) ? 1 : 0});
    size.depth = open.back().depth;
    size.nodes = 1;
    while (!open.empty()) {
        Open &top = open.back();
        const GumboVector *children = childrenOf(top.node);
        if (!children || top.next >= children->length) {
            open.pop_back();
            continue;
        }
        const auto *child = static_cast<const GumboNode *>(children->data[top.next++]);
        if (!child)
            continue;
        const int depth = top.depth + (isElement(child) ? 1 : 0);
        ++size.nodes;
        if (depth > size.depth)
            size.depth = depth;
        if (size.depth > maxDepth || size.nodes > maxNodes)
            return size;
        if (childrenOf(child))
            open.push_back({child, 0, depth});
    }
    return size;
}

} // namespace GumboArena
