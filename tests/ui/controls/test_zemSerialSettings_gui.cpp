#include <memory>

#include <wx/stattext.h>

#include "ui/controls/zemSerialSettings.h"
#include "zemPageFrameFixture.h"

using zemSerialSettingsGui = zemPageFrameTest;

TEST_F(zemSerialSettingsGui, SerialSettings_ChoicesSelectStoredCodesOrTheirFirstEntry)
{
    zemSerialSettings serial(frame);
    EXPECT_EQ("Baud Rate:", serial.AddBaudRateLabel()->GetLabel());
    EXPECT_EQ("Parity:", serial.AddParityLabel()->GetLabel());
    wxComboBox* baud = serial.AddBaudRateCombo();
    wxComboBox* parity = serial.AddParityCombo();
    wxComboBox* stop = serial.AddStopBitsCombo();
    EXPECT_EQ(frame, baud->GetParent());
    EXPECT_EQ(-1, parity->GetSelection()) << "nothing selected after filling";
    EXPECT_EQ(Items(parity), (std::vector<wxString>{"None", "Odd", "Even", "Space", "Mark"}));

    const struct
    {
        wxComboBox* choice;
        uint32_t code;
        int row;
    } cases[] = {{baud, 19200, 6}, {baud, 115200, 0}, {parity, 1, 2}, {parity, 3, 4},
                 {parity, 7, 0},   {stop, 1, 1},      {stop, 2, 0}};
    for (const auto& c : cases)
    {
        zemSerialSettings::SelectComboValue(c.choice, 1); // something else first
        zemSerialSettings::SelectComboValue(c.choice, c.code);
        EXPECT_EQ(c.row, c.choice->GetSelection()) << c.code;
    }
    zemSerialSettings::SelectComboValue(parity, 4);
    EXPECT_EQ(4u, zemSerialSettings::GetComboValue(parity));
    zemSerialSettings::SelectComboValue(nullptr, 4); // no choice: nothing happens
}
