#pragma once

#include <cstdint>
#include <vector>

#include <zlib.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "setup/zemSetupAudit.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

using Bytes = std::vector<uint8_t>;

// A unit with just what the setup asks of it.
class zemTestSetupUnit : public zemSetupUnit
{
public:
    explicit zemTestSetupUnit(uint32_t version = 0x00090000u, bool offline = false) : version(version), offline(offline)
    {
    }
    zemVersionNumber GetVersion() const override { return zemVersionNumber(version); }
    bool IsOffline() const override { return offline; }
    zemFCIdManager* GetIdManager() override { return nullptr; }
    void SetMachineTypeFromSetup() override { ++machineTypeCalls; }

    uint32_t version;
    bool offline;
    int machineTypeCalls = 0;
};

// A block with a small payload (u32 value, wide string label) and the base's
// measured size, so the framing code runs as every real block drives it.
class zemTestBlock : public zemSetupBlock
{
public:
    zemTestBlock(zemSetupData* owner, uint32_t tag) : zemSetupBlock(owner), m_tag(tag) {}
    uint32_t GetType() const override { return m_tag; }
    void DoRead() override
    {
        ReadU32(value);
        ReadWideString(label);
    }
    void DoWrite() override
    {
        WriteU32(value);
        WriteWideString(label);
    }
    void DoWriteFile(zemFileOut& file) override
    {
        file.WriteKey("VALUE");
        file.WriteUInt32(value);
        file.WriteKey("\n");
        file.WriteKey("LABEL");
        file.WriteString(label);
    }
    void DoReadFile(zemFileIn& file) override
    {
        static const char* const keys[] = {"_BLOCK_DATA_END", "VALUE", "LABEL", nullptr};
        for (;;)
        {
            switch (file.ReadKeyChoice(keys))
            {
            case 0:
                return;
            case 1:
                file.ReadUInt32(value);
                break;
            case 2:
                file.ReadString(label);
                break;
            case -2:
                ReportError("Internal File Error", "pFile->Switch returned -2 (zemTestBlock::DoReadFile)");
                return;
            default:
                break;
            }
        }
    }
    bool IsEqual(zemSetupBlock* other) override
    {
        auto* o = dynamic_cast<zemTestBlock*>(other);
        return o && o->m_tag == m_tag && o->value == value && o->label == label;
    }
    // The cursor of a block, for driving it directly.
    void Attach(uint8_t* data, uint32_t size)
    {
        m_pData = data;
        m_nSize = size;
        m_nOffset = 0;
        m_nHighWater = 0;
    }
    uint32_t HighWater() const { return m_nHighWater; }

    uint32_t value = 0;
    wxString label;

private:
    uint32_t m_tag;
};

template <uint32_t TAG> zemSetupBlock* zemCreateTestBlock(zemSetupData* owner)
{
    return new zemTestBlock(owner, TAG);
}

// Registers test blocks for some tags and restores the factory afterwards.
class zemScopedTestBlocks
{
public:
    template <uint32_t... TAGS> static zemScopedTestBlocks Make()
    {
        zemScopedTestBlocks scope;
        (scope.Add(TAGS, &zemCreateTestBlock<TAGS>), ...);
        return scope;
    }
    zemScopedTestBlocks() = default;
    zemScopedTestBlocks(zemScopedTestBlocks&& other) noexcept : m_saved(std::move(other.m_saved))
    {
        other.m_saved.clear();
    }
    ~zemScopedTestBlocks()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            zemRegisterSetupBlock(it->first, it->second);
    }

private:
    void Add(uint32_t tag, zemSetupBlockCreator creator)
    {
        m_saved.push_back({tag, zemRegisterSetupBlock(tag, creator)});
    }
    std::vector<std::pair<uint32_t, zemSetupBlockCreator>> m_saved;
};

// Reads a block's file section, as WriteFileSection writes it, from the
// file `in` reads: its type, then its data through InitReadFile.
inline bool zemReadFileSection(zemFileIn& in, zemSetupBlock& into)
{
    const char* const type[] = {"_BLOCK_TYPE", nullptr};
    uint8_t tag[4];
    if (in.ReadKeyChoice(type) != 0 || !in.ReadBuffer(tag, 4))
        return false;
    return into.InitReadFile(in);
}

// Writes a block's file section in the text (mode 0) or binary (mode 1) form
// and reads it back into `into`; true when the section was read to its end.
inline bool zemFileRoundTrip(zemSetupBlock& from, zemSetupBlock& into, const wxString& path, int mode)
{
    {
        zemFileOutPtr out(CFileOut::Create());
        out->SetTyped(mode == 1);
        if (!out->Open(path, mode))
            return false;
        from.WriteFileSection(*out);
        if (!out->Close(false))
            return false;
    }
    zemFileInPtr in(CFileIn::Create());
    return in->OpenFile(path) && zemReadFileSection(*in, into);
}

inline void zemPutBE(Bytes& b, uint64_t v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline uint32_t zemGetBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void zemSetBE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}
inline uint32_t zemZlibCrc(const uint8_t* p, size_t n)
{
    return uint32_t(crc32(0, p, uInt(n)));
}

// Records the texts it is asked to make audit records for; the record it
// hands back is only a marker.
class zemRecordingAuditFactory : public zemSetupAuditFactory
{
public:
    zemSendAuditRecord* MakeTextRecord(const wxString& userName, const wxString& text) override
    {
        users.push_back(userName);
        texts.push_back(text);
        return reinterpret_cast<zemSendAuditRecord*>(&texts);
    }
    std::vector<wxString> users, texts;
};
