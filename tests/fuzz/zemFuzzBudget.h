#pragma once

// The budget of every fuzz target, per input. A reader of outside bytes holds
// at most 16 x the bytes it read + 16 MiB of heap at its peak, and takes at
// most a fixed time per kilobyte; a breach stops the run at once (the input
// is kept as a crash, the stack shows the allocation that passed the line).
// The bytes read are the input and what a simulated unit or drive hands the
// reader (zemFuzzBudgetRead). The heap is counted through the sanitizer
// allocator's hooks; a build without a sanitizer counts operator new and
// delete instead.
//
// A target defines zemFuzzOneInput; LLVMFuzzerTestOneInput is this header's.
//
// ZEM_FUZZ_BUDGET_REPORT=1 in the environment prints each input's figures,
// and a breach is told without stopping, so that a reader's figures can be
// measured before it is mended.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// clang 14 has no __SANITIZE_ADDRESS__.
#if defined(__SANITIZE_ADDRESS__)
#define ZEM_FUZZ_SANITIZER_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEM_FUZZ_SANITIZER_HOOKS 1
#endif
#endif

#if defined(ZEM_FUZZ_SANITIZER_HOOKS)
// From the sanitizer's run-time library (its header is not installed here).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
extern "C" void __sanitizer_print_stack_trace();
#else
#include <malloc.h>

#include <new>
#endif

int zemFuzzOneInput(const uint8_t* data, size_t size);

namespace zemFuzzBudget
{
constexpr long long HEAP_FACTOR = 16;
constexpr long long HEAP_ALLOWANCE = 16ll << 20;
// Under the sanitizers a linear reader takes well under a millisecond a
// kilobyte; a reader that walks its input again per record takes seconds.
constexpr double SECONDS_BASE = 2.0;
constexpr double SECONDS_PER_KIB = 0.01;

struct State
{
    std::atomic<long long> held{0};
    std::atomic<long long> peak{0};
    std::atomic<long long> start{0};
    std::atomic<unsigned long long> bytesRead{0};
    std::atomic<long long> harnessNanoseconds{0}; // the harness's own work, not the reader's
    std::atomic<bool> running{false};
    std::atomic<bool> breached{false};
};

inline State& Books()
{
    static State state;
    return state;
}

inline long long HeapLimit(unsigned long long bytesRead)
{
    return HEAP_FACTOR * (long long)bytesRead + HEAP_ALLOWANCE;
}

// No allocation on this path: it runs inside the allocator's hook.
inline void Say(const char* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    ssize_t written = write(2, text, n);
    (void)written;
}

inline bool Reporting()
{
    static const bool reporting = getenv("ZEM_FUZZ_BUDGET_REPORT") != nullptr;
    return reporting;
}

inline void Breach(const char* what)
{
    State& s = Books();
    if (s.breached.exchange(true))
        return;
    char line[256];
    snprintf(line, sizeof line, "==fuzz budget== %s: %lld bytes held at the peak, %llu bytes read, limit %lld\n", what,
             s.peak.load() - s.start.load(), s.bytesRead.load(), HeapLimit(s.bytesRead.load()));
    Say(line);
    if (Reporting())
        return;
#if defined(ZEM_FUZZ_SANITIZER_HOOKS)
    __sanitizer_print_stack_trace();
#endif
    abort();
}

inline void Held(long long delta)
{
    State& s = Books();
    const long long now = s.held.fetch_add(delta, std::memory_order_relaxed) + delta;
    if (delta <= 0 || !s.running.load(std::memory_order_relaxed))
        return;
    long long peak = s.peak.load(std::memory_order_relaxed);
    while (now > peak && !s.peak.compare_exchange_weak(peak, now, std::memory_order_relaxed))
    {
    }
    if (now - s.start.load(std::memory_order_relaxed) > HeapLimit(s.bytesRead.load(std::memory_order_relaxed)))
        Breach("heap budget breached");
}

#if defined(ZEM_FUZZ_SANITIZER_HOOKS)
inline void OnMalloc(const volatile void*, size_t size)
{
    Held((long long)size);
}

inline void OnFree(const volatile void* p)
{
    if (p)
        Held(-(long long)__sanitizer_get_allocated_size(p));
}

inline void Install()
{
    static const bool installed = (__sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree), true);
    (void)installed;
}
#else
inline void Install() {}
#endif
} // namespace zemFuzzBudget

// Bytes a simulated unit or drive handed the reader: they raise its budget.
inline void zemFuzzBudgetRead(size_t bytes)
{
    zemFuzzBudget::Books().bytesRead.fetch_add(bytes, std::memory_order_relaxed);
}

// The harness's own work while this lives (framing the input into what the
// reader reads, an archive of many entries, say): its heap and its time are
// not the reader's, and what it still holds afterwards is left out of the
// count.
class zemFuzzHarnessWork
{
public:
    zemFuzzHarnessWork()
        : m_running(zemFuzzBudget::Books().running.exchange(false)), m_held(zemFuzzBudget::Books().held.load()),
          m_from(std::chrono::steady_clock::now())
    {
    }
    ~zemFuzzHarnessWork()
    {
        zemFuzzBudget::State& s = zemFuzzBudget::Books();
        const long long kept = s.held.load() - m_held;
        s.start.fetch_add(kept);
        s.peak.fetch_add(kept);
        s.harnessNanoseconds.fetch_add(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_from).count());
        s.running.store(m_running);
    }
    zemFuzzHarnessWork(const zemFuzzHarnessWork&) = delete;
    zemFuzzHarnessWork& operator=(const zemFuzzHarnessWork&) = delete;

private:
    bool m_running;
    long long m_held;
    std::chrono::steady_clock::time_point m_from;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zemFuzzBudget;
    Install();
    State& s = Books();
    s.bytesRead.store(size);
    s.harnessNanoseconds.store(0);
    s.breached.store(false);
    s.start.store(s.held.load());
    s.peak.store(s.held.load());
    s.running.store(true);
    const auto from = std::chrono::steady_clock::now();
    const int result = zemFuzzOneInput(data, size);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count() -
                           1e-9 * double(s.harnessNanoseconds.load());
    s.running.store(false);
    const double read = double(s.bytesRead.load());
    if (Reporting())
        fprintf(stderr, "==fuzz budget== %zu bytes input, %.0f read, peak %lld (%.2f x read), %.3f s (%.3f ms/KiB)\n",
                size, read, s.peak.load() - s.start.load(), read ? double(s.peak.load() - s.start.load()) / read : 0.0,
                seconds, read ? 1000 * seconds / (read / 1024) : 0.0);
    if (seconds > SECONDS_BASE + SECONDS_PER_KIB * read / 1024)
    {
        char line[128];
        snprintf(line, sizeof line, "time budget breached: %.2f s for %.0f bytes read", seconds, read);
        Breach(line);
    }
    return result;
}

#if !defined(ZEM_FUZZ_SANITIZER_HOOKS)
// Without the sanitizer's hooks the program's own allocation functions count.
namespace zemFuzzBudget
{
inline void* Allocate(size_t size)
{
    void* p = malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    Held((long long)malloc_usable_size(p));
    return p;
}

inline void Release(void* p) noexcept
{
    if (!p)
        return;
    Held(-(long long)malloc_usable_size(p));
    free(p);
}
} // namespace zemFuzzBudget

void* operator new(size_t size)
{
    return zemFuzzBudget::Allocate(size);
}
void* operator new[](size_t size)
{
    return zemFuzzBudget::Allocate(size);
}
void operator delete(void* p) noexcept
{
    zemFuzzBudget::Release(p);
}
void operator delete[](void* p) noexcept
{
    zemFuzzBudget::Release(p);
}
void operator delete(void* p, size_t) noexcept
{
    zemFuzzBudget::Release(p);
}
void operator delete[](void* p, size_t) noexcept
{
    zemFuzzBudget::Release(p);
}
#endif
