// What a dialog's choices, check boxes and fields show comes from the record
// it was given: a dialog opened and closed with OK, with no edit, gives the
// record back as it was, whatever values the record holds.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/calctrl.h>
#include <wx/checkbox.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/generic/calctrlg.h>
#include <wx/textctrl.h>

#include "customcalc/sheet/zemCustomCalcEmuConfig.h"
#include "customcalc/sheet/zemCustomCalcFormatDlg.h"
#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWBufSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupDlg.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "pages/general/zemEditFATItemDlg.h"
#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemLogBlock.h"
#include "zemCalcSheetCells.h"
#include "zemCalcTestUnit.h"
#include "zemDialogAnswer.h"
#include "zemEmuConfigHostStandIn.h"
#include "zemStoredControls.h"
#include "zemTestSupport.h"

namespace
{
// Every text field below the window loses the focus, in window order, as a
// walk through the dialog with Tab takes it from each.
void WalkTheFields(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child))
        {
            wxFocusEvent lost(wxEVT_KILL_FOCUS, text->GetId());
            lost.SetEventObject(text);
            text->GetEventHandler()->ProcessEvent(lost);
        }
        WalkTheFields(child);
    }
}

class zemDialogStoredValuesTest : public testing::Test
{
public:
    enum Kind
    {
        LOG,
        RW,
        SETTINGS,
        FORMAT,
        FAT,
        EMULATION, // the emulation window on its ID's page
    };

    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "dialogs", wxPoint(0, 0), wxSize(600, 400));
        frame->Show();
        zemFCIdManager& ids = *unit.Get()->GetIdManager();
        for (size_t i = 0; i < ids.GetIdPoolCount() && logIds.size() < 8; ++i)
        {
            zemIdType* id = &ids.GetIdPool()[i];
            if (id == ids.GetNoneId() || std::find(logIds.begin(), logIds.end(), zemIdReference(id)) != logIds.end())
                continue;
            logIds.push_back(zemIdReference(id));
        }
        ASSERT_EQ(8u, logIds.size());
        log.reset(new zemLogBlock(nullptr));
        log->setupName = "Hourly Log";
        log->numberOfRecords = 100;
        log->intervalType = 9;
        zemSetupData& setup = *unit.Get()->GetSetupData();
        for (zemSetupBlock* old : setup.FindBlocks({zemMakeTag("RWBF")}))
        {
            setup.RemoveBlock(old);
            delete old;
        }
        ASSERT_NE(nullptr, zemAddSetupBuffer(setup, "Batch", 0, 10, {"A", "B", "C", "D"}));
        ASSERT_NE(nullptr, zemAddSetupBuffer(setup, "Meter", 1, 6, {"A", "B"}));
        Reset();
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        if (wxTheApp)
            wxTheApp->ProcessIdle();
    }

    // Every record as a user would have left it: values each dialog offers.
    void Reset()
    {
        log->ids = logIds;
        logBlock = zemCustomCalcLogBlock();
        logBlock.name = log->setupName;
        logBlock.ids = {0, 1};
        logBlock.recordCount = 5;
        logBlock.rows = 6;
        logBlock.columns = 3;
        logBlock.retrievalMode = 5;
        logBlock.periodsBack = 1;
        logBlock.periodOption1 = 2;
        logBlock.periodOption2 = 3;

        rwBlock = zemCustomCalcRWBufBlock();
        rwBlock.bufferNumber = 0;
        rwBlock.name = "Batch";
        rwBlock.columnList = {0, 1};
        rwBlock.firstRow = 2;
        rwBlock.rowCount = 3;
        rwBlock.rowIndexColumn = 1;
        rwBlock.columnIndexRow = 1;

        settings.reset(new zemCustomCalcBlock(nullptr));
        settings->name = "Sheet 1";
        settings->runType = 0;
        settings->intervalType = 15;
        settings->intervalOption = 6;
        settings->logicSelection = 1;
        settings->comparisonValue = 2.5;
        settings->runMode = 1;
        settings->checkInvalids = 1;

        sheet.Clear();
        formatRange = {0, 0, 1, 0};
        for (int row = 0; row < 2; ++row)
        {
            zemCustomCalcCell* cell = sheet.CreateCell(row, 0);
            cell->formatFlags = 0x01 | 0x04;
            cell->borderWidth = 2;
        }

        fat.reset(new zemFatCheckItem());
        fat->timeDate = {30, 15, 10, 2, 14, 5, 24, 0}; // Tuesday 14 May 2024, 10:15:30

        zemCustomCalcEmuId id;
        id.idNumber = 1;
        id.referenceCount = 1;
        id.settings.isStatic = false;
        id.settings.stepMode = 1;
        id.settings.limitMode = 1;
        emulation.testMode.EmulatedIds() = {id};
    }

    std::unique_ptr<wxDialog> Open(Kind kind)
    {
        switch (kind)
        {
        case LOG:
            return std::make_unique<zemCustomCalcLogSetupDlg>(frame, sheet, zemCustomCalcHighlight(), unit.Get(), *log,
                                                              logBlock, 0);
        case RW:
            return std::make_unique<zemCustomCalcRWBufSetupDlg>(frame, sheet, zemCustomCalcHighlight(), unit.Get(),
                                                                rwBlock, 0);
        case SETTINGS:
            return std::make_unique<zemCustomCalcSetupDlg>(frame, unit.Get()->GetIdManager(), *settings);
        case FORMAT:
            return std::make_unique<zemCustomCalcFormatDlg>(frame, sheet, std::vector<zemCustomCalcRange>{formatRange});
        case FAT:
            return std::make_unique<zemEditFATItemDlg>(frame, unit.Get(), fat.get());
        case EMULATION: {
            std::unique_ptr<wxDialog> window(
                zemCustomCalcEmuConfig::Toggle(frame, &emulation, &emulationOpen, nullptr));
            wxCommandEvent page(wxEVT_BUTTON, zemCustomCalcEmuConfig::ID_IDS);
            window->ProcessWindowEvent(page);
            return window;
        }
        }
        return nullptr;
    }

    // OK, or for the emulation window, which has none, its close box: each
    // stores what the dialog shows.
    void Finish(Kind kind, std::unique_ptr<wxDialog>& dialog)
    {
        if (kind != EMULATION)
        {
            zemPressButton(*dialog, wxID_OK);
            dialog.reset();
            return;
        }
        dialog.release()->Close();
        wxTheApp->ProcessIdle();
    }

    // The whole record a dialog edits, as text to compare.
    wxString Snapshot(Kind kind) const
    {
        wxString out;
        auto add = [&out](long long v) { out << v << ' '; };
        switch (kind)
        {
        case LOG:
            for (long long v :
                 {(long long)logBlock.rows, (long long)logBlock.columns, (long long)logBlock.addIdentifierColumn,
                  (long long)logBlock.recordOrder, (long long)logBlock.recordCount, (long long)logBlock.retrievalMode,
                  (long long)logBlock.periodsBack, (long long)logBlock.periodOption1,
                  (long long)logBlock.periodOption2})
                add(v);
            for (uint16_t id : logBlock.ids)
                add(id);
            break;
        case RW:
            for (long long v :
                 {(long long)rwBlock.bufferNumber, (long long)rwBlock.firstRow, (long long)rwBlock.rowCount,
                  (long long)rwBlock.addAllRows, (long long)rwBlock.rowIndexColumn, (long long)rwBlock.columnIndexRow,
                  (long long)rwBlock.layout})
                add(v);
            for (uint16_t c : rwBlock.columnList)
                add(c);
            out << rwBlock.name;
            break;
        case SETTINGS:
            for (long long v :
                 {(long long)settings->runType, (long long)settings->intervalType, (long long)settings->intervalOption,
                  (long long)settings->logicSelection, (long long)settings->valueOrIdSelection,
                  (long long)settings->runMode, (long long)settings->checkInvalids,
                  (long long)settings->passwordEnabled, (long long)settings->eventId.GetIdNumber(),
                  (long long)settings->comparisonId.GetIdNumber()})
                add(v);
            out << settings->comparisonValue;
            break;
        case FORMAT:
            for (int row = formatRange.firstRow; row <= formatRange.lastRow; ++row)
                for (int column = formatRange.firstColumn; column <= formatRange.lastColumn; ++column)
                    if (const zemCustomCalcCell* cell = sheet.GetCell(row, column))
                        for (long long v :
                             {(long long)cell->formatFlags, (long long)cell->borderWidth, (long long)cell->borderEdges})
                            add(v);
            add(sheet.GetUndoPosition());
            break;
        case FAT:
            for (uint8_t b : fat->timeDate)
                add(b);
            add(fat->GetFlagByte());
            break;
        }
        return out;
    }

    zemCalcTestUnit unit;
    wxFrame* frame = nullptr;
    std::vector<zemIdReference> logIds;
    std::unique_ptr<zemLogBlock> log;
    zemCustomCalcLogBlock logBlock;
    zemCustomCalcRWBufBlock rwBlock;
    std::unique_ptr<zemCustomCalcBlock> settings;
    zemCustomCalcSheet sheet;
    zemCustomCalcRange formatRange;
    std::unique_ptr<zemFatCheckItem> fat;
    zemEmuConfigHostStandIn emulation;
    bool emulationOpen = false;
};

// A record with one value its dialog's control cannot show as one of its
// entries: how to give the record that value and read it back.
struct DialogCase
{
    const char* name;
    zemDialogStoredValuesTest::Kind kind;
    std::function<void(zemDialogStoredValuesTest&)> give;
    std::function<int64_t(zemDialogStoredValuesTest&)> read;
    int64_t stored;
    // What the record holds after the dialog was opened and closed with OK.
    int64_t left;
};
} // namespace

TEST_F(zemDialogStoredValuesTest, Dialogs_OpenedAndClosedWithOkGiveBackTheRecordTheyWereGiven)
{
    using T = zemDialogStoredValuesTest;
    auto cell = [](T& f, int row) -> zemCustomCalcCell& { return *f.sheet.GetCell(row, 0); };
    const DialogCase cases[] = {
        // The Log Data block dialog.
        {"log retrieval mode", LOG, [](T& f) { f.logBlock.retrievalMode = 9; },
         [](T& f) { return int64_t(f.logBlock.retrievalMode); }, 9, 9},
        {"log record order", LOG, [](T& f) { f.logBlock.recordOrder = 5; },
         [](T& f) { return int64_t(f.logBlock.recordOrder); }, 5, 5},
        {"log start offset past its list", LOG, [](T& f) { f.logBlock.periodsBack = 200; },
         [](T& f) { return int64_t(f.logBlock.periodsBack); }, 200, 200},
        {"log day of the month past its list", LOG, [](T& f) { f.logBlock.periodOption1 = 40; },
         [](T& f) { return int64_t(f.logBlock.periodOption1); }, 40, 40},
        {"log hour past its list", LOG, [](T& f) { f.logBlock.periodOption2 = 30; },
         [](T& f) { return int64_t(f.logBlock.periodOption2); }, 30, 30},
        {"log start offset of a mode that shows none", LOG,
         [](T& f) {
             f.logBlock.retrievalMode = 0;
             f.logBlock.periodsBack = 3;
         },
         [](T& f) { return int64_t(f.logBlock.periodsBack); }, 3, 3},
        {"log hour of a mode that shows none", LOG,
         [](T& f) {
             f.logBlock.retrievalMode = 3;
             f.logBlock.periodOption2 = 7;
         },
         [](T& f) { return int64_t(f.logBlock.periodOption2); }, 7, 7},
        {"log identifier column", LOG, [](T& f) { f.logBlock.addIdentifierColumn = 2; },
         [](T& f) { return int64_t(f.logBlock.addIdentifierColumn); }, 2, 2},
        {"log records none", LOG,
         [](T& f) {
             f.logBlock.recordCount = 0;
             f.logBlock.rows = 1;
         },
         [](T& f) { return int64_t(f.logBlock.recordCount); }, 0, 0},
        {"log column of an id the log holds twice", LOG,
         [](T& f) {
             f.log->ids[3] = f.log->ids[1];
             f.logBlock.ids = {3};
             f.logBlock.columns = 2;
         },
         [](T& f) { return f.logBlock.ids.size() == 1 ? int64_t(f.logBlock.ids[0]) : -1; }, 3, 3},
        // The RW buffer block dialog.
        {"rw layout", RW, [](T& f) { f.rwBlock.layout = 48; }, [](T& f) { return int64_t(f.rwBlock.layout); }, 48, 48},
        {"rw all rows", RW, [](T& f) { f.rwBlock.addAllRows = 2; }, [](T& f) { return int64_t(f.rwBlock.addAllRows); },
         2, 2},
        {"rw row index column", RW, [](T& f) { f.rwBlock.rowIndexColumn = 2; },
         [](T& f) { return int64_t(f.rwBlock.rowIndexColumn); }, 2, 2},
        {"rw first row past the buffer", RW, [](T& f) { f.rwBlock.firstRow = 30; },
         [](T& f) { return int64_t(f.rwBlock.firstRow); }, 30, 30},
        {"rw rows past the buffer", RW, [](T& f) { f.rwBlock.rowCount = 20; },
         [](T& f) { return int64_t(f.rwBlock.rowCount); }, 20, 20},
        {"rw buffer the setup lacks", RW, [](T& f) { f.rwBlock.bufferNumber = 7; },
         [](T& f) { return int64_t(f.rwBlock.bufferNumber); }, 7, 7},
        // The page settings dialog.
        {"settings run type", SETTINGS, [](T& f) { f.settings->runType = 4; },
         [](T& f) { return int64_t(f.settings->runType); }, 4, 4},
        {"settings interval", SETTINGS, [](T& f) { f.settings->intervalType = 25; },
         [](T& f) { return int64_t(f.settings->intervalType); }, 25, 25},
        {"settings interval option", SETTINGS,
         [](T& f) {
             f.settings->intervalType = 17;
             f.settings->intervalOption = 40;
         },
         [](T& f) { return int64_t(f.settings->intervalOption); }, 40, 40},
        {"settings condition", SETTINGS,
         [](T& f) {
             f.settings->runType = 1;
             f.settings->logicSelection = 9;
         },
         [](T& f) { return int64_t(f.settings->logicSelection); }, 9, 9},
        {"settings value or id", SETTINGS,
         [](T& f) {
             f.settings->runType = 1;
             f.settings->valueOrIdSelection = 3;
         },
         [](T& f) { return int64_t(f.settings->valueOrIdSelection); }, 3, 3},
        {"settings run mode", SETTINGS,
         [](T& f) {
             f.settings->runType = 1;
             f.settings->runMode = 4;
         },
         [](T& f) { return int64_t(f.settings->runMode); }, 4, 4},
        {"settings check for invalid values", SETTINGS, [](T& f) { f.settings->checkInvalids = 2; },
         [](T& f) { return int64_t(f.settings->checkInvalids); }, 2, 2},
        // Format Cells over A1:A2.
        {"format horizontal alignment none", FORMAT,
         [&](T& f) {
             for (int row = 0; row < 2; ++row)
                 cell(f, row).formatFlags = 0x04;
         },
         [&](T& f) { return int64_t(cell(f, 1).formatFlags & 0x03); }, 0, 0},
        {"format vertical alignment none", FORMAT,
         [&](T& f) {
             for (int row = 0; row < 2; ++row)
                 cell(f, row).formatFlags = 0x01;
         },
         [&](T& f) { return int64_t(cell(f, 1).formatFlags & 0x0C); }, 0, 0},
        {"format width past the list", FORMAT,
         [&](T& f) {
             for (int row = 0; row < 2; ++row)
                 cell(f, row).borderWidth = 9;
         },
         [&](T& f) { return int64_t(cell(f, 1).borderWidth); }, 9, 9},
        {"format width none", FORMAT,
         [&](T& f) {
             for (int row = 0; row < 2; ++row)
                 cell(f, row).borderWidth = 0;
         },
         [&](T& f) { return int64_t(cell(f, 1).borderWidth); }, 0, 0},
        {"format top edge on every cell", FORMAT,
         [&](T& f) {
             for (int row = 0; row < 2; ++row)
                 cell(f, row).borderEdges = 0x04;
         },
         [&](T& f) { return int64_t(cell(f, 1).borderEdges); }, 0x04, 0x04},
        // A FAT item.
        {"fat date no calendar holds", FAT, [](T& f) { f.fat->timeDate[4] = 0; },
         [](T& f) { return int64_t(f.fat->timeDate[4]); }, 0, 0},
    };
    zemMessageRecorder boxes;
    const char* const roads[] = {"OK at once", "every field left, then OK"};
    for (const DialogCase& c : cases)
        for (int road = 0; road < 2; ++road)
        {
            const wxString name = wxString::Format("%s, %s", c.name, roads[road]);
            Reset();
            c.give(*this);
            ASSERT_EQ(c.read(*this), c.stored) << name;
            const wxString before = Snapshot(c.kind);
            std::unique_ptr<wxDialog> dialog = Open(c.kind);
            if (road == 1)
                WalkTheFields(dialog.get());
            zemPressButton(*dialog, wxID_OK);
            EXPECT_EQ(c.read(*this), c.left) << name;
            EXPECT_EQ(Snapshot(c.kind) == before, c.left == c.stored)
                << name << ": " << before << " / " << Snapshot(c.kind);
            EXPECT_TRUE(boxes.Boxes().empty()) << name << ": " << boxes.Boxes().back().message;
            dialog.reset();
        }
}

// A date no calendar holds is kept, but the user's click on the day the
// calendar shows in its place is a pick, as any other day is.
TEST_F(zemDialogStoredValuesTest, FatItem_AClickOnTheDayShownForADateNoCalendarHoldsStoresIt)
{
    fat->timeDate[4] = 0;
    zemEditFATItemDlg dialog(frame, unit.Get(), fat.get());
    wxGenericCalendarCtrl* calendar = dialog.GetCalendar();
    const wxDateTime shown = calendar->GetDate();
    ASSERT_TRUE(shown.IsValid());
    wxCalendarEvent click(calendar, shown, wxEVT_CALENDAR_SEL_CHANGED);
    calendar->GetEventHandler()->ProcessEvent(click);
    zemPressButton(dialog, wxID_OK);
    EXPECT_EQ(shown.GetDay(), fat->timeDate[4]);
    EXPECT_EQ(shown.GetMonth() + 1, fat->timeDate[5]);
    EXPECT_EQ(shown.GetYear() % 100, fat->timeDate[6]);
}

namespace
{
// A dialog of the sweep: the record it opens on and what it holds beyond the
// kinds of control the sweep gives values to.
struct SweptDialog
{
    const char* name;
    zemDialogStoredValuesTest::Kind kind;
    std::function<void(zemDialogStoredValuesTest&)> prepare;
    // Choices and check boxes of no swept kind, each with its reason.
    int otherChoices, otherBoxes;
    // Coded choices (by index) left as they are: their pick rebuilds the dialog.
    std::vector<size_t> notGiven;
};
} // namespace

// The sweep: every dialog in the plug-in that edits a record opened on it,
// each coded choice given a code no entry carries and each kept check box a
// value neither ticked nor not, each id chooser a reference the dictionary
// cannot name, closed with OK and opened again on what OK wrote: each gives
// back what it was given. A choice or check box of another kind fails it
// unless it is named here with its reason.
TEST_F(zemDialogStoredValuesTest, Sweep_EveryChoiceCheckBoxAndIdChooserOfEveryDialogGivesBackWhatItWasGiven)
{
    using T = zemDialogStoredValuesTest;
    const SweptDialog dialogs[] = {
        {"log data block", LOG, [](T&) {}, 0, 0, {}},
        // The buffer's entries are the setup's buffers.
        {"rw buffer block", RW, [](T&) {}, 0, 0, {0}},
        // The run type builds the rows anew; the password boxes are the
        // sheet's protection and an action, no stored values of their own.
        {"page settings on frequency", SETTINGS, [](T& f) { f.settings->intervalType = 9; }, 0, 2, {0}},
        {"page settings on event", SETTINGS, [](T& f) { f.settings->runType = 1; }, 0, 2, {0}},
        // The presets are an action; the three-state boxes and the colour
        // options summarise the cells, and only the user's edit writes them.
        {"format cells", FORMAT, [](T&) {}, 1, 11, {}},
        // The calendar's month; the checks and the resume flag are flags of
        // one byte each.
        {"fat item", FAT, [](T&) {}, 1, 8, {}},
        // The static and integer-only flags are stored as flags.
        {"emulated id settings", EMULATION, [](T&) {}, 0, 2, {}},
    };
    const zemIdReference unknown(9500, 0);
    zemFCIdManager& ids = *unit.Get()->GetIdManager();
    zemMessageRecorder boxes;
    size_t swept = 0;
    for (const SweptDialog& d : dialogs)
    {
        Reset();
        d.prepare(*this);
        std::unique_ptr<wxDialog> dialog = Open(d.kind);
        const PageControls before = Collected(dialog.get());
        EXPECT_EQ(before.otherChoices, d.otherChoices) << d.name << ": choices the sweep cannot check";
        EXPECT_EQ(before.otherBoxes, d.otherBoxes) << d.name << ": check boxes the sweep cannot check";
        std::vector<int64_t> given;
        for (size_t i = 0; i < before.choices.size(); ++i)
        {
            zemCodedEntries* choice = Collected(dialog.get()).choices.at(i);
            const bool kept = std::count(d.notGiven.begin(), d.notGiven.end(), i) > 0;
            int64_t code = 0;
            while (choice->Offers(code))
                ++code;
            given.push_back(kept ? choice->GetCode(-1) : code);
            if (kept)
                continue;
            choice->ShowCode(code);
            AnnouncePick(choice);
        }
        for (zemKeptCheckBox* box : Collected(dialog.get()).boxes)
            box->ShowStored(7);
        for (zemIDComboBox* chooser : Collected(dialog.get()).choosers)
        {
            chooser->SetSelectedReference(unknown, ids);
            Announce(chooser, wxEVT_COMBOBOX);
        }
        Finish(d.kind, dialog);
        EXPECT_TRUE(boxes.Boxes().empty()) << d.name << ": " << boxes.Boxes().back().message;

        dialog = Open(d.kind);
        const PageControls after = Collected(dialog.get());
        ASSERT_EQ(after.choices.size(), before.choices.size()) << d.name;
        for (size_t i = 0; i < after.choices.size(); ++i)
            EXPECT_EQ(after.choices[i]->GetCode(-1), given[i]) << d.name << ": choice " << i;
        ASSERT_EQ(after.boxes.size(), before.boxes.size()) << d.name;
        for (size_t i = 0; i < after.boxes.size(); ++i)
            EXPECT_EQ(after.boxes[i]->GetStored(), 7u) << d.name << ": check box " << i;
        ASSERT_EQ(after.choosers.size(), before.choosers.size()) << d.name;
        for (size_t i = 0; i < after.choosers.size(); ++i)
            EXPECT_EQ(after.choosers[i]->GetSelectedReference(), unknown) << d.name << ": id chooser " << i;
        swept += before.choices.size() + before.boxes.size() + before.choosers.size();
        if (d.kind == EMULATION)
            Finish(d.kind, dialog);
    }
    printf("[ stored   ] %zu dialogs, %zu controls\n", std::size(dialogs), swept);
}
