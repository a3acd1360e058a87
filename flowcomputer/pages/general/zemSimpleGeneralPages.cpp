/*
 * Builds four settings pages from generic rows, each bound to a value by a numeric key. The page
 * class supplies the controls, so the code here only chooses the row, key, flags and limits.
 * Numeric fields that may be left blank are passed through EmptyMeansNotSet after they are added.
 */
#include "pages/general/zemSimpleGeneralPages.h"

#include "common/plugin/zemPageClassInfo.h"

namespace
{
constexpr uint32_t Key(uint32_t idNumber, uint32_t element = 0)
{
    // The id number fills the upper 16 bits and the element the lower 16: Key(3, 2) is 0x30002.
    // The mask keeps a large element from altering the id number.
    return idNumber << 16 | (element & 0xFFFF);
}
// Label and units from the id, placed from the given column on.
constexpr uint32_t kFieldFlags = zemGenericPage::FLAG_UNITS | zemGenericPage::FLAG_LABEL | zemGenericPage::FLAG_PLACE;
constexpr uint32_t kChoiceFlags = zemGenericPage::FLAG_LABEL | zemGenericPage::FLAG_PLACE;
constexpr double kNone = zemGenericPage::NO_LIMIT;

// The ids of these fields offer no Invalidate: clearing the field is how the
// user sets them "not set".
void EmptyMeansNotSet(GenericPageRow* row)
{
    // A null row or a row with another kind of control is left alone, so the result of an Add call
    // can be passed in directly.
    if (auto* field = row ? dynamic_cast<zemGenericPage::zemGenericNumEdit*>(row->valueControl) : nullptr)
        field->SetEmptyMeansNotSet(true);
}
} // namespace

void zemCustomStringsPage::BuildPage()
{
    const uint32_t element = GetClassInfo() ? uint32_t(GetClassInfo()->GetValue()) : 0;
    // Rows count from 0 but ids from 1, so row 0 edits id 1 and row 19 edits id 20, all with the
    // same element.
    for (int row = 0; row < 20; ++row)
        AddTextEditByKey(0, row, Key(uint32_t(row + 1), element), wxString(), wxString(), kFieldFlags, kNone, kNone,
                         "%ls");
}

void zemGeneralSettingsPage::BuildPage()
{
    AddComboBoxByKey(0, 0, Key(61), wxString(), kChoiceFlags, 1, nullptr, wxID_ANY);
    EmptyMeansNotSet(AddNumEditByKey(0, 1, Key(64), wxString(), wxString(), kFieldFlags, kNone, kNone, "%.14g"));
}

void zemMaintenancePage::BuildPage()
{
    const uint32_t boxes[] = {53, 54, 55, 56, 57, 59};
    int row = 0;
    for (uint32_t id : boxes)
        AddCheckboxByKey(0, row++, Key(id), wxString(), FLAG_PLACE, 1, 0);
    // The loop leaves row at 6, which puts the combo box directly below the six check boxes.
    AddComboBoxByKey(0, row, Key(58), wxString(), kChoiceFlags, 2, nullptr, wxID_ANY);
}

void zemVariableMeterStatsPage::BuildPage()
{
    EmptyMeansNotSet(AddNumEditByKey(0, 0, Key(41), wxString(), wxString(), kFieldFlags, kNone, kNone, "%.14g"));
}
