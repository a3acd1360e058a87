/*
 * Computes MD5 over a block of memory or over a string's UTF-16LE bytes, giving the raw digest or
 * its hex text. A digest runs through Init, then Update, then Final, on a context that lives on
 * the stack of the call. Update cuts the input into 64-byte blocks for Transform, and Final sends
 * the padding and the length through Update too.
 */
#include "common/files/zemMD5.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/files/zemTextCodec.h"

namespace
{
struct MD5Context
{
    uint32_t state[4];
    // Bits taken so far. Shifted right by three and masked with 0x3F it also gives the fill of
    // buffer, so no separate index is kept.
    uint64_t bitCount;
    unsigned char buffer[64];
};

inline uint32_t RotateLeft(uint32_t x, int n)
{
    // n must lie from 1 to 31, since a shift by 32 is undefined; kShift stays within 4 to 23.
    return (x << n) | (x >> (32 - n));
}

inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (~x & z);
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & z) | (y & ~z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

// Per-round shift amounts and the sine-derived constants of RFC 1321.
const int kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                        14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                        4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void Transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t x[16];
    // Words are put together low byte first, so the result does not depend on the machine's byte
    // order or on the block's alignment.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) | (uint32_t(block[4 * i + 2]) << 16) |
               (uint32_t(block[4 * i + 3]) << 24);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i)
    {
        uint32_t f;
        int k;
        if (i < 16)
        {
            f = F(b, c, d);
            k = i;
        }
        else if (i < 32)
        {
            f = G(b, c, d);
            // Each round visits all sixteen words in another order: here i = 16, 17, 18 pick words
            // 1, 6, 11.
            k = (5 * i + 1) % 16;
        }
        else if (i < 48)
        {
            f = H(b, c, d);
            k = (3 * i + 5) % 16;
        }
        else
        {
            f = I(b, c, d);
            k = (7 * i) % 16;
        }
        const uint32_t next = b + RotateLeft(a + f + kSine[i] + x[k], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    std::memset(x, 0, sizeof x);
}

void Init(MD5Context& ctx)
{
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.bitCount = 0;
}

void Update(MD5Context& ctx, const unsigned char* input, size_t count)
{
    size_t index = static_cast<size_t>((ctx.bitCount >> 3) & 0x3F);
    ctx.bitCount += static_cast<uint64_t>(count) << 3;
    // With 10 bytes held and 100 coming in, 54 complete the buffer for one Transform, no whole
    // block follows, and the last 46 wait at the buffer's start.
    const size_t partLen = 64 - index;
    size_t i = 0;
    if (count >= partLen)
    {
        std::memcpy(&ctx.buffer[index], input, partLen);
        Transform(ctx.state, ctx.buffer);
        for (i = partLen; i + 63 < count; i += 64)
            Transform(ctx.state, &input[i]);
        index = 0;
    }
    if (count > i)
        std::memcpy(&ctx.buffer[index], &input[i], count - i);
}

void Final(MD5Context& ctx, unsigned char digest[16])
{
    // Saved before the padding goes in, because Update counts padding bits as well.
    unsigned char bits[8];
    for (int i = 0; i < 8; ++i)
        bits[i] = static_cast<unsigned char>(ctx.bitCount >> (8 * i));

    static const unsigned char padding[64] = {0x80};
    const size_t index = static_cast<size_t>((ctx.bitCount >> 3) & 0x3F);
    // Pads to 56 modulo 64, leaving room for the eight length bytes: 3 bytes held need 53 more,
    // while 60 held need 60 more and spill into a second block. At least one byte, the 0x80, is
    // added.
    const size_t padLen = index < 56 ? 56 - index : 120 - index;
    Update(ctx, padding, padLen);
    Update(ctx, bits, 8);

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<unsigned char>(ctx.state[i] >> (8 * j));
    // The context may have held a password.
    volatile unsigned char* wipe = reinterpret_cast<volatile unsigned char*>(&ctx);
    // Writes through a volatile pointer are kept, where a plain memset of an object about to die
    // could be dropped.
    for (size_t i = 0; i < sizeof ctx; ++i)
        wipe[i] = 0;
}

wxString ToHex(const unsigned char digest[16])
{
    static const char digits[] = "0123456789abcdef";
    wxString hex;
    hex.reserve(32);
    for (int i = 0; i < 16; ++i)
    {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0F];
    }
    return hex;
}
} // namespace

void zemMD5Digest(const void* data, size_t count, unsigned char digest[16])
{
    MD5Context ctx;
    Init(ctx);
    // Empty input skips Update, as its pointer may be null; Final alone then gives the digest of
    // no bytes.
    if (count)
        Update(ctx, static_cast<const unsigned char*>(data), count);
    Final(ctx, digest);
}

void zemMD5OfString(const wxString& text, unsigned char digest[16])
{
    std::vector<unsigned char> bytes;
    zemAppendUtf16LE(bytes, text);
    zemMD5Digest(bytes.data(), bytes.size(), digest);
    std::fill(bytes.begin(), bytes.end(), 0);
}

wxString zemMD5Hex(const void* data, size_t count)
{
    unsigned char digest[16];
    zemMD5Digest(data, count, digest);
    return ToHex(digest);
}

wxString zemMD5HexOfString(const wxString& text)
{
    unsigned char digest[16];
    zemMD5OfString(text, digest);
    return ToHex(digest);
}
