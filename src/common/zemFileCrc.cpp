/*
 * Computes the checksum of stored files, enciphers and deciphers word blocks, finds the key for
 * that, and makes temporary files. The stream and memory checksums follow the same counting rule
 * and must change together. The key comes from the host's configuration if it parses, else from
 * the built-in default. Both kinds of temporary file start in MakeTempFd and differ in whether the
 * name survives.
 */
#include "common/zemFileCrc.h"

#include <cstdlib>
#include <unistd.h>

#include <wx/filename.h>
#include <zlib.h>

#include "common/zemMainCallback.h"

uint32_t zemFileCrc32(FILE* stream, uint32_t n, bool* ok)
{
    unsigned char chunk[1024];
    uLong crc = 0;
    bool complete = true;
    // For n = 2000 the chunks are 1024 and 975 bytes, so 1999 are read, and count ends at 2001.
    // Since count can pass n, it has 64 bits: in 32 it would wrap to 0 for the largest n.
    for (uint64_t count = 0; count < n;)
    {
        const size_t len = (n - count < 1024) ? size_t(n - count) : 1024;
        const size_t got = fread(chunk, 1, len, stream);
        crc = crc32(crc, chunk, (uInt)got);
        // The bytes that did arrive are already in the sum, so only *ok tells the caller that it
        // is incomplete.
        if (got != len)
        {
            complete = false;
            break;
        }
        count += len + 1;
    }
    if (ok)
        *ok = complete;
    return (uint32_t)crc;
}

uint32_t zemBufferCrc32(const unsigned char* bytes, uint32_t n)
{
    uLong crc = 0;
    // The true offset, apart from count: after one full chunk it is 1024 while count is 1025.
    size_t at = 0;
    for (uint64_t count = 0; count < n;)
    {
        const size_t len = (n - count < 1024) ? size_t(n - count) : 1024;
        crc = crc32(crc, bytes + at, (uInt)len);
        at += len;
        count += len + 1;
    }
    return (uint32_t)crc;
}

#define ZEM_XXTEA_DELTA 0x9E3779B9u
// Uses y, z, sum, p, e and key of the surrounding function by name, so each must be up to date
// before it is expanded.
#define ZEM_XXTEA_MX (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)))

void zemXXTEA(uint32_t* v, int n, const uint32_t key[4])
{
    uint32_t y, z, sum;
    unsigned p, rounds, e;
    if (n > 1)
    {
        rounds = 6 + 52 / n;
        sum = 0;
        z = v[n - 1];
        do
        {
            sum += ZEM_XXTEA_DELTA;
            e = (sum >> 2) & 3;
            for (p = 0; p < (unsigned)n - 1; p++)
            {
                y = v[p + 1];
                z = v[p] += ZEM_XXTEA_MX;
            }
            // The loop left p at n - 1, which the mix for the last word needs.
            y = v[0];
            z = v[n - 1] += ZEM_XXTEA_MX;
        } while (--rounds);
    }
    else if (n < -1)
    {
        n = -n;
        rounds = 6 + 52 / n;
        // Starts at the sum enciphering ended with and counts down, undoing the rounds in reverse
        // order; 2 words take 32 rounds, more than 52 take 6.
        sum = rounds * ZEM_XXTEA_DELTA;
        y = v[0];
        do
        {
            e = (sum >> 2) & 3;
            for (p = n - 1; p > 0; p--)
            {
                z = v[p - 1];
                y = v[p] -= ZEM_XXTEA_MX;
            }
            z = v[n - 1];
            y = v[0] -= ZEM_XXTEA_MX;
            sum -= ZEM_XXTEA_DELTA;
        } while (--rounds);
    }
}

bool zemParsePackKey(const wxString& hex, uint32_t key[4])
{
    if (hex.length() != 32)
        return false;
    // Collected apart, so a bad digit late in the text leaves the caller's key untouched.
    uint32_t words[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 32; ++i)
    {
        const wxUniChar c = hex[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c.GetValue() - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c.GetValue() - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c.GetValue() - 'A' + 10;
        else
            return false;
        words[i / 8] = (words[i / 8] << 4) | digit;
    }
    for (int i = 0; i < 4; ++i)
        key[i] = words[i];
    return true;
}

void zemGetPackKey(uint32_t key[4])
{
    zemParsePackKey(ZEM_PACK_KEY_DEFAULT, key);
    if (zemMainCallback* host = zemGetMainCallback())
    {
        // A malformed setting keeps the default, so files stay readable.
        uint32_t configured[4];
        if (zemParsePackKey(host->ReadConfigString(ZEM_PACK_KEY_SETTING, ZEM_PACK_KEY_DEFAULT), configured))
            for (int i = 0; i < 4; ++i)
                key[i] = configured[i];
    }
}

namespace
{
int MakeTempFd(wxString* path)
{
    wxString dir = wxFileName::GetTempDir();
    if (dir.empty())
        dir = "/tmp";
    // mkstemp writes the chosen name over the X's, so it needs this writable copy, and the path is
    // read back from it.
    wxCharBuffer pattern = wxFileName(dir, "zemXXXXXX").GetFullPath().fn_str();
    // mkstemp creates the file with mode 0600 under a name no one else holds.
    const int fd = mkstemp(pattern.data());
    if (fd >= 0 && path)
        *path = wxString(pattern.data(), wxConvFile);
    return fd;
}
} // namespace

wxString zemTempFileName()
{
    wxString path;
    const int fd = MakeTempFd(&path);
    if (fd < 0)
        return wxString();
    close(fd);
    return path;
}

FILE* zemOpenScratchFile()
{
    wxString path;
    const int fd = MakeTempFd(&path);
    if (fd < 0)
        return nullptr;
    // On POSIX the data lives on until the descriptor closes, so closing the stream frees it.
    unlink(path.fn_str());
    FILE* stream = fdopen(fd, "w+b");
    if (!stream)
        close(fd);
    return stream;
}
