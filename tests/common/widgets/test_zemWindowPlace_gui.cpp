/*
 * Checks that zemPlaceWindow makes a window open at the wanted place on the screen, by comparing
 * the wanted rectangle with what zemOnScreen reports once the window is shown. The first test
 * varies where the dialog was made and whether it is placed before or after Show. The second
 * starts a window manager and varies the kind of frame and the way of showing. Both measure from
 * the client area of display 0, keep an owner frame alive throughout, and open each window twice,
 * since a second opening can differ from the first.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "common/widgets/zemWindowPlace.h"
#include "zemOnScreen.h"
#include "zemTestSupport.h"
#include "zemWindowManager.h"

// Regression: a dialog placed where it was made, before or after it was
// shown, opened centred over its owner's frame instead.
TEST(zemWindowPlace, PlaceWindow_TheDialogOpensThereWhereverItWasMade)
{
    // GTEST_SKIP returns from the test body, so this guard has to stand ahead of the first display
    // or window call.
    if (!zemTestGuiAvailable())
        GTEST_SKIP() << "no display";
    const wxRect area = wxDisplay(0u).GetClientArea();
    // The owner ends at area.x + 800 and area.y + 550, as does a dialog made "elsewhere" (500 +
    // 300 and 400 + 150), so a smaller area could not hold them.
    ASSERT_GE(area.width, 800);
    ASSERT_GE(area.height, 600);
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(area.x + 200, area.y + 150), wxSize(600, 400));
    owner->Show();
    zemOnScreen(owner);
    // Far from the spot centring would give: the owner's centre is at (500, 350) in the area,
    // which puts a centred 300 by 150 dialog at (350, 275) and not at (40, 60).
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
            // Destroy only queues a top-level window for deletion. The idle pass carries it out,
            // so no dialog is left over when the next case opens its own.
            dialog->Destroy();
            wxTheApp->ProcessIdle();
        }
    owner->Destroy();
    wxTheApp->ProcessIdle();
}

// Regression: under a window manager GTK held back the showing of the first
// window of each kind of frame until it knew the frame, and then showed it at
// the screen's corner, wherever it had been placed.
TEST(zemWindowPlaceUnderAWindowManager, EveryKindOfWindow_OpensThereOnEveryOpening_OwnProcess)
{
    if (!zemTestGuiAvailable())
        GTEST_SKIP() << "no display";
    // The manager runs before the first window is made, because the first window of each kind of
    // frame is the one at stake.
    zemWindowManager manager;
    ZEM_START_WINDOW_MANAGER(manager);
    const wxRect area = wxDisplay(0u).GetClientArea();
    // Each kind of frame is learnt by GTK on its first window.
    const struct
    {
        const char* name;
        long style;
    } kinds[] = {
        {"a frame's", wxDEFAULT_FRAME_STYLE},
        {"a resizable dialog's", wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER},
        {"a fixed dialog's", wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX},
        {"a tool window's", wxCAPTION | wxCLOSE_BOX | wxFRAME_TOOL_WINDOW},
        {"a border's only", wxRESIZE_BORDER},
    };
    enum Showing
    {
        MODELESS,
        MODELESS_PLACED_AGAIN, // placed again once shown, before GTK showed it
        MODAL
    };
    const wxRect wanted(area.x + 240, area.y + 180, 320, 200);
    auto* owner = new wxFrame(nullptr, wxID_ANY, "owner", wxDefaultPosition, wxSize(500, 400));
    zemPlaceWindow(owner, wxRect(area.x + 100, area.y + 100, 500, 400), nullptr);
    owner->Show();
    // The owner has the default frame style, so it is itself the first window of that kind, and
    // this check covers that opening before the loop starts.
    EXPECT_EQ(wxPoint(area.x + 100, area.y + 100), zemOnScreen(owner).GetPosition()) << "the owner";
    for (const auto& kind : kinds)
        for (Showing showing : {MODELESS, MODELESS_PLACED_AGAIN, MODAL})
            for (int opening = 1; opening <= 2; ++opening)
            {
                SCOPED_TRACE(wxString::Format("%s frame, showing %d, opening %d", kind.name, int(showing), opening));
                wxPoint shown;
                if (showing == MODAL)
                {
                    wxDialog dialog(owner, wxID_ANY, "placed", wxDefaultPosition, wanted.GetSize(), kind.style);
                    zemPlaceWindow(&dialog, wanted, owner);
                    // ShowModal returns only after EndModal, so the position is read from inside
                    // its event loop. The captured references stay valid, as the dialog and shown
                    // outlive that loop.
                    dialog.CallAfter([&] {
                        shown = zemOnScreen(&dialog).GetPosition();
                        dialog.EndModal(wxID_OK);
                    });
                    dialog.ShowModal();
                }
                else
                {
                    // Of the styles listed, only wxDEFAULT_FRAME_STYLE contains wxMINIMIZE_BOX, so
                    // that kind becomes a wxFrame and the other four a wxDialog.
                    wxTopLevelWindow* window =
                        (kind.style & wxMINIMIZE_BOX)
                            ? static_cast<wxTopLevelWindow*>(new wxFrame(owner, wxID_ANY, "placed", wxDefaultPosition,
                                                                         wanted.GetSize(), kind.style))
                            : new wxDialog(owner, wxID_ANY, "placed", wxDefaultPosition, wanted.GetSize(), kind.style);
                    zemPlaceWindow(window, wanted, owner);
                    window->Show();
                    if (showing == MODELESS_PLACED_AGAIN)
                        zemPlaceWindow(window, wanted, owner);
                    shown = zemOnScreen(window).GetPosition();
                    window->Close(true);
                    // Closing a modeless wxDialog merely hides it by default, so Destroy is what
                    // queues its deletion.
                    window->Destroy();
                }
                wxTheApp->ProcessIdle();
                EXPECT_EQ(wanted.GetPosition(), shown);
            }
    owner->Destroy();
    wxTheApp->ProcessIdle();
}
