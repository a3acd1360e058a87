// Where the program's placed windows open, on their first opening and again
// after their close box and after their own button, through the roads a user
// takes: on the test command's virtual display, which has no window manager,
// and under one, which frames, places and maps them as a desktop does.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>

#include "common/plugin/zemUserRights.h"
#include "customcalc/sheet/zemCustomCalcEquationDlg.h"
#include "customcalc/sheet/zemCustomCalcErrorsDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "views/zemTabFrameDialog.h"
#include "zemCalcSheetCells.h"
#include "zemOnScreen.h"
#include "zemSheetEndToEndFixture.h"
#include "zemWindowManager.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemSheetPageDriver;

constexpr unsigned int kPlacesRights = ZEM_RIGHT_CUSTOM_CALCULATIONS | ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT |
                                       ZEM_RIGHT_EDIT_OFFLINE | ZEM_RIGHT_LOAD_SETUPS;

wxRect WorkAreaOfDisplay(int display)
{
    const wxDisplay d(unsigned(display == wxNOT_FOUND ? 0 : display));
    return d.GetClientArea().IsEmpty() ? d.GetGeometry() : d.GetClientArea();
}

// Moved into the area, and cut where larger.
wxRect KeptInside(wxRect r, const wxRect& area)
{
    r.width = std::min(r.width, area.width);
    r.height = std::min(r.height, area.height);
    r.x = std::max(area.x, std::min(r.x, area.x + area.width - r.width));
    r.y = std::max(area.y, std::min(r.y, area.y + area.height - r.height));
    return r;
}

// Centred in the area.
wxRect CentredIn(const wxRect& area, const wxSize& size)
{
    return wxRect(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y);
}

// A dialog over its parent: centred over the nearest ancestor on a display,
// or on that display when less than 16 pixels of it (15 at the left and the
// top) would lie on it; kept inside the display's work area.
wxRect OverParent(const wxWindow* parent, const wxSize& size)
{
    const wxWindow* anchor = parent;
    while (anchor && wxDisplay::GetFromWindow(anchor) == wxNOT_FOUND)
        anchor = anchor->GetParent();
    const int display = anchor ? wxDisplay::GetFromWindow(anchor) : 0;
    const wxRect screen = wxDisplay(unsigned(display)).GetGeometry();
    wxRect at = CentredIn(screen, size);
    if (anchor)
    {
        const wxRect candidate = CentredIn(anchor->GetScreenRect(), size);
        if (candidate.x < screen.x + screen.width - 16 && candidate.x + size.x >= screen.x + 15 &&
            candidate.y < screen.y + screen.height - 16 && candidate.y + size.y >= screen.y + 15)
            at = candidate;
    }
    return KeptInside(at, WorkAreaOfDisplay(display));
}

// Lets each modal dialog with that title show, and hands it to `seen` once it
// is up; `seen` ends it.
class zemShownWhileModal : public wxModalDialogHook
{
public:
    zemShownWhileModal(wxString title, std::function<void(wxTopLevelWindow*)> seen)
        : m_title(std::move(title)), m_seen(std::move(seen))
    {
        Register();
    }
    ~zemShownWhileModal() override { Unregister(); }
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dialog->GetTitle() != m_title)
            return wxID_NONE;
        ++shown;
        dialog->CallAfter([this, dialog] { m_seen(dialog); });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    wxString m_title;
    std::function<void(wxTopLevelWindow*)> m_seen;
};

// What GTK says of a widget given less than it needs.
bool IsLayoutOnTheWay(const std::string& text)
{
    return text.find("Negative content") != std::string::npos ||
           text.find("gtk_box_gadget_distribute: assertion 'size >= 0'") != std::string::npos;
}

// The window's own Cancel button, pressed.
void PressCancel(wxTopLevelWindow* window)
{
    wxWindow* cancel = window->FindWindow(wxID_CANCEL);
    ASSERT_NE(nullptr, cancel);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(cancel);
    cancel->GetEventHandler()->ProcessEvent(click);
}

wxTopLevelWindow* TopLevelTitled(const wxString& title)
{
    for (wxWindow* top : wxTopLevelWindows)
        if (!wxPendingDelete.Member(top) && static_cast<wxTopLevelWindow*>(top)->GetTitle() == title)
            return static_cast<wxTopLevelWindow*>(top);
    return nullptr;
}

class zemWindowPlacesEndToEnd : public zemSheetEndToEnd, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // Before the program's first window: the toolkit learns once whether
        // there is a window manager.
        if (GetParam())
            ZEM_START_WINDOW_MANAGER(manager);
        zemSheetEndToEnd::SetUp();
    }
    void TearDown() override
    {
        zemConfigDialog::SetUnitTypesForTests(nullptr);
        zemSheetEndToEnd::TearDown();
        manager.Stop();
    }

    zemWindowManager manager;
    std::vector<zemUnitType*> unitTypes;
};

std::string PlacesName(const testing::TestParamInfo<bool>& info)
{
    return info.param ? "UnderAWindowManager" : "WithoutAWindowManager";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Desktops, zemWindowPlacesEndToEnd, testing::Bool(), PlacesName);

// Regression: under a window manager a window placed before it was shown
// came up at the screen's corner whenever the toolkit held its showing back
// (the first window of its frame's kind, and now and then a later one).
TEST_P(zemWindowPlacesEndToEnd, EveryPlacedWindow_OpensWhereItsPlaceSaysOnEveryOpening)
{
    const bool managed = GetParam();
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        zemAddSheet(unit, "Sheet", {zemNumberCell(0, 0, "5"), zemInputFormulaCell(0, 1, "=A1*2")}, wxString());
    });
    zemCustomCalcSetupPage* page = OpenSheets(image, kPlacesRights);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsSheetShown());
    ToggleEmulation(page, true);
    ASSERT_TRUE(page->IsEmulationMode());
    zemConnectedDialog* unitWindow = window;
    zemConfigDialog* main = app->GetMainWindow();
    ASSERT_NE(nullptr, main);
    // The test's application object is not the program's: the main window
    // is told the program's unit types.
    unitTypes = zemUnitManager::GetUnitTypes();
    zemConfigDialog::SetUnitTypesForTests(&unitTypes);
    auto workArea = [](const wxWindow* w) { return WorkAreaOfDisplay(wxDisplay::GetFromWindow(w)); };

    enum Way
    {
        CLOSE_BOX,
        BUTTON
    };
    struct Row
    {
        const char* name;
        // Opens the window by its road and hands it, up, to `seen`, which
        // closes it.
        std::function<void(const std::function<void(wxTopLevelWindow*)>& seen)> open;
        // Its own button that closes it; none closes it by its close box.
        std::function<void(wxTopLevelWindow*)> button;
        // Where its top left corner must lie, for the size it has.
        std::function<wxPoint(const wxSize& size)> where;
    };
    auto modeless = [](std::function<wxTopLevelWindow*()> opened) {
        return [opened](const std::function<void(wxTopLevelWindow*)>& seen) {
            wxTopLevelWindow* w = opened();
            ASSERT_NE(nullptr, w);
            seen(w);
        };
    };
    auto modal = [](wxString title, std::function<void()> open) {
        return [title, open](const std::function<void(wxTopLevelWindow*)>& seen) {
            zemShownWhileModal hook(title, seen);
            open();
            ASSERT_EQ(1, hook.shown) << title;
        };
    };
    const Row rows[] = {
        {"Errors list", modeless([&] {
             Click(page, zemCustomCalcSetupPage::ID_ERROR_LIST);
             return page->GetErrorsDialog();
         }),
         [&](wxTopLevelWindow*) { Click(page, zemCustomCalcSetupPage::ID_ERROR_LIST); },
         [&](const wxSize& size) {
             // At the page's lower left.
             const wxRect at = page->GetScreenRect();
             return KeptInside(wxRect(wxPoint(at.x, at.y + at.height - 180), size), workArea(page)).GetPosition();
         }},
        {"Emulation Config", modeless([&] {
             Click(page, zemCustomCalcSetupPage::ID_CONFIG);
             return TopLevelTitled("Emulation Config: Sheet");
         }),
         [&](wxTopLevelWindow*) { Click(page, zemCustomCalcSetupPage::ID_CONFIG); },
         [&](const wxSize&) {
             // The page's rectangle moved down, over the page.
             const wxRect at = page->GetScreenRect();
             return OverParent(page, wxSize(std::max(at.width, 480), std::max(at.height - 70, 240))).GetPosition();
         }},
        {"Equation Helper", modeless([&] {
             Click(page, zemCustomCalcSetupPage::ID_EQUATION);
             return page->GetEquationDialog();
         }),
         PressCancel, [&](const wxSize&) { return OverParent(page, wxSize(610, 460)).GetPosition(); }},
        // The first dialog of its frame's kind: under a window manager its
        // showing is held back.
        {"Format Cells", modal("Format Cells", [&] { Click(page, zemCustomCalcSetupPage::ID_FORMAT_CELL); }),
         PressCancel,
         // Placed at its first size; grown to its controls, it keeps its place.
         [&](const wxSize&) { return OverParent(page, wxSize(310, 410)).GetPosition(); }},
        {"Page Settings",
         modal("Custom Calculation Page Settings", [&] { Click(page, zemCustomCalcSetupPage::ID_SETUP); }), PressCancel,
         [&](const wxSize& size) {
             // Placed at its first size; grown, it keeps its place unless
             // that takes it off the work area.
             const wxPoint first = OverParent(page, wxSize(400, 300)).GetPosition();
             return KeptInside(wxRect(first, size), workArea(page)).GetPosition();
         }},
        {"ID Information", modeless([&] {
             Tool(unitWindow, zemSetupTabWnd::ID_TOOL_ID_INFO);
             return TopLevelTitled("ID Information");
         }),
         nullptr,
         // In the middle of the unit window's display.
         [&](const wxSize&) {
             return KeptInside(CentredIn(workArea(unitWindow), wxSize(1024, 768)), workArea(unitWindow)).GetPosition();
         }},
        {"Edit Offline window", modeless([&]() -> wxTopLevelWindow* {
             Click(main, zemConfigDialog::ID_EDIT_OFFLINE);
             for (wxWindow* top : wxTopLevelWindows)
                 if (auto* frame = dynamic_cast<zemUndockedFrame*>(top))
                     if (!wxPendingDelete.Member(frame) && frame->GetUnit() && frame->GetUnit()->IsOffline())
                         return frame;
             return nullptr;
         }),
         nullptr,
         // In the middle of the work area under the mouse.
         [&](const wxSize&) {
             const wxRect area = WorkAreaOfDisplay(wxDisplay::GetFromPoint(wxGetMousePosition()));
             return KeptInside(CentredIn(area, wxSize(800, 650)), area).GetPosition();
         }},
        {"Undocked tab", modeless([&]() -> wxTopLevelWindow* {
             auto* menu = static_cast<zemConnectionMenu*>(unitWindow->GetRecords()[0]->page);
             if (!RunUnitTool(menu, "Read Audit Log"))
                 return nullptr;
             Settle();
             Tool(unitWindow, zemID_TOOL_UNDOCK);
             Settle();
             return dynamic_cast<zemUndockedFrame*>(TopLevelTitled("Read Audit Log"));
         }),
         [&](wxTopLevelWindow* w) {
             Tool(w, zemID_TOOL_REDOCK);
             Settle();
             // Docked again: its tab goes too.
             Tool(unitWindow, zemID_TOOL_CLOSE_TAB);
         },
         // In the middle of the unit window's display, the unit window's size.
         [&](const wxSize&) {
             const wxRect area = workArea(unitWindow);
             const wxSize size(std::min(unitWindow->GetSize().x, area.width),
                               std::min(unitWindow->GetSize().y, area.height));
             return CentredIn(area, size).GetPosition();
         }},
    };

    for (const Row& row : rows)
    {
        const struct
        {
            const char* name;
            Way closed;
        } openings[] = {{"first opening", CLOSE_BOX}, {"after its close box", BUTTON}, {"after its button", CLOSE_BOX}};
        for (int n = 0; n < 3; ++n)
        {
            SCOPED_TRACE(std::string(row.name) + ", " + openings[n].name);
            wxPoint shown, wanted;
            bool seen = false;
            zemGtkDiagnosticsNoted gtk;
            row.open([&](wxTopLevelWindow* w) {
                seen = true;
                const wxRect rect = zemOnScreen(w);
                shown = rect.GetPosition();
                wanted = row.where(rect.GetSize());
                if (openings[n].closed == BUTTON && row.button)
                    row.button(w);
                else
                    w->Close();
            });
            Settle();
            ASSERT_TRUE(seen);
            EXPECT_EQ(wanted, shown);
            // A showing held back takes the window manager's frame from
            // inside the window on the way (GTK says a control got less than
            // it needs, for a moment); nothing else lets GTK warn.
            std::vector<std::string> unexpected;
            for (const std::string& text : gtk.texts)
                if (!managed || !IsLayoutOnTheWay(text))
                    unexpected.push_back(text);
            EXPECT_EQ(std::vector<std::string>{}, unexpected);
        }
    }
}
