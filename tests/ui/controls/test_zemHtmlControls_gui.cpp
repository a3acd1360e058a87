/*
 * Drives the HTML checkbox, combo box and drag image inside a real wxFrame and checks their
 * events, sizes and geometry. Input is made as wx events and handed to ProcessEvent, so the tests
 * need neither a pointer nor keyboard focus. Expected sizes come from the label renderer, a
 * zemHtmlHelper or the combo box's own measurements, so they hold for whatever font the display
 * uses.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "common/html/zemHtmlHelper.h"
#include "ui/controls/zemHtmlControls.h"
#include "zemFakeMainCallback.h"
#include "zemTestSupport.h"

namespace
{
// The measured best size, before wx raises it to the control's minimum size.
class MeasuredComboBox : public zemHtmlComboBox
{
public:
    using zemHtmlComboBox::zemHtmlComboBox;
    wxSize Measured() const { return DoGetBestSize(); }
};

// Gives each test a fresh frame as parent for its controls, and a fake main callback in scope
// while they live.
struct zemHtmlControlsTest : public ::testing::Test
{
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "html", wxDefaultPosition, wxSize(400, 300));
    }
    void TearDown() override
    {
        // gtest calls TearDown even when SetUp was skipped or failed, and frame is then still
        // null.
        if (frame)
        {
            // Destroy() on a top-level window is deferred, so the children are deleted here at
            // once, while host and scope still exist.
            frame->DestroyChildren();
            frame->Destroy();
        }
    }
    wxFrame* frame = nullptr;
    zemFakeMainCallback host;
    // Declared after host because it takes its address; members are destroyed in reverse order, so
    // scope ends before host does.
    zemScopedMainCallback scope{&host};
};
} // namespace

TEST_F(zemHtmlControlsTest, Checkbox_UserChangesSendOneEventProgramChangesNone)
{
    auto* box = new zemHtmlCheckbox(frame, wxID_ANY, "<b>Pump</b> on");
    std::vector<int> events;
    box->Bind(wxEVT_CHECKBOX, [&](wxCommandEvent& e) { events.push_back(e.GetInt()); });
    box->SetValue(true);
    // Command() counts as a program change here: its 0 clears the box that SetValue(true) had set,
    // and the handler still sees nothing.
    wxCommandEvent command(wxEVT_CHECKBOX);
    command.SetInt(0);
    box->Command(command);
    EXPECT_FALSE(box->GetValue());
    EXPECT_TRUE(events.empty());

    // The box is off at this point, so the click turns it on and sends 1; the key 'A' changes
    // nothing, and space turns it off again and sends 0.
    wxMouseEvent up(wxEVT_LEFT_UP);
    box->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(events, std::vector<int>{1});
    wxKeyEvent other(wxEVT_KEY_UP);
    other.m_keyCode = 'A';
    box->GetEventHandler()->ProcessEvent(other);
    wxKeyEvent space(wxEVT_KEY_UP);
    space.m_keyCode = WXK_SPACE;
    box->GetEventHandler()->ProcessEvent(space);
    EXPECT_EQ(events, (std::vector<int>{1, 0}));
    EXPECT_FALSE(box->GetValue());
    EXPECT_TRUE(box->wxControl::GetLabel().empty()); // the label lives in the renderer until SetHtmlLabel
    box->SetHtmlLabel("Valve");
    EXPECT_EQ(box->wxControl::GetLabel(), "Valve");
}

TEST_F(zemHtmlControlsTest, Checkbox_SizeAndPlacementOfBoxAndLabel)
{
    auto* left = new zemHtmlCheckbox(frame, wxID_ANY, "Pump");
    auto* right = new zemHtmlCheckbox(frame, wxID_ANY, "Pump", wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    // The 18 pixels beside the label are the column of the 16 pixel box with its gap; the height
    // never falls below the box's 16.
    const wxSize label = left->GetLabelRenderer().GetBestSize();
    EXPECT_EQ(left->GetBestSize(), wxSize(label.x + 18, std::max(label.y, 16)));
    auto* tall = new zemHtmlCheckbox(frame, wxID_ANY, "one<br>two<br>three");
    EXPECT_EQ(tall->GetBestSize().y, std::max(tall->GetLabelRenderer().GetBestSize().y, 16));
    EXPECT_GT(tall->GetBestSize().y, 16);

    wxPoint box, text;
    int width = 0;
    // In a height of 30 the box is centred at (30 - 16) / 2 = 7. Aligned right, it starts at 200 -
    // 16 = 184 and leaves the label 200 - 18 = 182.
    left->GetPlacement(wxSize(200, 30), &box, &text, &width);
    EXPECT_EQ(box, wxPoint(0, 7));
    EXPECT_EQ(text.x, 18);
    EXPECT_EQ(width, 184);
    right->GetPlacement(wxSize(200, 30), &box, &text, &width);
    EXPECT_EQ(box, wxPoint(184, 7));
    EXPECT_EQ(text.x, 0);
    EXPECT_EQ(width, 182);
    // The result tells whether the state changed, so disabling a second time gives false.
    EXPECT_TRUE(left->Enable(false));
    EXPECT_FALSE(left->Enable(false));
}

TEST_F(zemHtmlControlsTest, ComboBox_ItemSizesFollowTheItems)
{
    auto* combo =
        new MeasuredComboBox(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    // Without items there is nothing to measure; later the widest item sets the width.
    EXPECT_EQ(combo->Measured().x, 0);
    combo->Append("<b>short</b>");
    combo->Append("a much longer item text");
    ASSERT_NE(combo->GetItemSize(1), nullptr);
    EXPECT_EQ(combo->GetItemSize(2), nullptr);
    const int wide = combo->OnMeasureItemWidth(1);
    EXPECT_GT(wide, combo->OnMeasureItemWidth(0));
    EXPECT_EQ(combo->Measured().x, wide);
    EXPECT_GT(combo->OnMeasureItem(0), 0);
    const int layout = combo->GetItemSize(0)->layoutWidth;
    EXPECT_EQ(layout, combo->GetBestSize().x - 4);

    // Item 1 is measured first, so that the checks below show SetString() resetting the
    // measurements of item 0 alone. A size of -1 means not measured yet, while the layout width
    // survives the new text.
    combo->OnMeasureItemWidth(1);
    combo->SetString(0, "x");
    EXPECT_EQ(combo->GetItemSize(0)->width, -1);
    EXPECT_EQ(combo->GetItemSize(0)->height, -1);
    EXPECT_EQ(combo->GetItemSize(0)->layoutWidth, layout);
    EXPECT_NE(combo->GetItemSize(1)->width, -1);
    EXPECT_EQ(combo->OnMeasureItem(5), -1);
    // One item is left and moves to index 0, so index 1 is now past the end.
    combo->Delete(0);
    EXPECT_EQ(combo->GetItemSize(1), nullptr);
    combo->Clear();
    EXPECT_EQ(combo->GetItemSize(0), nullptr);
}

TEST_F(zemHtmlControlsTest, DragImage_RectangleAroundTheText)
{
    zemHtmlDragImage image("<b>id_pressure</b>", wxNullCursor);
    zemHtmlHelper helper;
    helper.SetText("<b>id_pressure</b>");
    const wxSize text = helper.GetBestSize();
    // The rectangle starts 10 pixels left of and above the given point, (50, 60) giving (40, 50),
    // and is 10 larger than the text each way.
    EXPECT_EQ(image.GetImageRect(wxPoint(50, 60)), wxRect(40, 50, text.x + 10, text.y + 10));
}
