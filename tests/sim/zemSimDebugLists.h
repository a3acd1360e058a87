#pragma once

// The unit's memory-pool and thread lists as it writes them into a block:
// a big-endian count, then records of 44 (pool) or 36 (thread) bytes with a
// 20-byte name, big-endian u32 sizes and IEEE 754 doubles.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zemSimDebugLists
{
struct Pool
{
    std::string name; // 20 bytes or more fill the whole field, no NUL
    uint32_t total, available, used;
    double percentage;
    uint32_t fragments;
};

struct Thread
{
    std::string name;
    uint32_t stackTotal, stackUsed;
    double percentage;
};

inline void Be32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (24 - 8 * i)));
}

inline void BeDouble(std::vector<uint8_t>& v, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i)
        v.push_back(uint8_t(bits >> (56 - 8 * i)));
}

inline void Name(std::vector<uint8_t>& v, const std::string& name)
{
    for (size_t i = 0; i < 20; ++i)
        v.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}

// `count` overrides the number written at the start (the records stay as given).
inline std::vector<uint8_t> Pools(const std::vector<Pool>& pools, int64_t count = -1)
{
    std::vector<uint8_t> v;
    Be32(v, count < 0 ? uint32_t(pools.size()) : uint32_t(count));
    for (const Pool& p : pools)
    {
        Name(v, p.name);
        Be32(v, p.total);
        Be32(v, p.available);
        Be32(v, p.used);
        BeDouble(v, p.percentage);
        Be32(v, p.fragments);
    }
    return v;
}

inline std::vector<uint8_t> Threads(const std::vector<Thread>& threads, int64_t count = -1)
{
    std::vector<uint8_t> v;
    Be32(v, count < 0 ? uint32_t(threads.size()) : uint32_t(count));
    for (const Thread& t : threads)
    {
        Name(v, t.name);
        Be32(v, t.stackTotal);
        Be32(v, t.stackUsed);
        BeDouble(v, t.percentage);
    }
    return v;
}
} // namespace zemSimDebugLists
