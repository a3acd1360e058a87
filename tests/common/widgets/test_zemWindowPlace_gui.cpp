#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "common/widgets/zemWindowPlace.h"
#include "zemOnScreen.h"
#include "zemTestSupport.h"

// Regression: a dialog placed where it was made, before or after it was
// shown, opened centred over its owner's frame instead.
TEST(zemWindowPlace, PlaceWindow_TheDialogOpensThereWhereverItWasMade)
{
    if (!zemTestGuiAvailable())
        GTEST_SKIP() << "no display";
    const wxRect area = wxDisplay(0u).GetClientArea();
    ASSERT_GE(area.width, 800);
    ASSERT_GE(area.height, 600);
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(area.x + 200, area.y + 150), wxSize(600, 400));
    owner->Show();
    zemOnScreen(owner);
    const wxRect wanted(area.x + 40, area.y + 60, 300, 150);
    const struct
    {
        const char* made;
        wxPoint at;
        bool placedShown; // placed after the window was shown
    } cases[] = {
        {"where it goes", wanted.GetPosition(), false},
        {"where it goes, placed once shown", wanted.GetPosition(), true},
        {"at the default place", wxDefaultPosition, false},
        {"elsewhere", wxPoint(area.x + 500, area.y + 400), false},
        {"elsewhere, placed once shown", wxPoint(area.x + 500, area.y + 400), true},
    };
    for (int opening = 0; opening < 2; ++opening)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(wxString::Format("%s, opening %d", c.made, opening + 1));
            auto* dialog = new wxDialog(owner, wxID_ANY, "placed", c.at, wanted.GetSize(),
                                        wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER);
            if (c.placedShown)
            {
                dialog->Show();
                zemPlaceWindow(dialog, wanted, owner);
            }
            else
            {
                zemPlaceWindow(dialog, wanted, owner);
                dialog->Show();
            }
            EXPECT_EQ(wanted, zemOnScreen(dialog));
            dialog->Destroy();
            wxTheApp->ProcessIdle();
        }
    owner->Destroy();
    wxTheApp->ProcessIdle();
}
