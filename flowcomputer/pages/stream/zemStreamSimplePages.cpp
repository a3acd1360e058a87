/*
 * Builds three stream pages from generic rows, with no handlers of their own. Each row is bound to
 * a key with the id number in the high 16 bits and the stream in the low 16. Most ids run in
 * consecutive blocks, so loops derive them from a first id, and the row order on screen follows
 * the id order.
 */
#include "pages/stream/zemStreamSimplePages.h"

#include "common/plugin/zemPageClassInfo.h"
#include "common/zemCommon.h"

namespace
{
constexpr uint32_t kFieldFlags = zemGenericPage::FLAG_UNITS | zemGenericPage::FLAG_LABEL | zemGenericPage::FLAG_PLACE;
constexpr uint32_t kChoiceFlags = zemGenericPage::FLAG_LABEL | zemGenericPage::FLAG_PLACE;
constexpr uint32_t kPlaced = zemGenericPage::FLAG_PLACE;
constexpr double kNone = zemGenericPage::NO_LIMIT;

// Returns the value unmasked, and 0 for a page without a record; the callers cut it to 16 bits
// when they form a key.
uint32_t StreamOf(zemPage* page)
{
    return page->GetClassInfo() ? uint32_t(page->GetClassInfo()->GetValue()) : 0;
}
} // namespace

void zemUnitsPage::BuildPage()
{
    const uint32_t s = StreamOf(this);
    auto key = [s](uint32_t idNumber) { return idNumber << 16 | (s & 0xFFFF); };
    auto choice = [&](int column, int row, uint32_t idNumber, const wxString& label = wxString()) {
        AddComboBoxByKey(column, row, key(idNumber), label, kChoiceFlags, 1, nullptr, wxID_ANY);
    };
    // Omits the label flag because this box sits to the right of a labelled one in the same row.
    auto bare = [&](int column, int row, uint32_t idNumber) {
        AddComboBoxByKey(column, row, key(idNumber), wxString(), kPlaced, 1, nullptr, wxID_ANY);
    };
    // Leaves the panel open; the caller adds its rows from 0 and then ends it.
    auto panel = [&](int row, int columnSpan, const char* title) {
        AddRolldownPanelByName(0, row, columnSpan, 1, zemTranslate(title), wxString(), 1, 0, kPlaced);
    };

    AddTabs(0, 0, 1, 1, kPlaced);

    CreateTabPage(zemTranslate("General"));
    choice(0, 0, 1161); // density
    choice(0, 1, 1162); // pressure
    bare(2, 1, 1163);   // absolute or gauge
    GenericPageRow* atmos =
        AddNumEditByKey(0, 2, key(1164), wxString(), wxString(), kFieldFlags, kNone, kNone, "%.14g");
    AddEnableConditionByKey(atmos, key(1163), 1, 2, 0); // only for gauge pressure
    choice(0, 3, 1165);                                 // temperature
    panel(4, 3, "Energy Units");
    choice(0, 0, 1170, zemTranslate("Input energy units:"));
    bare(2, 0, 1169);
    EndRolldownPanel();
    EndTabPage();

    // Per system: the first id of volume, std. volume, CO2 and mass (sec, hr,
    // day, counter follow) and the energy ids.
    struct System
    {
        const char* title;
        uint32_t volume, stdVolume, co2, mass;
        uint32_t calcType, calcScale, energy;
    };
    // The values are positional: the CO2 id comes before the mass id here although its number is
    // higher. The metric ids fill 1171 to 1192 and the imperial ones 1193 to 1214 without gaps.
    const System systems[] = {{"Metric", 1177, 1181, 1189, 1185, 1171, 1172, 1173},
                              {"Imperial", 1199, 1203, 1211, 1207, 1193, 1194, 1195}};
    for (const System& system : systems)
    {
        CreateTabPage(zemTranslate(system.title));
        // Opens and closes its own panel. Volume in metric starts at 1177, so its four rows take
        // ids 1177 to 1180.
        auto quantity = [&](int row, const char* title, uint32_t first) {
            panel(row, 1, title);
            for (int i = 0; i < 4; ++i)
                choice(0, i, first + uint32_t(i));
            AddSpacer(2, 0, 60, 15, 1, 1);
            EndRolldownPanel();
        };
        quantity(0, "Volume Units", system.volume);
        quantity(1, "Std.Volume Units", system.stdVolume);
        panel(2, 1, "Energy Units");
        choice(0, 0, system.calcScale, zemTranslate("Calc energy units:"));
        bare(2, 0, system.calcType);
        // Row 0 already holds the calculation units, so the four energy ids start at row 1.
        for (int i = 0; i < 4; ++i)
            choice(0, i + 1, system.energy + uint32_t(i));
        EndRolldownPanel();
        quantity(3, "CO<sub>2</sub>", system.co2);
        quantity(4, "Mass Units", system.mass);
        EndTabPage();
    }
    EndTabs();
}

void zemConstantsPage::BuildPage()
{
    const uint32_t s = StreamOf(this);
    // Base pressure and temperature, molar mass and compressibility of air,
    // gas constant, gravity; each with its id's own unit text.
    for (uint32_t row = 0; row < 6; ++row)
        AddNumEditByKey(0, int(row), (1154 + row) << 16 | (s & 0xFFFF), wxString(), wxString(), kFieldFlags, kNone,
                        kNone, "%.14g");
}

void zemModeSwitchPage::BuildPage()
{
    const uint32_t s = StreamOf(this);
    // 1149 and 1150 (alarms during low flow) belong elsewhere.
    const uint32_t ids[] = {1144, 1145, 1146, 1147, 1148, 1151, 1152, 1153};
    // Rows are counted apart from the ids, so the skipped numbers leave no gap: 1148 is in row 4
    // and 1151 in row 5.
    int row = 0;
    for (uint32_t id : ids)
        AddCheckboxByKey(0, row++, id << 16 | (s & 0xFFFF), wxString(), kPlaced, 1, 0);
}
