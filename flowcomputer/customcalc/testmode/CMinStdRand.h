#pragma once

#include <cstdint>

// Park-Miller minimal standard generator: seed' = 16807 x seed mod (2^31 - 1).
class CMinStdRand
{
public:
    CMinStdRand() = default;

    // 0 is stored as 1: the generator would stay at 0 for ever.
    void Seed(uint32_t seed) { m_seed = seed ? seed : 1; }
    uint32_t GetSeed() const { return m_seed; }
    // The next value, which is also the new seed.
    uint32_t Next()
    {
        // Without division: the part above bit 31 is folded back in, as
        // 2^31 = 1 modulo 2^31 - 1.
        const uint32_t lo = 16807u * (m_seed & 0xFFFFu);
        const uint32_t hi = 16807u * (m_seed >> 16);
        uint32_t t = lo + ((hi & 0x7FFFu) << 16) + (hi >> 15);
        if (t & 0x80000000u)
            t -= 0x7FFFFFFFu;
        m_seed = t;
        return t;
    }
    // The next value over 2^31 - 1 in single precision; the largest states round to 1.0.
    float NextFloat() { return float(double(Next()) / 2147483647.0); }
    // As `count` calls of Next, by powers of the multiplier: a state in
    // 1 .. 2^31 - 2 is 16807^count x state mod (2^31 - 1).
    void Discard(uint64_t count)
    {
        if (count == 0)
            return;
        if (m_seed >= MODULUS) // folded into 0 .. 2^31 - 1 by one step
        {
            Next();
            --count;
        }
        if (m_seed == 0 || m_seed == MODULUS) // both stay where they are
            return;
        uint64_t factor = 1, power = 16807;
        for (; count > 0; count >>= 1)
        {
            if (count & 1)
                factor = factor * power % MODULUS;
            power = power * power % MODULUS;
        }
        m_seed = uint32_t(factor * m_seed % MODULUS);
    }

private:
    static constexpr uint32_t MODULUS = 0x7FFFFFFFu;
    uint32_t m_seed = 1;
};
