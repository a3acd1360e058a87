#include "setup/zemTextBlock.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemProgressMonitor.h"
#include "common/zemTextCodec.h"
#include "ids/zemTextTable.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
constexpr uint32_t TAG_LANG = zemMakeTag("LANG");
// Flags byte, name offset, highest id.
constexpr uint32_t FIXED_PART = 9;
constexpr uint8_t FLAG_HIDDEN = 1;
constexpr uint8_t FLAG_USED = 2;

struct Registrar
{
    Registrar()
    {
        zemRegisterSetupBlock(TAG_LANG, [](zemSetupData* owner) -> zemSetupBlock* { return new zemTextBlock(owner); });
    }
} s_registrar;

// Bytes of a text in the image's wide form, as the cursor writes it.
uint32_t StringBytes(const wxString& text)
{
    const size_t units = std::min<size_t>(zemToUtf16(text).size(), zemDataBlock::MAX_WIDE_STRING_UNITS);
    return uint32_t(2 * units + 4);
}

bool IsTableId(uint64_t textId)
{
    return textId >= 1 && textId <= zemTextTable::COUNT;
}
} // namespace

uint32_t zemTextBlock::GetType() const
{
    return TAG_LANG;
}

uint32_t zemTextBlock::GetHighestTextId() const
{
    return m_texts.empty() ? 0 : m_texts.rbegin()->first;
}

uint32_t zemTextBlock::DoGetSize()
{
    uint32_t size = HEADER_SIZE + FIXED_PART + 4 * GetHighestTextId() + StringBytes(m_languageName);
    for (const auto& text : m_texts)
        size += StringBytes(text.second);
    return size;
}

bool zemTextBlock::ReadStringAt(uint32_t offset, wxString& text)
{
    const uint64_t at = uint64_t(HEADER_SIZE) + offset;
    if (at + 2 > m_nSize)
        return false;
    const uint32_t back = GetOffset();
    SetOffset(uint32_t(at));
    uint16_t count = 0;
    ReadU16(count);
    // The count is outside input: read no more units than the payload holds.
    const uint32_t units = std::min<uint32_t>(count >= 2 ? count / 2u - 1u : 0u, GetRemaining() / 2);
    std::u16string read;
    read.reserve(units);
    for (uint32_t i = 0; i < units; ++i)
    {
        uint16_t unit = 0;
        ReadU16(unit);
        read.push_back(char16_t(unit));
    }
    const size_t zero = read.find(u'\0');
    if (zero != std::u16string::npos)
        read.resize(zero);
    text = zemFromUtf16(read);
    SetOffset(back);
    return true;
}

void zemTextBlock::DoRead()
{
    m_texts.clear();
    uint8_t flags = 0;
    ReadU8(flags);
    m_hidden = flags == FLAG_HIDDEN;
    m_used = flags == FLAG_USED;
    uint32_t nameOffset = 0;
    ReadU32(nameOffset);
    if (nameOffset == 0 || !ReadStringAt(nameOffset, m_languageName))
        m_languageName = "UNDEFINED LANGUAGE NAME";
    uint32_t highest = 0;
    ReadU32(highest);
    // Only the table's ids, and only entries the payload holds.
    highest = std::min({highest, zemTextTable::COUNT, GetRemaining() / 4});
    for (uint32_t textId = 1; textId <= highest; ++textId)
    {
        uint32_t offset = 0;
        ReadU32(offset);
        wxString text;
        if (offset != 0 && ReadStringAt(offset, text))
            SetText(textId, text);
    }
}

void zemTextBlock::DoWrite()
{
    const uint32_t highest = GetHighestTextId();
    std::vector<uint32_t> table(size_t(highest) + 1, 0);
    const uint32_t nameOffset = FIXED_PART + 4 * highest;
    uint32_t next = nameOffset + StringBytes(m_languageName);
    for (const auto& text : m_texts)
    {
        table[text.first] = next;
        next += StringBytes(text.second);
    }
    // The unit reads used before hidden.
    WriteU8(m_used ? FLAG_USED : m_hidden ? FLAG_HIDDEN : 0);
    WriteU32(nameOffset);
    WriteU32(highest);
    for (uint32_t textId = 1; textId <= highest; ++textId)
        WriteU32(table[textId]);
    WriteWideString(m_languageName);
    for (const auto& text : m_texts)
        WriteWideString(text.second);
}

void zemTextBlock::SetDefaults()
{
    if (m_hidden)
        m_languageName = zemTranslate("Default");
}

const zemTextTable& zemTextBlock::GetTextTable() const
{
    zemSetupUnit* unit = GetSetupData() ? GetSetupData()->GetUnit() : nullptr;
    if (zemSetupTextTableSource* source = dynamic_cast<zemSetupTextTableSource*>(unit))
        if (const zemTextTable* table = source->GetTextTable())
            return *table;
    // The symbols are the same in every language.
    static const zemTextTable builtIn;
    return builtIn;
}

void zemTextBlock::DoWriteFile(zemFileOut& file)
{
    zemWriteLineString(file, "LANGUAGENAME", m_languageName);
    if (m_hidden)
    {
        file.WriteKey("HIDDEN");
        file.WriteKey("\n");
    }
    else if (m_used)
    {
        file.WriteKey("USED");
        file.WriteKey("\n");
    }
    const zemTextTable& table = GetTextTable();
    for (const auto& text : m_texts)
    {
        file.WriteKey("TEXTIDTXT");
        file.WriteString(table.GetSymbol(text.first));
        file.WriteString(text.second);
        file.WriteKey("\n");
    }
}

void zemTextBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "LANGUAGENAME", "TEXTID", "TEXTIDTXT",
                                       "HIDDEN",          "USED",         nullptr};
    m_texts.clear();
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return;
        case 1:
            file.ReadString(m_languageName);
            break;
        case 2: {
            int32_t textId = 0;
            wxString text;
            if (file.ReadInt32(textId) && file.ReadString(text) && textId > 0)
                SetText(uint32_t(textId), text);
            break;
        }
        case 3: {
            wxString symbol, text;
            if (file.ReadString(symbol) && file.ReadString(text))
            {
                const int32_t textId = GetTextTable().FindTextId(symbol);
                if (textId > 0)
                    SetText(uint32_t(textId), text);
            }
            break;
        }
        case 4:
            m_hidden = 1;
            break;
        case 5:
            m_used = 1;
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"), "pFile->Switch returned -2 (zemTextBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemTextBlock::IsEqual(zemSetupBlock* other)
{
    const zemTextBlock* language = dynamic_cast<const zemTextBlock*>(other);
    // The counts too: a removed translation is a change to send and audit.
    if (!language || language->m_languageName != m_languageName || language->m_hidden != m_hidden ||
        language->m_used != m_used || language->m_texts.size() != m_texts.size())
        return false;
    for (const auto& text : m_texts)
    {
        auto it = language->m_texts.find(text.first);
        if (it == language->m_texts.end() || it->second != text.second)
            return false;
    }
    return true;
}

zemAuditRecordList zemTextBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (m_hidden)
        return records;
    const wxString text = wxString::Format(zemTranslate("Language \"%s\" configuration changed."), m_languageName);
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), text))
        records.push_back(record);
    return records;
}

wxString zemTextBlock::GetName()
{
    if (m_hidden)
        return zemTranslate("Language: Default");
    return zemTranslate("Language: ") + m_languageName;
}

void zemTextBlock::GetErrorText(zemProgressMonitor* monitor, uint32_t code)
{
    zemSetupBlock::GetErrorText(monitor, code);
    if (!monitor)
        return;
    switch (code >> 8)
    {
    case 1:
        monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(" -> Too many languages!"));
        break;
    case 2:
        // The code carries no pointer value.
        monitor->AddMessage(ZEM_MSG_INFO, wxString::Format(zemTranslate(" -> Bad pointer: %d"), 0));
        break;
    default:
        break;
    }
}

wxString zemTextBlock::GetText(uint32_t textId) const
{
    auto it = m_texts.find(textId);
    return it == m_texts.end() ? wxString() : it->second;
}

void zemTextBlock::SetText(uint32_t textId, const wxString& text)
{
    if (!IsTableId(textId))
        return;
    if (text.empty())
        m_texts.erase(textId);
    else
        m_texts[textId] = text;
}
