#include "common/files/zemFileCrc.h"

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <zlib.h>

#if defined(__x86_64__)
namespace
{
#define ZEM_CLMUL __attribute__((target("pclmul,sse4.1")))

ZEM_CLMUL inline __m128i Load(const unsigned char* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x multiplied by both halves of k, added to the next 16 bytes.
ZEM_CLMUL inline __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// The CRC-32 register (not inverted) after n bytes, n at least 16 and a
// multiple of 16: from 64 bytes four lanes of 16 bytes are folded forward
// 64 bytes a step, then into one lane; the lane folds 16 bytes a step and is
// reduced to 32 bits (Barrett). The constants are powers of x modulo the
// reflected polynomial 0x1DB710641.
ZEM_CLMUL uint32_t FoldCrc(uint32_t crc, const unsigned char* p, size_t n)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(int(crc)));
    if (n >= 64)
    {
        __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
        for (p += 64, n -= 64; n >= 64; p += 64, n -= 64)
        {
            x1 = Fold(x1, k1k2, Load(p));
            x2 = Fold(x2, k1k2, Load(p + 16));
            x3 = Fold(x3, k1k2, Load(p + 32));
            x4 = Fold(x4, k1k2, Load(p + 48));
        }
        x1 = Fold(x1, k3k4, x2);
        x1 = Fold(x1, k3k4, x3);
        x1 = Fold(x1, k3k4, x4);
    }
    else
    {
        p += 16;
        n -= 16;
    }
    for (; n >= 16; p += 16, n -= 16)
        x1 = Fold(x1, k3k4, Load(p));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool HasClmul()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

constexpr uint32_t kAdlerBase = 65521;
// The most bytes whose sums cannot overflow 32 bits before the modulo, as
// zlib counts them.
constexpr size_t kAdlerMost = 5552;

// Whole blocks of 32 bytes (n a multiple of 32): the byte sums by SAD, the
// weighted sums by multiply-add with weights 32 down to 1; s1 of earlier
// blocks reaches s2 through a running sum shifted by the block size.
__attribute__((target("ssse3"))) uint32_t FoldAdler(uint32_t adler, const unsigned char* p, size_t n)
{
    uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    const __m128i high = _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i low = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    while (n)
    {
        size_t blocks = std::min(n, kAdlerMost & ~size_t(31)) / 32;
        n -= blocks * 32;
        __m128i prior = _mm_cvtsi32_si128(int(s1 * uint32_t(blocks)));
        __m128i sum1 = zero, sum2 = _mm_cvtsi32_si128(int(s2));
        do
        {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            prior = _mm_add_epi32(prior, sum1);
            sum1 = _mm_add_epi32(sum1, _mm_add_epi32(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_maddubs_epi16(a, high), ones));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_maddubs_epi16(b, low), ones));
            p += 32;
        } while (--blocks);
        sum2 = _mm_add_epi32(sum2, _mm_slli_epi32(prior, 5));
        sum1 = _mm_add_epi32(sum1, _mm_shuffle_epi32(sum1, _MM_SHUFFLE(2, 3, 0, 1)));
        sum1 = _mm_add_epi32(sum1, _mm_shuffle_epi32(sum1, _MM_SHUFFLE(1, 0, 3, 2)));
        sum2 = _mm_add_epi32(sum2, _mm_shuffle_epi32(sum2, _MM_SHUFFLE(2, 3, 0, 1)));
        sum2 = _mm_add_epi32(sum2, _mm_shuffle_epi32(sum2, _MM_SHUFFLE(1, 0, 3, 2)));
        s1 = (s1 + uint32_t(_mm_cvtsi128_si32(sum1))) % kAdlerBase;
        s2 = uint32_t(_mm_cvtsi128_si32(sum2)) % kAdlerBase;
    }
    return s1 | s2 << 16;
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
} // namespace
#endif

uint32_t zemAdler32(uint32_t adler, const unsigned char* bytes, size_t n)
{
#if defined(__x86_64__)
    if (n >= 64 && HasSsse3())
    {
        const size_t folded = n & ~size_t(31);
        adler = FoldAdler(adler, bytes, folded);
        bytes += folded;
        n -= folded;
    }
#endif
    return uint32_t(adler32_z(adler, bytes, n));
}

uint32_t zemCrc32(uint32_t crc, const unsigned char* bytes, size_t n)
{
#if defined(__x86_64__)
    if (n >= 16 && HasClmul())
    {
        const size_t folded = n & ~size_t(15);
        crc = ~FoldCrc(~crc, bytes, folded);
        bytes += folded;
        n -= folded;
        // The last few bytes a byte at a time from zlib's table: a call
        // costs more than they do, and short ranges (the records of a log)
        // come by the hundred thousand.
        static const z_crc_t* const table = get_crc_table();
        crc = ~crc;
        for (; n > 0; --n)
            crc = uint32_t(table[(crc ^ *bytes++) & 0xFF]) ^ (crc >> 8);
        return ~crc;
    }
#endif
    return uint32_t(crc32_z(crc, bytes, n));
}

uint64_t zemFileCrcCovers(uint64_t n)
{
    uint64_t covered = 0;
    for (uint64_t count = 0; count < n;)
    {
        const uint64_t len = n - count < 1024 ? n - count : 1024;
        covered += len;
        count += len + 1;
    }
    return covered;
}

uint32_t zemFileCrc32(FILE* stream, uint32_t n, bool* ok)
{
    unsigned char chunk[1024];
    uint32_t crc = 0;
    bool complete = true;
    for (uint64_t count = 0; count < n;)
    {
        const size_t len = (n - count < 1024) ? size_t(n - count) : 1024;
        const size_t got = fread(chunk, 1, len, stream);
        crc = zemCrc32(crc, chunk, got);
        if (got != len)
        {
            complete = false;
            break;
        }
        count += len + 1;
    }
    if (ok)
        *ok = complete;
    return crc;
}

uint32_t zemBufferCrc32(const unsigned char* bytes, uint32_t n)
{
    return zemCrc32(0, bytes, size_t(zemFileCrcCovers(n)));
}
