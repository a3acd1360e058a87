/*
 * Checks how a container lays out, scrolls and hands keyboard focus to the single page it holds.
 * The fixture puts a page with a tall minimum size into a smaller frame, so the page must either
 * scroll or be squeezed, depending on the flags. The layout tests compare sizes and positions once
 * the frame is shown and laid out. The focus tests move between the page's buttons and a button
 * outside, and skip themselves where the display grants no focus.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/widgets/zemPageContainer.h"
#include "zemTestSupport.h"

namespace
{
// A frame holding one container whose page asks for 250 x 600 pixels.
struct ContainerFixture
{
    ContainerFixture(bool border, bool scrolling, bool controls = true, bool withOutside = false)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "container", wxDefaultPosition, wxSize(400, 300));
        container = new zemPageContainer(frame, border, scrolling);
        page = new wxPanel(container);
        // At 600 pixels the page is twice as tall as the 300-pixel frame, so it cannot fit
        // whatever the borders take.
        page->SetMinSize(wxSize(250, 600));
        if (controls)
        {
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            for (int i = 0; i < 3; ++i)
            {
                buttons[i] = new wxButton(page, wxID_ANY, wxString::Format("b%d", i));
                sizer->Add(buttons[i], 0, wxALL, 2);
            }
            page->SetSizer(sizer);
        }
        else
            new wxStaticText(page, wxID_ANY, "text only");
        container->SetPage(page);
        auto* frameSizer = new wxBoxSizer(wxVERTICAL);
        frameSizer->Add(container, 1, wxEXPAND);
        if (withOutside)
        {
            outside = new wxButton(frame, wxID_ANY, "outside");
            frameSizer->Add(outside, 0);
        }
        frame->SetSizer(frameSizer);
        frame->Show();
        frame->Layout();
        container->SetSize(container->GetSize()); // runs the size handler
        wxYield();
    }
    // Destroying the frame takes the container, the page and the buttons with it, as they are its
    // descendants.
    ~ContainerFixture() { frame->Destroy(); }

    wxFrame* frame;
    zemPageContainer* container;
    wxPanel* page;
    wxButton* buttons[3] = {};
    wxButton* outside = nullptr;
};

bool SendTab(wxWindow* from, bool forward)
{
    // Navigate raises the same navigation event as the Tab key without needing a real key press;
    // its result tells whether the event was handled.
    return from->Navigate(forward ? wxNavigationKeyEvent::IsForward : wxNavigationKeyEvent::IsBackward);
}
} // namespace

TEST(zemPageContainer, Scrolling_FollowsATallPage)
{
    ZEM_REQUIRE_GUI();
    ContainerFixture f(false, true);
    int xRate = 0, yRate = 0;
    f.container->GetScrollPixelsPerUnit(&xRate, &yRate);
    EXPECT_EQ(10, xRate);
    EXPECT_EQ(10, yRate);
    const wxSize client = f.container->GetClientSize();
    ASSERT_LT(client.y, 600);
    EXPECT_GE(f.container->GetVirtualSize().y, 600);
    EXPECT_GE(f.page->GetSize().y, 600);
    // Stretched to the full width, flush without the border flag.
    EXPECT_EQ(client.x, f.page->GetSize().x);
    EXPECT_EQ(wxPoint(0, 0), f.page->GetPosition());
    EXPECT_FALSE(f.container->HasFlag(wxSUNKEN_BORDER));
}

TEST(zemPageContainer, NoScrolling_SqueezesThePage)
{
    ZEM_REQUIRE_GUI();
    ContainerFixture f(false, false);
    // Starting from -1 shows that the zero was written by the call and is not a leftover.
    int xRate = -1, yRate = -1;
    f.container->GetScrollPixelsPerUnit(&xRate, &yRate);
    EXPECT_EQ(0, yRate);
    const wxSize client = f.container->GetClientSize();
    // Without scrolling the page's minimum height gives way: it gets the client area exactly,
    // though it asked for 600.
    EXPECT_EQ(client, f.page->GetSize());
    EXPECT_EQ(client, f.container->GetVirtualSize());
}

TEST(zemPageContainer, Border_KeepsThePageTenPixelsInside)
{
    ZEM_REQUIRE_GUI();
    ContainerFixture f(true, false);
    EXPECT_TRUE(f.container->HasFlag(wxSUNKEN_BORDER));
    const wxSize client = f.container->GetClientSize();
    EXPECT_EQ(wxPoint(10, 10), f.page->GetPosition());
    // Ten pixels go on each side, so a client area of 380 by 280 leaves the page 360 by 260.
    EXPECT_EQ(wxSize(client.x - 20, client.y - 20), f.page->GetSize());
}

TEST(zemPageContainer, Tab_WrapsAmongThePageControls)
{
    ZEM_REQUIRE_GUI();
    ContainerFixture f(false, true);
    f.frame->Raise();
    f.buttons[2]->SetFocus();
    wxYield();
    // Some displays, such as one without a window manager, may refuse focus. The wrap could not be
    // observed there, so the test is skipped and does not fail.
    if (wxWindow::FindFocus() != f.buttons[2])
        GTEST_SKIP() << "the display gives no keyboard focus";

    EXPECT_TRUE(SendTab(f.buttons[2], true));
    wxYield();
    EXPECT_EQ(f.buttons[0], wxWindow::FindFocus()) << "Tab from the last control wraps to the first";
    EXPECT_TRUE(SendTab(f.buttons[0], false));
    wxYield();
    EXPECT_EQ(f.buttons[2], wxWindow::FindFocus()) << "Shift+Tab from the first wraps to the last";
}

TEST(zemPageContainer, Focus_ReturnsToTheLastFocusedControl)
{
    ZEM_REQUIRE_GUI();
    // The fourth argument adds the button beside the container, which gives focus somewhere to go.
    ContainerFixture f(false, true, true, true);
    f.frame->Raise();
    // The middle button is used because a container that simply picked its first or last control
    // would then be found out.
    f.buttons[1]->SetFocus();
    wxYield();
    if (wxWindow::FindFocus() != f.buttons[1])
        GTEST_SKIP() << "the display gives no keyboard focus";
    // Focus leaves the container for a control outside it, then comes back.
    f.outside->SetFocus();
    wxYield();
    ASSERT_EQ(f.outside, wxWindow::FindFocus());
    f.container->SetFocus();
    wxYield();
    EXPECT_EQ(f.buttons[1], wxWindow::FindFocus()) << "the container hands focus to the last control";
}

TEST(zemPageContainer, PageWithoutFocusableControls_ContainerTakesFocus)
{
    ZEM_REQUIRE_GUI();
    ContainerFixture withControls(false, true);
    EXPECT_FALSE(withControls.container->AcceptsFocus());
    ContainerFixture plain(false, true, false);
    // With nothing inside to pass focus to, the container has to take it itself, or the keyboard
    // could not reach it.
    EXPECT_TRUE(plain.container->AcceptsFocus());
    EXPECT_TRUE(plain.container->AcceptsFocusFromKeyboard());
}
