#include "setup/zemCustomIdTextBlock.h"

#include <algorithm>

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemTextCodec.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupData.h"

namespace
{
// A file count is only a hint; it never decides an allocation beyond this.
constexpr uint32_t MAX_RESERVE_HINT = 4096;
constexpr uint32_t TEXT_BYTES = 2 * zemDataBlock::ID_STRING_UNITS;

zemCustomIdTextBlock::Text MakeText(const wxString& text)
{
    zemCustomIdTextBlock::Text units;
    MakeIdString(text, units.data());
    return units;
}
} // namespace

uint32_t zemCustomIdTextBlock::GetType() const
{
    return zemMakeTag("TEXT");
}

uint32_t zemCustomIdTextBlock::DoGetSize()
{
    return HEADER_SIZE + 4 + TEXT_BYTES * uint32_t(m_texts.size());
}

void zemCustomIdTextBlock::DoRead()
{
    uint32_t count = 0;
    ReadU32(count);
    // A count beyond the payload's bytes cannot be real texts.
    count = std::min(count, GetRemaining() / TEXT_BYTES);
    m_texts.reserve(m_texts.size() + count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Text units{};
        ReadIdString(units.data());
        m_texts.push_back(units);
    }
}

void zemCustomIdTextBlock::DoWrite()
{
    WriteU32(uint32_t(m_texts.size()));
    for (const Text& units : m_texts)
        WriteIdString(units.data());
}

void zemCustomIdTextBlock::DoWriteFile(zemFileOut& file)
{
    file.WriteKey("NUM_CUSTOM_ID_TEXT");
    file.WriteUInt32(uint32_t(m_texts.size()));
    for (size_t i = 0; i < m_texts.size(); ++i)
    {
        file.WriteKey("CUSTOM_ID_TEXT");
        file.WriteString(GetText(FIRST_TEXT_ID + uint32_t(i)));
    }
}

void zemCustomIdTextBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "NUM_CUSTOM_ID_TEXT", "CUSTOM_ID_TEXT", nullptr};
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return;
        case 1: {
            uint32_t count = 0;
            if (file.ReadUInt32(count))
                m_texts.reserve(m_texts.size() + std::min(count, MAX_RESERVE_HINT));
            break;
        }
        case 2: {
            wxString text;
            if (file.ReadString(text))
                m_texts.push_back(MakeText(text));
            break;
        }
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemCustomIdTextBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemCustomIdTextBlock::IsEqual(zemSetupBlock* other)
{
    const zemCustomIdTextBlock* texts = dynamic_cast<const zemCustomIdTextBlock*>(other);
    if (!texts || texts->m_texts.size() != m_texts.size())
        return false;
    for (uint32_t i = 0; i < m_texts.size(); ++i)
        if (GetText(FIRST_TEXT_ID + i) != texts->GetText(FIRST_TEXT_ID + i))
            return false;
    return true;
}

zemAuditRecordList zemCustomIdTextBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), zemTranslate("Custom ID Text changed.")))
        records.push_back(record);
    return records;
}

wxString zemCustomIdTextBlock::GetName()
{
    return zemTranslate("Custom ID Text");
}

wxString zemCustomIdTextBlock::GetText(uint32_t textId) const
{
    if (textId < FIRST_TEXT_ID || textId - FIRST_TEXT_ID >= m_texts.size())
        return wxString();
    const Text& units = m_texts[textId - FIRST_TEXT_ID];
    const size_t length = size_t(std::find(units.begin(), units.end(), u'\0') - units.begin());
    return zemFromUtf16(units.data(), length);
}

void zemCustomIdTextBlock::SetText(uint32_t textId, const wxString& text)
{
    if (textId < FIRST_TEXT_ID || textId - FIRST_TEXT_ID >= m_texts.size())
        return;
    m_texts[textId - FIRST_TEXT_ID] = MakeText(text);
}

uint32_t zemCustomIdTextBlock::AddText(const wxString& text)
{
    m_texts.push_back(MakeText(text));
    return FIRST_TEXT_ID + uint32_t(m_texts.size() - 1);
}
