// The real program with the real plug-in reads a generated SD card, then the
// backup file it wrote of it, into tabs.
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "common/files/zemFileOut.h"
#include "common/plugin/zemUnitType.h"
#include "common/threads/zemProgressWindow.h"
#include "comms/zemUnitManager.h"
#include "diagnostics/zemAuditLogWnd.h"
#include "host/zemAdmin.h"
#include "host/zemConfigDialog.h"
#include "setup/zemBuffersBlock.h"
#include "unit/zemFlowComputer.h"
#include "views/zemLogDataGrid.h"
#include "views/zemLogDataView.h"
#include "views/zemRWBufferView.h"
#include "views/zemSDCardDialog.h"
#include "views/zemTabFrameDialog.h"
#include "zemCardFixture.h"
#include "zemCardOptionsAnswers.h"
#include "zemCardTestUnit.h"
#include "zemChoiceAnswer.h"
#include "zemProgramFixture.h"

using zemSDCardReadEndToEnd = zemProgramEndToEnd;

namespace
{
// Every file dialog of the options answered with the next path.
class PathAnswers
{
public:
    std::vector<wxString> paths;
    // The installed lambda keeps a pointer to this object, so the object has to stay in place
    // while a dialog can still ask for a file. Paths are handed out front to back, one for each
    // request. With none left it returns false and leaves the path untouched.
    PathAnswers()
    {
        zemSDCardDialog::SetFileChooser([this](wxWindow*, const wxString&, const wxString&, long, wxString& path) {
            if (paths.empty())
                return false;
            path = paths.front();
            paths.erase(paths.begin());
            return true;
        });
    }
    // Puts an empty function back, because the lambda would otherwise outlive the object it points
    // to.
    ~PathAnswers() { zemSDCardDialog::SetFileChooser({}); }
};

// Lets a unique_ptr hold a unit that is given back through Release() instead of delete.
struct UnitReleaser
{
    void operator()(zemFlowComputer* unit) const { unit->Release(); }
};

// The newest SD-card tab window.
zemTabFrameDialog* CardWindow()
{
    // A closed frame stays in wxTopLevelWindows until idle time deletes it, so frames already
    // pending deletion are skipped. Later matches overwrite earlier ones, which leaves the last
    // one in the list.
    zemTabFrameDialog* found = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<zemTabFrameDialog*>(window))
            if (!wxPendingDelete.Member(frame) && frame->GetTitle() == "SD card data")
                found = frame;
    return found;
}

// A copy, by value, of what a window's tabs display. It holds no pointer into the window, so the
// first run's copy can still be compared after its window has been destroyed.
struct Shown
{
    std::vector<wxString> titles;
    std::vector<std::vector<wxString>> logRowLabels; // per log tab
    std::vector<wxString> bufferCells;               // first row of the buffer tab
    std::vector<std::vector<wxString>> recordLines;  // per audit or power log tab
    std::vector<int> recordFlags;
};

// Walks the tab records once, in tab order, and sorts each page by its dynamic type. Every tab
// gives a title, but only the types tested for below add further entries, so the index into
// logRowLabels or recordLines counts tabs of that kind and is not the tab's index.
Shown WhatTheTabsShow(zemTabFrameDialog* window)
{
    Shown shown;
    for (zemTabPageRecord* record : window->GetRecords())
    {
        shown.titles.push_back(record->title);
        if (auto* records = dynamic_cast<zemAuditLogWnd*>(record->page))
        {
            std::vector<wxString> lines;
            for (const std::unique_ptr<zemAuditRecord>& r : records->GetRecords())
                lines.push_back(r->Format());
            // The texts come from the records and not from the grid, so the row count is compared
            // to tie the two together.
            EXPECT_EQ(int(lines.size()), records->GetGrid()->GetNumberRows()) << record->title;
            shown.recordLines.push_back(lines);
            shown.recordFlags.push_back(records->GetFlags());
        }
        if (auto* log = dynamic_cast<zemLogDataView*>(record->page))
        {
            std::vector<wxString> labels;
            for (int r = 0; r < log->GetGrid()->GetNumberRows(); ++r)
                labels.push_back(log->GetGrid()->GetRowLabelValue(r));
            shown.logRowLabels.push_back(labels);
        }
        // Cells are appended without a mark between tabs, so bufferCells is only meaningful for a
        // window with one buffer tab.
        if (auto* buffer = dynamic_cast<zemRWBufferView*>(record->page))
            for (int c = 0; c < buffer->GetGrid()->GetNumberCols(); ++c)
                shown.bufferCells.push_back(buffer->GetGrid()->GetCellValue(0, c));
    }
    return shown;
}
} // namespace

TEST_F(zemSDCardReadEndToEnd, ReadSDCard_ShowsTheCardsLogBufferAndAlarmDetailsAndTheBackupShowsTheSame)
{
    // The card as a unit of the plug-in's version writes it, with ids of the real dictionary.
    zemCardTestUnit writer(true, 0x00090000);
    // An id of 0 would mean the names were not found, and the card built from them below would
    // prove nothing.
    ASSERT_NE(0, writer.flow.GetIdNumber());
    ASSERT_NE(0, writer.state.GetIdNumber());
    zemCardSetup cards(writer);
    const zemCardImage card = cards.MakeCard(1, true);
    zemCardReaders readers(dir);
    // The device entry is made with the image's size first. The image is then written to the path
    // that AddSparse returned.
    const wxString device = readers.AddSparse("sdc", {0, 9, 0, 0}, card.Size());
    card.WriteFile(device.utf8_string());

    // The reference setup holds the card's buffer definition.
    const wxString reference = dir.File("reference.t36");
    {
        // The inner scope releases the unit and the output file before the program starts and
        // reads the reference.
        std::unique_ptr<zemFlowComputer, UnitReleaser> unit(new zemFlowComputer());
        ASSERT_TRUE(unit->NewOffline(zemVersionNumber(0x00090000)));
        auto* buffer = static_cast<zemBuffersBlock*>(unit->GetSetupData()->CreateBlock(zemMakeTag("RWBF")));
        buffer->SetBufferName("Flow table");
        buffer->SetRows(3);
        buffer->SetColumns(2);
        // The column list is taken from the buffer the card was made with, so the definition in
        // the reference and the data on the card describe the same columns.
        buffer->SetColumnList(cards.buffer->GetColumnList());
        ASSERT_TRUE(unit->GetSetupData()->AddBlock(buffer));
        std::unique_ptr<zemFileOut> out(CFileOut::Create());
        ASSERT_TRUE(out->Open(reference, 0));
        ASSERT_TRUE(unit->SaveConfigFile(out.get()));
        ASSERT_TRUE(out->Close(false));
    }
    const wxString backup = dir.File("card.T36_SDBK");

    zemProcessIdentity root; // the card road needs administrator rights
    // The hook receives the address of a local, so it is cleared again further down, before root
    // goes out of scope.
    zemSetIdentityForTests(&root);
    zemChoiceAnswer types;
    PathAnswers paths;
    zemCardOptionsAnswers options;
    zemConfigDialog* main = StartWithUnitTypes();
    ASSERT_NE(nullptr, main);
    // Presses the button and then runs idle processing once. The dialog is answered during this
    // call, so options.prepare must be set before it.
    auto readSDCard = [&] {
        Press(main, zemConfigDialog::ID_READ_SD);
        wxTheApp->ProcessIdle();
    };

    // From the card, with the reference setup, saving a backup.
    options.prepare = [&](zemSDCardDialog& dialog) {
        // The order matters: the click on the reference button takes the first path, and the click
        // on the backup output button takes the second.
        paths.paths = {reference, backup};
        zemCardOptionsAnswers::Click(dialog, zemSDCardDialog::ID_REFERENCE_FILE);
        wxCheckBox* save = static_cast<wxCheckBox*>(dialog.FindWindow(zemSDCardDialog::ID_SAVE_BACKUP));
        save->SetValue(true);
        // SetValue() changes the box without sending an event, so the event a user's click would
        // cause is sent by hand. Its int value of 1 is what IsChecked() reports.
        wxCommandEvent toggled(wxEVT_CHECKBOX, zemSDCardDialog::ID_SAVE_BACKUP);
        toggled.SetEventObject(save);
        toggled.SetInt(1);
        save->GetEventHandler()->ProcessEvent(toggled);
        zemCardOptionsAnswers::Click(dialog, zemSDCardDialog::ID_BACKUP_OUTPUT);
    };
    readSDCard();
    zemTabFrameDialog* fromCard = CardWindow();
    ASSERT_NE(nullptr, fromCard) << (Texts().empty() ? "" : Texts()[0].utf8_string())
                                 << (options.pluginBoxes.empty() ? "" : options.pluginBoxes[0].utf8_string());
    const Shown card1 = WhatTheTabsShow(fromCard);
    // Fatal on a mismatch, because the lines below index the titles up to 4.
    ASSERT_EQ(5u, card1.titles.size());
    EXPECT_EQ("Audit Log", card1.titles[0]);
    EXPECT_EQ("Power Log", card1.titles[1]);
    EXPECT_EQ("Log 0", card1.titles[2]);
    EXPECT_EQ("Flow table", card1.titles[3]);
    // The trigger's name and the alarm's text come from the program's own tables.
    EXPECT_TRUE(card1.titles[4].StartsWith("Alarm Details: (42) ") && card1.titles[4].EndsWith(")")) << card1.titles[4];
    ASSERT_EQ(2u, card1.recordLines.size());
    EXPECT_EQ((std::vector<wxString>{"Card inserted", "Meter sealed", "Card removed"}), card1.recordLines[0])
        << "nothing from the damaged record on";
    EXPECT_EQ((std::vector<wxString>{"Powered up"}), card1.recordLines[1]);
    EXPECT_EQ((std::vector<int>{zemAuditLogWnd::FLAG_FROM_CARD, zemAuditLogWnd::FLAG_FROM_CARD}), card1.recordFlags)
        << "no Reload for a card's logs";
    // Two tabs hold a log view: "Log 0" comes first, and the alarm details tab, also built on a
    // log view, comes second.
    ASSERT_EQ(2u, card1.logRowLabels.size());
    EXPECT_EQ((std::vector<wxString>{"1", "4"}), card1.logRowLabels[0]) << "not the erased or the bad record";
    EXPECT_EQ(3u, card1.logRowLabels[1].size()) << "the record before, the separator, the record after";
    ASSERT_FALSE(card1.bufferCells.empty());
    // Looks for the digits anywhere in the cell, so the number's formatting does not matter here.
    EXPECT_NE(wxNOT_FOUND, card1.bufferCells[0].Find("100")) << card1.bufferCells[0];
    ASSERT_TRUE(wxFileExists(backup));
    EXPECT_EQ(std::vector<wxString>{}, options.pluginBoxes);
    // The forced close and the idle run remove the first window before the second read. Otherwise
    // CardWindow() could find it again and the comparison would be of the card with itself.
    fromCard->Close(true);
    wxTheApp->ProcessIdle();

    // From the backup that run wrote.
    options.pluginBoxes.clear();
    // Replaces the first run's steps. SetSelection() sends no event either, so the change of
    // source is announced by hand before the file button is clicked.
    options.prepare = [&](zemSDCardDialog& dialog) {
        dialog.GetSourceChoice()->SetSelection(1);
        wxCommandEvent changed(wxEVT_CHOICE, zemSDCardDialog::ID_SOURCE);
        changed.SetEventObject(dialog.GetSourceChoice());
        dialog.GetEventHandler()->ProcessEvent(changed);
        // Only the backup is chosen in this run, with no reference file, yet the buffer tab has to
        // come out the same.
        paths.paths = {backup};
        zemCardOptionsAnswers::Click(dialog, zemSDCardDialog::ID_BACKUP_FILE);
    };
    readSDCard();
    // Both hooks are reset ahead of the next ASSERT, which would leave the function and skip them.
    zemSetIdentityForTests(nullptr);
    zemConfigDialog::SetUnitTypesForTests(nullptr);
    zemTabFrameDialog* fromBackup = CardWindow();
    ASSERT_NE(nullptr, fromBackup) << (Texts().empty() ? "" : Texts()[0].utf8_string());
    const Shown card2 = WhatTheTabsShow(fromBackup);
    // The first run's values were checked against literals above, so equality is enough to check
    // the second run.
    EXPECT_EQ(card1.titles, card2.titles);
    EXPECT_EQ(card1.logRowLabels, card2.logRowLabels);
    EXPECT_EQ(card1.bufferCells, card2.bufferCells);
    EXPECT_EQ(card1.recordLines, card2.recordLines);
    EXPECT_EQ(card1.recordFlags, card2.recordFlags);
}
