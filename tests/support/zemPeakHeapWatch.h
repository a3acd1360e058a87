#pragma once

// The highest the heap rises above where it stood when a call began, while
// the call runs: what a reader of outside bytes holds at its worst, set
// against the budget for the bytes it read. Needs the address sanitizer's
// allocator hooks (the test builds have them), as zemAllocationWatch does.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "zemAllocationWatch.h"

#if ZEM_ALLOCATION_WATCH
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

class zemPeakHeapWatch
{
public:
    static bool Available() { return zemAllocationWatch::Available(); }

    template <typename Call> static size_t Peak(Call&& call)
    {
        Install();
        Held().store(0);
        Highest().store(0);
        Watching().store(true);
        call();
        Watching().store(false);
        return size_t(Highest().load());
    }

    // What a reader may hold for the bytes it read: 16 of them for each one,
    // and 16 MiB.
    static size_t Budget(uint64_t bytesRead) { return size_t(16 * bytesRead + (uint64_t(16) << 20)); }

private:
    static std::atomic<bool>& Watching()
    {
        static std::atomic<bool> watching{false};
        return watching;
    }
    // Blocks freed that were taken before the call count against it too.
    static std::atomic<int64_t>& Held()
    {
        static std::atomic<int64_t> held{0};
        return held;
    }
    static std::atomic<int64_t>& Highest()
    {
        static std::atomic<int64_t> highest{0};
        return highest;
    }
    static void Install()
    {
#if ZEM_ALLOCATION_WATCH
        // Installed once for the program; they count only while a call runs.
        static const bool installed = [] {
            __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
            return true;
        }();
        (void)installed;
#endif
    }
    static void OnMalloc(const volatile void*, size_t size)
    {
        if (!Watching().load(std::memory_order_relaxed))
            return;
        const int64_t now = Held().fetch_add(int64_t(size)) + int64_t(size);
        int64_t seen = Highest().load(std::memory_order_relaxed);
        while (now > seen && !Highest().compare_exchange_weak(seen, now))
        {
        }
    }
    static void OnFree(const volatile void* p)
    {
#if ZEM_ALLOCATION_WATCH
        if (p && Watching().load(std::memory_order_relaxed))
            Held().fetch_sub(int64_t(__sanitizer_get_allocated_size(p)));
#else
        (void)p;
#endif
    }
};
