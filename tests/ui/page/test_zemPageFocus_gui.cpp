// The real Tab and Shift+Tab keys on pages of every shape the framework and
// the pages build: each control that takes the focus is reached in reading
// order, and the keys enter and leave the page at its ends.
#include <functional>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "common/widgets/zemPageContainer.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "zemPageTestSupport.h"
#include "zemSetupSweepFocus.h"

namespace
{
using Page = zemGenericPage;
using namespace zemSetupSweep;
const uint32_t kChoices[] = {1, 2, 0};

// A page between two buttons of the frame, as the page tree and the tool
// bar stand around a page.
class zemPageFocusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        t.reset(new zemPageTestUnit());
        // Fills ids[0] to ids[7] with number ids 7101 to 7108. The shapes below pick their ids by
        // index, so the order matters.
        for (uint32_t i = 0; i < 8; ++i)
            ids.push_back(t->AddId(7101 + i, "id_focus_" + std::to_string(i)));
        // This becomes ids[8], the one id with choices, which the combo box on the tabs shape
        // needs.
        ids.push_back(t->AddId(7110, "id_focus_choice", ZEM_TYPE_ULONG, true, kChoices));
        record.reset(new zemTestRecord(28));
    }

    // Hosts the page as the setup window does: in a scrolled page container
    // inside a page that holds it between two buttons, as a page list holds
    // its page beside its tree.
    void Host(zemBasePage* page)
    {
        // Host runs once for each shape on the same frame, so the sizer and windows of the last
        // shape go first. The members before, after and page point to destroyed windows until they
        // are set again below.
        t->frame->SetSizer(nullptr);
        t->frame->DestroyChildren();
        auto* outer = new zemBasePage();
        // The window must exist before the buttons and the container can take it as their parent.
        outer->CreatePageWindow(t->frame);
        // The toolkit walks sibling windows in the order they were made. Making the button, the
        // container and the second button in this order puts the page between the two for Tab as
        // well as on the screen.
        before = new wxButton(outer, wxID_ANY, "before");
        auto* container = new zemPageContainer(outer, true, true);
        after = new wxButton(outer, wxID_ANY, "after");
        // The order matters: the unit and class info come first, the window before the controls
        // that live in it, and the controls before Extract, which fills them.
        page->SetUnit(t->unit);
        page->SetClassInfo(record->info);
        page->CreatePageWindow(container);
        page->CreateControls();
        page->SetReadOnly(false);
        page->Extract();
        container->SetPage(page);
        auto* inner = new wxBoxSizer(wxVERTICAL);
        inner->Add(before);
        inner->Add(container, 1, wxEXPAND);
        inner->Add(after);
        outer->SetSizer(inner);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(outer, 1, wxEXPAND);
        t->frame->SetSizer(sizer);
        t->frame->SetSize(900, 700);
        t->frame->Show();
        t->frame->Layout();
        t->frame->Raise();
        // Without a window manager the keys go to the window under the pointer.
        const wxRect place = t->frame->GetScreenRect();
        wxUIActionSimulator().MouseMove(place.GetPosition() + wxPoint(place.width / 2, 5));
        // Showing, sizing and raising the frame are completed by events, which can cause further
        // ones, so several rounds run before any key is sent.
        for (int i = 0; i < 5; ++i)
            wxYield();
        // The parameter hides the member, hence the this. Walk reads the member.
        this->page = page;
    }

    // What Tab and Shift+Tab do on the page, in words: "" when every stop is
    // reached in reading order, entering from the button before (after) it
    // and leaving to the button after (before) it.
    wxString Walk()
    {
        // The order the keys are measured against, taken from the page once it is laid out.
        const std::vector<wxWindow*> stops = ReadingOrder(page);
        // Without this a page with nothing to reach would have nothing to compare, and
        // stops.front() below needs at least one stop.
        if (stops.empty())
            return "no stop";
        const std::set<wxWindow*> known(stops.begin(), stops.end());
        wxString said;
        // Names a window for the failure text: "outside" for null, "stop 0" for the first known
        // stop, and otherwise its class, such as "a wxButton".
        auto describe = [&](wxWindow* w) -> wxString {
            if (!w)
                return "outside";
            const auto at = std::find(stops.begin(), stops.end(), w);
            return at == stops.end() ? wxString("a ") + w->GetClassInfo()->GetClassName()
                                     : wxString::Format("stop %d", int(at - stops.begin()));
        };
        // Entered with Tab from the window before, with Shift+Tab from the
        // window after, and clicked into its first stop (the focus set on
        // it) and then walked with Tab.
        for (int road = 0; road < 3; ++road)
        {
            const bool backward = road == 1;
            // Road 0 starts at the button before, road 1 at the button after, and road 2 on the
            // first stop itself.
            wxWindow* start = road == 0 ? before : road == 1 ? after : stops.front();
            start->SetFocus();
            SettleFocus(nullptr);
            std::vector<wxWindow*> reached;
            // On the click road the first stop has the focus already and counts as reached without
            // a key. On the others the first press must lead into the page. Focus on the page
            // window itself is no stop and is noted as null, while no result at all leaves the
            // list empty and skips the walk.
            if (road == 2)
                reached.push_back(stops.front());
            else if (wxWindow* first = PressTab(page, known, backward))
                reached.push_back(first == page ? nullptr : first);
            if (!reached.empty())
            {
                // Continues from the stop that has the focus, so its result is appended after the
                // first one.
                const std::vector<wxWindow*> rest = WalkStops(page, stops, backward);
                reached.insert(reached.end(), rest.begin(), rest.end());
            }
            // Shift+Tab must meet the same stops from the last to the first.
            std::vector<wxWindow*> expected = stops;
            if (backward)
                std::reverse(expected.begin(), expected.end());
            const wxString keys = road == 0 ? "Tab" : road == 1 ? "Shift+Tab" : "Tab after a click";
            // Runs to the longer of the two lists and fills the shorter with null, so a stop that
            // is missed and one that is extra both show. With three stops expected and two
            // reached, index 2 gives "Tab press 3 reaches outside, not stop 2".
            for (size_t i = 0; i < std::max(reached.size(), expected.size()); ++i)
            {
                wxWindow* got = i < reached.size() ? reached[i] : nullptr;
                wxWindow* want = i < expected.size() ? expected[i] : nullptr;
                if (got != want)
                {
                    // After a click, index 0 was reached without a key, so index 1 is press 1. On
                    // the other roads index 0 is already press 1.
                    said += wxString::Format("%s press %d reaches %s, not %s; ", keys, int(i) + (road == 2 ? 0 : 1),
                                             describe(got), describe(want));
                    // Only the first difference of a road is told, since one wrong step shifts
                    // those after it.
                    break;
                }
            }
            // The walk leaves the focus where the last key put it, which should be the far button.
            // The text is shared by the three roads, so once one has failed the later ones are
            // still compared stop by stop, but their exit is no longer checked.
            wxWindow* leftTo = wxWindow::FindFocus();
            if (said.empty() && leftTo != (backward ? before : after))
                said += wxString::Format("%s leaves the page to %s; ", keys, describe(StopOf(leftTo, page, known)));
        }
        return said;
    }

    std::unique_ptr<zemPageTestUnit> t;
    std::unique_ptr<zemTestRecord> record;
    std::vector<zemIdType*> ids;
    zemBasePage* page = nullptr;
    wxButton* before = nullptr;
    wxButton* after = nullptr;
};

// A page of the framework's rows.
zemTestGenericPage* GenericPage(const std::function<void(zemTestGenericPage&)>& build)
{
    // The callback is only stored; it runs when Host calls CreateControls, after this function has
    // returned.
    auto* page = new zemTestGenericPage();
    page->build = build;
    return page;
}

// A page of its own windows, laid out in a grid of rows.
class zemWindowsPage : public zemBasePage
{
public:
    // Must be set before CreateControls, because calling an empty std::function throws.
    std::function<void(zemWindowsPage&, wxFlexGridSizer&)> build;
    void CreateControls() override
    {
        // Three columns with gaps of 5 pixels, filled from left to right: the fourth item added
        // starts the second row.
        auto* grid = new wxFlexGridSizer(3, 5, 5);
        build(*this, *grid);
        SetSizer(grid);
    }
};
zemBasePage* WindowsPage(const std::function<void(zemWindowsPage&, wxFlexGridSizer&)>& build)
{
    auto* page = new zemWindowsPage();
    page->build = build;
    return page;
}
// The parent must be the window that the sizer lays out: the page for its own fields, but the
// inner panel for fields in that panel's sizer.
void Fields(wxWindow* parent, wxSizer& sizer, int count)
{
    for (int i = 0; i < count; ++i)
        sizer.Add(new wxTextCtrl(parent, wxID_ANY, wxString::Format("%d", i)));
}
} // namespace

TEST_F(zemPageFocusTest, TabAndShiftTab_ReachEveryControlInReadingOrder)
{
    // Regression: the fields on a tab of the page's own tabs were never
    // reached, the keys followed the order the windows were made in, and a
    // grid kept Tab at its row's end.
    const double none = Page::NO_LIMIT;
    // The page is given as a function so that it is made only when its turn comes. The last member
    // is compared with the whole text from Walk, so it must match word for word.
    struct Shape
    {
        const char* name;
        std::function<zemBasePage*(std::vector<zemIdType*>&)> make;
        const char* today; // "" when Tab and Shift+Tab walk it right
    };
    const Shape shapes[] = {
        {"rows, two fields in a row",
         [&](std::vector<zemIdType*>& id) {
             // This inner callback runs in Host, after make has returned. That works because id
             // refers to the fixture's own vector, which lives on, and none is copied.
             return GenericPage([&, none](zemTestGenericPage& p) {
                 p.AddNumEdit(0, 0, id[0], "A:", "", 7, none, none, "%.14g");
                 // Positions are column, then row: Min and Max share row 1 at columns 0 and 3, so
                 // the reading order is A, Min, Max, Flag.
                 p.AddNumEdit(0, 1, id[1], "Min:", "", 7, none, none, "%.14g");
                 p.AddNumEdit(3, 1, id[2], "Max:", "", 7, none, none, "%.14g");
                 p.AddCheckbox(0, 2, id[3], "Flag", 4, 1, 0);
             });
         },
         ""},
        {"rows made from the bottom up",
         [&](std::vector<zemIdType*>& id) {
             return GenericPage([&, none](zemTestGenericPage& p) {
                 // Made as C, B, A but placed in rows 2, 1 and 0, so the keys must go through
                 // id[2], id[1] and id[0].
                 p.AddNumEdit(0, 2, id[0], "C:", "", 7, none, none, "%.14g");
                 p.AddNumEdit(0, 1, id[1], "B:", "", 7, none, none, "%.14g");
                 p.AddNumEdit(0, 0, id[2], "A:", "", 7, none, none, "%.14g");
             });
         },
         ""},
        {"a group beside a field",
         [&](std::vector<zemIdType*>& id) {
             return GenericPage([&, none](zemTestGenericPage& p) {
                 p.AddNumEdit(0, 0, id[0], "A:", "", 7, none, none, "%.14g");
                 p.AddGroup(3, 0, 1, 2, "Group", 4);
                 p.AddNumEdit(0, 0, id[1], "B:", "", 7, none, none, "%.14g");
                 p.AddNumEdit(0, 1, id[2], "C:", "", 7, none, none, "%.14g");
                 p.EndGroup();
                 // After EndGroup positions count from the page again, so D stands in the page's
                 // second row, left of the group, although it is made after the fields in it.
                 p.AddNumEdit(0, 1, id[3], "D:", "", 7, none, none, "%.14g");
             });
         },
         ""},
        {"the page's own tabs",
         [&](std::vector<zemIdType*>& id) {
             return GenericPage([&, none](zemTestGenericPage& p) {
                 p.AddTabs(0, 0, 3, 1, 4);
                 p.CreateTabPage("First");
                 p.AddComboBox(0, 0, id[8], "List:", 6, 2, nullptr, wxID_ANY);
                 p.AddNumEdit(0, 1, id[1], "B:", "", 7, none, none, "%.14g");
                 p.EndTabPage();
                 p.CreateTabPage("Second");
                 // This field is on the tab that is not selected. A hidden window cannot take the
                 // focus, so it is no stop while the first tab shows.
                 p.AddNumEdit(0, 0, id[2], "C:", "", 7, none, none, "%.14g");
                 p.EndTabPage();
                 p.EndTabs();
                 p.AddNumEdit(0, 1, id[3], "D:", "", 7, none, none, "%.14g");
             });
         },
         ""},
        {"an open roll-down panel",
         [&](std::vector<zemIdType*>& id) {
             return GenericPage([&, none](zemTestGenericPage& p) {
                 p.AddNumEdit(0, 0, id[0], "A:", "", 7, none, none, "%.14g");
                 // The flag opens the panel from the start, so the field inside is shown and can
                 // take the focus.
                 p.AddRolldownPanelByName(0, 1, 3, 1, "More", "", 1, 0, 4 | Page::FLAG_EXPANDED);
                 p.AddNumEdit(0, 0, id[1], "B:", "", 7, none, none, "%.14g");
                 p.EndRolldownPanel();
                 p.AddNumEdit(0, 2, id[2], "C:", "", 7, none, none, "%.14g");
             });
         },
         ""},
        {"a grid between fields",
         [&](std::vector<zemIdType*>&) {
             return WindowsPage([](zemWindowsPage& p, wxFlexGridSizer& s) {
                 Fields(&p, s, 1);
                 auto* grid = new wxGrid(&p, wxID_ANY, wxDefaultPosition, wxSize(300, 100));
                 // A wxGrid has no cells until this call. By itself it uses Tab to move between
                 // cells, so with two columns the key has a step to make inside the grid before it
                 // must go on to the next field.
                 grid->CreateGrid(2, 2);
                 s.Add(grid);
                 Fields(&p, s, 1);
             });
         },
         ""},
        {"a tree list between fields",
         [&](std::vector<zemIdType*>&) {
             return WindowsPage([](zemWindowsPage& p, wxFlexGridSizer& s) {
                 Fields(&p, s, 1);
                 auto* tree = new zemTreeListCtrl(&p, wxID_ANY, wxDefaultPosition, wxSize(200, 100));
                 tree->AddColumn("Name", 150);
                 tree->AddRoot("root");
                 s.Add(tree);
                 Fields(&p, s, 1);
             });
         },
         ""},
        {"lists of the toolkit's own",
         [&](std::vector<zemIdType*>&) {
             return WindowsPage([](zemWindowsPage& p, wxFlexGridSizer& s) {
                 // These are plain wxComboBox windows, not the framework's AddComboBox rows. Three
                 // of them fill the first row of the grid, and the field falls into the second.
                 const wxString choices[] = {"one", "two"};
                 for (int i = 0; i < 3; ++i)
                     s.Add(new wxComboBox(&p, wxID_ANY, "one", wxDefaultPosition, wxDefaultSize, 2, choices,
                                          wxCB_READONLY));
                 Fields(&p, s, 1);
             });
         },
         ""},
        {"a panel holding fields",
         [&](std::vector<zemIdType*>&) {
             return WindowsPage([](zemWindowsPage& p, wxFlexGridSizer& s) {
                 Fields(&p, s, 1);
                 auto* panel = new wxPanel(&p);
                 auto* inner = new wxBoxSizer(wxHORIZONTAL);
                 // These two are children of the panel and not of the page, so the keys must go
                 // down into the panel and out again: one field, two inside, one field.
                 Fields(panel, *inner, 2);
                 panel->SetSizer(inner);
                 s.Add(panel);
                 Fields(&p, s, 1);
             });
         },
         ""},
        {"buttons made after the fields below them",
         [&](std::vector<zemIdType*>&) {
             return WindowsPage([](zemWindowsPage& p, wxFlexGridSizer& s) {
                 auto* top = new wxBoxSizer(wxHORIZONTAL);
                 auto* bottom = new wxBoxSizer(wxHORIZONTAL);
                 // The fields are made first but laid out below the buttons. The order of making
                 // is field, field, New, Delete, while the reading order is New, Delete, field,
                 // field.
                 Fields(&p, *bottom, 2);
                 top->Add(new wxButton(&p, wxID_ANY, "New"));
                 top->Add(new wxButton(&p, wxID_ANY, "Delete"));
                 auto* both = new wxBoxSizer(wxVERTICAL);
                 both->Add(top);
                 both->Add(bottom);
                 s.Add(both);
             });
         },
         ""},
        {"a code editor, left with Ctrl+Tab",
         [&](std::vector<zemIdType*>&) {
             return WindowsPage([](zemWindowsPage& p, wxFlexGridSizer& s) {
                 Fields(&p, s, 1);
                 // The editor takes a plain Tab as text to insert, which is why it needs another
                 // key to be left.
                 s.Add(new wxStyledTextCtrl(&p, wxID_ANY, wxDefaultPosition, wxSize(200, 80)));
                 Fields(&p, s, 1);
             });
         },
         ""},
    };
    for (const Shape& shape : shapes)
    {
        // Adds the shape's name to failures raised anywhere in this round, including those inside
        // Host.
        SCOPED_TRACE(shape.name);
        // The same ids are bound again for each shape. EXPECT lets the loop go on, so one run
        // reports every shape that walks wrong.
        Host(shape.make(ids));
        EXPECT_EQ(std::string(shape.today), Walk().utf8_string()) << shape.name;
    }
}
