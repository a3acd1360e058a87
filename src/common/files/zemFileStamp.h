#pragma once

#include <cstdint>

#include <wx/string.h>

// What a file held when it was read or written: whether it was there, its
// size and the MD5 digest of its bytes. A list that a program instance keeps
// in memory is written back only over the file it came from, so a second
// instance's save is never undone by an older copy.
struct zemFileStamp
{
    bool exists = false;
    bool readable = true;
    uint64_t size = 0;
    unsigned char digest[16] = {};

    bool operator==(const zemFileStamp& other) const;
    bool operator!=(const zemFileStamp& other) const { return !(*this == other); }
};

// The file's stamp now. A file that is there but cannot be read gives a
// stamp equal to no other.
zemFileStamp zemStampFile(const wxString& path);
