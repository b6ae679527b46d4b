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
// - the bytes it holds are counted as it takes them: past the bound the
//   parse is abandoned at once, from inside the allocator, and what it held
//   is freed with the list;
// - the processor time of the parsing thread is bounded by a timer on that
//   thread's own processor clock, not by reading the clock as blocks are
//   taken: a parse can run for seconds between two blocks (4 MiB of text
//   under a few hundred open elements grows one buffer a handful of times).
//   When the timer expires, its signal abandons the parse where it stands,
//   or, when it lands inside the allocator, on the allocator's way out.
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
// The timer's signal may also jump, from its handler, out of any point of
// gumbo's code: gumbo calls nothing there but its allocator and libc's
// string and character functions, which take no lock and keep no state.
// The handler never jumps out of the allocator (where malloc's lock or the
// list may be half-changed): it only marks the parse there, and the
// allocator abandons it once its list is whole again. The timer signals
// the parsing thread alone (it counts that thread's time), and is deleted
// before parse() returns; the signal's handler ignores an arena that is not
// parsing, and a signal the timer raised cannot be delivered after its
// deletion returned, to the thread it was aimed at.
// After the parse, measure() walks what gumbo built with a stack of its own
// bounded by the depth it accepts, before anything else walks the tree.

#include <gumbo.h>

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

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
        m_expired = 0;
        m_inAllocator = 0;
        m_startedMs = threadCpuMs();
        // No object with a destructor may live in this function: the jump
        // from abandon() lands here over gumbo's frames. The signal mask is
        // saved with it: a jump from the timer's handler would otherwise
        // leave its signal blocked.
        if (sigsetjmp(m_abandon, 1) != 0) {
            stopTimer();
            release();
            return nullptr;
        }
        startTimer();
        m_parsing = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        GumboOutput *output = gumbo_parse_with_options(&m_options, text, length);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        m_parsing = 0;
        stopTimer();
        return output;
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
        m_parsing = 0;
        m_outcome = why;
        siglongjmp(m_abandon, 1);
    }

    // The signal of every arena's timer; one of the real-time signals, which
    // nothing else in the program raises.
    static int timerSignal() { return SIGRTMIN + 5; }

    static void onTimer(int, siginfo_t *info, void *)
    {
        if (!info || info->si_code != SI_TIMER)
            return;
        auto *arena = static_cast<Arena *>(info->si_value.sival_ptr);
        if (!arena || !arena->m_parsing)
            return;
        arena->m_expired = 1;
        if (!arena->m_inAllocator)
            arena->abandon(Outcome::TooLong);
    }

    static bool handlerInstalled()
    {
        static const bool installed = [] {
            struct sigaction action{};
            action.sa_sigaction = &Arena::onTimer;
            action.sa_flags = SA_SIGINFO | SA_RESTART;
            sigemptyset(&action.sa_mask);
            return sigaction(timerSignal(), &action, nullptr) == 0;
        }();
        return installed;
    }

    // Arms a timer on this thread's processor clock that signals this
    // thread at the bound. Without one (no timers left to the process),
    // the allocator reads the clock at every block instead.
    void startTimer()
    {
        m_timed = false;
        if (!handlerInstalled())
            return;
        sigset_t ours;
        sigemptyset(&ours);
        sigaddset(&ours, timerSignal());
        pthread_sigmask(SIG_UNBLOCK, &ours, nullptr);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = timerSignal();
        event.sigev_value.sival_ptr = this;
#ifdef sigev_notify_thread_id
        event.sigev_notify_thread_id = int(gettid());
#else
        event._sigev_un._tid = int(gettid());
#endif
        if (timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &m_timer) != 0)
            return;
        itimerspec when{};
        when.it_value.tv_sec = m_maxCpuMs / 1000;
        when.it_value.tv_nsec = (m_maxCpuMs % 1000) * 1000000L;
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
            when.it_value.tv_nsec = 1;
        if (timer_settime(m_timer, 0, &when, nullptr) != 0) {
            timer_delete(m_timer);
            return;
        }
        m_timed = true;
    }

    void stopTimer()
    {
        if (m_timed)
            timer_delete(m_timer);
        m_timed = false;
    }

    // Abandons the parse if its time ran out while the allocator held the
    // list; reads the clock itself when there is no timer.
    void checkTime()
    {
        if (m_expired)
            abandon(Outcome::TooLong);
        if (!m_timed && cpuMs() > m_maxCpuMs)
            abandon(Outcome::TooLong);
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
        arena->checkTime();
        const std::size_t cost = sizeof(Block) + size;
        if (size > arena->m_maxBytes || cost > arena->m_maxBytes - arena->m_live)
            arena->abandon(Outcome::TooLarge);
        ++arena->m_allocations;
        arena->enterAllocator();
        auto *block = static_cast<Block *>(std::malloc(cost));
        if (block) {
            block->previous = nullptr;
            block->next = arena->m_blocks;
            block->size = cost;
            if (arena->m_blocks)
                arena->m_blocks->previous = block;
            arena->m_blocks = block;
            arena->m_live += cost;
            if (arena->m_live > arena->m_peak)
                arena->m_peak = arena->m_live;
        }
        arena->leaveAllocator();
        if (!block)
            arena->abandon(Outcome::TooLarge);
        arena->checkTime();
        return block + 1;
    }

    void enterAllocator()
    {
        m_inAllocator = 1;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    void leaveAllocator()
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        m_inAllocator = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }

    static void deallocate(void *userdata, void *pointer)
    {
        if (!pointer)
            return;
        auto *arena = static_cast<Arena *>(userdata);
        Block *block = static_cast<Block *>(pointer) - 1;
        arena->enterAllocator();
        if (block->previous)
            block->previous->next = block->next;
        else
            arena->m_blocks = block->next;
        if (block->next)
            block->next->previous = block->previous;
        arena->m_live -= block->size;
        std::free(block);
        arena->leaveAllocator();
        if (arena->m_parsing)
            arena->checkTime();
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
    sigjmp_buf m_abandon;
    timer_t m_timer{};
    bool m_timed = false;
    // Written by the timer's handler or read by it, on this thread.
    volatile std::sig_atomic_t m_parsing = 0;
    volatile std::sig_atomic_t m_inAllocator = 0;
    volatile std::sig_atomic_t m_expired = 0;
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
