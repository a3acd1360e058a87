/*
 * Drives the import dialog and its parts as a user would: sources are listed or loaded from files,
 * entries are dragged onto the open setup's tree, and Validate acts as OK. The fixtures provide
 * units with fresh setups, and answer objects fill in and close the option dialogs that a drop
 * opens. A drop only marks parts as chosen; the setup changes in Validate, which runs the parts by
 * priority and puts everything back if one fails. Recording parts and a file size limit provoke
 * the failures. Other tests work on single parts without a dialog.
 */
#include <csignal>
#include <functional>
#include <map>
#include <sys/resource.h>

#include <wx/combobox.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "common/files/zemFileOut.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "pages/general/zemGeneralPageFactories.h"
#include "pages/general/zemIdReportPage.h"
#include "pages/general/zemLanguagePage.h"
#include "pages/zemPageSupport.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemDefaultSetup.h"
#include "setup/zemLogBlock.h"
#include "setup/zemLuaBase.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemTextBlock.h"
#include "setup/zemUnitNameBlock.h"
#include "setup/zemWindowsSecuityBlock.h"
#include "ui/import/zemImportDialog.h"
#include "ui/import/zemImportParts.h"
#include "ui/page/zemPageList.h"
#include "ui/page/zemStreamPageTable.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemSendAuditRecord.h"
#include "zemDialogAnswer.h"
#include "zemPageTestSupport.h"

namespace
{
const uint32_t TAG_LOGS = zemMakeTag("LOGS");
const uint32_t TAG_NAME = zemMakeTag("NAME");

// A part that records when it is imported and may fail after changing the setup.
std::vector<wxString> g_imported;
// Refuses to be a drop target or to take a source, so tests hand it to the dialog through
// MarkBlock. What its import does is fixed by the constructor: with a setup given it changes that
// setup, and with hasSource false it counts as having nothing to import.
class RecordingPart : public zemImportBlock
{
public:
    RecordingPart(const wxString& name, int priority, bool succeeds, zemSetupData* setup = nullptr,
                  bool hasSource = true)
        : m_name(name), m_priority(priority), m_succeeds(succeeds), m_setup(setup), m_hasSource(hasSource)
    {
    }
    int GetPriority() override { return m_priority; }
    bool Import() override
    {
        // Recorded before the outcome is known, so a failing part appears in the list as well and
        // the list shows where a run stopped.
        g_imported.push_back(m_name);
        if (m_setup) // half done, then it fails
        {
            // Changes an existing block and adds a new one, so an undo has to restore both the
            // content and the number of blocks. The setup must hold a name block; the fixture's
            // SetUp asserts that.
            dynamic_cast<zemUnitNameBlock*>(m_setup->FindBlock(TAG_NAME))->m_unitName = "Changed";
            m_setup->AddBlock(m_setup->CreateBlock(TAG_LOGS));
        }
        return m_succeeds;
    }
    bool IsSameAs(zemImportBlock*) override { return false; }
    wxString GetClassName() override { return "RecordingPart"; }
    bool HasSource() override { return m_hasSource; }
    bool AttachSource(zemImportBlock*, wxWindow*) override { return false; }
    std::vector<zemImportBlock*> AddToImportTree(const wxTreeItemId& parent, bool) override
    {
        AppendEntry(parent, m_name);
        return {};
    }

private:
    wxString m_name;
    int m_priority;
    bool m_succeeds;
    zemSetupData* m_setup;
    bool m_hasSource;
};

// Runs `run` while files may hold no more than a few bytes, so that no copy
// of a setup can be written; its result.
bool WithTinyFiles(const std::function<bool()>& run)
{
    struct rlimit before;
    if (getrlimit(RLIMIT_FSIZE, &before) != 0)
        return false;
    struct rlimit tiny = before;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without special rights. The limit holds for the whole process, not just for
    // the setup copy.
    tiny.rlim_cur = 16;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with EFBIG instead, and that is the error the dialog has to deal
    // with.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &tiny) != 0)
    {
        signal(SIGXFSZ, oldHandler);
        ADD_FAILURE() << "no file size limit";
        return false;
    }
    // The result is kept while the limit is lifted first and the signal handler restored second;
    // the other way round there would be a moment when a long write kills the process.
    const bool result = run();
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    return result;
}

// A generic page without rows: an import part under any page's name.
class AnyStreamPage : public zemGenericPage
{
public:
    // Fits the page factory registry. The same function is registered under every stream page's
    // class name, so tests tell the pages apart by their class info and not by their type.
    static zemBasePage* Create() { return new AnyStreamPage(); }
    void BuildPage() override {}
};

// Picks the parts of one type and keeps their order, which several tests compare against a table.
// The pointers still belong to whoever owns the given list, and the result is empty if nothing
// matches.
template <class T> std::vector<T*> PartsOf(const std::vector<zemImportBlock*>& parts)
{
    std::vector<T*> found;
    for (zemImportBlock* part : parts)
        if (auto* typed = dynamic_cast<T*>(part))
            found.push_back(typed);
    return found;
}

// Finds a log by its zero-based number, not by its position in the list. A source that holds just
// log 2 has it at position 0, while the open setup, which lists every slot, has it at position 2.
// Null if no part has the number.
zemImportLog* LogPart(const std::vector<zemImportBlock*>& parts, int number)
{
    for (zemImportLog* log : PartsOf<zemImportLog>(parts))
        if (log->GetOwn().index == number)
            return log;
    return nullptr;
}

class zemImportDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        t.reset(new zemPageTestUnit);
        setup = t->unit->GetSetupData();
        // Fills the empty setup with the default blocks. The name block is asserted here because
        // RecordingPart and several tests use it without checking for null.
        zemNewSetup(*setup, nullptr);
        ASSERT_NE(nullptr, setup->FindBlock(TAG_NAME));
        zemRegisterGeneralPageFactories();
        // The list is global and survives a test, so each one starts by emptying it. Tests that
        // loop over cases must also clear it per case.
        g_imported.clear();
    }
    void TearDown() override
    {
        // The file chooser and the page factories are set outside the fixture object, so they are
        // put back here; otherwise pages registered by one test, such as the empty stream pages,
        // would show up in the next.
        zemSetImportFileChooser(nullptr);
        zemResetPageFactories();
    }

    // A log in the setup with a name, two ids of stream 1 and an on-change id.
    zemLogBlock* AddLog(zemSetupData* into, int number, const wxString& name)
    {
        auto* log = dynamic_cast<zemLogBlock*>(into->CreateBlock(TAG_LOGS));
        log->reference = uint16_t(number);
        log->setupName = name;
        log->numberOfRecords = 500;
        // Both columns start at element 0, so a chosen element must move both. The on-change id
        // equals the first column, which lets a test show that the choice leaves it alone.
        log->ids = {StreamElement(0), StreamElement(0, 1)};
        log->onChangeId = StreamElement(0);
        EXPECT_TRUE(into->AddBlock(log));
        return log;
    }
    // An element id of the built-in dictionary with at least three elements.
    zemIdReference StreamElement(uint16_t element, int which = 0)
    {
        int seen = 0;
        zemIdFilter all;
        all.includeLow = all.includeHigh = 0xFFFFFFFFu;
        // Only ids at element index 0 with three or more elements count. seen++ comes last in the
        // condition, so it runs for matching ids only: with which = 1 the first match raises seen
        // to 1 and is passed over, and the second is taken. element must stay below 3, as no more
        // elements are guaranteed.
        for (zemIdType* id : t->Ids().GetIdLists().CollectIds(all, wxString()))
            if (id->IsElement() && id->GetElementIndex() == 0 && id->GetElementCount() >= 3 && seen++ == which)
                return zemIdType::SelectElement(id, element)->GetReference();
        ADD_FAILURE() << "no element id";
        return zemIdReference();
    }

    // A new setup of one gas stream whose pages are all made; its presets, or null.
    zemPresetDataBlock* NewOneStreamSetup()
    {
        // The stream configuration comes first because the new setup is made for the streams the
        // unit has at that moment; its id values are then applied to the unit.
        t->unit->SetStreamConfiguration(0x01, 0);
        zemNewSetup(*setup, nullptr);
        setup->ApplyIdValues();
        // Every class name in the stream page table gets a factory for an empty page, so the
        // import tree can hold an entry for each page without building the real ones.
        for (const zemStreamPageEntry& entry : zemStreamPageEntries)
            zemRegisterPageFactory(entry.className, &AnyStreamPage::Create);
        auto* presets = dynamic_cast<zemPresetDataBlock*>(setup->FindBlock(zemMakeTag("PRST")));
        // A setup without presets yields null, which callers assert on; otherwise the entries are
        // built now, since SetWithPreset looks up values in them.
        if (presets)
            presets->BuildEntries();
        return presets;
    }
    // Sets an id of stream 1 and its preset alike.
    void SetWithPreset(zemPresetDataBlock* presets, uint16_t number, uint16_t value)
    {
        // Sets the working value and the stored preset to the same number, so the id does not
        // count as edited. Tests that want an edit change the working value alone. The presets
        // must have an entry for the id, as the result is used unchecked.
        zemIdType* id = t->Ids().FindById(number, 0);
        id->GetValue()->SetUShort(value);
        presets->GetValue(id)->SetUShort(value);
    }

    // Drags the source entry onto the current tree's entry, as the mouse does.
    void Drag(zemNewImportDialog& dialog, const wxTreeItemId& from, const wxTreeItemId& onto)
    {
        zemTreeListCtrl* source = dialog.GetSourceTree();
        // The drag takes the tree's selection, so an entry left over from an earlier drag is
        // removed first and exactly one stays selected.
        source->UnselectAll();
        source->SelectItem(from, wxTreeItemId(), false);
        ASSERT_TRUE(dialog.BeginDrag(from));
        zemTreeListCtrl* current = dialog.GetCurrentTree();
        // The target needs a place on screen before its rectangle can be asked for. Tests that
        // drop on a log slot also expand its folder beforehand.
        current->EnsureVisible(onto);
        wxRect rect;
        ASSERT_TRUE(current->GetBoundingRect(onto, rect));
        // Drops in the middle of the row, clear of its neighbours: a rectangle at (10, 40) of size
        // 100 by 20 gives the point (60, 50).
        dialog.DropOnCurrentTree(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    }

    std::unique_ptr<zemPageTestUnit> t;
    zemSetupData* setup = nullptr;
    zemTempDir dir;

    // What the log options dialog is answered with: the name, the entry of
    // the index choice (0 "No Change", n element n-1), OK or Cancel.
    wxString logName;
    int logIndex = 0;
    bool accept = true;
    // Runs whenever the log options dialog would be shown, and reads the three members at that
    // time, so a test sets them just before it drags. Left alone they mean an empty name, "No
    // Change" and OK. The titles of the answered dialogs are collected and show whether one was
    // opened at all.
    zemDialogAnswer<zemImportLogDialog> logOptions{[this](zemImportLogDialog& options) {
        options.GetNameCtrl()->SetValue(logName);
        options.GetIndexCtrl()->SetSelection(logIndex);
        return accept ? wxID_OK : wxID_CANCEL;
    }};
};
} // namespace

TEST_F(zemImportDialogTest, Trees_ListCurrentThenTheGroupsAndEveryLogSlotOnTheRight)
{
    AddLog(setup, 2, "Hourly");
    zemNewImportDialog dialog(t->frame, t->unit);
    // With no file loaded the open setup itself is the one source, so logs can be copied within a
    // setup.
    ASSERT_EQ(1u, dialog.GetSourceCount());
    zemTreeListCtrl* source = dialog.GetSourceTree();
    EXPECT_EQ("Current", source->GetItemText(dialog.GetSourceLabel(0)));
    EXPECT_EQ(*wxRED, source->GetItemTextColour(dialog.GetSourceLabel(0)));
    std::vector<wxString> groups;
    wxTreeItemIdValue cookie;
    // Walks the direct children only; the cookie carries the position and has to be the same
    // variable for both calls.
    for (wxTreeItemId i = source->GetFirstChild(dialog.GetSourceLabel(0), cookie); i.IsOk();
         i = source->GetNextChild(dialog.GetSourceLabel(0), cookie))
        groups.push_back(source->GetItemText(i));
    EXPECT_EQ((std::vector<wxString>{"Logging", "General", "Streams"}), groups);

    // A source lists the logs it has; the current setup every slot, named or numbered.
    const std::vector<zemImportLog*> sourceLogs = PartsOf<zemImportLog>(dialog.GetSourceParts(0));
    ASSERT_EQ(1u, sourceLogs.size());
    EXPECT_EQ("Hourly", source->GetItemText(sourceLogs[0]->GetTreeItem()));
    EXPECT_EQ(*wxRED, sourceLogs[0]->GetColour());
    const std::vector<zemImportLog*> slots = PartsOf<zemImportLog>(dialog.GetCurrentParts());
    // The open setup offers 60 slots whether used or not, so a log can be dropped on a free
    // number. Log numbers start at 0 and labels at 1: slot 7 without a log reads "Log (SD) 8".
    ASSERT_EQ(60u, slots.size());
    EXPECT_EQ("Hourly", dialog.GetCurrentTree()->GetItemText(slots[2]->GetTreeItem()));
    EXPECT_EQ("Log (SD) 8", dialog.GetCurrentTree()->GetItemText(slots[7]->GetTreeItem()));

    // A label carries no part, so a drag from it is refused.
    EXPECT_FALSE(dialog.BeginDrag(dialog.GetSourceLabel(0)));
}

TEST_F(zemImportDialogTest, LogDroppedOnAnEmptySlot_TakesItsNumberTheNewNameAndTheElement)
{
    zemLogBlock* original = AddLog(setup, 2, "Hourly");
    // A copy by value, taken before the import, so the later comparison does not depend on what
    // happens to the source log meanwhile.
    const zemLogDataInfo before = *original;
    zemNewImportDialog dialog(t->frame, t->unit);
    zemImportLog* from = LogPart(dialog.GetSourceParts(0), 2);
    zemImportLog* onto = LogPart(dialog.GetCurrentParts(), 6);
    ASSERT_TRUE(from && onto);
    dialog.GetCurrentTree()->Expand(dialog.GetCurrentTree()->GetItemParent(onto->GetTreeItem()));
    logName = "Copy";
    logIndex = 3; // element 2
    Drag(dialog, from->GetTreeItem(), onto->GetTreeItem());
    // Dropping a log asks for its options once, even though the target slot is empty.
    EXPECT_EQ(std::vector<wxString>{"Change Log Options..."}, logOptions.titles);
    ASSERT_EQ(1u, dialog.GetChosenParts().size());
    // The target entry takes the colour of its source: red for the open setup, while loaded files
    // are blue.
    EXPECT_EQ(*wxRED, dialog.GetCurrentTree()->GetItemTextColour(onto->GetTreeItem()));
    EXPECT_EQ(nullptr, zemFindLog(setup, 6)) << "nothing changes before OK";

    ASSERT_TRUE(dialog.Validate());
    zemLogBlock* copy = zemFindLog(setup, 6);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ("Copy", copy->setupName);
    EXPECT_EQ(500u, copy->numberOfRecords);
    // Entry 3 of the index choice stands for element 2, so both columns move from element 0 to
    // element 2 and stay in their order.
    EXPECT_EQ((std::vector<zemIdReference>{StreamElement(2), StreamElement(2, 1)}), copy->ids);
    EXPECT_EQ(StreamElement(0), copy->onChangeId) << "the on-change id stays";
    // The source log is untouched.
    EXPECT_EQ(before.ids, zemFindLog(setup, 2)->ids);
    EXPECT_EQ("Hourly", zemFindLog(setup, 2)->setupName);
}

TEST_F(zemImportDialogTest, LogOptions_AnEmptyNameKeepsTheSourcesAndCancelChoosesNothing)
{
    AddLog(setup, 0, "Daily");
    zemNewImportDialog dialog(t->frame, t->unit);
    zemImportLog* from = LogPart(dialog.GetSourceParts(0), 0);
    zemImportLog* onto = LogPart(dialog.GetCurrentParts(), 4);
    dialog.GetCurrentTree()->Expand(dialog.GetCurrentTree()->GetItemParent(onto->GetTreeItem()));

    // A cancelled options dialog must leave no trace: neither a chosen part nor a source kept in
    // the target slot, or a later OK would import it anyway.
    accept = false;
    Drag(dialog, from->GetTreeItem(), onto->GetTreeItem());
    EXPECT_TRUE(dialog.GetChosenParts().empty());
    EXPECT_FALSE(onto->HasSource());

    accept = true;
    // The same drag with OK and the defaults: the empty name falls back to "Daily" and "No Change"
    // leaves the columns at element 0.
    Drag(dialog, from->GetTreeItem(), onto->GetTreeItem());
    ASSERT_TRUE(dialog.Validate());
    ASSERT_NE(nullptr, zemFindLog(setup, 4));
    EXPECT_EQ("Daily", zemFindLog(setup, 4)->setupName);
    EXPECT_EQ(StreamElement(0), zemFindLog(setup, 4)->ids[0]);
}

TEST_F(zemImportDialogTest, Validate_ImportsByPriorityAndAFailureLeavesTheSetupAsItWas)
{
    zemNewImportDialog dialog(t->frame, t->unit);
    // MarkBlock needs an entry of the current tree to attach to; which one does not matter here,
    // so the first is used.
    zemImportBlock* anchor = dialog.GetCurrentParts()[0];
    const int blocks = setup->CountBlocks();
    const wxString name = dynamic_cast<zemUnitNameBlock*>(setup->FindBlock(TAG_NAME))->m_unitName;

    // Marked in the order 200, 100, 10 to show that the priority decides and not the order of
    // choosing. "early" runs first, "breaks" fails second, and "late" is never reached.
    dialog.MarkBlock(anchor, new RecordingPart("late", 200, true), *wxBLUE);
    dialog.MarkBlock(anchor, new RecordingPart("breaks", 100, false, setup), *wxBLUE);
    dialog.MarkBlock(anchor, new RecordingPart("early", 10, true), *wxBLUE);
    zemMessageRecorder boxes;
    EXPECT_FALSE(dialog.Validate());
    EXPECT_EQ((std::vector<wxString>{"early", "breaks"}), g_imported);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Import failed!", boxes.Boxes()[0].message);
    // What the failing part changed is undone.
    EXPECT_EQ(blocks, setup->CountBlocks());
    EXPECT_EQ(name, dynamic_cast<zemUnitNameBlock*>(setup->FindBlock(TAG_NAME))->m_unitName);
    wxString title, text;
    // Putting the setup back must not leave an error pending in it, or the next user of the setup
    // would report a failure that is over.
    EXPECT_FALSE(setup->GetLastError(&title, &text)) << title << ": " << text;
}

TEST_F(zemImportDialogTest, Validate_ASetupThatCannotBeKeptAsideSaysWhyAndImportsNothing)
{
    // Regression: when the copy of the open setup could not be written,
    // every OK ended in a bare "Import failed!".
    zemNewImportDialog dialog(t->frame, t->unit);
    zemImportBlock* anchor = dialog.GetCurrentParts()[0];
    dialog.MarkBlock(anchor, new RecordingPart("part", 100, true), *wxBLUE);
    zemMessageRecorder boxes;
    {
        // Files may hold no more than a few bytes, so the copy cannot be written.
        struct rlimit before;
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
        struct rlimit tiny = before;
        tiny.rlim_cur = 16;
        // Ignored so that a write past the limit fails with EFBIG and does not end the test
        // process.
        void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &tiny));
        // Kept in a variable and checked only after the limit is lifted: a failure report sent to
        // a file would run into the same limit.
        const bool imported = dialog.Validate();
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(imported);
    }
    EXPECT_TRUE(g_imported.empty()) << "no part runs without the copy";
    ASSERT_EQ(1u, boxes.Boxes().size());
    // The message has to name both the temporary file and the system's reason, so the user can
    // tell a full or limited disk from a bad import.
    const wxString message = boxes.Boxes()[0].message;
    EXPECT_TRUE(message.StartsWith("Import failed!")) << message;
    EXPECT_TRUE(message.Contains(wxFileName::GetTempDir() + "/zemImport")) << message;
    EXPECT_TRUE(message.Contains(wxSysErrorMsgStr(EFBIG))) << message;

    // With room again the same OK imports.
    ASSERT_TRUE(dialog.Validate());
    EXPECT_EQ(std::vector<wxString>{"part"}, g_imported);
}

TEST_F(zemImportDialogTest, Validate_OkWithNothingToImportClosesAndChangesNothingWhateverTheDisk)
{
    // Regression: OK with nothing chosen refused to close when no temporary
    // copy of the open setup could be written, though there was nothing to undo.
    enum Chosen
    {
        NOTHING,
        WITHOUT_SOURCE,
        WITH_SOURCE,
        BOTH,
    };
    // A part without a source counts as nothing to import, so such an OK closes even when no copy
    // can be written. As soon as one part has a source the copy is required, and with tiny files
    // the dialog stays open and nothing runs.
    const struct
    {
        Chosen chosen;
        bool tinyFiles;
        bool closes;
        std::vector<wxString> imported;
        const char* message; // the start of the one box, or none
    } cases[] = {
        {NOTHING, false, true, {}, nullptr},
        {NOTHING, true, true, {}, nullptr},
        {WITHOUT_SOURCE, false, true, {}, nullptr},
        {WITHOUT_SOURCE, true, true, {}, nullptr},
        {WITH_SOURCE, false, true, {"part"}, nullptr},
        {WITH_SOURCE, true, false, {}, "Import failed! The open setup could not be kept aside"},
        {BOTH, true, false, {}, "Import failed! The open setup could not be kept aside"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "chosen " << int(c.chosen) << (c.tinyFiles ? ", tiny files" : ""));
        // SetUp runs once for the whole table, so the list has to be emptied for each case.
        g_imported.clear();
        zemNewImportDialog dialog(t->frame, t->unit);
        zemImportBlock* anchor = dialog.GetCurrentParts()[0];
        // This part would change the setup and fail if it ran. A dialog that closes with an
        // unchanged digest therefore proves it was skipped.
        if (c.chosen == WITHOUT_SOURCE || c.chosen == BOTH)
            dialog.MarkBlock(anchor, new RecordingPart("unattached", 100, false, setup, false), *wxBLUE);
        if (c.chosen == WITH_SOURCE || c.chosen == BOTH)
            dialog.MarkBlock(anchor, new RecordingPart("part", 100, true), *wxBLUE);
        // Taken after the dialog is open and the parts are marked, so the comparison covers just
        // what Validate does.
        const wxString digest = setup->GetContentDigest();
        ASSERT_FALSE(digest.empty());
        zemMessageRecorder boxes;
        // The expectations follow after the helper has lifted the limit again, so reporting them
        // is not affected by it.
        const bool closed = c.tinyFiles ? WithTinyFiles([&] { return dialog.Validate(); }) : dialog.Validate();
        EXPECT_EQ(c.closes, closed);
        EXPECT_EQ(c.imported, g_imported);
        if (c.imported.empty())
            EXPECT_EQ(digest, setup->GetContentDigest()) << "the setup changed";
        if (c.message)
        {
            ASSERT_EQ(1u, boxes.Boxes().size());
            EXPECT_TRUE(boxes.Boxes()[0].message.StartsWith(c.message)) << boxes.Boxes()[0].message;
        }
        else
            EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].message;
    }
}

TEST_F(zemImportDialogTest, LogLabels_AnUnnamedLogIsNumberedInBothTreesAndEverySource)
{
    // Regression: a log whose name is empty was a blank entry in both trees.
    AddLog(setup, 2, "Hourly");
    AddLog(setup, 3, "");
    // A name of one blank is not empty, so it is shown as it is and not replaced by a number.
    AddLog(setup, 9, " ");
    const wxString path = dir.File("other.t36");
    // Log 5 is added only for the file and removed again after saving. The file source therefore
    // holds log 5 and the open setup does not, yet the current tree still lists slot 5.
    AddLog(setup, 5, "");
    ASSERT_EQ(wxString(), zemSaveSetupFile(t->unit, path, true));
    setup->RemoveBlock(zemFindLog(setup, 5));

    zemNewImportDialog dialog(t->frame, t->unit);
    ASSERT_TRUE(dialog.LoadFile(path));
    ASSERT_EQ(2u, dialog.GetSourceCount());
    const struct
    {
        // Source 0 is the open setup and source 1 the loaded file. An unnamed log shows its number
        // plus one, so log 3 reads "Log (SD) 4"; slots without a log follow the same rule, up to
        // number 59.
        int source; // -1: the current tree
        int number;
        const char* label;
    } cases[] = {
        {0, 2, "Hourly"},        {0, 3, "Log (SD) 4"},  {0, 9, " "},  {1, 3, "Log (SD) 4"},  {1, 5, "Log (SD) 6"},
        {-1, 2, "Hourly"},       {-1, 3, "Log (SD) 4"}, {-1, 9, " "}, {-1, 5, "Log (SD) 6"}, {-1, 0, "Log (SD) 1"},
        {-1, 59, "Log (SD) 60"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "source " << c.source << ", log " << c.number);
        zemImportLog* log =
            LogPart(c.source < 0 ? dialog.GetCurrentParts() : dialog.GetSourceParts(size_t(c.source)), c.number);
        ASSERT_NE(nullptr, log);
        zemTreeListCtrl* tree = c.source < 0 ? dialog.GetCurrentTree() : dialog.GetSourceTree();
        EXPECT_EQ(wxString(c.label), tree->GetItemText(log->GetTreeItem()));
    }
}

// A transfer that rounds files up to a block leaves bytes after the data.
TEST_F(zemImportDialogTest, LoadFile_TakesSetupFilesWithBytesAfterTheirData)
{
    AddLog(setup, 5, "From file");
    for (bool binary : {true, false})
    {
        SCOPED_TRACE(binary ? "packed" : "text");
        const wxString path = dir.File(binary ? "padded.t36" : "padded.ZemTxt");
        ASSERT_EQ(wxString(), zemSaveSetupFile(t->unit, path, binary));
        std::vector<unsigned char> bytes = zemReadBytes(path);
        // Fills the file up to the next multiple of 128, and by a full 128 bytes if it already is
        // one, so something is always added: 300 bytes grow by 84 to 384, and 256 grow by 128 to
        // 384. The filler differs between the packed and the text form.
        bytes.resize(bytes.size() + 128 - bytes.size() % 128, binary ? 0 : 0x1A);
        zemWriteBytes(path, bytes);

        zemNewImportDialog dialog(t->frame, t->unit);
        zemMessageRecorder boxes;
        ASSERT_TRUE(dialog.LoadFile(path));
        // The extra bytes must not even cause a warning; loading is expected to be silent.
        EXPECT_TRUE(boxes.Boxes().empty());
        ASSERT_EQ(2u, dialog.GetSourceCount());
        zemImportLog* fromFile = LogPart(dialog.GetSourceParts(1), 5);
        ASSERT_NE(nullptr, fromFile);
        EXPECT_EQ("From file", dialog.GetSourceTree()->GetItemText(fromFile->GetTreeItem()));
    }
}

TEST_F(zemImportDialogTest, LoadFile_AddsAFileSourceAndRefusesWhatItCannotRead)
{
    AddLog(setup, 5, "From file");
    const wxString path = dir.File("other.t36");
    ASSERT_EQ(wxString(), zemSaveSetupFile(t->unit, path, true));
    // Out of the open setup again, so log 5 found in a source can only come from the file.
    setup->RemoveBlock(zemFindLog(setup, 5));

    zemNewImportDialog dialog(t->frame, t->unit);
    zemMessageRecorder boxes;
    ASSERT_TRUE(dialog.LoadFile(path));
    // The unit's setup pointer must be the same after a load, since the open setup stays the
    // target of the import.
    EXPECT_EQ(setup, t->unit->GetSetupData()) << "the unit gets its own setup back";
    ASSERT_EQ(2u, dialog.GetSourceCount());
    EXPECT_EQ("other.t36", dialog.GetSourceTree()->GetItemText(dialog.GetSourceLabel(1)));
    EXPECT_EQ(*wxBLUE, dialog.GetSourceTree()->GetItemTextColour(dialog.GetSourceLabel(1)));
    zemImportLog* fromFile = LogPart(dialog.GetSourceParts(1), 5);
    ASSERT_NE(nullptr, fromFile);
    EXPECT_EQ("From file", dialog.GetSourceTree()->GetItemText(fromFile->GetTreeItem()));
    EXPECT_TRUE(boxes.Boxes().empty());

    const wxString missing = dir.File("missing.t36");
    EXPECT_FALSE(dialog.LoadFile(missing));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Error loading " + missing, boxes.Boxes()[0].message);

    // A file that is no setup: the unit's reader says why, and nothing is added.
    const wxString corrupt = dir.File("corrupt.t36");
    zemWriteBytes(corrupt, {'n', 'o', 't', ' ', 'a', ' ', 's', 'e', 't', 'u', 'p'});
    // The count stays at the two sources from before, so a failed load leaves no half-made entry
    // behind.
    EXPECT_FALSE(dialog.LoadFile(corrupt));
    EXPECT_EQ(2u, dialog.GetSourceCount());
    EXPECT_EQ(setup, t->unit->GetSetupData());
}

TEST_F(zemImportDialogTest, ImportTool_NeedsTheRightToEditSetups)
{
    auto* window = new zemFlowComputerSetupWnd(t->unit, zemSetupTabWnd::MODE_OFFLINE, t->frame);
    // Answers the import dialog as soon as it is opened. Its list of titles stays empty as long as
    // none appears, which is how the refused case is checked.
    zemDialogAnswer<zemNewImportDialog> cancel([](zemNewImportDialog&) { return wxID_CANCEL; });
    // All rights but bit 0x80, the one needed to edit setups. The click must then end in one
    // message box and no dialog.
    t->host.rights = 0xFFFFFFFFu & ~0x80u;
    zemMessageRecorder boxes;
    wxCommandEvent click(wxEVT_TOOL, zemSetupTabWnd::ID_TOOL_IMPORT);
    window->OnImport(click);
    EXPECT_TRUE(cancel.titles.empty());
    EXPECT_EQ(1u, boxes.Boxes().size());

    // With the right the dialog opens, and the tabs come back with the page on display.
    t->host.rights = 0xFFFFFFFFu;
    // Counted before the import, so the page count afterwards shows whether all tabs were
    // restored, even though the dialog was cancelled.
    const size_t tabs = window->GetNotebook()->GetPageCount();
    window->OnImport(click);
    EXPECT_EQ(std::vector<wxString>{"Import..."}, cancel.titles);
    EXPECT_EQ(tabs, window->GetNotebook()->GetPageCount());
    EXPECT_NE(nullptr, window->GetCurrentPage());
}

namespace
{
// Parts outside a dialog, in a tree of their own for their labels.
class zemImportPartTest : public zemImportDialogTest
{
protected:
    void SetUp() override
    {
        // The base builds the target unit. The second unit made next has a setup of its own, so
        // source and target blocks cannot be confused.
        zemImportDialogTest::SetUp();
        other.reset(new zemPageTestUnit);
        zemNewSetup(*other->unit->GetSetupData(), nullptr);
        tree = new zemTreeListCtrl(t->frame, wxID_ANY);
        tree->AddColumn("dummy");
        root = tree->AddRoot("ROOT");
    }
    wxString Label(zemImportBlock& part)
    {
        // The tree must be set before the part adds itself, as its entry goes there. No dialog is
        // passed, so this suits parts that need none for their label.
        part.SetWindows(nullptr, tree);
        part.AddToImportTree(root, true);
        return tree->GetItemText(part.GetTreeItem());
    }
    std::unique_ptr<zemPageTestUnit> other; // the source's unit
    zemTreeListCtrl* tree = nullptr;
    wxTreeItemId root;
};
} // namespace

TEST_F(zemImportPartTest, IdReport_ANewReportTakesTheSourcesNameAndIdsAtTheChosenElement)
{
    zemSetupData* source = other->unit->GetSetupData();
    auto* report = dynamic_cast<zemActiveDataReportBlock*>(source->CreateBlock(zemMakeTag("ACTD")));
    report->setupName = "Flows";
    report->ids = {StreamElement(0), StreamElement(0, 1)};
    ASSERT_TRUE(source->AddBlock(report));
    // The default setup may already hold reports, so the import is judged by the increase and not
    // by an absolute number.
    const int reports = int(setup->FindBlocks({zemMakeTag("ACTD")}).size());

    // The four values are the setup, the index, a name and an element. For a report the index is
    // its uid; here the name is empty and element -1 stands for no choice.
    zemImportIdReport from({source, int(report->uid), wxString(), -1});
    EXPECT_EQ("Flows", Label(from));
    // Index -1 marks a report that is still to be made. The empty name lets the source's name
    // through, and element 1 is applied to every column.
    zemImportNamedRef own{setup, -1, wxString(), 1};
    zemImportIdReport onto(own);
    EXPECT_FALSE(onto.IsSameAs(&from)) << "a report still to be made is no target";
    EXPECT_EQ("Undefined!", Label(onto));
    ASSERT_TRUE(onto.AttachSource(&from, nullptr));
    ASSERT_TRUE(onto.Import());
    const std::vector<zemSetupBlock*> after = setup->FindBlocks({zemMakeTag("ACTD")});
    ASSERT_EQ(size_t(reports + 1), after.size());
    // New blocks are added behind the existing ones, so the imported report is the last. Its uid
    // differs from the source's, since uids belong to each setup's own blocks.
    auto* made = dynamic_cast<zemActiveDataReportBlock*>(after.back());
    EXPECT_EQ("Flows", made->setupName);
    EXPECT_NE(report->uid, made->uid);
    EXPECT_EQ((std::vector<zemIdReference>{StreamElement(1), StreamElement(1, 1)}), made->ids);

    // A source report that is gone fails the import.
    source->RemoveBlock(report);
    delete report;
    EXPECT_FALSE(onto.Import());
}

TEST_F(zemImportPartTest, Language_CopiesTheBuiltInTextsOnlyUnderItsNewName)
{
    zemSetupData* source = other->unit->GetSetupData();
    auto* language = dynamic_cast<zemTextBlock*>(source->CreateBlock(zemMakeTag("LANG")));
    language->SetLanguageName("Deutsch");
    // The ids are picked around the upper end of the copied range 1 to 6716: 5 and 6716 must
    // arrive, and 6717 must not.
    language->SetText(5, "Fünf");
    language->SetText(6716, "Letzter");
    language->SetText(6717, "Eigener");
    ASSERT_TRUE(source->AddBlock(language));
    // Languages are addressed by their position among all language blocks, unlike reports with
    // their uid. The one just added is the last, hence the size less one.
    const size_t index = source->FindBlocks({zemMakeTag("LANG")}).size() - 1;
    const size_t before = setup->FindBlocks({zemMakeTag("LANG")}).size();

    zemImportLanguage from({source, int(index), wxString(), -1});
    EXPECT_EQ("Deutsch", Label(from));
    // Index -1 asks for a new language, and the name given here wins over the source's "Deutsch".
    zemImportLanguage onto({setup, -1, "German", -1});
    ASSERT_TRUE(onto.AttachSource(&from, nullptr));
    ASSERT_TRUE(onto.Import());
    const std::vector<zemSetupBlock*> after = setup->FindBlocks({zemMakeTag("LANG")});
    ASSERT_EQ(before + 1, after.size());
    auto* made = dynamic_cast<zemTextBlock*>(after.back());
    EXPECT_EQ("German", made->GetLanguageName());
    EXPECT_EQ("Fünf", made->GetText(5));
    EXPECT_EQ("Letzter", made->GetText(6716));
    EXPECT_EQ(wxString(), made->GetText(6717));
    EXPECT_EQ(wxString(), made->GetText(6));

    // An own language that is not there fails.
    zemImportLanguage missing({setup, 99, wxString(), -1});
    ASSERT_TRUE(missing.AttachSource(&from, nullptr));
    EXPECT_FALSE(missing.Import());
}

// Regression: "Calculation Code" was no import part, so the dialog left it out.
TEST_F(zemImportPartTest, CalculationCode_IsListedUnderGeneralAndCopiesTheUserCode)
{
    const uint32_t calc = zemMakeTag("CALC");
    // Returns the setup's calculation block and adds one first if there is none, so both setups
    // can be given code in the same way.
    auto codeOf = [](zemSetupData* data) -> zemLuaBase* {
        if (!data->FindBlock(calc))
        {
            EXPECT_TRUE(data->AddBlock(data->CreateBlock(calc)));
        }
        return dynamic_cast<zemLuaBase*>(data->FindBlock(calc));
    };
    zemSetupData* source = other->unit->GetSetupData();
    codeOf(source)->SetUserCode("total = total + 1\n");
    codeOf(setup)->SetUserCode("-- mine\n");
    zemImportGeneral current(setup), loaded(source);
    current.SetWindows(nullptr, tree);
    loaded.SetWindows(nullptr, tree);
    std::vector<zemImportBlock*> parts = current.AddToImportTree(root, true);
    // Marks where the open setup's parts end in the joined list: below this index a part is a
    // target, from it on a source. Both groups have the same class names, so the position is all
    // that tells them apart.
    const size_t own = parts.size();
    for (zemImportBlock* part : loaded.AddToImportTree(root, false))
        parts.push_back(part);
    zemImportBlock *onto = nullptr, *from = nullptr;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i]->GetClassName() == "zemCalcEditPage")
            (i < own ? onto : from) = parts[i];
    ASSERT_NE(nullptr, onto);
    ASSERT_NE(nullptr, from);
    EXPECT_EQ("Calculation Code", tree->GetItemText(onto->GetTreeItem()));
    EXPECT_TRUE(onto->IsSameAs(from));
    EXPECT_EQ(100, onto->GetPriority());
    ASSERT_TRUE(onto->AttachSource(from, nullptr));
    EXPECT_TRUE(onto->HasSource());
    EXPECT_TRUE(onto->Import());
    EXPECT_EQ("total = total + 1\n", codeOf(setup)->GetUserCode());

    // A source without the block fails and leaves the current code alone.
    codeOf(setup)->SetUserCode("-- mine\n");
    // The block goes while the part stays attached, so the import finds no source block and must
    // fail before it touches the target's code.
    zemSetupBlock* gone = source->FindBlock(calc);
    source->RemoveBlock(gone);
    delete gone;
    EXPECT_FALSE(onto->Import());
    EXPECT_EQ("-- mine\n", codeOf(setup)->GetUserCode());
    // The parts returned by AddToImportTree are the caller's here, as no dialog has taken them
    // over.
    for (zemImportBlock* part : parts)
        delete part;
}

TEST_F(zemImportPartTest, Streams_AUnitWithoutStreamsTakesOneDroppedStream)
{
    // A file's setup of a unit with one stream; every setup of a unit
    // shares the unit's dictionary.
    t->unit->SetStreamConfiguration(0x01, 0);
    // Made while the unit has one stream, so its content describes that stream. Afterwards the
    // unit is set to no streams and the open setup's values are applied again, leaving a source
    // with a stream and a target without.
    std::unique_ptr<zemSetupData> file(new zemSetupData(t->unit));
    zemSetupData* source = file.get();
    zemNewSetup(*source, nullptr);
    t->unit->SetStreamConfiguration(0, 0);
    setup->ApplyIdValues();
    ASSERT_EQ(0, t->unit->GetStreamCount());

    zemNewImportDialog dialog(t->frame, t->unit);
    zemImportStreams* streams = PartsOf<zemImportStreams>(dialog.GetCurrentParts()).at(0);
    EXPECT_FALSE(dialog.GetCurrentTree()->HasChildren(streams->GetTreeItem()));
    zemImportStream from(source, 0);
    from.SetWindows(nullptr, tree);
    EXPECT_EQ("Stream 1: Gas Ultrasonic", Label(from));
    ASSERT_TRUE(streams->IsSameAs(&from));
    // False does not mean that the drop failed: the group adds a new stream part to the chosen
    // ones itself, so it must not be marked as chosen too.
    EXPECT_FALSE(streams->AttachSource(&from, nullptr)) << "the group makes a stream part instead";
    ASSERT_EQ(1u, dialog.GetChosenParts().size());
    EXPECT_EQ("Stream 1: Gas Ultrasonic",
              dialog.GetCurrentTree()->GetItemText(dialog.GetChosenParts()[0]->GetTreeItem()));
    // The first drop already stands for the one stream that can be taken, so the number of chosen
    // parts stays at one.
    EXPECT_FALSE(streams->AttachSource(&from, nullptr));
    EXPECT_EQ(1u, dialog.GetChosenParts().size()) << "a second stream is refused";

    ASSERT_TRUE(dialog.Validate());
    // The stream count rises from 0 to 1, so the import has changed the unit's configuration and
    // not just its blocks.
    EXPECT_EQ(1, t->unit->GetStreamCount()) << "the machine type follows the imported stream";
}

TEST_F(zemImportDialogTest, StreamPagesLockedOrHidden_BarTheStreamAndTheStreamsGroup)
{
    // Regression: with the Stream 1 pages locked the import still offered
    // "Stream 1" and the "Streams" group, and a drop replaced the stream's
    // presets and counter presets.
    {
        // Connecting shows a message that is expected here; the recorder takes it and lives only
        // as long as this block. The test needs a unit that is not offline.
        zemMessageRecorder quiet; // no channel to read the setup through
        t->unit->Connect();
    }
    ASSERT_FALSE(t->unit->IsOffline());
    t->unit->SetStreamConfiguration(0x01, 0);
    zemNewSetup(*setup, nullptr);
    ASSERT_EQ(1, t->unit->GetStreamCount());
    setup->ApplyIdValues();
    t->host.rights = 0xFFFFFFFFu;
    // This switch makes the page levels count; with it off, the SetPageAccess calls below would
    // bar nothing.
    t->unit->SetSecuritySwitches(0x04);
    struct Case
    {
        uint32_t page; // 0: none
        uint32_t level;
        bool offered;
    };
    // Stream pages are numbered with the stream in the top byte and the page below it, so 0x1D of
    // stream 1 becomes 0x0100001D.
    const uint32_t stream1 = 1u << 24;
    // The levels are 1 for read-only and 2 for hidden; barring a single page of the stream is
    // enough to withdraw the whole stream.
    for (const Case& c : {Case{0, 0, true}, Case{stream1 | 0x1D, 1, false}, Case{stream1 | 0x25, 2, false}})
    {
        SCOPED_TRACE(c.page);
        // The block of the previous case is deleted, or its barred page would still hold in the
        // next one.
        if (zemSetupBlock* old = setup->FindBlock(zemMakeTag("SECU")))
        {
            setup->RemoveBlock(old);
            delete old;
        }
        auto* security = dynamic_cast<zemWindowsSecuityBlock*>(zemFindOrAddBlock(setup, zemMakeTag("SECU")));
        ASSERT_NE(nullptr, security);
        if (c.page)
            security->SetPageAccess(c.page, c.level);
        zemNewImportDialog dialog(t->frame, t->unit);
        const std::vector<zemImportBlock*>& current = dialog.GetCurrentParts();
        EXPECT_EQ(c.offered, !PartsOf<zemImportStream>(current).empty());
        // The group itself is listed in every case; what changes is whether it accepts a drop. The
        // drag can therefore always start, and a barred group simply leaves nothing chosen.
        zemImportStreams* group = PartsOf<zemImportStreams>(current).at(0);
        zemImportStreams* from = PartsOf<zemImportStreams>(dialog.GetSourceParts(0)).at(0);
        EXPECT_EQ(c.offered, group->IsSameAs(from));
        Drag(dialog, from->GetTreeItem(), group->GetTreeItem());
        EXPECT_EQ(c.offered, !dialog.GetChosenParts().empty());
        // The source's streams exist to be taken; a barred tree has no stream to take them.
        EXPECT_FALSE(PartsOf<zemImportStream>(dialog.GetSourceParts(0)).empty());
    }
}

// A stream used to list only the pages its folder showed, so a dropped stream
// whose relative density source needs the GPA 2145 page left its constants behind.
TEST_F(zemImportDialogTest, StreamPages_EveryImportPageWhateverTheSelectionsWhichOnlyDecideTheCheck)
{
    zemPresetDataBlock* presets = NewOneStreamSetup();
    ASSERT_NE(nullptr, presets);
    struct Setting
    {
        uint16_t number, value;
    };
    // Each case sets a few selection ids and names the one optional page they switch on. Id 171
    // shows how exact the condition is: with 165 at 2, the value 8 brings the "Z Table" page and 7
    // does not.
    const struct
    {
        const char* name;
        std::vector<Setting> settings;
        const char* extra; // the optional page shown, or none
    } cases[] = {
        {"all zero", {}, nullptr},
        {"AGA8 in 3 with Z table", {{165, 2}, {171, 8}}, "Z Table"},
        {"AGA8 in 3 with Z 7", {{165, 2}, {171, 7}}, nullptr},
        {"table in 1", {{163, 5}}, "Line Density Table"},
        {"relative density 2 GPA", {{429, 7}}, "GPA 2145"},
        {"heating value 1 GPA", {{439, 7}}, "GPA 2145"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Back to zero for each case, so no selection is carried over. An id used in the table
        // above must be in this list as well.
        for (uint16_t number : {163, 164, 165, 171, 428, 429, 430, 439, 440, 441})
            SetWithPreset(presets, number, 0);
        for (const Setting& setting : c.settings)
            SetWithPreset(presets, setting.number, setting.value);
        zemNewImportDialog dialog(t->frame, t->unit);
        const std::vector<zemImportStream*> streams = PartsOf<zemImportStream>(dialog.GetCurrentParts());
        ASSERT_EQ(1u, streams.size());
        zemTreeListCtrl* tree = dialog.GetCurrentTree();
        std::vector<wxString> titles;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = tree->GetFirstChild(streams[0]->GetTreeItem(), cookie); i.IsOk();
             i = tree->GetNextChild(streams[0]->GetTreeItem(), cookie))
            titles.push_back(tree->GetItemText(i));
        // The rows must be all pages of the table in its order. The check mark is separate: it is
        // on for pages that are always shown and for the case's extra page.
        std::vector<wxString> expected, checked, shownChecked;
        for (const zemStreamPageEntry& entry : zemStreamPageEntries)
        {
            expected.push_back(entry.title);
            if (entry.condition == zemSPC_Always || (c.extra && wxString(entry.title) == c.extra))
                checked.push_back(entry.title);
        }
        EXPECT_EQ(expected, titles);
        // IsEnabled of the page's class info carries the check mark. With no extra page the list
        // must be exactly the pages whose condition is zemSPC_Always.
        for (AnyStreamPage* page : PartsOf<AnyStreamPage>(dialog.GetCurrentParts()))
            if (page->GetClassInfo()->IsEnabled())
                shownChecked.push_back(page->GetClassInfo()->GetTitle());
        EXPECT_EQ(checked, shownChecked);
    }
}

// Regression: the open stream listed no GPA 2145 page while its relative
// density source was another, so a dropped stream whose source is GPA 2172
// left its constants behind.
TEST_F(zemImportDialogTest, StreamDrop_EveryPageOfTheDroppedStreamFindsItsPartner)
{
    zemPresetDataBlock* presets = NewOneStreamSetup();
    ASSERT_NE(nullptr, presets);
    const uint16_t kSecondDensitySource = 429;
    // The value is saved with 7 and then set back to 0, so the GPA page applies in the file and
    // not in the open setup. That is the difference a drop has to cope with.
    SetWithPreset(presets, kSecondDensitySource, 7);
    const wxString path = dir.File("gpa.t36");
    ASSERT_EQ(wxString(), zemSaveSetupFile(t->unit, path, true));
    SetWithPreset(presets, kSecondDensitySource, 0);

    zemNewImportDialog dialog(t->frame, t->unit);
    ASSERT_TRUE(dialog.LoadFile(path));
    const std::vector<zemImportStream*> from = PartsOf<zemImportStream>(dialog.GetSourceParts(1));
    const std::vector<zemImportStream*> onto = PartsOf<zemImportStream>(dialog.GetCurrentParts());
    ASSERT_EQ(1u, from.size());
    ASSERT_EQ(1u, onto.size());
    Drag(dialog, from[0]->GetTreeItem(), onto[0]->GetTreeItem());
    // Dropping the stream must attach a source to each of its pages. Comparing whole lists of
    // titles also names the page that was left out.
    std::vector<wxString> attached;
    for (AnyStreamPage* page : PartsOf<AnyStreamPage>(dialog.GetCurrentParts()))
        if (page->HasSource())
            attached.push_back(page->GetClassInfo()->GetTitle());
    std::vector<wxString> every;
    for (const zemStreamPageEntry& entry : zemStreamPageEntries)
        every.push_back(entry.title);
    EXPECT_EQ(every, attached);
}

TEST_F(zemImportDialogTest, CustomIds_TheOpenSetupsIdsAreRegisteredAgainAfterALoadedFilesOwn)
{
    // Custom ids in the setup; a file with other custom ids.
    auto giveIds = [&](const std::vector<wxString>& names) {
        auto* texts = dynamic_cast<zemCustomIdTextBlock*>(setup->FindBlock(zemMakeTag("TEXT")));
        ASSERT_NE(nullptr, texts);
        zemCustomIdsBlock* ids = dynamic_cast<zemCustomIdsBlock*>(setup->FindBlock(zemMakeTag("IDS ")));
        ASSERT_NE(nullptr, ids);
        // Replaces the entries altogether, so ids of an earlier call do not stay in the setup.
        // Each name serves as unique name and as text.
        ids->Entries().clear();
        for (const wxString& name : names)
        {
            zemCustomIdEntry entry;
            entry.SetUniqueName(name);
            entry.id.SetType(ZEM_TYPE_DOUBLE);
            entry.id.SetTextId(texts->AddText(name));
            entry.id.SetElementCount(1);
            ids->Entries().push_back(entry);
        }
        // The index is rebuilt to match the new entries before they are registered, and the
        // previous registration is withdrawn first so that old names can no longer be found.
        ids->RebuildIndexList();
        ids->UnregisterCustomIds();
        ids->RegisterCustomIds();
    };
    // An unknown name gives an empty id and not null, so a null check would find everything.
    auto known = [&](const char* name) { return !zemIdType::IsEmptyId(t->Ids().FindByName(name, false)); };
    giveIds({"theirs_a", "theirs_b", "theirs_c"});
    const wxString path = dir.File("theirs.t36");
    ASSERT_EQ(wxString(), zemSaveSetupFile(t->unit, path, true));
    giveIds({"mine_a", "mine_b"});
    // Makes sure the second set has replaced the first before the load, or the checks after it
    // would prove nothing.
    ASSERT_TRUE(known("mine_a") && !known("theirs_a"));

    {
        zemNewImportDialog dialog(t->frame, t->unit);
        ASSERT_TRUE(dialog.LoadFile(path));
        EXPECT_TRUE(known("mine_a") && known("mine_b")) << "the open setup's ids are back after the load";
        EXPECT_FALSE(known("theirs_a"));
    }
    // The dialog and the loaded setup are gone; the open setup's ids still work.
    zemIdType* mine = t->Ids().FindByName("mine_b", false);
    ASSERT_FALSE(zemIdType::IsEmptyId(mine));
    mine->GetValue()->SetDouble(2.5);
    EXPECT_EQ(2.5, mine->GetValue()->GetDouble());
    EXPECT_EQ("mine_b", mine->GetUniqueName());
}

TEST_F(zemImportPartTest, NewBlocks_ASetupWithoutAFreeSlotFailsThePart)
{
    zemSetupData* source = other->unit->GetSetupData();
    AddLog(source, 1, "Theirs");
    // Fill every free slot.
    for (;;)
    {
        // Adds reports until the setup refuses one. A refused block is not taken over, so it is
        // deleted here; accepted ones belong to the setup.
        zemSetupBlock* filler = setup->CreateBlock(zemMakeTag("ACTD"));
        if (!setup->AddBlock(filler))
        {
            delete filler;
            break;
        }
    }
    const int blocks = setup->CountBlocks();
    zemImportLog from(source, 1);
    zemImportLog onto(setup, 9);
    // Sets the source directly and so passes by the options dialog that a drop would open.
    onto.SetSource(from.GetOwn());
    EXPECT_FALSE(onto.Import()) << "used to report success and drop the copy";
    // An import that fails for want of a slot may not leave a partly added log either.
    EXPECT_EQ(blocks, setup->CountBlocks());
    EXPECT_EQ(nullptr, zemFindLog(setup, 9));
}

namespace
{
const uint32_t TAG_ACTD = zemMakeTag("ACTD");
const uint32_t TAG_LANG = zemMakeTag("LANG");

// Single reports and languages dropped through the dialog onto the id report
// and translation pages of the open setup, from a loaded file.
class zemImportNamedDropTest : public zemImportDialogTest
{
protected:
    void SetUp() override
    {
        zemImportDialogTest::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the loop
        // below would use a setup that was never made.
        if (IsSkipped())
            return;
        // Removes the default setup's reports, so Reports() lists just what a test has added or
        // imported.
        for (zemSetupBlock* block : setup->FindBlocks({TAG_ACTD}))
        {
            setup->RemoveBlock(block);
            delete block;
        }
    }
    std::vector<zemIdReference> StreamIds(uint16_t element)
    {
        return {StreamElement(element), StreamElement(element, 1)};
    }
    zemActiveDataReportBlock* AddReport(const wxString& name, const std::vector<zemIdReference>& ids)
    {
        // The block belongs to the setup once added. The returned pointer is for reading and for
        // SaveWithout, which deletes the block.
        auto* report = dynamic_cast<zemActiveDataReportBlock*>(setup->CreateBlock(TAG_ACTD));
        report->setupName = name;
        report->ids = ids;
        EXPECT_TRUE(setup->AddBlock(report));
        return report;
    }
    zemTextBlock* AddLanguage(const wxString& name, const std::map<uint32_t, wxString>& texts)
    {
        auto* language = dynamic_cast<zemTextBlock*>(setup->CreateBlock(TAG_LANG));
        language->SetLanguageName(name);
        for (const auto& text : texts)
            language->SetText(text.first, text.second);
        EXPECT_TRUE(setup->AddBlock(language));
        return language;
    }
    std::vector<zemActiveDataReportBlock*> Reports()
    {
        std::vector<zemActiveDataReportBlock*> reports;
        for (zemSetupBlock* block : setup->FindBlocks({TAG_ACTD}))
            reports.push_back(dynamic_cast<zemActiveDataReportBlock*>(block));
        return reports;
    }
    // Saves the setup as a file holding the block, which then leaves the setup.
    wxString SaveWithout(zemSetupBlock* block, const wxString& name, bool binary = true)
    {
        // Callers may not use the block after this call. Anything added later is in the open setup
        // only, so adding, saving and adding again gives a file and a setup with different
        // content.
        const wxString path = dir.File(name);
        EXPECT_EQ(wxString(), zemSaveSetupFile(t->unit, path, binary));
        setup->RemoveBlock(block);
        delete block;
        return path;
    }
    wxString CurrentText(zemNewImportDialog& dialog, zemImportBlock* part)
    {
        return dialog.GetCurrentTree()->GetItemText(part->GetTreeItem());
    }
};

// The text of a prompt and the default it offered.
struct Prompt
{
    wxString message, value;
};
Prompt ReadPrompt(wxTextEntryDialog& prompt)
{
    Prompt read{wxString(), prompt.GetValue()};
    // The dialog may split its message over several static texts, so the labels of all direct
    // children are joined in order.
    for (wxWindow* child : prompt.GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            read.message += text->GetLabel();
    return read;
}
} // namespace

TEST_F(zemImportNamedDropTest, IdReport_DroppedOnTheReportPageBecomesANewReportWithTheChosenOptions)
{
    const wxString path = SaveWithout(AddReport("Flows", StreamIds(0)), "reports.t36");
    struct Case
    {
        const char* name;
        int entry; // of the index choice: 0 "No Change", n element n-1
        bool ok;
        const char* made;
        uint16_t element;
    };
    // Entry 3 must give element 2, and entry 0 keeps element 0. In the last case the same answers
    // are cancelled, so nothing may be made of them.
    const Case cases[] = {
        {"Copy", 3, true, "Copy", 2},
        {"", 0, true, "Flows", 0}, // an empty name keeps the source's
        {"Copy", 3, false, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString::Format("name \"%s\", entry %d, ok %d", c.name, c.entry, int(c.ok)).ToStdString());
        // Reports imported by the previous case are removed, so each case starts without any and
        // must end with exactly one or none.
        for (zemActiveDataReportBlock* made : Reports())
        {
            setup->RemoveBlock(made);
            delete made;
        }
        zemNewImportDialog dialog(t->frame, t->unit);
        ASSERT_TRUE(dialog.LoadFile(path));
        zemImportIdReport* from = PartsOf<zemImportIdReport>(dialog.GetSourceParts(1)).at(0);
        EXPECT_EQ("Flows", dialog.GetSourceTree()->GetItemText(from->GetTreeItem()));
        zemIdReportPage* page = PartsOf<zemIdReportPage>(dialog.GetCurrentParts()).at(0);
        EXPECT_EQ("ID Report", CurrentText(dialog, page));
        EXPECT_FALSE(dialog.GetCurrentTree()->HasChildren(page->GetTreeItem()));

        wxString offered;
        // Notes the name offered before overwriting it, since the default shown to the user has to
        // be the source's name.
        zemDialogAnswer<zemImportReportDialog> options([&](zemImportReportDialog& asked) {
            offered = asked.GetNameCtrl()->GetValue();
            asked.GetNameCtrl()->SetValue(c.name);
            asked.GetIndexCtrl()->SetSelection(c.entry);
            return c.ok ? wxID_OK : wxID_CANCEL;
        });
        Drag(dialog, from->GetTreeItem(), page->GetTreeItem());
        EXPECT_EQ(std::vector<wxString>{"Change Report Options..."}, options.titles);
        EXPECT_EQ("Flows", offered);
        EXPECT_FALSE(page->HasSource()) << "the page itself is not chosen";
        // After a cancel the page has no child entry and no part is chosen. OK then closes without
        // making a report.
        if (!c.ok)
        {
            EXPECT_TRUE(dialog.GetChosenParts().empty());
            EXPECT_FALSE(dialog.GetCurrentTree()->HasChildren(page->GetTreeItem()));
            ASSERT_TRUE(dialog.Validate());
            EXPECT_TRUE(Reports().empty());
            continue;
        }
        ASSERT_EQ(1u, dialog.GetChosenParts().size());
        auto* made = dynamic_cast<zemImportIdReport*>(dialog.GetChosenParts()[0]);
        ASSERT_NE(nullptr, made);
        // The page is no target itself: the drop puts a new part below it, and index -1 says that
        // its report is made only on import.
        EXPECT_EQ(-1, made->GetOwn().index);
        EXPECT_EQ(page->GetTreeItem(), dialog.GetCurrentTree()->GetItemParent(made->GetTreeItem()));
        EXPECT_EQ(*wxBLUE, dialog.GetCurrentTree()->GetItemTextColour(made->GetTreeItem()));
        EXPECT_TRUE(Reports().empty()) << "nothing changes before OK";

        ASSERT_TRUE(dialog.Validate());
        const std::vector<zemActiveDataReportBlock*> reports = Reports();
        ASSERT_EQ(1u, reports.size());
        EXPECT_EQ(c.made, reports[0]->setupName);
        EXPECT_EQ(StreamIds(c.element), reports[0]->ids);
    }
}

TEST_F(zemImportNamedDropTest, IdReport_DroppedOnAListedReportReplacesItsNameAndIdsWithoutAsking)
{
    const wxString path = SaveWithout(AddReport("Theirs", StreamIds(1)), "theirs.t36");
    // Added after the file was saved, so "Mine" is in the open setup only. Its uid is kept to tell
    // replacing from making anew.
    const uint32_t uid = AddReport("Mine", StreamIds(0))->uid;
    zemNewImportDialog dialog(t->frame, t->unit);
    ASSERT_TRUE(dialog.LoadFile(path));
    zemImportIdReport* from = PartsOf<zemImportIdReport>(dialog.GetSourceParts(1)).at(0);
    const std::vector<zemImportIdReport*> listed = PartsOf<zemImportIdReport>(dialog.GetCurrentParts());
    ASSERT_EQ(1u, listed.size());
    EXPECT_EQ("Mine", CurrentText(dialog, listed[0]));
    zemIdReportPage* page = PartsOf<zemIdReportPage>(dialog.GetCurrentParts()).at(0);
    EXPECT_EQ(page->GetTreeItem(), dialog.GetCurrentTree()->GetItemParent(listed[0]->GetTreeItem()));

    // Would cancel the options dialog if one appeared, and the drop would then choose nothing. A
    // listed report has to be replaced without that question.
    zemDialogAnswer<zemImportReportDialog> options([](zemImportReportDialog&) { return wxID_CANCEL; });
    Drag(dialog, from->GetTreeItem(), listed[0]->GetTreeItem());
    EXPECT_TRUE(options.titles.empty());
    EXPECT_EQ(std::vector<zemImportBlock*>{listed[0]}, dialog.GetChosenParts());
    EXPECT_EQ(*wxBLUE, dialog.GetCurrentTree()->GetItemTextColour(listed[0]->GetTreeItem()));

    ASSERT_TRUE(dialog.Validate());
    const std::vector<zemActiveDataReportBlock*> reports = Reports();
    ASSERT_EQ(1u, reports.size());
    // The uid is unchanged and there is still one report, so the name and ids were written into
    // the existing block.
    EXPECT_EQ(uid, reports[0]->uid);
    EXPECT_EQ("Theirs", reports[0]->setupName);
    EXPECT_EQ(StreamIds(1), reports[0]->ids);
}

TEST_F(zemImportNamedDropTest, IdReport_ASourceReportThatIsGoneIsUndefinedAndFailsTheImport)
{
    const wxString path = SaveWithout(AddReport("Gone", StreamIds(0)), "gone.t36");
    const int blocks = setup->CountBlocks();
    zemNewImportDialog dialog(t->frame, t->unit);
    ASSERT_TRUE(dialog.LoadFile(path));
    zemImportIdReport* from = PartsOf<zemImportIdReport>(dialog.GetSourceParts(1)).at(0);
    zemSetupData* file = from->GetOwn().setup;
    zemActiveDataReportBlock* gone = zemFindReport(file, from->GetOwn().index);
    ASSERT_NE(nullptr, gone);
    // Takes the report out of the loaded setup after its tree was built. The part still has its
    // uid but finds nothing under it.
    file->RemoveBlock(gone);
    delete gone;

    wxString offered;
    zemDialogAnswer<zemImportReportDialog> options([&](zemImportReportDialog& asked) {
        offered = asked.GetNameCtrl()->GetValue();
        return wxID_OK;
    });
    zemIdReportPage* page = PartsOf<zemIdReportPage>(dialog.GetCurrentParts()).at(0);
    Drag(dialog, from->GetTreeItem(), page->GetTreeItem());
    // A report that cannot be found is called "Undefined!" wherever its name is asked for. The
    // drop still goes through; it is the import that fails.
    EXPECT_EQ("Undefined!", offered);
    ASSERT_EQ(1u, dialog.GetChosenParts().size());
    EXPECT_EQ("Undefined!", CurrentText(dialog, dialog.GetChosenParts()[0]));

    zemMessageRecorder boxes;
    EXPECT_FALSE(dialog.Validate());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Import failed!", boxes.Boxes()[0].message);
    EXPECT_TRUE(Reports().empty());
    // The count matches the one before the dialog, so the failed import left no empty report
    // behind.
    EXPECT_EQ(blocks, setup->CountBlocks());
}

TEST_F(zemImportNamedDropTest, Language_DroppedOnTheTranslationPageCopiesTheBuiltInTextsOnly)
{
    // A file in the text form whose language also names text ids outside 1..6716.
    const std::vector<zemTextBlock*> before = zemImportLanguages(setup);
    for (zemTextBlock* language : before)
        ASSERT_TRUE(language->m_hidden) << "the open setup lists no language";
    // Saved as text because lines are added to it below; the block itself could hardly be given
    // such ids through the file's own writer.
    const wxString path =
        SaveWithout(AddLanguage("Deutsch", {{1, "Eins"}, {6716, "Letzter"}}), "deutsch.zemtxt", false);
    wxString text;
    {
        // The block closes the file before it is opened again for writing. Reading and writing use
        // the same single-byte encoding, so the rest of the file is unchanged.
        wxFile in(path);
        ASSERT_TRUE(in.ReadAll(&text, wxConvISO8859_1));
    }
    const wxString named = "\"Deutsch\"\t\n";
    // The new lines go right behind the language's name line. If the writer's format ever changed,
    // this stops the test before Replace silently does nothing.
    ASSERT_NE(wxNOT_FOUND, text.Find(named));
    auto line = [](const char* id, const char* value) {
        return wxString::Format("TEXTID \t\"%s\"\t\t\"%s\"\t\n", id, value);
    };
    // Text 5 shows that the lines are read.
    text.Replace(named, named + line("5", "Fuenf") + line("6717", "Eigener") + line("0", "Null") + line("-3", "Minus"),
                 false);
    {
        wxFile out(path, wxFile::write);
        ASSERT_TRUE(out.Write(text, wxConvISO8859_1));
    }

    zemNewImportDialog dialog(t->frame, t->unit);
    ASSERT_TRUE(dialog.LoadFile(path));
    zemImportLanguage* from = PartsOf<zemImportLanguage>(dialog.GetSourceParts(1)).at(0);
    EXPECT_EQ("Deutsch", dialog.GetSourceTree()->GetItemText(from->GetTreeItem()));
    zemLanguagePage* page = PartsOf<zemLanguagePage>(dialog.GetCurrentParts()).at(0);
    EXPECT_EQ("Translation", CurrentText(dialog, page));
    EXPECT_FALSE(dialog.GetCurrentTree()->HasChildren(page->GetTreeItem()));

    std::vector<Prompt> prompts;
    // The answer object refers to this variable, so the same object cancels the first drag and
    // accepts the second once a name is set.
    wxString answer; // empty cancels
    zemDialogAnswer<wxTextEntryDialog> name([&](wxTextEntryDialog& prompt) {
        prompts.push_back(ReadPrompt(prompt));
        prompt.SetValue(answer);
        return answer.empty() ? wxID_CANCEL : wxID_OK;
    });
    Drag(dialog, from->GetTreeItem(), page->GetTreeItem());
    EXPECT_TRUE(dialog.GetChosenParts().empty());
    answer = "German";
    Drag(dialog, from->GetTreeItem(), page->GetTreeItem());
    ASSERT_EQ(2u, prompts.size());
    EXPECT_EQ((std::vector<wxString>{"Input Text", "Input Text"}), name.titles);
    EXPECT_EQ("New Language Name:", prompts[1].message);
    // The prompt offers the source's name as default, although the first attempt was cancelled.
    EXPECT_EQ("Deutsch", prompts[1].value);
    ASSERT_EQ(1u, dialog.GetChosenParts().size());
    auto* made = dynamic_cast<zemImportLanguage*>(dialog.GetChosenParts()[0]);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(-1, made->GetOwn().index);
    EXPECT_EQ(page->GetTreeItem(), dialog.GetCurrentTree()->GetItemParent(made->GetTreeItem()));
    EXPECT_EQ(*wxBLUE, dialog.GetCurrentTree()->GetItemTextColour(made->GetTreeItem()));
    EXPECT_FALSE(page->HasSource());

    ASSERT_TRUE(dialog.Validate());
    const std::vector<zemTextBlock*> after = zemImportLanguages(setup);
    // The open setup already has hidden languages, which count here too, so the new one is the
    // last of one more than before.
    ASSERT_EQ(before.size() + 1, after.size());
    zemTextBlock* german = after.back();
    EXPECT_EQ("German", german->GetLanguageName());
    EXPECT_EQ("Eins", german->GetText(1));
    EXPECT_EQ("Letzter", german->GetText(6716));
    EXPECT_EQ("Fuenf", german->GetText(5));
    // Besides 0 and 6717, the unsigned form of -3 is tried, 4294967293, in case the negative id
    // was wrapped instead of refused.
    for (uint32_t outside : {0u, 6717u, uint32_t(-3)})
        EXPECT_EQ(wxString(), german->GetText(outside)) << outside;
    EXPECT_EQ(wxString(), german->GetText(2));
    EXPECT_FALSE(german->m_hidden);
}

TEST_F(zemImportNamedDropTest, Language_DroppedOnAListedLanguageReplacesItsNameAndTexts)
{
    const wxString path = SaveWithout(AddLanguage("Deutsch", {{1, "Eins"}}), "deutsch.t36");
    // A hidden language before it: positions count every language.
    zemTextBlock* hidden = AddLanguage("Default", {{7, "seven"}});
    // Hidden languages are not offered in the tree but still take up a position. "Mine" is the
    // first one listed yet comes after "Default", so mixing up the two ways of counting would
    // overwrite the wrong language.
    hidden->MarkHidden();
    zemTextBlock* mine = AddLanguage("Mine", {{7, "sieben"}});
    zemNewImportDialog dialog(t->frame, t->unit);
    ASSERT_TRUE(dialog.LoadFile(path));
    zemImportLanguage* from = PartsOf<zemImportLanguage>(dialog.GetSourceParts(1)).at(0);
    const std::vector<zemImportLanguage*> listed = PartsOf<zemImportLanguage>(dialog.GetCurrentParts());
    ASSERT_EQ(1u, listed.size()) << "hidden languages are not listed";
    EXPECT_EQ("Mine", CurrentText(dialog, listed[0]));

    zemDialogAnswer<wxTextEntryDialog> name([](wxTextEntryDialog&) { return wxID_CANCEL; });
    Drag(dialog, from->GetTreeItem(), listed[0]->GetTreeItem());
    EXPECT_TRUE(name.titles.empty());
    EXPECT_EQ(std::vector<zemImportBlock*>{listed[0]}, dialog.GetChosenParts());

    ASSERT_TRUE(dialog.Validate());
    // The same block as before the import: its content is replaced and the block stays, so
    // pointers and positions remain valid.
    EXPECT_EQ(mine, zemImportLanguages(setup).back());
    EXPECT_EQ("Deutsch", mine->GetLanguageName());
    EXPECT_EQ("Eins", mine->GetText(1));
    EXPECT_EQ(wxString(), mine->GetText(7)) << "the target's own texts go";
    // The hidden neighbour keeps its name and texts, which shows that the right position was
    // written.
    EXPECT_EQ("Default", hidden->GetLanguageName());
    EXPECT_EQ("seven", hidden->GetText(7));
}

TEST_F(zemImportNamedDropTest, BarredPages_OfferNoReportOrLanguageToDropOn)
{
    // The open setup holds one report and one language, so the current tree would list them if
    // their pages were not barred.
    AddReport("Flows", StreamIds(0));
    AddLanguage("Mine", {{7, "sieben"}});
    {
        zemMessageRecorder quiet; // no channel to read the setup through
        t->unit->Connect();
    }
    ASSERT_FALSE(t->unit->IsOffline());
    auto* security = dynamic_cast<zemWindowsSecuityBlock*>(zemFindOrAddBlock(setup, zemMakeTag("SECU")));
    ASSERT_NE(nullptr, security);
    security->SetPageAccess(34, 1); // ID Report read-only
    security->SetPageAccess(6, 2);  // Translation hidden
    struct Case
    {
        unsigned rights;
        uint8_t switches;
        bool logs;
    };
    // One switch applies the page levels; without the right to edit setups every page is read-only.
    for (const Case& c : {Case{0xFFFFFFFFu, 0x04, true}, Case{0xFFFFFFFFu & ~0x80u, 0x00, false}})
    {
        SCOPED_TRACE(c.rights);
        t->host.rights = c.rights;
        t->unit->SetSecuritySwitches(c.switches);
        zemNewImportDialog dialog(t->frame, t->unit);
        const std::vector<zemImportBlock*>& current = dialog.GetCurrentParts();
        EXPECT_TRUE(PartsOf<zemIdReportPage>(current).empty());
        EXPECT_TRUE(PartsOf<zemImportIdReport>(current).empty());
        EXPECT_TRUE(PartsOf<zemLanguagePage>(current).empty());
        EXPECT_TRUE(PartsOf<zemImportLanguage>(current).empty());
        EXPECT_EQ(c.logs, !PartsOf<zemImportLog>(current).empty());
        // They can still be taken from.
        EXPECT_EQ(1u, PartsOf<zemImportIdReport>(dialog.GetSourceParts(0)).size());
        EXPECT_EQ(1u, PartsOf<zemImportLanguage>(dialog.GetSourceParts(0)).size());
    }
}

TEST_F(zemImportNamedDropTest, NewLanguage_IsMadeAgainWhenOkIsPressedAgainAfterAFailure)
{
    // Regression: the part kept the position of the language it had made, which the failed OK took back.
    class FailsFirst : public RecordingPart
    {
    public:
        FailsFirst() : RecordingPart("fails first", 300, true) {}
        // The base import records the call and returns true, so the counter always moves: the
        // first call gives 1 > 1 and fails, the second 2 > 1 and succeeds.
        bool Import() override { return RecordingPart::Import() && ++m_calls > 1; }

    private:
        int m_calls = 0;
    };
    const wxString path = SaveWithout(AddLanguage("Deutsch", {{1, "Eins"}}), "deutsch.t36");
    // Counted before the dialog, as both the undone and the repeated import are measured against
    // it.
    const size_t before = zemImportLanguages(setup).size();
    zemNewImportDialog dialog(t->frame, t->unit);
    ASSERT_TRUE(dialog.LoadFile(path));
    zemImportLanguage* from = PartsOf<zemImportLanguage>(dialog.GetSourceParts(1)).at(0);
    zemLanguagePage* page = PartsOf<zemLanguagePage>(dialog.GetCurrentParts()).at(0);
    zemDialogAnswer<wxTextEntryDialog> name([](wxTextEntryDialog& prompt) {
        prompt.SetValue("German");
        return wxID_OK;
    });
    Drag(dialog, from->GetTreeItem(), page->GetTreeItem());
    ASSERT_EQ(1u, dialog.GetChosenParts().size());
    dialog.MarkBlock(page, new FailsFirst, *wxBLUE);

    zemMessageRecorder boxes;
    EXPECT_FALSE(dialog.Validate());
    // The first OK has failed, so the count is back where it was, and the dialog with its chosen
    // parts stays usable.
    EXPECT_EQ(before, zemImportLanguages(setup).size());
    ASSERT_TRUE(dialog.Validate());
    const std::vector<zemTextBlock*> after = zemImportLanguages(setup);
    // Exactly one more, not two: the second OK makes the language again and nothing of the first
    // attempt remains.
    ASSERT_EQ(before + 1, after.size());
    EXPECT_EQ("German", after.back()->GetLanguageName());
    EXPECT_EQ("Eins", after.back()->GetText(1));
}

// What the import dialog leaves of a preset edit for the Upload that sends
// it: the edit's id-change records, however the dialog ends.
TEST_F(zemImportDialogTest, PresetEdit_KeepsItsRecordWhateverTheDialogDoes)
{
    enum Ending
    {
        CANCELLED,     // opened and closed
        NOTHING_OK,    // OK with nothing chosen
        PART_FAILS,    // OK, a part fails and the setup is put back
        PART_IMPORTED, // OK, a part that changes nothing is imported
    };
    // Regression: the dialog's copy of the setup moved the stored values to
    // the working ones, and so did putting the setup back after a failure.
    const struct
    {
        Ending ending;
        const char* what;
    } cases[] = {
        {CANCELLED, "cancelled"},
        {NOTHING_OK, "OK with nothing chosen"},
        {PART_FAILS, "a part fails"},
        {PART_IMPORTED, "a part imported"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new setup for each case, so the edit of the previous one does not add a record of its
        // own.
        zemNewSetup(*setup, nullptr);
        setup->ApplyIdValues();
        zemIdType* keypad = t->Ids().FindByName("id_spv_pressure_keypad", false);
        ASSERT_NE(nullptr, keypad);
        // Only the working value is raised, by 1.5, and the stored preset stays. This difference
        // is what the audit record is made from, so it must survive the dialog.
        keypad->GetValue()->SetDouble(keypad->GetValue()->GetDouble() + 1.5);
        {
            zemNewImportDialog dialog(t->frame, t->unit);
            zemImportBlock* anchor = dialog.GetCurrentParts()[0];
            zemMessageRecorder boxes;
            if (c.ending == PART_FAILS)
                dialog.MarkBlock(anchor, new RecordingPart("breaks", 100, false, setup), *wxBLUE);
            if (c.ending == PART_IMPORTED)
                dialog.MarkBlock(anchor, new RecordingPart("imported", 100, true), *wxBLUE);
            // Of the three endings with OK, only the failing part makes Validate return false. The
            // block ends afterwards, so the dialog is gone before the records are read.
            if (c.ending != CANCELLED)
                EXPECT_EQ(c.ending != PART_FAILS, dialog.Validate());
        }
        auto* presets = dynamic_cast<zemPresetDataBlock*>(setup->FindBlock(zemMakeTag("PRST")));
        ASSERT_NE(nullptr, presets);
        zemSendAuditFactory factory;
        zemAuditRecordList records = presets->GetAuditRecords(factory);
        // No record would mean that the stored value had caught up with the working one; more than
        // one, that the dialog itself had changed a preset.
        EXPECT_EQ(1u, records.size());
        // The records in the list are the caller's to delete.
        for (zemSendAuditRecord* record : records)
            delete record;
    }
}

// The current tree shows the setup as the pages left it: its preset values
// as they are now, not as they were last exchanged with the unit.
TEST_F(zemImportDialogTest, CurrentTree_ReadsThePresetsAsThePagesLeftThem)
{
    zemPresetDataBlock* presets = NewOneStreamSetup();
    ASSERT_NE(nullptr, presets);
    for (uint16_t number : {163, 164, 165, 171, 428, 429, 430, 439, 440, 441})
        SetWithPreset(presets, number, 0);
    // Edited on the pages only: a line density table in 1, and another stream type.
    t->Ids().FindById(163, 0)->GetValue()->SetUShort(5);
    zemIdType* type = t->Ids().FindByName("id_spv_stream_type", true);
    ASSERT_NE(nullptr, type);
    const uint8_t stored = uint8_t(presets->GetValue(type)->GetInt());
    // Picks a stream type that surely differs from the stored one: a stored 2 becomes 3, and
    // anything else becomes 2. The label can then show which of the two values was read.
    const uint8_t edited = stored == 2 ? 3 : 2;
    type->GetValue()->SetInt(edited);

    zemNewImportDialog dialog(t->frame, t->unit);
    // The open setup appears twice, as the target and as the source named "Current", and both must
    // show the edited values.
    for (const std::vector<zemImportBlock*>* parts : {&dialog.GetCurrentParts(), &dialog.GetSourceParts(0)})
    {
        // Compares addresses to find out which list this is, which works because the dialog hands
        // out references to its own lists.
        zemTreeListCtrl* tree = parts == &dialog.GetCurrentParts() ? dialog.GetCurrentTree() : dialog.GetSourceTree();
        SCOPED_TRACE(parts == &dialog.GetCurrentParts() ? "current tree" : "\"Current\" source");
        const std::vector<zemImportStream*> streams = PartsOf<zemImportStream>(*parts);
        ASSERT_EQ(1u, streams.size());
        EXPECT_EQ(wxString::Format("Stream 1: %s", zemFlowComputer::GetStreamTypeName(edited)),
                  tree->GetItemText(streams[0]->GetTreeItem()));
        std::vector<wxString> checked;
        for (AnyStreamPage* page : PartsOf<AnyStreamPage>(*parts))
            if (page->GetClassInfo()->IsEnabled())
                checked.push_back(page->GetClassInfo()->GetTitle());
        // The value 5 in id 163 brings the "Line Density Table" page. It was set on the working
        // value only, so a tree built from the stored presets would leave the page unchecked.
        EXPECT_NE(checked.end(), std::find(checked.begin(), checked.end(), "Line Density Table"));
    }
}
