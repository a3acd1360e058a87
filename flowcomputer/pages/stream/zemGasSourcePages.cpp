#include "pages/stream/zemGasSourcePages.h"

#include "common/plugin/zemPageClassInfo.h"
#include "common/zemCommon.h"
#include "ids/zemGasComponents.h"
#include "ui/page/zemStreamPageTable.h"

namespace
{
constexpr uint32_t kChoiceFlags = zemGenericPage::FLAG_LABEL | zemGenericPage::FLAG_PLACE;
constexpr uint32_t kFieldFlags = zemGenericPage::FLAG_UNITS | zemGenericPage::FLAG_LABEL | zemGenericPage::FLAG_PLACE;
constexpr double kNone = zemGenericPage::NO_LIMIT;
constexpr int kGpa2145PageCode = 0x3E;
constexpr uint16_t kHeatingValueSelect[3] = {439, 440, 441};
constexpr uint16_t kRelDensitySelect[3] = {428, 429, 430};

int StreamOf(zemPage* page)
{
    return page->GetClassInfo() ? page->GetClassInfo()->GetValue() : 0;
}

// The folder's rule on the page's values: a list of the page as it stands,
// the other selections as stored.
void UpdateGpa2145Entry(zemGenericPage& page)
{
    const int s = StreamOf(&page);
    auto read = [&](uint16_t number) { return uint16_t(int(page.GetValueByKey(zemStreamIdKey(number, s)))); };
    zemStreamSelections selections;
    for (int i = 0; i < 3; ++i)
    {
        selections.heatingValue[i] = read(kHeatingValueSelect[i]);
        selections.relativeDensity[i] = read(kRelDensitySelect[i]);
    }
    page.SetPageState(kGpa2145PageCode, zemStreamPagesNeeded(selections).gpa2145);
    page.RefreshPageTree();
}
} // namespace

void zemRelativeDensityPage::BuildPage()
{
    const int s = StreamOf(this);
    // Selections 1-3 and the average; 432 (the error option) is not shown here.
    const uint16_t lists[] = {428, 429, 430, 431, 433};
    int row = 0;
    for (uint16_t number : lists)
        AddComboBoxByKey(0, row++, zemStreamIdKey(number, s), wxString(), kChoiceFlags, 2, nullptr, wxID_ANY);
    // Keypad value, max, min, hi and lo limits.
    for (uint16_t number = 434; number <= 438; ++number)
        AddNumEditByKey(0, row++, zemStreamIdKey(number, s), wxString(), wxString(), kFieldFlags, kNone, kNone,
                        "%.14g");
}

void zemRelativeDensityPage::OnValueChanged()
{
    UpdateGpa2145Entry(*this);
}

void zemHeatingValuePage::BuildPage()
{
    const int s = StreamOf(this);
    GenericPageRow* refTemp = nullptr;
    for (uint16_t row = 0; row < 7; ++row)
        refTemp = AddComboBoxByKey(0, row, zemStreamIdKey(uint16_t(439 + row), s), wxString(), kChoiceFlags, 2, nullptr,
                                   wxID_ANY);
    // The ISO 6976 reference temperature matters only while a source is ISO 6976.
    for (uint16_t select : kHeatingValueSelect)
        AddEnableConditionByKey(refTemp, zemStreamIdKey(select, s), 3, 2, 0);

    // Keypad, max, min, hi, lo: id 446 + 4 * quantity + basis, the basis being
    // superior volume, superior mass, inferior volume, inferior mass.
    struct Panel
    {
        const char* title;
        int row;
        uint16_t volume, mass;
    };
    for (const Panel& panel : {Panel{"Superior", 7, 0, 1}, Panel{"Inferior", 8, 2, 3}})
    {
        AddRolldownPanelByName(0, panel.row, 3, 1, zemTranslate(panel.title), wxString(), 1, 0, FLAG_PLACE);
        int row = 0;
        for (uint16_t basis : {panel.volume, panel.mass})
            for (uint16_t quantity = 0; quantity < 5; ++quantity)
                AddNumEditByKey(0, row++, zemStreamIdKey(uint16_t(446 + 4 * quantity + basis), s), wxString(),
                                wxString(), kFieldFlags, kNone, kNone, "%.14g");
        EndRolldownPanel();
    }
}

void zemHeatingValuePage::OnValueChanged()
{
    UpdateGpa2145Entry(*this);
}
