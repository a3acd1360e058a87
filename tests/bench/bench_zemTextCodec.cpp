/*
 * Times encoding a 13,000-character text to big-endian UTF-16 and decoding it again.
 */
#include <benchmark/benchmark.h>

#include "common/files/zemTextCodec.h"

// Texts of setups and device images pass through these conversions.
static void BM_Utf16RoundTrip(benchmark::State& state)
{
    wxString text;
    for (int i = 0; i < 1000; ++i)
        text += wxString::FromUTF8("Stream \xC3\xA9 tag ");
    for (auto _ : state)
    {
        std::vector<unsigned char> bytes;
        zemAppendUtf16BE(bytes, text);
        benchmark::DoNotOptimize(zemReadUtf16BE(bytes.data(), bytes.size() / 2));
    }
    // The accented letter takes one 16-bit unit too, so a round counts 13,000 * 2 = 26,000 bytes.
    state.SetBytesProcessed(state.iterations() * (int64_t)text.length() * 2);
}
BENCHMARK(BM_Utf16RoundTrip);
