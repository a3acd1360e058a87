/*
 * Stores an access level for each page id and carries the pairs through the binary image and the
 * keyed setup file. The nested field type does the reading and writing, while the block answers
 * lookups and comparisons from the same map. A level of 0 counts as no restriction when blocks are
 * compared or tested for content.
 */
#include "setup/zemWindowsSecuityBlock.h"

#include <algorithm>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/zemCommon.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_SECU = zemMakeTag("SECU");
constexpr uint32_t ENTRY_SIZE = 8;

struct Registrar
{
    Registrar()
    {
        zemRegisterSetupBlock(TAG_SECU,
                              [](zemSetupData* owner) -> zemSetupBlock* { return new zemWindowsSecuityBlock(owner); });
    }
} s_registrar;
} // namespace

uint32_t zemWindowsSecuityBlock::GetType() const
{
    return TAG_SECU;
}

bool zemWindowsSecuityBlock::PageLevels::ReadImage(zemDataBlock& image, Levels& v) const
{
    v.clear();
    uint32_t count = 0;
    image.ReadU32(count);
    // A count beyond the payload's bytes cannot be real entries.
    count = std::min(count, image.GetRemaining() / ENTRY_SIZE);
    // The count is already limited by the bytes left: with 20 remaining, at most two entries of 8
    // bytes are read. A page id that occurs twice keeps its later level.
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t pageId = 0, level = 0;
        image.ReadU32(pageId);
        image.ReadU32(level);
        v[pageId] = level;
    }
    return true;
}

void zemWindowsSecuityBlock::PageLevels::WriteImage(zemDataBlock& image, const Levels& v) const
{
    image.WriteU32(uint32_t(v.size()));
    for (const auto& entry : v)
    {
        image.WriteU32(entry.first);
        image.WriteU32(entry.second);
    }
}

void zemWindowsSecuityBlock::PageLevels::FileKeys(const char* key, std::vector<const char*>& keys) const
{
    keys.push_back(key);
    keys.push_back(VALUE_KEY);
}

bool zemWindowsSecuityBlock::PageLevels::ReadFileKey(zemFileIn& file, Levels& v, const zemFieldKeyRead& read) const
{
    // Page and level arrive in separate calls, so the page waits in the mark between them. Key
    // index 0 carrying 12, then index 1 carrying 3, stores level 3 for page 12. The indexes follow
    // the order set in FileKeys.
    uint32_t& page = read.marks[0];
    uint32_t value = 0;
    if (!file.ReadUInt32(value))
        return true;
    if (read.key == 0)
        page = value;
    else
        v[page] = value;
    return true;
}

void zemWindowsSecuityBlock::PageLevels::WriteFile(const zemFieldLine& line, const Levels& v) const
{
    for (const auto& entry : v)
    {
        line.file.WriteKey(line.key);
        line.file.WriteUInt32(entry.first);
        line.file.WriteKey(VALUE_KEY);
        line.file.WriteUInt32(entry.second);
    }
}

void zemWindowsSecuityBlock::WriteComparable(zemFileOut& file)
{
    // Entries with level 0 are left out, so a block that lists a page with 0 compares equal to one
    // that does not list it.
    Levels restricted;
    for (const auto& entry : m_access)
        if (entry.second != 0)
            restricted.insert(entry);
    PageLevels().WriteFile(zemFieldLine{file, "PAGEID", false}, restricted);
}

bool zemWindowsSecuityBlock::SaysNothing()
{
    for (const auto& entry : m_access)
        if (entry.second != 0)
            return false;
    return true;
}

zemAuditRecordList zemWindowsSecuityBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record =
            factory.MakeTextRecord(wxString(), zemTranslate("Configuration security changed.")))
        records.push_back(record);
    return records;
}

uint32_t zemWindowsSecuityBlock::GetPageAccess(uint32_t pageId) const
{
    // Uses find because indexing would insert an entry for each page asked about.
    auto it = m_access.find(pageId);
    return it == m_access.end() ? ACCESS_EDITABLE : it->second;
}
