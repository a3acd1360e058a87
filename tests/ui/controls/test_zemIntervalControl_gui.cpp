#include <memory>

#include <wx/stattext.h>

#include "ui/controls/zemIntervalControl.h"
#include "zemPageFrameFixture.h"

using zemIntervalControlGui = zemPageFrameTest;

TEST_F(zemIntervalControlGui, IntervalControl_ValuesEventsAndOffsetControls)
{
    auto* control = new zemIntervalControl(frame, 77);
    std::vector<std::pair<int, long>> events;
    control->Bind(zemEVT_INTERVAL_CHANGED,
                  [&](wxCommandEvent& e) { events.emplace_back(e.GetInt(), e.GetExtraLong()); });

    EXPECT_EQ(20u, control->GetIntervalChoice()->GetCount());
    EXPECT_EQ("Off", control->GetIntervalChoice()->GetStringSelection());
    EXPECT_EQ(nullptr, control->GetOffsetChoice());
    EXPECT_EQ(0, control->GetInterval());
    EXPECT_EQ(0, control->GetOffset());

    control->SetValue(15, 24);
    EXPECT_EQ((std::vector<std::pair<int, long>>{{0x000F, 1}, {0x180F, 0}}), events);
    EXPECT_EQ("Day", control->GetIntervalChoice()->GetStringSelection());
    ASSERT_NE(nullptr, control->GetOffsetLabel());
    EXPECT_EQ("at", control->GetOffsetLabel()->GetLabel());
    EXPECT_EQ("Contract time", control->GetOffsetChoice()->GetStringSelection());
    EXPECT_EQ(wxWindowID(zemIntervalControl::ID_OFFSET), control->GetOffsetChoice()->GetId());

    control->SetValue(17, 31);
    EXPECT_EQ("on", control->GetOffsetLabel()->GetLabel());
    EXPECT_EQ("Last Day - 2", control->GetOffsetChoice()->GetStringSelection());
    // Selecting the same interval again keeps the offset.
    control->SetInterval(17);
    EXPECT_EQ(31, control->GetOffset());
    control->SetInterval(16);
    EXPECT_EQ("Sunday", control->GetOffsetChoice()->GetStringSelection());
    // An offset the list does not hold is an entry of its own and comes back.
    control->SetOffset(25);
    EXPECT_EQ(25, control->GetOffset());
    EXPECT_EQ("25", control->GetOffsetChoice()->GetStringSelection());

    // Disabled, offset controls are made disabled too.
    control->SetInterval(9);
    EXPECT_EQ(nullptr, control->GetOffsetChoice());
    EXPECT_EQ(nullptr, control->GetOffsetLabel());
    control->Enable(false);
    control->SetInterval(19);
    ASSERT_NE(nullptr, control->GetOffsetChoice());
    EXPECT_FALSE(control->GetOffsetChoice()->IsEnabled());
    EXPECT_FALSE(control->GetIntervalChoice()->IsEnabled());
    control->Enable(true);
    EXPECT_TRUE(control->GetOffsetChoice()->IsEnabled());

    // The user's pick in the interval choice is announced with extra value 1.
    events.clear();
    control->GetIntervalChoice()->SetSelection(15);
    wxCommandEvent pick(wxEVT_COMBOBOX, zemIntervalControl::ID_INTERVAL);
    pick.SetEventObject(control->GetIntervalChoice());
    control->GetIntervalChoice()->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ((std::vector<std::pair<int, long>>{{0x000F, 1}}), events);

    auto* noOff = new zemIntervalControl(frame, wxID_ANY, 0x1);
    EXPECT_EQ("Every Cycle", noOff->GetIntervalChoice()->GetStringSelection());
    // An interval that is not listed is kept, shown as its number.
    noOff->SetInterval(0);
    EXPECT_EQ(0, noOff->GetInterval());
    EXPECT_EQ("0", noOff->GetIntervalChoice()->GetStringSelection());
}

TEST_F(zemIntervalControlGui, IntervalControl_AnOffsetNoChoiceShowsIsKeptUntilAnIntervalIsPicked)
{
    // What used to go wrong: "Hour" with option 5, or an interval no entry
    // names, came back with option 0 from a page only opened.
    auto* control = new zemIntervalControl(frame, wxID_ANY, 0);
    control->SetValue(9, 5);
    EXPECT_EQ(nullptr, control->GetOffsetChoice());
    EXPECT_EQ(5, control->GetOffset());
    control->SetValue(25, 7);
    EXPECT_EQ("25", control->GetIntervalChoice()->GetStringSelection());
    EXPECT_EQ(nullptr, control->GetOffsetChoice()) << "no offsets for an interval no entry names";
    EXPECT_EQ(25, control->GetInterval());
    EXPECT_EQ(7, control->GetOffset());
    control->FillIntervals(0); // the lists built again keep both
    EXPECT_EQ(25, control->GetInterval());
    EXPECT_EQ(7, control->GetOffset());

    control->GetIntervalChoice()->SetSelection(9);
    wxCommandEvent pick(wxEVT_COMBOBOX, zemIntervalControl::ID_INTERVAL);
    pick.SetEventObject(control->GetIntervalChoice());
    control->GetIntervalChoice()->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(9, control->GetInterval());
    EXPECT_EQ(0, control->GetOffset());
}
