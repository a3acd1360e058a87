/*
 * Finds texts and symbols by indexing a vector with the text id, and text ids by looking up a
 * symbol in a hash map. The constructor fills both through Add from one constant array.
 */
#include "ids/zemTextTable.h"

#include "common/files/zemTextCodec.h"

namespace
{
struct zemTextEntry
{
    int32_t textId;
    const char16_t* symbol;
    const char16_t* text;
};

const zemTextEntry kBuiltInTexts[] = {
#include "ids/zemTextSymbols.inc"
};

wxString FromU16(const char16_t* text)
{
    return text ? zemFromUtf16(text, std::char_traits<char16_t>::length(text)) : wxString();
}
} // namespace

// The extra slot lets an id serve directly as index, up to COUNT itself. Slot 0 stays blank
// because Add rejects it, so GetText(0) is empty.
zemTextTable::zemTextTable() : m_slots(COUNT + 1)
{
    m_symbols.reserve(COUNT + 1);
    for (const zemTextEntry& e : kBuiltInTexts)
        if (e.textId && e.symbol && e.text)
            Add(e.textId, e.symbol, e.text);
}

void zemTextTable::Add(int32_t textId, const char16_t* symbol, const char16_t* text)
{
    if (textId <= 0 || uint32_t(textId) > COUNT || !symbol)
        return;
    m_slots[textId] = {textId, symbol, text};
    // A symbol added twice leads to the id added last.
    m_symbols[symbol] = textId;
}

wxString zemTextTable::GetText(uint32_t textId) const
{
    if (textId > COUNT)
        return wxString::Format("[TextId:%d]", int32_t(textId));
    return FromU16(m_slots[textId].text);
}

wxString zemTextTable::GetSymbol(uint32_t textId) const
{
    if (textId > COUNT)
        return wxString::Format("TXT_UNKNOWN_%d", int32_t(textId));
    // An id in range but without an entry also gives TXT_NULL, which FindTextId turns into 0, not
    // back into that id.
    if (textId == 0 || !m_slots[textId].symbol)
        return "TXT_NULL";
    return FromU16(m_slots[textId].symbol);
}

int32_t zemTextTable::FindTextId(const wxString& symbol) const
{
    if (symbol == "TXT_NULL")
        return 0;
    auto it = m_symbols.find(zemToUtf16(symbol));
    return it == m_symbols.end() ? 0 : it->second;
}
