/*
 * Tests the form that carries four ultrasonic meter settings as text between a window and a master
 * block. Load fills it from the block's parameters, Check returns the message of the first bad
 * field or an empty text, and Save writes back what is numeric.
 */
#include <gtest/gtest.h>

#include "modbus/zemUltrasonicForm.h"
#include "zemMasterBlockFixture.h"

namespace
{
using UltrasonicFormTest = zemMasterBlockTestOf<zemTestSetupUnit>;
} // namespace

TEST_F(UltrasonicFormTest, Load_DefaultsAndStoredValues)
{
    zemUltrasonicForm form;
    form.Load(*m_block);
    EXPECT_EQ(std::vector<wxString>({form.interpacketDelay, form.timeout, form.retries, form.modbusId}),
              std::vector<wxString>({"100", "2000", "3", "1"}));
    m_block->SetParameter("MODBUS_ID", "17");
    // A stored text that is no number loads as the default, 2000, just like a missing parameter.
    m_block->SetParameter("TIMEOUT", "soon");
    form.Load(*m_block);
    EXPECT_EQ(form.modbusId, "17");
    EXPECT_EQ(form.timeout, "2000");
}

TEST_F(UltrasonicFormTest, Check_FirstFailingFieldInOrder)
{
    // Check goes through timeout, retries, interpacket delay, then Modbus ID, which is not the
    // order of the fields. The third case has four bad fields and reports the timeout. Zero passes
    // everywhere but in the ID.
    struct
    {
        const char* delay;
        const char* timeout;
        const char* retries;
        const char* id;
        const char* message;
    } cases[] = {
        {"0", "0", "0", "255", ""},
        {"100", "2000", "3", "1", ""},
        {"x", "-1", "x", "0", "Timeout must be a number greater or equal to zero"},
        {"x", "0", "1.5", "0", "Retries must be a number greater or equal to zero"},
        {"-3", "0", "0", "0", "Interpacket delay must be a number greater or equal to zero"},
        {"0", "0", "0", "0", "Modbus ID must be between 1 and 255!"},
        {"0", "0", "0", "256", "Modbus ID must be between 1 and 255!"},
        {"0", "0", "0", "abc", "Modbus ID must be between 1 and 255!"},
        {"0", "0", "0", "1.5", "Modbus ID must be between 1 and 255!"},
    };
    for (const auto& c : cases)
    {
        const zemUltrasonicForm form{c.delay, c.timeout, c.retries, c.id};
        EXPECT_EQ(form.Check(), c.message) << c.delay << " " << c.timeout << " " << c.retries << " " << c.id;
    }
}

// A type change saves the old window without validating: a text that is no
// number used to be stored as 0.
TEST_F(UltrasonicFormTest, Save_WritesOnlyNumbers)
{
    const zemUltrasonicForm form{"50", "abc", "2", "1.5"};
    form.Save(*m_block);
    // The fallback "-" tells a missing parameter from a stored one.
    EXPECT_EQ(m_block->GetParameter("INTERPACKET_DELAY", "-"), "50");
    EXPECT_EQ(m_block->GetParameter("RETRIES", "-"), "2");
    // A rejected field leaves no parameter behind, so a later Load would give its default.
    EXPECT_FALSE(m_block->HasParameter("TIMEOUT"));
    EXPECT_FALSE(m_block->HasParameter("MODBUS_ID"));
    EXPECT_EQ(m_block->GetParameters()[0].kind, 1);
}
