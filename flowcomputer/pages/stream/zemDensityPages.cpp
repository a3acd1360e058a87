/*
 * Lays out the two density pages of a stream from id numbers, each joined with the stream number
 * into a key. Both pages use the Rows helper for their source lists, limits and equation rows. The
 * line density page also remembers its source ids while it is built, and OnValueChanged reads them
 * to switch two other pages of the folder. Its Z equation tab has fields only while a source
 * calculates the density, whereas the base density page has a fixed layout.
 */
#include "pages/stream/zemDensityPages.h"

#include "common/plugin/zemPageClassInfo.h"
#include "common/zemCommon.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "ui/page/zemStreamPageTable.h"

namespace
{
constexpr uint32_t kFieldFlags = zemGenericPage::FLAG_UNITS | zemGenericPage::FLAG_LABEL | zemGenericPage::FLAG_PLACE;
constexpr uint32_t kChoiceFlags = zemGenericPage::FLAG_LABEL | zemGenericPage::FLAG_PLACE;
constexpr uint32_t kPlaced = zemGenericPage::FLAG_PLACE;
constexpr double kNone = zemGenericPage::NO_LIMIT;

// Line density: sources, keypad and limits, Z equation.
constexpr uint32_t kLineSources[3] = {163, 164, 165};
constexpr uint32_t kLineKeypad = 166; // then maximum, minimum, high, low
constexpr uint32_t kZSelect = 171, kZCombustion = 172, kZKeypad = 173;
constexpr int kLineAga8 = 2, kLinePtz = 3;
constexpr int kZTablePageCode = 0x1C, kLineDensityTablePageCode = 0x4D;

// Base density.
constexpr uint32_t kBaseSources[2] = {418, 419};
constexpr uint32_t kBaseKeypad = 420; // then maximum, minimum, high, low
constexpr uint32_t kZnSelect = 425, kZnCombustion = 426, kZnKeypad = 427;

// Both combustion lists serve only the five SGERG equations.
constexpr int kFirstSgerg = 2, kLastSgerg = 6;

uint32_t KeyOf(zemPage* page, uint32_t idNumber)
{
    const uint32_t stream = page->GetClassInfo() ? uint32_t(page->GetClassInfo()->GetValue()) : 0;
    // The id number fills the upper 16 bits and the stream the lower: id 166 on stream 1 gives
    // 0x00A60001. The mask keeps a large or negative record value from spilling into the id
    // number.
    return idNumber << 16 | (stream & 0xFFFF);
}

// The rows both density pages share; `key` maps an id number to its key.
template <class Key> struct Rows
{
    zemGenericPage& page;
    Key key;

    GenericPageRow* Choice(int row, uint32_t idNumber)
    {
        return page.AddComboBoxByKey(0, row, key(idNumber), wxString(), kChoiceFlags, 2, nullptr, wxID_ANY);
    }
    GenericPageRow* Number(int row, uint32_t idNumber)
    {
        return page.AddNumEditByKey(0, row, key(idNumber), wxString(), wxString(), kFieldFlags, kNone, kNone, "%.14g");
    }
    void Limits(uint32_t keypad)
    {
        // The five ids must be consecutive: a keypad id of 166 gives rows 0 to 4 the ids 166 to
        // 170, just below the Z equation's 171.
        for (uint32_t k = 0; k < 5; ++k)
            Number(int(k), keypad + k);
    }
    void Combustion(int row, uint32_t combustion, uint32_t select)
    {
        GenericPageRow* list = Choice(row, combustion);
        // One condition for each equation from 2 to 6, any of which is enough to enable the list.
        for (int equation = kFirstSgerg; equation <= kLastSgerg; ++equation)
            page.AddEnableConditionByKey(list, key(select), equation, GenericPageCondition::MODE_ANY,
                                         GenericPageCondition::EQUAL);
    }
};
// Lets the compiler deduce the type of the key lambda, which cannot be written out as a template
// argument.
template <class Key> Rows<Key> MakeRows(zemGenericPage& page, Key key)
{
    return Rows<Key>{page, key};
}
} // namespace

void zemDensityPage::BuildPage()
{
    auto key = [this](uint32_t idNumber) { return KeyOf(this, idNumber); };
    auto rows = MakeRows(*this, key);

    // The page is built again when a source changes, so the ids of the previous build have to go
    // first or they would pile up.
    m_rebuildIds.clear();
    bool calculated = false;
    for (uint32_t source : kLineSources)
    {
        zemIdType* id = FindIdByKey(key(source));
        if (zemIdType::IsEmptyId(id))
            continue;
        m_rebuildIds.push_back(id);
        const int stored = id->GetValue()->GetInt();
        // One source of the three is enough: stored values of 0, 3 and 1 make this true through
        // the 3.
        calculated = calculated || stored == kLineAga8 || stored == kLinePtz;
    }

    AddTabs(0, 0, 1, 1, kPlaced);
    CreateTabPage(zemTranslate("General"));
    AddGroup(0, 0, 3, 1, zemTranslate("Density Source"), kPlaced);
    for (int r = 0; r < 3; ++r)
    {
        GenericPageRow* row = rows.Choice(r, kLineSources[r]);
        if (r == 2)
            DisableAlways(row); // shown, never chosen
    }
    EndGroup();
    AddGroup(0, 1, 3, 1, zemTranslate("Limits"), kPlaced);
    rows.Limits(kLineKeypad);
    EndGroup();
    EndTabPage();

    CreateTabPage(zemTranslate("Z Equation"));
    if (!calculated)
        AddTitle(0, 0, zemTranslate("No configuration required."), 1, kPlaced);
    else
    {
        rows.Choice(0, kZSelect);
        rows.Combustion(1, kZCombustion, kZSelect);
        rows.Number(2, kZKeypad);
    }
    EndTabPage();
    EndTabs();
}

void zemDensityPage::OnValueChanged()
{
    zemStreamSelections selections;
    bool calculated = false;
    for (size_t k = 0; k < m_rebuildIds.size() && k < 3; ++k)
    {
        const int stored = m_rebuildIds[k]->GetValue()->GetInt();
        selections.lineDensity[k] = uint16_t(stored);
        calculated = calculated || stored == kLineAga8 || stored == kLinePtz;
    }
    // The equation selector is on the page only when a source calculates the density, the same
    // test as in BuildPage; otherwise zFactor keeps its initial value.
    if (calculated)
        selections.zFactor = uint16_t(GetValueByKey(KeyOf(this, kZSelect)));
    const zemStreamPageNeeds needs = zemStreamPagesNeeded(selections);
    SetPageState(kZTablePageCode, needs.zTable);
    SetPageState(kLineDensityTablePageCode, needs.lineDensityTable);
    RefreshPageTree();
}

void zemBaseDensityPage::BuildPage()
{
    auto rows = MakeRows(*this, [this](uint32_t idNumber) { return KeyOf(this, idNumber); });

    AddGroup(0, 0, 1, 1, zemTranslate("Density Source"), kPlaced);
    rows.Choice(0, kBaseSources[0]);
    DisableAlways(rows.Choice(1, kBaseSources[1])); // shown, never chosen
    EndGroup();
    AddGroup(0, 1, 1, 1, zemTranslate("Limits"), kPlaced);
    rows.Limits(kBaseKeypad);
    EndGroup();
    AddGroup(0, 2, 1, 1, zemTranslate("Zn Equation"), kPlaced);
    rows.Choice(0, kZnSelect);
    rows.Combustion(1, kZnCombustion, kZnSelect);
    rows.Number(2, kZnKeypad);
    EndGroup();
}
