#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The file CRC: zlib's crc32 in chunks of at most 1024 bytes, where the count
// advances by the chunk length plus one. Stored files carry exactly this sum,
// so it must not be "fixed". Reads n bytes' worth from the stream's current
// position; *ok (when given) is false when a read fell short.
uint32_t zemFileCrc32(FILE* stream, uint32_t n, bool* ok = nullptr);
// The same rule over bytes in memory (at least n must exist).
uint32_t zemBufferCrc32(const unsigned char* bytes, uint32_t n);
// How many bytes that sum covers: the reads follow each other, so they are
// the first ones, 1,024 of every 1,025 counted.
uint64_t zemFileCrcCovers(uint64_t n);
// zlib's crc32 of n bytes continued from crc, by carry-less multiplication
// where the processor has it: the same value, several times faster.
uint32_t zemCrc32(uint32_t crc, const unsigned char* bytes, size_t n);
// zlib's adler32 of n bytes continued from adler, sixteen bytes a step where
// the processor can: the same value, several times faster.
uint32_t zemAdler32(uint32_t adler, const unsigned char* bytes, size_t n);
