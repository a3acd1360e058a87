#pragma once

// The largest single block the heap hands out while a call runs. A reader of
// outside bytes must not allocate what a damaged length claims; this shows it
// without waiting for the machine to run out of memory. Needs the address
// sanitizer's allocator hooks (the test builds have them).

#include <atomic>
#include <cstddef>

// GCC names the sanitizer by a macro, clang by a feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime has it; not every compiler ships its header.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
#define ZEM_ALLOCATION_WATCH 1
#else
#define ZEM_ALLOCATION_WATCH 0
#endif

class zemAllocationWatch
{
public:
    static bool Available() { return ZEM_ALLOCATION_WATCH != 0; }

    template <typename Call> static size_t Largest(Call&& call)
    {
        Install();
        Largest().store(0);
        Watching().store(true);
        call();
        Watching().store(false);
        return Largest().load();
    }

private:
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
    static void OnMalloc(const volatile void*, size_t size)
    {
        if (!Watching().load(std::memory_order_relaxed))
            return;
        size_t seen = Largest().load(std::memory_order_relaxed);
        while (size > seen && !Largest().compare_exchange_weak(seen, size))
        {
        }
    }
    static void OnFree(const volatile void*) {}
};

#define ZEM_REQUIRE_ALLOCATION_WATCH()                                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!zemAllocationWatch::Available())                                                                          \
            GTEST_SKIP() << "needs the address sanitizer's allocator hooks";                                           \
    } while (0)
