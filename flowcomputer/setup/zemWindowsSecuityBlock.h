#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "setup/zemFieldBlock.h"

// The "SECU" block: per setup page, the access level that applies when the
// unit's security switches call for it. A page without an entry is editable.
class zemWindowsSecuityBlock : public zemFieldBlock<zemWindowsSecuityBlock>
{
    friend struct zemSetupFieldAccess;

public:
    enum Access : uint32_t
    {
        ACCESS_EDITABLE = 0,
        ACCESS_READ_ONLY = 1,
        ACCESS_HIDDEN = 2,
    };

    explicit zemWindowsSecuityBlock(zemSetupData* owner) : zemFieldBlock(owner) {}

    uint32_t GetType() const override;
    // A page without an entry has level 0: entries of 0 are left out.
    void WriteComparable(zemFileOut& file) override;
    bool SaysNothing() override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;

    // Any level is stored and sent unchanged.
    void SetPageAccess(uint32_t pageId, uint32_t level) { m_access[pageId] = level; }
    uint32_t GetPageAccess(uint32_t pageId) const;

private:
    // Ordered, so files and images come out the same every time.
    using Levels = std::map<uint32_t, uint32_t>;

    // A u32 count and (page, level) pairs in the image; in the file the
    // page's key and a value key, which sets the level of the page named
    // last (page 0 before any). Every form takes the whole table, so a
    // lifted restriction counts as a change and is sent and audited.
    struct PageLevels : zemFieldKind<PageLevels, Levels>
    {
        static constexpr const char* VALUE_KEY = "VALUE";
        bool ReadImage(zemDataBlock& image, Levels& v) const;
        void WriteImage(zemDataBlock& image, const Levels& v) const;
        int FileKeyCount() const { return 2; }
        void FileKeys(const char* key, std::vector<const char*>& keys) const;
        bool ReadFileKey(zemFileIn& file, Levels& v, const zemFieldKeyRead& read) const;
        void WriteFile(const zemFieldLine& line, const Levels& v) const;
        void StartFile(Levels& v) const { v.clear(); }
    };

    const char* GetClassName() const override { return "zemWindowsSecuityBlock"; }
    template <class Io, class B> static void Fields(Io& io, B& b) { io.Field("PAGEID", b.m_access, PageLevels()); }

    Levels m_access;
};
