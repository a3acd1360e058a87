/*
 * Checks zemIPAddressCtrl in a frame: how a 32-bit address is spread over its four text fields and
 * read back, which field texts make it invalid, and whether the fields are wide enough.
 */
#include <memory>

#include <wx/textctrl.h>

#include "ui/controls/zemIPAddressCtrl.h"
#include "zemPageFrameFixture.h"

using zemIPAddressCtrlGui = zemPageFrameTest;

TEST_F(zemIPAddressCtrlGui, IPAddressCtrl_FieldsAndValue)
{
    auto* control = new zemIPAddressCtrl(frame);
    EXPECT_FALSE(control->Validate()) << "the fields start empty";
    // The highest byte goes to field 0: 0xC0, 0xA8, 0x00, 0x01 read 192.168.0.1.
    control->SetAddress(0xC0A80001);
    EXPECT_EQ("192", control->GetField(0)->GetValue());
    EXPECT_EQ("168", control->GetField(1)->GetValue());
    EXPECT_EQ("0", control->GetField(2)->GetValue());
    EXPECT_EQ("1", control->GetField(3)->GetValue());
    EXPECT_TRUE(control->Validate());
    EXPECT_EQ(0xC0A80001u, control->GetAddress());
    // Address 0 is valid, unlike empty fields, and leaves the other three fields at 0 for the sum
    // below.
    control->SetAddress(0);
    EXPECT_TRUE(control->Validate());
    for (const char* bad : {"256", "-1", "", "12a"})
    {
        control->GetField(2)->SetValue(bad);
        EXPECT_FALSE(control->Validate()) << bad;
    }
    control->GetField(2)->SetValue("+12");
    EXPECT_TRUE(control->Validate());
    // Field 2 is the second lowest byte, so 12 there gives 12 * 256 = 3072.
    EXPECT_EQ(12u << 8, control->GetAddress());
}

TEST_F(zemIPAddressCtrlGui, IPAddressCtrl_EachFieldShowsThreeDigits)
{
    // Regression: fields of a fixed 30 pixels showed "19" of 192.
    auto* control = new zemIPAddressCtrl(frame);
    control->SetAddress(0xC0A8000A);
    frame->Layout();
    for (int i = 0; i < 4; ++i)
    {
        wxTextCtrl* field = control->GetField(i);
        // GetSizeFromTextSize adds the field's borders and margins to the width of three digits.
        const int needed = field->GetSizeFromTextSize(field->GetTextExtent("888").x).x;
        EXPECT_GE(field->GetSize().x, needed) << i;
    }
    EXPECT_GE(control->GetBestSize().x, 4 * control->GetField(0)->GetSize().x);
}
