/*
 * Holds each display text as a fixed array of UTF-16 units, the shape the image stores, while
 * callers deal in wxString: MakeText converts on the way in and TextOf on the way out. A text's id
 * is its position plus FIRST_TEXT_ID, so the order of the list carries meaning. AddText appends
 * and SetText replaces in place, which keeps ids handed out earlier valid.
 */
#include "setup/zemCustomIdTextBlock.h"

#include <algorithm>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemTextCodec.h"
#include "common/zemCommon.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupData.h"

namespace
{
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

// Appends to v. A text takes 80 bytes, so a count of 1000 with 200 bytes remaining is cut to 2 and
// the reserve stays small.
bool zemCustomIdTextBlock::TextList::ReadImage(zemDataBlock& image, Texts& v) const
{
    uint32_t count = 0;
    image.ReadU32(count);
    // A count beyond the payload's bytes cannot be real texts.
    count = std::min(count, image.GetRemaining() / TEXT_BYTES);
    v.reserve(v.size() + count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Text units{};
        image.ReadIdString(units.data());
        v.push_back(units);
    }
    return true;
}

void zemCustomIdTextBlock::TextList::WriteImage(zemDataBlock& image, const Texts& v) const
{
    image.WriteU32(uint32_t(v.size()));
    for (const Text& units : v)
        image.WriteIdString(units.data());
}

// Takes one text per call; a failed read leaves the list as it was.
bool zemCustomIdTextBlock::TextList::ReadFile(zemFileIn& file, Texts& v) const
{
    wxString text;
    if (!file.ReadString(text))
        return false;
    v.push_back(MakeText(text));
    return true;
}

void zemCustomIdTextBlock::TextList::WriteFile(const zemFieldLine& line, const Texts& v) const
{
    for (const Text& units : v)
    {
        line.file.WriteKeyString(line.key, TextOf(units));
        line.End();
    }
}

// Compares decoded texts, so units that differ only behind the terminator do not make a
// difference.
bool zemCustomIdTextBlock::TextList::Same(const Texts& a, const Texts& b) const
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (TextOf(a[i]) != TextOf(b[i]))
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
    // The lower bound is tested first, because the unsigned subtraction would wrap for a smaller
    // id. Id 6719 is position 2.
    if (textId < FIRST_TEXT_ID || textId - FIRST_TEXT_ID >= m_texts.size())
        return wxString();
    return TextOf(m_texts[textId - FIRST_TEXT_ID]);
}

wxString zemCustomIdTextBlock::TextOf(const Text& units)
{
    // A text that fills the whole array has no terminator; find then returns the end and all units
    // count.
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
