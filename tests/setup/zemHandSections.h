#pragma once

// Block sections of a setup file written and read by hand, key by key.
#include <functional>

#include "zemSetupTestSupport.h"

// Writes a text-form file holding a section of block `tag` by hand: its type,
// the data's begin key, then what `body` writes (the end keys, or a cut);
// false when the file cannot be written.
inline bool zemWriteHandSection(const wxString& path, const char (&tag)[5],
                                const std::function<void(zemFileOut&)>& body)
{
    zemFileOutPtr out(CFileOut::Create());
    if (!out->Open(path, 0))
        return false;
    out->WriteKey("_BLOCK_TYPE");
    out->WriteBuffer(reinterpret_cast<const unsigned char*>(tag), 4);
    out->WriteKey("_BLOCK_DATA_BEGIN");
    body(*out);
    return out->Close(false);
}

// Opens a section file and reads the block type in front of the data, so
// that the block's InitReadFile reads the rest; null when either fails.
inline zemFileInPtr zemOpenSectionData(const wxString& path)
{
    zemFileInPtr in(CFileIn::Create());
    if (!in->OpenFile(path))
        return nullptr;
    const char* const type[] = {"_BLOCK_TYPE", nullptr};
    uint8_t tag[4];
    if (in->ReadKeyChoice(type) != 0 || !in->ReadBuffer(tag, 4))
        return nullptr;
    return in;
}
