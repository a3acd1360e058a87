/*
 * Converts one language's translations between a map from text id to text, the unit's binary image
 * and the keyed lines of a setup file. The image side works out an offset table before it writes
 * any string, and follows those offsets when it reads. The file side names each text by a symbol
 * from the text table. Both readers and the setter store through PutText, so the map holds only
 * non-empty texts under ids of the table, and its last key sizes the image's table.
 */
#include "setup/zemTextBlock.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemTextCodec.h"
#include "common/threads/zemProgressMonitor.h"
#include "common/zemCommon.h"
#include "ids/zemTextTable.h"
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
    // The 4 extra bytes are the leading 16-bit count and the closing zero unit, so "Default" takes
    // 2 * 7 + 4 = 18. This must match what WriteWideString emits, since the offsets are computed
    // from it in advance.
    return uint32_t(2 * zemToUtf16Within(text, zemDataBlock::MAX_WIDE_STRING_UNITS).size() + 4);
}

bool IsTableId(uint64_t textId)
{
    return textId >= 1 && textId <= zemTextTable::COUNT;
}

// A wide string at a payload offset; false when it does not lie inside.
bool ReadStringAt(zemDataBlock& image, uint32_t offset, wxString& text)
{
    // Summed in 64 bits, so that a huge offset cannot wrap round to a position inside the payload.
    const uint64_t at = uint64_t(zemSetupBlock::HEADER_SIZE) + offset;
    // The caller is in the middle of the offset table, so the cursor must return here after the
    // jump.
    const uint32_t back = image.GetOffset();
    if (at + 2 > uint64_t(back) + image.GetRemaining())
        return false;
    image.SetOffset(uint32_t(at));
    uint16_t count = 0;
    // The count is in bytes and includes the closing zero: 16 gives 16 / 2 - 1 = 7 units, while 0
    // or 1 gives an empty text.
    image.ReadU16(count);
    // The count is outside input: read no more units than the payload holds.
    const uint32_t units = std::min<uint32_t>(count >= 2 ? count / 2u - 1u : 0u, image.GetRemaining() / 2);
    std::u16string read;
    read.reserve(units);
    for (uint32_t i = 0; i < units; ++i)
    {
        uint16_t unit = 0;
        image.ReadU16(unit);
        read.push_back(char16_t(unit));
    }
    const size_t zero = read.find(u'\0');
    if (zero != std::u16string::npos)
        read.resize(zero);
    text = zemFromUtf16(read);
    image.SetOffset(back);
    return true;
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

bool zemTextBlock::Layout::ReadImage(zemDataBlock& image, zemTextBlock& v) const
{
    v.m_texts.clear();
    uint8_t flags = 0;
    image.ReadU8(flags);
    // Compared as a whole value, not as bits: a flags byte of 3 sets neither flag.
    v.m_hidden = flags == FLAG_HIDDEN;
    v.m_used = flags == FLAG_USED;
    uint32_t nameOffset = 0;
    image.ReadU32(nameOffset);
    if (nameOffset == 0 || !ReadStringAt(image, nameOffset, v.m_languageName))
        v.m_languageName = "UNDEFINED LANGUAGE NAME";
    uint32_t highest = 0;
    image.ReadU32(highest);
    // Only the table's ids, and only entries the payload holds.
    highest = std::min({highest, zemTextTable::COUNT, image.GetRemaining() / 4});
    for (uint32_t textId = 1; textId <= highest; ++textId)
    {
        uint32_t offset = 0;
        image.ReadU32(offset);
        wxString text;
        // A text that cannot be read costs only its own entry; the cursor still stands at the next
        // offset.
        if (offset != 0 && ReadStringAt(image, offset, text))
            PutText(v.m_texts, textId, text);
    }
    return true;
}

void zemTextBlock::Layout::WriteImage(zemDataBlock& image, const zemTextBlock& v) const
{
    const uint32_t highest = v.GetHighestTextId();
    // Indexed by id, so slot 0 stays unused, and ids without a text keep offset 0.
    std::vector<uint32_t> table(size_t(highest) + 1, 0);
    // With a highest id of 3 the name starts at 9 + 4 * 3 = 21; if it is "Default", the first text
    // follows at 21 + 18 = 39.
    const uint32_t nameOffset = FIXED_PART + 4 * highest;
    uint32_t next = nameOffset + StringBytes(v.m_languageName);
    for (const auto& text : v.m_texts)
    {
        table[text.first] = next;
        next += StringBytes(text.second);
    }
    // The unit reads used before hidden.
    image.WriteU8(v.m_used ? FLAG_USED : v.m_hidden ? FLAG_HIDDEN : 0);
    image.WriteU32(nameOffset);
    image.WriteU32(highest);
    for (uint32_t textId = 1; textId <= highest; ++textId)
        image.WriteU32(table[textId]);
    image.WriteWideString(v.m_languageName);
    // Must run in the same map order as the loop that assigned the offsets, or they would point at
    // other texts.
    for (const auto& text : v.m_texts)
        image.WriteWideString(text.second);
}

void zemTextBlock::KeyFlag::WriteFile(const zemFieldLine& line, const uint8_t& v) const
{
    if (!v || (unless && *unless))
        return;
    line.file.WriteKey(line.key);
    line.file.WriteKey("\n");
}

void zemTextBlock::Translations::FileKeys(const char* key, std::vector<const char*>& keys) const
{
    // The order matters: ReadFileKey takes key 0 as the symbol form and the other as the number
    // form.
    keys.push_back(key);
    keys.push_back(NUMBER_KEY);
}

bool zemTextBlock::Translations::ReadFileKey(zemFileIn& file, Texts& v, const zemFieldKeyRead& read) const
{
    wxString text;
    if (read.key == 0)
    {
        wxString symbol;
        // Both strings are consumed before the lookup, so an unknown symbol drops its text without
        // disturbing what follows.
        if (file.ReadString(symbol) && file.ReadString(text))
        {
            const int32_t textId = table.FindTextId(symbol);
            if (textId > 0)
                PutText(v, uint32_t(textId), text);
        }
        return true;
    }
    int32_t textId = 0;
    // The sign is checked before the cast to unsigned; PutText drops ids above the table.
    if (file.ReadInt32(textId) && file.ReadString(text) && textId > 0)
        PutText(v, uint32_t(textId), text);
    return true;
}

void zemTextBlock::Translations::WriteFile(const zemFieldLine& line, const Texts& v) const
{
    for (const auto& text : v)
    {
        line.file.WriteKey(line.key);
        line.file.WriteString(table.GetSymbol(text.first));
        line.file.WriteString(text.second);
        line.file.WriteKey("\n");
    }
}

void zemTextBlock::SetDefaults()
{
    if (m_hidden)
        m_languageName = zemTranslate("Default");
}

const zemTextTable& zemTextBlock::GetTextTable() const
{
    zemSetupUnit* unit = GetSetupData() ? GetSetupData()->GetUnit() : nullptr;
    // The cast gives null for a missing unit as well as for one without the interface, and both
    // fall through to the built-in table.
    if (zemSetupTextTableSource* source = dynamic_cast<zemSetupTextTableSource*>(unit))
        if (const zemTextTable* table = source->GetTextTable())
            return *table;
    // The symbols are the same in every language.
    static const zemTextTable builtIn;
    // Static, because Translations keeps a reference to the table after this call returns.
    return builtIn;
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
    // The bits above the low byte select the message: 0x0205 >> 8 is 2.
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

void zemTextBlock::PutText(Texts& texts, uint32_t textId, const wxString& text)
{
    if (!IsTableId(textId))
        return;
    // Erasing instead of storing an empty text lets the highest id, and with it the image's table,
    // shrink again.
    if (text.empty())
        texts.erase(textId);
    else
        texts[textId] = text;
}
