#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// What `size` bytes of raw deflate inflate to, up to `claim`: the harness
// counts what a reader is really handed, however much an input claims. No
// more than the claim and one chunk are made, where a reader stops.
inline size_t zemFuzzRawInflated(const uint8_t* bytes, size_t size, size_t claim)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return 0;
    std::vector<uint8_t> out(1 << 16);
    z.next_in = const_cast<uint8_t*>(bytes);
    z.avail_in = uInt(size);
    size_t made = 0;
    int result = Z_OK;
    while (result == Z_OK && made <= claim)
    {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        result = inflate(&z, Z_NO_FLUSH);
        made += out.size() - z.avail_out;
    }
    inflateEnd(&z);
    return std::min(made, claim);
}
