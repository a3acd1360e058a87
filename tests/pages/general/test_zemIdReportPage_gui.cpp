/*
 * Drives the ID Report page through its own controls and checks which reports end up as ACTD
 * blocks of the setup. A test fills the setup, opens the page, acts on it through synthetic events
 * or ReceiveIds, then calls Store and looks the blocks up again. A deletion stays in the page
 * until Store. Import is checked between page objects that are given a setup but never hosted. The
 * last test works across a read of the setup that replaces blocks under the open page.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/textdlg.h>

#include "pages/general/zemIdReportPage.h"
#include "setup/zemActiveDataReportBlock.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/idwidgets/zemIDTree.h"
#include "zemGeneralPagesFixture.h"
#include "zemHardwarePagesFixture.h"

namespace
{
// Answers the name prompts in turn; an empty answer cancels.
class NameAnswers : public wxModalDialogHook
{
public:
    // answers[n] serves the prompt with index n since this object was made. A prompt beyond the
    // end is cancelled too, so an unexpected extra prompt cannot block the test.
    std::vector<wxString> answers;
    // messages gets one entry for each static text of a prompt, defaults exactly one for each
    // prompt: the value it held before the answer went in.
    std::vector<wxString> messages, defaults;

    NameAnswers() { Register(); }
    ~NameAnswers() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* prompt = dynamic_cast<wxTextEntryDialog*>(dialog);
        // wxID_NONE lets a dialog of another kind open as usual.
        if (!prompt)
            return wxID_NONE;
        for (wxWindow* child : prompt->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                messages.push_back(text->GetLabel());
        defaults.push_back(prompt->GetValue());
        // Counted by defaults, not messages, since a prompt may have several static texts or none.
        const size_t n = defaults.size() - 1;
        if (n >= answers.size() || answers[n].empty())
            return wxID_CANCEL;
        // The prompt never opens: the caller gets wxID_OK from ShowModal and reads the value set
        // here.
        prompt->SetValue(answers[n]);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class zemIdReportPageTest : public zemGeneralPagesFixture
{
protected:
    void SetUp() override
    {
        zemGeneralPagesFixture::SetUp();
        // A skip in the base SetUp ends only that function, so without this check the loop would
        // run on a fixture that is not set up.
        if (IsSkipped())
            return;
        for (zemActiveDataReportBlock* report : Reports())
        {
            // Taken out first, so that the setup holds no pointer to the freed block. Reports()
            // returned its own vector, so the loop is not disturbed.
            Current().RemoveBlock(report);
            delete report;
        }
    }
    zemIdReportPage* Open() { return Host<zemIdReportPage>(34, "zemIdReportPage", "ID Report"); }
    zemIdType* Id(uint16_t number) { return t->Ids().FindById(number, 0); }
    // Looked up anew at each call, because Store and Import can add, replace or remove blocks.
    std::vector<zemActiveDataReportBlock*> Reports()
    {
        std::vector<zemActiveDataReportBlock*> reports;
        for (zemSetupBlock* block : Current().FindBlocks({zemMakeTag("ACTD")}))
            reports.push_back(dynamic_cast<zemActiveDataReportBlock*>(block));
        return reports;
    }
    zemActiveDataReportBlock* AddReport(zemSetupData& setup, const wxString& name, const std::vector<zemIdType*>& ids)
    {
        auto* block = dynamic_cast<zemActiveDataReportBlock*>(setup.CreateBlock(zemMakeTag("ACTD")));
        block->setupName = name;
        for (zemIdType* id : ids)
            block->ids.push_back(zemIdReference(id));
        // EXPECT, since the ASSERT macros return without a value and do not compile in a function
        // that returns one.
        EXPECT_TRUE(setup.AddBlock(block));
        return block;
    }
    // ProcessEvent runs the handler before it returns, prompts included, so the effects can be
    // checked on the next line.
    static void Press(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static void Choose(zemIdReportPage* page, int item)
    {
        // SetSelection raises no event, so the one a user's pick would cause is sent by hand. It
        // carries no index; the new one is in the control.
        page->GetReportChoice()->SetSelection(item);
        wxCommandEvent picked(wxEVT_COMBOBOX, zemIdReportPage::ID_REPORTS);
        picked.SetEventObject(page->GetReportChoice());
        page->GetReportChoice()->GetEventHandler()->ProcessEvent(picked);
    }
};

TEST_F(zemIdReportPageTest, EmptySetup_OnlyNewWorksAndANewReportNeedsIds)
{
    auto* page = Open();
    EXPECT_FALSE(page->GetReportChoice()->IsEnabled());
    for (wxWindow* control :
         {static_cast<wxWindow*>(page->GetRenameButton()), static_cast<wxWindow*>(page->GetDeleteButton()),
          static_cast<wxWindow*>(page->GetTree()), static_cast<wxWindow*>(page->GetList())})
        EXPECT_FALSE(control->IsEnabled());
    EXPECT_TRUE(page->GetNewButton()->IsEnabled());
    EXPECT_EQ(PrintedRows(page), (std::vector<std::vector<wxString>>{{"Non Configured"}}));
    EXPECT_EQ(page->GetList()->GetLimits().maxBytes, zemIdReportPage::MAX_ID_BYTES);

    NameAnswers user;
    user.answers = {"", "Flow"}; // the first prompt is cancelled
    Press(page->GetNewButton());
    EXPECT_EQ(page->GetEntryCount(), 0u);
    Press(page->GetNewButton());
    // The cancelled prompt is recorded as well, so the second one is at index 1.
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[1], "New setup name:");
    ASSERT_NE(page->GetCurrent(), nullptr);
    EXPECT_TRUE(page->GetList()->IsEnabled());
    EXPECT_EQ(page->GetReportChoice()->GetStringSelection(), "Flow");

    zemMessageRecorder boxes;
    EXPECT_FALSE(page->Validate());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Please add some IDs to setup \"Flow\"");

    page->GetList()->ReceiveIds({Id(64), Id(61)});
    EXPECT_TRUE(page->Validate());
    page->Store();
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0]->setupName, "Flow");
    // 64 stays before 61: the ids keep the order in which they were received, not numeric order.
    EXPECT_EQ(Reports()[0]->ids, (std::vector<zemIdReference>{zemIdReference(Id(64)), zemIdReference(Id(61))}));
    EXPECT_EQ(
        PrintedRows(page),
        (std::vector<std::vector<wxString>>{
            {"Report Name:", "Flow"}, {"Report IDs:", ""}, {Id(64)->GetFullName(), ""}, {Id(61)->GetFullName(), ""}}));
}

TEST_F(zemIdReportPageTest, Switching_KeepsEachReportsIdsAndSameNamesStaySeparate)
{
    AddReport(Current(), "Twin", {Id(64)});
    AddReport(Current(), "Twin", {Id(61)});
    auto* page = Open();
    ASSERT_EQ(page->GetReportChoice()->GetCount(), 2u);
    EXPECT_EQ(page->GetList()->GetIdTypes(), (std::vector<zemIdType*>{Id(64)}));
    page->GetList()->ReceiveIds({Id(62)});
    // Chosen by index, since the two names are equal.
    Choose(page, 1);
    EXPECT_EQ(page->GetList()->GetIdTypes(), (std::vector<zemIdType*>{Id(61)}));
    Choose(page, 0);
    // 62 was received while entry 0 was shown and must still be there after the detour over entry
    // 1.
    EXPECT_EQ(page->GetList()->GetIdTypes(), (std::vector<zemIdType*>{Id(64), Id(62)}));

    NameAnswers user;
    user.answers = {"Renamed"};
    Press(page->GetRenameButton());
    EXPECT_EQ(user.defaults[0], "Twin");
    EXPECT_EQ(user.messages[0], "Rename setup:");
    page->Store();
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[0]->setupName, "Renamed");
    EXPECT_EQ(Reports()[0]->ids, (std::vector<zemIdReference>{zemIdReference(Id(64)), zemIdReference(Id(62))}));
    EXPECT_EQ(Reports()[1]->setupName, "Twin");
}

TEST_F(zemIdReportPageTest, Delete_ANewReportLeavesNoTraceAndALoadedOneGoesOnStore)
{
    zemActiveDataReportBlock* loaded = AddReport(Current(), "Loaded", {Id(64)});
    auto* page = Open();
    NameAnswers user;
    user.answers = {"Scratch"};
    Press(page->GetNewButton());
    ASSERT_EQ(page->GetEntryCount(), 2u);
    Press(page->GetDeleteButton()); // no confirmation
    EXPECT_EQ(page->GetEntryCount(), 1u);
    EXPECT_EQ(page->GetReportChoice()->GetStringSelection(), "Loaded");

    Press(page->GetDeleteButton());
    EXPECT_EQ(page->GetCurrent(), nullptr);
    EXPECT_FALSE(page->GetReportChoice()->IsEnabled());
    // Until stored (a read-only page never is) the block stays.
    EXPECT_EQ(Reports(), (std::vector<zemActiveDataReportBlock*>{loaded}));
    EXPECT_TRUE(page->Validate());
    page->Store();
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(page->GetEntryCount(), 0u);
}

TEST_F(zemIdReportPageTest, Import_ReplacesTheReportsKeepingTheSourceUidsAndOwnSetupChangesNothing)
{
    AddReport(Current(), "Mine", {Id(64)});
    zemPageTestUnit other;
    other.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    zemSetupData& theirs = *other.unit->GetSetupData();
    zemActiveDataReportBlock* source = AddReport(theirs, "Theirs", {other.Ids().FindById(61, 0)});

    zemIdReportPage target, dragged, self;
    // Import works on the setups alone, so the pages need no host.
    target.SetTargetSetup(&Current());
    dragged.SetTargetSetup(&theirs);
    ASSERT_TRUE(target.AttachSource(&dragged, nullptr));
    EXPECT_TRUE(target.Import());
    // "Mine" is gone: one block after the import means replaced, not added to.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0]->uid, source->uid);
    EXPECT_EQ(Reports()[0]->setupName, "Theirs");
    // The copy holds this unit's ids, not the other dictionary's.
    EXPECT_EQ(Reports()[0]->ids, (std::vector<zemIdReference>{zemIdReference(Id(61))}));

    self.SetTargetSetup(&Current());
    ASSERT_TRUE(target.AttachSource(&self, nullptr));
    // Compared by pointer: importing a setup into itself reports success and must leave the very
    // same block in place.
    zemActiveDataReportBlock* kept = Reports()[0];
    EXPECT_TRUE(target.Import());
    EXPECT_EQ(Reports(), (std::vector<zemActiveDataReportBlock*>{kept}));
}
} // namespace

TEST_F(zemIdReportPageTest, Tree_ItsRowsSpanTheWholeTree)
{
    // Regression: the one column kept its 100 pixels, "Temperature" read "Tem".
    auto* page = Open();
    ExpectRowsSpanTheTree(page, page->GetTree());
}

namespace
{
// Reads the setup back as from a unit, which replaces the changed blocks.
class zemIdReportPageReadTest : public zemHardwarePagesFixture
{
};

// Regression: each report of the page kept the ACTD block it was read from;
// a read of the setup replaced and freed that block, and the next store
// wrote into freed memory.
TEST_F(zemIdReportPageReadTest, SetupReadAgainWhileShown_TheStoreReachesTheNewBlock)
{
    // Asks the setup each time, as a pointer kept across ReadSetupBack could be to a freed block.
    auto reports = [this] { return Current().FindBlocks({zemMakeTag("ACTD")}); };
    for (zemSetupBlock* block : reports())
    {
        Current().RemoveBlock(block);
        delete block;
    }
    auto* report = dynamic_cast<zemActiveDataReportBlock*>(Current().CreateBlock(zemMakeTag("ACTD")));
    ASSERT_NE(report, nullptr);
    report->setupName = "Flow";
    report->ids = {zemIdReference(64, 0)};
    ASSERT_TRUE(Current().AddBlock(report));
    ReadSetupBack();
    auto* page = Host<zemIdReportPage>(34, "zemIdReportPage", "ID Report");
    ASSERT_NE(page->GetCurrent(), nullptr);
    static_cast<zemActiveDataReportBlock*>(reports()[0])->setupName = "Mass"; // changed on another PC
    ReadSetupBack();
    page->GetCurrent()->name = "Energy";
    page->GetList()->ReceiveIds({t->Ids().FindById(61, 0)});
    ASSERT_TRUE(page->Validate());
    page->Store();
    // Still one block: Store writes into the one the read put there instead of adding a second.
    ASSERT_EQ(reports().size(), 1u);
    auto* stored = static_cast<zemActiveDataReportBlock*>(reports()[0]);
    EXPECT_EQ(stored->setupName, "Energy");
    // 64 from the block first read and 61 received after the second read.
    EXPECT_EQ(stored->ids.size(), 2u);
}
} // namespace
