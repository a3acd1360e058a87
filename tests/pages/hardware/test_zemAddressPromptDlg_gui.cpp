/*
 * Checks that the address prompt accepts only whole numbers within its limits, leaves a refused
 * text in the field and names the limits in one message. The first part calls Validate() on
 * dialogs that are never shown; the second runs ShowModal() with an answer prepared beforehand and
 * reads the result.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "pages/hardware/zemAddressPromptDlg.h"
#include "zemDialogAnswer.h"
#include "zemTestSupport.h"

TEST(zemAddressPromptDlg, RefusesWhatIsNoNumberInTheRangeAndKeepsTheText)
{
    ZEM_REQUIRE_GUI();
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "owner");
    // Both limits belong to the range: 65536 is refused when the maximum is 65535 and accepted
    // when it is 65536.
    const struct
    {
        int minimum, maximum;
        const char* text;
        bool ok;
    } cases[] = {
        {0, 65535, "65535", true}, {0, 65535, "65536", false}, {0, 65535, "", false},     {0, 65535, "-1", false},
        {0, 65535, "12a", false},  {1, 65536, "0", false},     {1, 65536, "65536", true},
    };
    for (const auto& c : cases)
    {
        zemAddressPromptDlg dialog(frame, 7, "Enter an address...", "Address:", c.minimum, c.maximum);
        EXPECT_EQ(dialog.GetNumberField()->GetValue(), "7");
        dialog.GetNumberField()->SetValue(c.text);
        // Made anew on each pass, so the count below covers this one Validate() only.
        zemMessageRecorder boxes;
        EXPECT_EQ(dialog.Validate(), c.ok) << c.text;
        EXPECT_EQ(dialog.GetNumberField()->GetValue(), c.text);
        if (c.ok)
            EXPECT_TRUE(boxes.Boxes().empty());
        else
        {
            ASSERT_EQ(boxes.Boxes().size(), 1u) << c.text;
            EXPECT_EQ(boxes.Boxes()[0].message,
                      wxString::Format("Please enter a valid number between %d and %d!", c.minimum, c.maximum));
        }
    }

    // Shown modally, the dialog is answered by the test.
    zemDialogAnswer<zemAddressPromptDlg> answer([](zemAddressPromptDlg& d) {
        d.GetNumberField()->SetValue("40");
        return wxID_OK;
    });
    zemAddressPromptDlg dialog(frame, 0, "Enter an address...", "Address:", 0, 65535);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.GetValue(), 40);
    EXPECT_EQ(answer.titles, std::vector<wxString>{"Enter an address..."});
    // A top-level window is only queued for deletion here, so the dialog on the stack is gone
    // before its parent.
    frame->Destroy();
}
