#pragma once

// What the heap hands out while a call runs: the largest single block, and
// the highest the heap rises above where it stood when the call began. A
// reader of outside bytes must not allocate what a damaged length claims, nor
// hold more than its budget for the bytes it read; this shows both without
// waiting for the machine to run out of memory. Needs the address sanitizer's
// allocator hooks (the test builds have them).

#include <atomic>
#include <cstddef>
#include <cstdint>

// GCC names the sanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZEM_ALLOCATION_WATCH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEM_ALLOCATION_WATCH 1
#endif
#endif
#ifndef ZEM_ALLOCATION_WATCH
#define ZEM_ALLOCATION_WATCH 0
#endif

#if ZEM_ALLOCATION_WATCH
// The sanitizer runtime has them; not every compiler ships their header.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

class zemAllocationWatch
{
public:
    static bool Available() { return ZEM_ALLOCATION_WATCH != 0; }

    // The largest block asked for while `call` runs.
    template <typename Call> static size_t Largest(Call&& call)
    {
        Watch(call);
        return Largest().load();
    }

    // The highest the heap held above its start while `call` runs; blocks
    // taken before and freed during the call count against it.
    template <typename Call> static size_t Peak(Call&& call)
    {
        Watch(call);
        return size_t(Highest().load());
    }

    // What `call` leaves on the heap: what it took and did not give back,
    // less what it gave back of blocks taken before it.
    template <typename Call> static int64_t Kept(Call&& call)
    {
        Watch(call);
        return Held().load();
    }

    // What a reader may hold for the bytes it read: 16 of them for each one,
    // and 16 MiB.
    static size_t Budget(uint64_t bytesRead) { return size_t(16 * bytesRead + (uint64_t(16) << 20)); }

private:
    template <typename Call> static void Watch(Call& call)
    {
        Install();
        Largest().store(0);
        Held().store(0);
        Highest().store(0);
        Watching().store(true);
        call();
        Watching().store(false);
    }
    static std::atomic<bool>& Watching()
    {
        static std::atomic<bool> watching{false};
        return watching;
    }
    static std::atomic<size_t>& Largest()
    {
        static std::atomic<size_t> largest{0};
        return largest;
    }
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
        // The hooks cannot be taken away again: they are installed once and
        // only count while a call is watched.
        static const bool installed = [] {
            __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
            return true;
        }();
        (void)installed;
#endif
    }
    template <typename T> static void Raise(std::atomic<T>& most, T value)
    {
        T seen = most.load(std::memory_order_relaxed);
        while (value > seen && !most.compare_exchange_weak(seen, value))
        {
        }
    }
    static void OnMalloc(const volatile void*, size_t size)
    {
        if (!Watching().load(std::memory_order_relaxed))
            return;
        Raise(Largest(), size);
        Raise(Highest(), Held().fetch_add(int64_t(size)) + int64_t(size));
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

#define ZEM_REQUIRE_ALLOCATION_WATCH()                                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!zemAllocationWatch::Available())                                                                          \
            GTEST_SKIP() << "needs the address sanitizer's allocator hooks";                                           \
    } while (0)
