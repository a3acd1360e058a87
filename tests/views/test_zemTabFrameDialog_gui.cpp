/*
 * Drives the tabbed unit window and the frames undocked from it through their events, and checks
 * which tabs, tools and questions result. Pages count their destruction and the unit counts its
 * releases, so the tests can tell when a page has gone and whether the unit outlived its last
 * user. Closed windows are only destroyed in idle time, so a test has to run Idle() before it
 * reads those counts. The last test repeats this for each listed way a window or page can go, with
 * pages that record their close step.
 */
#include <wx/dcclient.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>

#include "views/zemTabFrameDialog.h"
#include "views/zemUnitWindowSet.h"
#include "zemViewsFixture.h"

namespace
{
// Sends the toolbar event straight to the frame's handler. The handler has finished when this
// returns, apart from work left to idle time.
void Tool(wxWindow* frame, int id)
{
    wxCommandEvent event(wxEVT_TOOL, id);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}

// Gives each test a shown unit window that holds the fixture's unit. A test that closes the window
// for good must either have caused the unit's release or set frame to null, since TearDown() has
// no other sign that the pointer is dead.
class zemTabFrameDialogTest : public zemViewsTest
{
protected:
    void SetUp() override
    {
        zemViewsTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it is
        // checked here. frame then stays null and TearDown() leaves it alone.
        if (IsSkipped() || HasFatalFailure())
            return;
        frame = new zemTabFrameDialog(zemHoldUnit(unit), nullptr, wxID_ANY, "Unit");
        frame->Show();
    }
    void TearDown() override
    {
        // Once the unit has been released its last holder has gone, the frame included, so
        // destroying the frame again would use a dead pointer.
        if (frame && !released())
            frame->Destroy();
        zemViewsTest::TearDown();
    }
    bool released() const { return counts.unitReleases > 0; }
    // The page is created as a child of the window and adds to destroyed when it goes.
    zemUnitUsingPage* Page() { return new zemUnitUsingPage(unit, frame, &destroyed); }
    std::vector<wxString> Titles() const
    {
        std::vector<wxString> titles;
        for (const zemTabPageRecord* record : frame->GetRecords())
            titles.push_back(record->title);
        return titles;
    }
    void Select(size_t index)
    {
        // Carries the new index and the notebook's present selection as the old one. The notebook
        // itself is not switched here, so a test that finds it on the new tab has checked the
        // frame's handler.
        wxBookCtrlEvent event(wxEVT_NOTEBOOK_PAGE_CHANGED, zemID_TAB_NOTEBOOK, (int)index,
                              frame->GetNotebook()->GetSelection());
        event.SetEventObject(frame->GetNotebook());
        frame->GetEventHandler()->ProcessEvent(event);
    }
    // Idle time: frames that closed are destroyed.
    static void Idle() { wxTheApp->ProcessIdle(); }

    zemTabFrameDialog* frame = nullptr;
    int destroyed = 0;
};
} // namespace

TEST_F(zemTabFrameDialogTest, ToolBar_FollowsTheActiveTabsFlags)
{
    struct Case
    {
        int32_t flags;
        std::vector<int> tools;
    } const cases[] = {
        {zemTAB_NO_CLOSE | zemTAB_NO_UNDOCK, {zemID_TOOL_RELOAD, SEP}},
        {zemTAB_SETUP | zemTAB_NO_UNDOCK, {zemID_TOOL_RELOAD, SEP, zemID_TOOL_CLOSE_TAB}},
        {0, {zemID_TOOL_RELOAD, zemID_TOOL_UNDOCK, SEP, zemID_TOOL_CLOSE_TAB}},
        {zemTAB_NO_CLOSE, {zemID_TOOL_RELOAD, zemID_TOOL_UNDOCK, SEP}},
        // Never stored, and the tab is active all the same.
        {zemTAB_NO_ACTIVATE, {zemID_TOOL_RELOAD, zemID_TOOL_UNDOCK, SEP, zemID_TOOL_CLOSE_TAB}},
    };
    // The tabs pile up in one window over the cases. Each new one is the last, so the expected
    // selection is always the record count less one.
    for (const Case& c : cases)
    {
        zemUnitUsingPage* page = Page();
        frame->AddPage("view", page, c.flags);
        EXPECT_EQ(c.tools, ToolIds(frame->GetTools())) << c.flags;
        ASSERT_NE(nullptr, frame->GetActiveRecord());
        EXPECT_EQ(page, frame->GetActiveRecord()->page);
        // zemTAB_NO_ACTIVATE is masked out of the expected flags, while the other bits must be
        // kept as given.
        EXPECT_EQ(c.flags & ~zemTAB_NO_ACTIVATE, frame->GetActiveRecord()->flags);
        EXPECT_EQ(frame->GetRecords().size() - 1, (size_t)frame->GetNotebook()->GetSelection());
        EXPECT_TRUE(page->IsShown());
    }
    // Switching tabs hands the toolbar over.
    Select(0);
    // The first case's tab can be neither closed nor undocked, so only reload and the separator
    // remain.
    EXPECT_EQ((std::vector<int>{zemID_TOOL_RELOAD, SEP}), ToolIds(frame->GetTools()));
    EXPECT_EQ(0, frame->GetNotebook()->GetSelection());
    EXPECT_EQ(frame->GetRecords()[0], frame->GetActiveRecord());
}

TEST_F(zemTabFrameDialogTest, CloseButton_ClosesTheSelectedTabAfterItsConfirmation)
{
    frame->AddPage("Menu", Page(), zemTAB_NO_CLOSE | zemTAB_NO_UNDOCK);
    frame->AddPage("A", Page(), 0);
    frame->AddPage("B", Page(), 0);

    // The answer has to be set first, because the question is asked and answered inside Close().
    boxes.SetAnswer(wxNO);
    EXPECT_FALSE(frame->Close());
    EXPECT_EQ((std::vector<wxString>{"Menu", "A", "B"}), Titles());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Are you sure you wish to close this view?", boxes.Boxes()[0].message);
    EXPECT_EQ("Confirm...", boxes.Boxes()[0].caption);

    boxes.SetAnswer(wxYES);
    EXPECT_FALSE(frame->Close()); // the frame stays; its tab went
    EXPECT_EQ((std::vector<wxString>{"Menu", "A"}), Titles());
    EXPECT_EQ(1, destroyed);
    // Removing a tab makes the notebook choose another one. The active record has to follow that
    // choice, whichever it is.
    const int selection = frame->GetNotebook()->GetSelection();
    ASSERT_NE(wxNOT_FOUND, selection);
    EXPECT_EQ(frame->GetRecords()[(size_t)selection], frame->GetActiveRecord());

    // The menu tab goes last: while another tab exists nothing happens.
    Select(0);
    // The box list keeps growing, so later checks compare with this count to show that no further
    // question came.
    const size_t asked = boxes.Boxes().size();
    EXPECT_FALSE(frame->Close());
    EXPECT_EQ(asked, boxes.Boxes().size());
    EXPECT_EQ(2u, frame->GetRecords().size());

    Select(1);
    Tool(frame, zemID_TOOL_CLOSE_TAB); // without a question
    EXPECT_EQ(asked, boxes.Boxes().size());
    EXPECT_EQ((std::vector<wxString>{"Menu"}), Titles());

    EXPECT_TRUE(frame->Close());
    Idle();
    // B, A and the menu page, in the order they went. The unit is released once, with the window.
    EXPECT_EQ(3, destroyed);
    EXPECT_EQ(1, counts.unitReleases);
}

TEST_F(zemTabFrameDialogTest, Undock_AndRedock_KeepTitleAndFlags)
{
    frame->AddPage("Menu", Page(), zemTAB_NO_CLOSE | zemTAB_NO_UNDOCK);
    zemUnitUsingPage* view = Page();
    frame->AddPage("Events", view, zemTAB_NO_CLOSE);
    frame->AddPage("Alarms", Page(), 0);

    // Events may not be closed but may be undocked, which shows that the two flags work
    // separately.
    Select(1);
    Tool(frame, zemID_TOOL_UNDOCK);
    EXPECT_EQ((std::vector<wxString>{"Menu", "Alarms"}), Titles());
    ASSERT_EQ(1u, frame->GetUndockedFrames().size());
    zemUndockedFrame* undocked = frame->GetUndockedFrames()[0];
    EXPECT_EQ(view, undocked->GetPage());
    EXPECT_EQ("Events", undocked->GetTitle());
    // The page itself moves: the same object now has the undocked frame as its parent.
    EXPECT_EQ(view->GetParent(), undocked);
    EXPECT_EQ((std::vector<int>{zemID_TOOL_RELOAD, zemID_TOOL_REDOCK}), ToolIds(undocked->GetTools()));
    ASSERT_NE(nullptr, frame->GetActiveRecord());
    EXPECT_EQ(frame->GetRecords()[(size_t)frame->GetNotebook()->GetSelection()], frame->GetActiveRecord());

    Tool(undocked, zemID_TOOL_REDOCK);
    Idle();
    // A redocked view goes to the end and does not return to its old place between Menu and
    // Alarms.
    EXPECT_EQ((std::vector<wxString>{"Menu", "Alarms", "Events"}), Titles());
    EXPECT_EQ(view, frame->GetActiveRecord()->page);
    EXPECT_EQ(zemTAB_NO_CLOSE, frame->GetActiveRecord()->flags);
    EXPECT_TRUE(frame->GetUndockedFrames().empty());
    // No page was destroyed on the way out or back, so the view kept its state.
    EXPECT_EQ(0, destroyed);
    EXPECT_TRUE(boxes.Boxes().empty()) << "redocking asks nothing";
}

TEST_F(zemTabFrameDialogTest, Undock_TheViewKeepsTheSizeItHadInTheTab)
{
    // Regression: an undocked view opened at 398x225 with its columns cut.
    frame->SetSize(680, 670);
    frame->AddPage("Menu", Page(), zemTAB_NO_CLOSE | zemTAB_NO_UNDOCK);
    frame->AddPage("Alarms", Page(), 0);
    // Alarms was added last and is therefore the active tab that the tool undocks.
    Tool(frame, zemID_TOOL_UNDOCK);
    ASSERT_EQ(1u, frame->GetUndockedFrames().size());
    zemUndockedFrame* undocked = frame->GetUndockedFrames()[0];
    // Compares the whole frame sizes: the undocked frame takes the outer size of the window it
    // left.
    EXPECT_EQ(wxSize(680, 670), undocked->GetSize());
    Tool(undocked, zemID_TOOL_REDOCK);
    Idle();
}

TEST_F(zemTabFrameDialogTest, Undock_RefusesAFramesLastTab)
{
    zemUnitUsingPage* view = Page();
    // Flags of 0 allow undocking, so the refusal can only come from this being the last tab.
    frame->AddPage("Only", view, 0);
    Tool(frame, zemID_TOOL_UNDOCK);
    EXPECT_EQ((std::vector<wxString>{"Only"}), Titles());
    EXPECT_TRUE(frame->GetUndockedFrames().empty());
    EXPECT_EQ(view, frame->GetActiveRecord()->page);
}

TEST_F(zemTabFrameDialogTest, UndockedView_KeepsItsUnitAfterTheUnitWindowHasGone)
{
    frame->AddPage("Menu", Page(), zemTAB_NO_CLOSE | zemTAB_NO_UNDOCK);
    zemUnitUsingPage* view = Page();
    frame->AddPage("R/W", view, 0);
    Tool(frame, zemID_TOOL_UNDOCK);
    zemUndockedFrame* undocked = frame->GetUndockedFrames().at(0);

    frame->Close(true); // as "Log off and close" does
    Idle();
    // The window is destroyed but the undocked frame still holds the unit, so released() is false.
    // Without this line TearDown() would destroy the window a second time.
    frame = nullptr;
    EXPECT_EQ(1, destroyed) << "the menu page went with its window";
    EXPECT_EQ(0, counts.unitReleases);
    EXPECT_EQ(nullptr, undocked->GetTabFrame());
    EXPECT_TRUE(ToolIds(undocked->GetTools()).empty()) << "no Redock, no reload";

    // Regression: the unit went with its window, and an undocked view that
    // repainted or saved read freed memory.
    view->Refresh();
    view->Update();
    wxCommandEvent save(wxEVT_TOOL, zemID_TOOL_SAVE);
    view->SaveAs(save);
    // An empty list would let the loop below pass without having checked anything.
    ASSERT_FALSE(view->names.empty());
    for (const wxString& name : view->names)
        EXPECT_EQ("Sim FC", name);

    boxes.SetAnswer(wxNO);
    EXPECT_FALSE(undocked->Close());
    EXPECT_EQ(1u, boxes.Boxes().size()) << "closing still asks";
    boxes.SetAnswer(wxYES);
    EXPECT_TRUE(undocked->Close());
    Idle();
    EXPECT_EQ(2, destroyed);
    EXPECT_EQ(1, counts.unitReleases) << "with its last view";
}

TEST_F(zemTabFrameDialogTest, OfflineFrame_HasNoRedockAndHoldsItsUnit)
{
    // Separate counts keep this unit's release apart from that of the fixture's unit, which the
    // fixture's window still holds.
    zemViewsCounts mine;
    zemViewsUnit* offline = new zemViewsUnit(mine);
    auto* setup = new zemUnitUsingPage(offline, frame, &destroyed);
    offline->SetSetupWindow(setup);
    // Built without a tab frame to return to, so there is no redock tool. The frame is given its
    // own hold on the unit, which is released when the frame goes.
    auto* own =
        new zemUndockedFrame(nullptr, setup, "Edit Offline", zemTAB_SETUP | zemTAB_NO_UNDOCK, nullptr, wxID_ANY,
                             wxDefaultPosition, wxSize(800, 650), wxDEFAULT_FRAME_STYLE, "frame", zemHoldUnit(offline));
    own->Show();
    EXPECT_EQ((std::vector<int>{zemID_TOOL_RELOAD}), ToolIds(own->GetTools()));
    EXPECT_EQ(offline, own->GetUnit());
    own->Close(true);
    Idle();
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(1, mine.unitReleases);
}

namespace
{
// A page that notes each run of its close step: whether its unit was still
// there and whether the close could be refused.
class CloseStepPage : public zemUnitUsingPage
{
public:
    struct Step
    {
        // unit is false if the page had already lost its unit. refusable is the event's CanVeto(),
        // which is false for a forced close.
        bool unit, refusable;
    };
    CloseStepPage(zemUnit* unit, wxWindow* parent, std::vector<Step>& steps)
        : zemUnitUsingPage(unit, parent), m_steps(steps)
    {
    }
    // The base class runs first because it may veto the close. A refused close is not noted, so
    // each entry stands for a close that went through.
    void CloseView(wxCloseEvent& event) override
    {
        zemTabPageWnd::CloseView(event);
        if (!event.GetVeto())
            m_steps.push_back({GetDataSource() != nullptr, event.CanVeto()});
    }

private:
    // Refers to a vector owned by the test, since the entries are read after the page has been
    // destroyed.
    std::vector<Step>& m_steps;
};
} // namespace

// Every road by which a unit window, or a page undocked from it, goes, also
// those no user takes (a window destroyed without a close, as its parent's
// end destroys it): each page that goes runs its close step once, before its
// unit is taken from it, and a close that cannot be refused asks nothing.
// Regression: a forced close, the program's end and an undocked frame closed
// with force destroyed the pages without their close step, their unit
// already cleared.
TEST_F(zemTabFrameDialogTest, EveryRoadOut_EachPageRunsItsCloseStepOnceWithItsUnit)
{
    enum Road
    {
        CLOSE_TAB,
        CLOSE_BOX,
        FORCED,
        DESTROYED,
        OWNER_DESTROYED,
        FRAME_CLOSE_BOX,
        FRAME_FORCED,
        FRAME_DESTROYED,
        REDOCKED_FORCED,
        ALL_CLOSED,
    };
    const struct
    {
        Road road;
        const char* name;
        // True where the road must ask nothing and the page must see a close it cannot refuse.
        // That includes the Close Tab tool, although the window itself stays open.
        bool forced;
    } roads[] = {
        {CLOSE_TAB, "Close Tab", true},
        {CLOSE_BOX, "the window's close box", false},
        {FORCED, "a forced close (Log off and close)", true},
        {DESTROYED, "destroyed without a close", true},
        {OWNER_DESTROYED, "its owner destroyed (the program's end)", true},
        {FRAME_CLOSE_BOX, "the undocked frame's close box", false},
        {FRAME_FORCED, "the undocked frame closed with force", true},
        {FRAME_DESTROYED, "the undocked frame destroyed without a close", true},
        {REDOCKED_FORCED, "redocked, then a forced close", true},
        {ALL_CLOSED, "every unit window closed (Exit)", true},
    };
    // Only this test's windows are about.
    frame->Destroy();
    // Tells TearDown() that the window has already been destroyed.
    frame = nullptr;
    Idle();
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.name);
        zemViewsCounts mine;
        auto* own = new zemViewsUnit(mine);
        // One list for each page, declared ahead of the windows because the pages write to them
        // until the last idle run of the round.
        std::vector<CloseStepPage::Step> menuSteps, docked, undocked;
        // Weak references turn null when their window is destroyed. The checks use that to see
        // what has gone, and the clean-up uses it to avoid touching dead windows.
        wxWeakRef<wxFrame> owner(r.road == OWNER_DESTROYED ? new wxFrame(nullptr, wxID_ANY, "main") : nullptr);
        wxWeakRef<zemTabFrameDialog> window(new zemTabFrameDialog(zemHoldUnit(own), owner.get(), wxID_ANY, "Unit"));
        window->Show();
        window->AddPage("Menu", new CloseStepPage(own, window.get(), menuSteps), zemTAB_NO_CLOSE | zemTAB_NO_UNDOCK);
        window->AddPage("Undocked", new CloseStepPage(own, window.get(), undocked), 0);
        // The tool acts on the active tab, which is the one just added. "Docked" is added only
        // afterwards, so it stays in the window and becomes the tab that Close Tab and the close
        // box act on.
        Tool(window.get(), zemID_TOOL_UNDOCK);
        ASSERT_EQ(1u, window->GetUndockedFrames().size());
        wxWeakRef<zemUndockedFrame> frame(window->GetUndockedFrames()[0]);
        wxWeakRef<zemTabPageWnd> view(frame->GetPage());
        window->AddPage("Docked", new CloseStepPage(own, window.get(), docked), 0);
        boxes.SetAnswer(wxYES);
        // Boxes pile up over all rounds, so each round compares with its own starting count.
        const size_t asked = boxes.Boxes().size();
        switch (r.road)
        {
        case CLOSE_TAB:
            Tool(window.get(), zemID_TOOL_CLOSE_TAB);
            break;
        case CLOSE_BOX:
            window->Close(false);
            break;
        case FORCED:
            window->Close(true);
            break;
        case DESTROYED:
            window->Destroy();
            break;
        case OWNER_DESTROYED:
            owner->Destroy();
            break;
        case FRAME_CLOSE_BOX:
            frame->Close(false);
            break;
        case FRAME_FORCED:
            frame->Close(true);
            break;
        case FRAME_DESTROYED:
            frame->Destroy();
            break;
        case REDOCKED_FORCED:
            Tool(frame.get(), zemID_TOOL_REDOCK);
            // Lets the emptied undocked frame go first. The forced close then takes all three
            // pages with the window.
            Idle();
            window->Close(true);
            break;
        case ALL_CLOSED:
            zemGetUnitWindowSet()->CloseAll();
            break;
        }
        // A window that closes runs its pages' close steps at once, while
        // it stands; one destroyed without a close, at its destruction.
        const bool closing = r.road != DESTROYED && r.road != OWNER_DESTROYED && r.road != FRAME_DESTROYED;
        // For a plain forced close this is 2, menu and docked, because the undocked page lives on
        // in its own frame. After redocking it is 3.
        const size_t stepsAtOnce = menuSteps.size() + docked.size() + undocked.size();
        Idle();
        if (closing)
            EXPECT_EQ(stepsAtOnce, menuSteps.size() + docked.size() + undocked.size()) << "none left for idle time";
        if (r.forced)
            EXPECT_EQ(asked, boxes.Boxes().size()) << "nothing asked";
        const struct
        {
            const char* page;
            bool gone;
            const std::vector<CloseStepPage::Step>& steps;
        } pages[] = {
            {"menu", !window, menuSteps},
            {"docked", !window || r.road == CLOSE_TAB || r.road == CLOSE_BOX, docked},
            {"undocked", !view, undocked},
        };
        for (const auto& p : pages)
        {
            SCOPED_TRACE(p.page);
            // Fails on a step that is missing, on one run twice and on one run for a page that is
            // still there. It is fatal because steps[0] is read next.
            ASSERT_EQ(p.gone ? 1u : 0u, p.steps.size());
            if (p.gone)
            {
                EXPECT_TRUE(p.steps[0].unit) << "its unit still there";
                EXPECT_EQ(!r.forced, p.steps[0].refusable);
            }
        }
        // Clears away whatever the road left standing, so the next round starts without windows
        // from this one. The forced closes cannot be refused.
        boxes.SetAnswer(wxOK);
        if (frame)
            frame->Close(true);
        if (window)
            window->Close(true);
        if (owner)
            owner->Destroy();
        Idle();
        // Read after the clean-up, so the count must be exactly 1 on every road: the unit is
        // neither kept back nor released twice.
        EXPECT_EQ(1, mine.unitReleases) << "the unit goes with its last page";
    }
}
