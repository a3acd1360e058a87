#include <wx/stattext.h>

#include "ui/idwidgets/zemIDComboBox.h"
#include "zemIdWidgetFixture.h"

namespace
{
class IdComboTest : public zemIdWidgetFixture
{
protected:
    void Make()
    {
        MakeFrame();
        combo = new zemIDComboBox(frame, 55, wxDefaultPosition, wxSize(250, -1));
        label = new wxStaticText(frame, wxID_ANY, "keep");
        sizer->Add(combo, 0, wxALL, 5);
        sizer->Add(label, 0, wxALL, 5);
        combo->Fill(m, SHOWN, 0);
        combo->Bind(wxEVT_COMBOBOX,
                    [this](wxCommandEvent& e) { chosen.push_back(static_cast<zemIdType*>(e.GetClientData())); });
        ShowFrame();
    }
    void Yield()
    {
        for (int i = 0; i < 10; ++i)
            wxTheApp->Yield(true);
    }
    // Opens the popup and clicks a row the way the mouse does: a move
    // inside the popup first, then the press.
    void Click(zemIdType* id)
    {
        combo->Popup();
        Yield();
        ASSERT_TRUE(combo->IsPopupShown());
        TreeCtrlComboPopup* popup = combo->GetPopup();
        popup->ExpandAll(popup->GetRootItem());
        const wxPoint row = RowPoint(popup, popup->FindItem(id));
        Mouse(popup, wxEVT_MOTION, row, false);
        EXPECT_EQ(popup->GetHoverItem(), popup->FindItem(id));
        Mouse(popup, wxEVT_LEFT_DOWN, row, true);
        Yield();
        EXPECT_FALSE(combo->IsPopupShown());
    }

    zemIDComboBox* combo = nullptr;
    wxStaticText* label = nullptr;
    std::vector<zemIdType*> chosen;
};
} // namespace

TEST_F(IdComboTest, SelectedId_NeverNullAndFilteredOutIdsGetARow)
{
    ZEM_REQUIRE_GUI();
    Make();
    TreeCtrlComboPopup* popup = combo->GetPopup();
    EXPECT_EQ(combo->GetSelectedId(), m.GetNoneId());
    combo->SetLinkedWindow(label);
    combo->UpdateText(); // nothing chosen: the label stays
    EXPECT_EQ(label->GetLabel(), "keep");

    combo->SetSelectedId(Id("id_hidden"));
    const wxTreeItemId row = popup->FindItem(Id("id_hidden"));
    ASSERT_TRUE(row.IsOk());
    EXPECT_EQ(popup->GetItemParent(row), popup->GetRootItem());
    EXPECT_TRUE(popup->IsBold(row));
    EXPECT_EQ(combo->GetSelectedId(), Id("id_hidden"));
    EXPECT_EQ(combo->GetValue(), "Hidden");
    EXPECT_EQ(label->GetLabel(), "");

    combo->SetSelectedId(Id("id_press"));
    EXPECT_FALSE(popup->IsBold(row));
    EXPECT_EQ(label->GetLabel(), "bar");
    EXPECT_EQ(combo->GetValue(), "Pressure");

    combo->SetSelectedId(nullptr);
    EXPECT_EQ(combo->GetSelectedId(), m.GetNoneId());
    EXPECT_TRUE(chosen.empty());

    // Before any fill the combo still answers with a none id.
    zemIDComboBox fresh(frame, wxID_ANY);
    ASSERT_NE(fresh.GetSelectedId(), nullptr);
    EXPECT_EQ(fresh.GetSelectedId()->GetIdNumber(), 0);
}

TEST_F(IdComboTest, Popup_ClickChoosesAndReclickSendsNothing)
{
    ZEM_REQUIRE_GUI();
    Make();
    combo->SetLinkedWindow(label);
    Click(Id("id_press"));
    ASSERT_EQ(chosen, (std::vector<zemIdType*>{Id("id_press")}));
    EXPECT_EQ(combo->GetSelectedId(), Id("id_press"));
    EXPECT_EQ(combo->GetValue(), "Pressure");
    EXPECT_EQ(label->GetLabel(), "bar");

    Click(Id("id_press"));
    EXPECT_EQ(chosen.size(), 1u);

    // A folder opens or closes; the popup stays.
    combo->Popup();
    Yield();
    TreeCtrlComboPopup* popup = combo->GetPopup();
    const wxTreeItemId folder = popup->GetItemParent(popup->FindItem(Id("id_temp")));
    Mouse(popup, wxEVT_MOTION, RowPoint(popup, folder), false);
    Mouse(popup, wxEVT_LEFT_DOWN, RowPoint(popup, folder), true);
    Yield();
    EXPECT_TRUE(combo->IsPopupShown());
    combo->Dismiss();
    Yield();
    EXPECT_EQ(chosen.size(), 1u);

    Click(Id("id_flow"));
    EXPECT_EQ(chosen, (std::vector<zemIdType*>{Id("id_press"), Id("id_flow")}));
}

TEST_F(IdComboTest, Popup_ClosedUnpickedAnnouncesNothing)
{
    ZEM_REQUIRE_GUI();
    Make();
    combo->Popup();
    Yield();
    combo->Dismiss();
    Yield();
    combo->SetSelectedId(nullptr);
    combo->Popup();
    Yield();
    combo->Dismiss();
    Yield();
    EXPECT_TRUE(chosen.empty());
}

// What used to go wrong: a reference the dictionary could not name was
// chosen as none or as element 0's id, and storing wrote that back.
TEST_F(IdComboTest, Reference_KeptUntilTheUserPicksAnId)
{
    ZEM_REQUIRE_GUI();
    Make();
    const struct
    {
        zemIdReference given;
        const char* shown;
    } cases[] = {{zemIdReference(9, 0), "ID 9, element 0"},
                 {zemIdReference(1, 2), "Flow rate (ID 1, element 2)"},
                 {zemIdReference(1, 0), "Flow rate"}};
    for (const auto& c : cases)
    {
        combo->SetSelectedReference(c.given, m);
        EXPECT_EQ(combo->GetValue(), c.shown);
        EXPECT_EQ(combo->GetSelectedReference(), c.given) << c.shown;
        // Opened and closed without a pick: still the reference given.
        combo->Popup();
        Yield();
        combo->Dismiss();
        Yield();
        EXPECT_EQ(combo->GetSelectedReference(), c.given) << c.shown;
    }
    EXPECT_TRUE(chosen.empty());

    // Picking the very id the kept element's number finds makes it that id.
    combo->SetSelectedReference(zemIdReference(1, 2), m);
    Click(Id("id_flow"));
    EXPECT_EQ(combo->GetSelectedReference(), zemIdReference(1, 0));
    EXPECT_EQ(combo->GetValue(), "Flow rate");
    EXPECT_EQ(chosen, (std::vector<zemIdType*>{Id("id_flow")}));
    // Set by an id, the combo keeps nothing.
    combo->SetSelectedReference(zemIdReference(9, 0), m);
    combo->SetSelectedId(Id("id_level"));
    EXPECT_EQ(combo->GetSelectedReference(), zemIdReference(5, 0));
}
