/*
 * Lays out a stream's setup pages from generic rows, each bound to a key that joins an id number
 * with the stream. Rows land in the tab, group or panel opened last, so each opening call needs
 * its matching End call, and row numbers start again at 0 inside. Show, hide and enable conditions
 * watch the key of a choice on the same page. The flow rate page also has a button handler, which
 * reads the correction points by key, reverses them for a dialog, and writes them back after OK.
 */
#include "pages/stream/zemStreamMeterPages.h"

#include "common/plugin/zemPageClassInfo.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ui/controls/zemLinearCorrDlg.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t kFieldFlags = zemGenericPage::FLAG_UNITS | zemGenericPage::FLAG_LABEL | zemGenericPage::FLAG_PLACE;
constexpr uint32_t kChoiceFlags = zemGenericPage::FLAG_LABEL | zemGenericPage::FLAG_PLACE;
constexpr uint32_t kPlaced = zemGenericPage::FLAG_PLACE;
constexpr double kNone = zemGenericPage::NO_LIMIT;
constexpr int kAny = GenericPageCondition::MODE_ANY;
constexpr int kEqual = GenericPageCondition::EQUAL;
constexpr int kAtLeast = GenericPageCondition::GREATER_OR_EQUAL;

// Forms the id keys of the page's stream.
struct StreamKeys
{
    // A page without a record falls back to stream 0. The mask keeps the stream in the low 16
    // bits, so it cannot spill into the id number.
    explicit StreamKeys(zemPage* page)
        : stream(page->GetClassInfo() ? uint32_t(page->GetClassInfo()->GetValue()) & 0xFFFF : 0)
    {
    }
    // Id 68 on stream 2 gives 0x00440002.
    uint32_t operator()(uint32_t idNumber) const { return idNumber << 16 | stream; }
    uint32_t stream;
};

GenericPageRow* Field(zemGenericPage* page, int column, int row, uint32_t key, double minimum = kNone,
                      double maximum = kNone)
{
    return page->AddNumEditByKey(column, row, key, wxString(), wxString(), kFieldFlags, minimum, maximum, "%.14g");
}

GenericPageRow* Choice(zemGenericPage* page, int column, int row, uint32_t key, int span = 2,
                       const int32_t* items = nullptr)
{
    return page->AddComboBoxByKey(column, row, key, wxString(), kChoiceFlags, span, items, wxID_ANY);
}

// Leaves the panel open, so the rows added next go inside it until the caller ends it. The
// returned row lets a condition act on the panel.
GenericPageRow* Panel(zemGenericPage* page, int row, int columnSpan, const char* title)
{
    return page->AddRolldownPanelByName(0, row, columnSpan, 1, zemTranslate(title), wxString(), 1, 0, kPlaced);
}

// Just the first X and Y have fixed id numbers here; points 1 to 19 are looked up by name.
constexpr uint16_t kLinSetting = 81, kLinType = 82, kFirstY = 83, kFirstX = 103, kQMax = 123;
} // namespace

// --- Ultrasonic ------------------------------------------------------------------

void zemUltrasonicPage::BuildPage()
{
    const StreamKeys key(this);
    // The only meter type offered; a stored 0 is stored back as 1.
    static const int32_t kMeterTypes[] = {2680, 1, 0, 0};

    AddTabs(0, 0, 1, 1, kPlaced);
    CreateTabPage(zemTranslate("Meter Input"));
    Choice(this, 0, 0, key(68), 2, kMeterTypes);
    Choice(this, 0, 1, key(69));
    Choice(this, 0, 2, key(70));
    Field(this, 0, 3, key(71));
    Field(this, 0, 4, key(72));
    EndTabPage();

    CreateTabPage(zemTranslate("Meter Correction"));
    Choice(this, 0, 0, key(73));
    // The panel appears while the choice above it holds 1; its seven fields take ids 74 to 80.
    AddShowConditionByKey(Panel(this, 1, 3, "ISO 17089"), key(73), 1, kAny, kEqual);
    for (int row = 0; row < 7; ++row)
        Field(this, 0, row, key(74 + uint32_t(row)));
    EndRolldownPanel();
    EndTabPage();
    EndTabs();
}

// --- Flow Rate and Totals ------------------------------------------------------------

zemCorrectionTable zemPointsToDialogRows(int last, const zemCorrectionTable& points)
{
    zemCorrectionTable rows;
    // With last = 3, point 3 goes to row 0 and point 0 to row 3; rows past last stay 0. The caller
    // must keep last below zemCORRECTION_POINTS.
    for (int k = last; k >= 0; --k)
    {
        rows.x[last - k] = points.x[k];
        rows.y[last - k] = points.y[k];
    }
    return rows;
}

zemCorrectionTable zemDialogRowsToPoints(int last, const zemCorrectionTable& rows,
                                         const uint8_t valid[zemCORRECTION_POINTS])
{
    zemCorrectionTable points;
    for (int k = zemCORRECTION_POINTS - 1; k >= 0; --k)
    {
        const int r = last - k;
        // For k above last, r is negative, so the comparison must come before valid[r] is read.
        const bool kept = k <= last && valid[r];
        points.x[k] = kept ? rows.x[r] : zemLinearCorrection::NOT_SET;
        points.y[k] = kept ? rows.y[r] : zemLinearCorrection::NOT_SET;
    }
    return points;
}

void zemFlowRateSettings::BuildPage()
{
    const StreamKeys key(this);
    AddGroup(0, 0, 3, 1, zemTranslate("Limits"), kPlaced);
    // QMax and QMin are flows; Hi Q and Lo Q percentages of QMax. No bounds:
    // a setup from a unit or a file may hold any limit, and its page must
    // still be left.
    for (int row = 0; row < 4; ++row)
        Field(this, 0, row, key(kQMax + uint32_t(row)));
    EndGroup();

    AddGroup(0, 1, 7, 1, zemTranslate("Linear Correction"), kPlaced);
    Choice(this, 0, 0, key(kLinSetting));
    AddSpacer(3, 0, 60, 15, 1, 1);
    // With the correction setting at 0 there is no point to calculate, so the button and the type
    // choice are both hidden.
    AddHideConditionByKey(AddButton(4, 0, zemTranslate("Calculate"), &zemFlowRateSettings::OnCalculate, kFieldFlags),
                          key(kLinSetting), 0, kAny, kEqual);
    AddHideConditionByKey(Choice(this, 0, 1, key(kLinType)), key(kLinSetting), 0, kAny, kEqual);
    zemFCIdManager* ids = GetUnit() ? GetUnit()->GetIdManager() : nullptr;
    for (int k = 0; k < zemCORRECTION_POINTS; ++k)
    {
        uint32_t x = kFirstX, y = kFirstY;
        // Points after the first are found by name. Without an id manager or a match the id number
        // stays 0. OnCalculate resolves its keys in the same way, so the two must be changed
        // together.
        if (k > 0)
        {
            zemIdType* xId = ids ? ids->FindByName(wxString::Format("id_spv_flow_lin_Xn%d", k), true) : nullptr;
            zemIdType* yId = ids ? ids->FindByName(wxString::Format("id_spv_flow_lin_Yn%d", k), true) : nullptr;
            x = xId ? xId->GetIdNumber() : 0;
            y = yId ? yId->GetIdNumber() : 0;
        }
        // The setting is the index of the last point in use: 3 shows points 0 to 3. Point 0 starts
        // at 1 like point 1, so that a setting of 0 shows none.
        const double shownFrom = k == 0 ? 1 : k;
        AddShowConditionByKey(Field(this, 0, k + 2, key(x)), key(kLinSetting), shownFrom, kAny, kAtLeast);
        AddShowConditionByKey(Field(this, 3, k + 2, key(y)), key(kLinSetting), shownFrom, kAny, kAtLeast);
    }
    EndGroup();
}

void zemFlowRateSettings::OnCalculate(wxCommandEvent&)
{
    // Regression: a read-only page, whose banner says changes are ignored, had its points written.
    if (IsReadOnly())
        return;
    const StreamKeys key(this);
    const double maxFlow = GetValueByKey(key(kQMax));
    const int last = int(GetValueByKey(key(kLinSetting)));
    // Keeps the loops below inside the 20-element arrays; a setting of 0 means there are no points
    // to edit.
    if (last <= 0 || last >= zemCORRECTION_POINTS)
        return;
    zemFCIdManager* ids = GetUnit() ? GetUnit()->GetIdManager() : nullptr;
    auto pointKey = [&](const char* name, uint16_t first, int k) {
        if (k == 0)
            return key(first);
        zemIdType* id = ids ? ids->FindByName(wxString::Format(name, k), true) : nullptr;
        return key(id ? id->GetIdNumber() : 0);
    };
    zemCorrectionTable points;
    for (int k = 0; k <= last; ++k)
    {
        points.x[k] = GetValueByKey(pointKey("id_spv_flow_lin_Xn%d", kFirstX, k));
        points.y[k] = GetValueByKey(pointKey("id_spv_flow_lin_Yn%d", kFirstY, k));
    }
    zemCorrectionTable rows = zemPointsToDialogRows(last, points);
    // Rows start as not valid, so one that is still unmarked after the dialog is written back as
    // no value.
    uint8_t valid[zemCORRECTION_POINTS] = {};
    // The setting counts from point 0, hence last + 1 rows. The dialog works on these local
    // arrays, and the page's values stay as they were unless it ends with OK.
    zemLinearCorrDlg dialog(last + 1, maxFlow, rows.x, rows.y, valid, this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const zemCorrectionTable written = zemDialogRowsToPoints(last, rows, valid);
    // Writes the full set of 20 points, not just the shown ones, so values left over beyond last
    // are replaced by no value.
    for (int k = zemCORRECTION_POINTS - 1; k >= 0; --k)
    {
        SetValueByKey(pointKey("id_spv_flow_lin_Xn%d", kFirstX, k), written.x[k]);
        SetValueByKey(pointKey("id_spv_flow_lin_Yn%d", kFirstY, k), written.y[k]);
    }
}

// --- Pressure and Temperature ----------------------------------------------------------

void zemSensorInputPage::BuildSensorPage(uint32_t first)
{
    // The 18 ids are consecutive from first: 127 to 144 for pressure and 145 to 162 for
    // temperature. Inserting an id would shift every later offset and run one range into the
    // other.
    const StreamKeys key(this);
    // Offsets from the number of sensors, in the order of the id table.
    const uint32_t sensors = key(first), maximum = key(first + 1), minimum = key(first + 2), hi = key(first + 3),
                   lo = key(first + 4), keypad = key(first + 5), hysMaxMin = key(first + 6), hysHiLo = key(first + 7),
                   select0 = first + 8, range = key(first + 12), offset = key(first + 13), useUnits = key(first + 14),
                   correctUnits = key(first + 15), maxAlarm = key(first + 16), minAlarm = key(first + 17);

    Choice(this, 0, 0, sensors);
    Field(this, 0, 1, keypad);
    Field(this, 0, 2, maximum);
    Field(this, 3, 2, minimum);
    Field(this, 0, 3, hi);
    Field(this, 3, 3, lo);
    // select0 is a plain id number, unlike its neighbours, which are finished keys; i has to be
    // added before the shift into the high half.
    for (uint32_t i = 0; i < 4; ++i)
    {
        GenericPageRow* selection = Choice(this, 0, 4 + int(i), key(select0 + i));
        // The fourth selection is shown but stays disabled whatever the other fields hold.
        if (i == 3)
            DisableAlways(selection);
    }
    // The panel and both fields in it carry the same condition, so they disappear together when
    // the number of sensors is 0.
    AddHideConditionByKey(Panel(this, 8, 6, "Calibration Constants"), sensors, 0, kAny, kEqual);
    AddHideConditionByKey(Field(this, 0, 0, range), sensors, 0, kAny, kEqual);
    AddHideConditionByKey(Field(this, 3, 0, offset), sensors, 0, kAny, kEqual);
    EndRolldownPanel();
    // This panel has no condition and remains with zero sensors.
    Panel(this, 9, 6, "Advanced");
    Field(this, 0, 0, hysMaxMin);
    Field(this, 0, 1, hysHiLo);
    Choice(this, 0, 2, useUnits, 1);
    Choice(this, 0, 3, correctUnits, 1);
    Choice(this, 0, 4, maxAlarm, 1);
    Choice(this, 0, 5, minAlarm, 1);
    EndRolldownPanel();
}

// --- General Calculations --------------------------------------------------------------

void zemGeneralCalculations::BuildPage()
{
    const StreamKeys key(this);
    Panel(this, 0, 3, "Base Density of Air");
    Choice(this, 0, 0, key(1137));
    // The number can be edited while the choice above it is 0; the molecular weight below follows
    // the same pattern.
    AddEnableConditionByKey(Field(this, 0, 1, key(1138)), key(1137), 0, kAny, kEqual);
    EndRolldownPanel();

    Panel(this, 1, 3, "Molecular Weight");
    Choice(this, 0, 0, key(1139));
    AddEnableConditionByKey(Field(this, 0, 1, key(1140)), key(1139), 0, kAny, kEqual);
    EndRolldownPanel();

    Panel(this, 2, 3, "Emissions Factor");
    for (int row = 0; row < 4; ++row)
        Field(this, 0, row, key(1133 + uint32_t(row)));
    EndRolldownPanel();

    Panel(this, 3, 3, "AGA10");
    Choice(this, 0, 0, key(1141));
    // Here the two fields are enabled by 1, not by 0 as in the panels above.
    AddEnableConditionByKey(Field(this, 0, 1, key(1142)), key(1141), 1, kAny, kEqual);
    AddEnableConditionByKey(Field(this, 0, 2, key(1143)), key(1141), 1, kAny, kEqual);
    EndRolldownPanel();
}
