#include <memory>

#include <wx/stattext.h>

#include "ui/controls/zemCodedChoice.h"
#include "ui/controls/zemSerialSettings.h"
#include "zemPageFrameFixture.h"

using zemSerialSettingsGui = zemPageFrameTest;

TEST_F(zemSerialSettingsGui, SerialSettings_ChoicesShowStoredCodesAndKeepThoseTheyLack)
{
    zemSerialSettings serial(frame);
    EXPECT_EQ("Baud Rate:", serial.AddBaudRateLabel()->GetLabel());
    EXPECT_EQ("Parity:", serial.AddParityLabel()->GetLabel());
    zemCodedChoice* baud = serial.AddBaudRateCombo();
    zemCodedChoice* parity = serial.AddParityCombo();
    zemCodedChoice* stop = serial.AddStopBitsCombo();
    EXPECT_EQ(frame, baud->GetParent());
    EXPECT_EQ(-1, parity->GetSelection()) << "nothing selected after filling";
    EXPECT_EQ(Items(parity), (std::vector<wxString>{"None", "Odd", "Even", "Space", "Mark"}));

    // A code the list lacks is an entry of its own after the list's, showing
    // its number, and is what the choice gives back.
    const struct
    {
        zemCodedChoice* choice;
        uint32_t code;
        int row;
        const char* shown;
    } cases[] = {
        {baud, 19200, 6, "19.2 kbps"}, {baud, 115200, 8, "115200"}, {parity, 1, 2, "Even"}, {parity, 3, 4, "Mark"},
        {parity, 7, 5, "7"},           {stop, 1, 1, "2 Stop bits"}, {stop, 2, 2, "2"}};
    for (const auto& c : cases)
    {
        zemSerialSettings::SelectComboValue(c.choice, 1); // something else first
        zemSerialSettings::SelectComboValue(c.choice, c.code);
        EXPECT_EQ(c.row, c.choice->GetSelection()) << c.code;
        EXPECT_EQ(c.shown, c.choice->GetStringSelection()) << c.code;
        EXPECT_EQ(c.code, zemSerialSettings::GetComboValue(c.choice)) << c.code;
    }
    // Shown again, the code keeps its one entry; a listed code lets it go.
    zemSerialSettings::SelectComboValue(parity, 7);
    zemSerialSettings::SelectComboValue(parity, 7);
    EXPECT_EQ(6u, parity->GetCount());
    zemSerialSettings::SelectComboValue(parity, 2);
    EXPECT_EQ(Items(parity), (std::vector<wxString>{"None", "Odd", "Even", "Space", "Mark"}));
    zemSerialSettings::SelectComboValue(parity, 4);
    EXPECT_EQ(4u, zemSerialSettings::GetComboValue(parity));
    zemSerialSettings::SelectComboValue(nullptr, 4); // no choice: nothing happens
}
