#include <gtest/gtest.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "ui/controls/zemLimitedTextCtrl.h"
#include "zemPageFrameFixture.h"

namespace
{
using zemLimitedTextCtrlGui = zemPageFrameTest;

// Inserts at the caret as typing does: GTK refuses an insertion past the
// native limit whole.
void Type(wxTextCtrl* field, const wxString& text)
{
    for (wxUniChar c : text)
        field->WriteText(wxString(c));
}

// Regression: the limit was set on the native field, which refused a longer
// stored text whole (and cut it when the limit came after the text).
TEST_F(zemLimitedTextCtrlGui, LimitedText_ALongerTextIsShownWholeAndMayOnlyShrink)
{
    const wxString stored(39, 'c');
    const struct
    {
        const char* how;
        std::function<zemLimitedTextCtrl*()> make;
    } roads[] = {
        {"ShowStored",
         [&] {
             auto* field = new zemLimitedTextCtrl(frame, wxID_ANY, 31);
             field->ShowStored(stored);
             return field;
         }},
        {"constructor, limit after",
         [&] {
             auto* field = new zemLimitedTextCtrl(frame, wxID_ANY, 0, stored);
             field->SetMaxLength(31);
             return field;
         }},
        {"password, over a shorter text",
         [&] {
             auto* field =
                 new zemLimitedTextCtrl(frame, wxID_ANY, 31, "short", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
             field->ShowStored(stored);
             return field;
         }},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.how);
        zemLimitedTextCtrl* field = road.make();
        EXPECT_EQ(field->GetValue(), stored);
        EXPECT_FALSE(field->IsEdited());
        EXPECT_EQ(field->GetValueToStore(), stored);
        field->SetInsertionPointEnd();
        Type(field, "x");
        EXPECT_EQ(field->GetValue(), stored) << "no character is added to a text past the limit";
        field->Remove(38, 39);
        EXPECT_TRUE(field->IsEdited());
        EXPECT_EQ(field->GetValueToStore(), wxString(38, 'c'));
        Type(field, "x");
        EXPECT_EQ(field->GetValue(), wxString(38, 'c')) << "a shortened text does not grow back";
        field->Remove(29, 38);
        Type(field, "xyz");
        EXPECT_EQ(field->GetValueToStore(), wxString(29, 'c') + "xy");
        field->Destroy();
    }
}

TEST_F(zemLimitedTextCtrlGui, LimitedText_TypingStopsAtTheLimitAndAnUneditedTextComesBackAsSet)
{
    auto* field = new zemLimitedTextCtrl(frame, wxID_ANY, 9);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(field, 0, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    field->SetFocus();
    wxYield();
    wxUIActionSimulator typing;
    typing.Text("abcdefghijkl");
    wxYield();
    EXPECT_EQ(field->GetValue(), "abcdefghi");
    EXPECT_EQ(field->GetValueToStore(), "abcdefghi");

    // What the field cannot show as it was set (a line end in a single line
    // field) comes back as it was set while the user leaves it alone.
    const wxString odd = wxString("ab\tc\nd") + wxUniChar(0) + "e";
    field->ShowStored(odd);
    EXPECT_FALSE(field->IsEdited());
    EXPECT_EQ(field->GetValueToStore(), odd);
    // Any other change of the text is an edit, also one the program makes
    // for the user; a text set longer than the limit is shown whole too.
    field->ChangeValue(wxString(12, 'z'));
    EXPECT_TRUE(field->IsEdited());
    EXPECT_EQ(field->GetValueToStore(), wxString(12, 'z'));
}
} // namespace
