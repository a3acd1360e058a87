/*
 * Checks the settings windows for gas chromatographs, which a Modbus master block creates
 * according to its type key. Open() makes a fresh block, sets the key and loads the window; the
 * tests then change controls, call Validate() and SaveSettings() and read the block's parameters.
 * Parameters are usually cleared before a save, so whatever is found afterwards was written by
 * that save. Messages go to a handler that collects them in shown, and the mask dialog is answered
 * by a hook.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "common/threads/zemMessageSeam.h"
#include "pages/hardware/zemChromatWindows.h"
#include "pages/hardware/zemModbusMasterWindows.h"
#include "setup/zemModbusMasterBlock.h"
#include "zemHardwarePagesFixture.h"

namespace
{
// Answers the mask dialog: first a text that is no mask, then `hardware1`.
class MaskAnswer : public wxModalDialogHook
{
public:
    wxString hardware1 = "255";
    int answer = wxID_OK;
    std::vector<bool> checks;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* masks = dynamic_cast<zemEditMaskDialog*>(dialog);
        // wxID_NONE lets another dialog run as usual. A different value becomes the result of
        // ShowModal() and the dialog is not shown, which is why Validate() is called by hand
        // below.
        if (!masks)
            return wxID_NONE;
        EXPECT_EQ(masks->GetTitle(), "Edit Masks...");
        EXPECT_EQ(masks->hardwareFields.size(), 2u);
        EXPECT_EQ(masks->softwareFields.size(), 10u);
        masks->hardwareFields[0]->ChangeValue("0xFF");
        checks.push_back(masks->Validate());
        masks->hardwareFields[0]->ChangeValue(hardware1);
        checks.push_back(masks->Validate());
        return answer;
    }
    void Exit(wxDialog*) override {}
};

class zemChromatWindowsTest : public zemHardwarePagesFixture
{
protected:
    void SetUp() override
    {
        zemHardwarePagesFixture::SetUp();
        zemInstallModbusMasterWindows();
        t->unit->SetStreamConfiguration(0x02020202, 0x02020202); // eight streams
        // The handler captures this, so TearDown() has to put the former one back before the
        // fixture is gone.
        m_previous = zemSetMessageHandler([this](const wxString& message, const wxString&, long) {
            shown.push_back(message);
            return wxOK;
        });
    }
    void TearDown() override
    {
        zemSetMessageHandler(m_previous);
        // The windows were created by the block and are children of the frame, so they are
        // destroyed before the block is freed.
        t->frame->DestroyChildren();
        m_block.reset();
        zemHardwarePagesFixture::TearDown();
    }
    zemChromatWindow* Open(const char* key)
    {
        // Frees the block of an earlier Open(), so the window made from it has to be destroyed
        // first.
        m_block.reset(static_cast<zemModbusMasterBlock*>(Current().CreateBlock(zemMakeTag("MBMA"))));
        m_block->SetPort(1);
        // Set before the window is created, because the key decides which controls it gets.
        m_block->SetMasterType(key);
        // Null when the key leads to another kind of window, so callers assert the result before
        // using it.
        auto* window = dynamic_cast<zemChromatWindow*>(m_block->CreateConfigWindow(t->frame));
        if (window)
            window->LoadSettings();
        return window;
    }

    std::unique_ptr<zemModbusMasterBlock> m_block;
    std::vector<wxString> shown;

private:
    zemMessageHandler m_previous;
};
} // namespace

// Five stream rows for a unit of up to eight streams lost GC_STREAM6 to 8 on
// every save.
TEST_F(zemChromatWindowsTest, Rows_OneChoicePerStreamAndTheModelsOwnRows)
{
    ASSERT_EQ(t->unit->GetStreamCount(), 8);
    struct
    {
        const char* key;
        bool splitCode;
        bool masksButton;
    } cases[] = {{"Daniels2251", true, false},
                 {"ABB8200", true, false},
                 {"SiemensMaxumII", false, false},
                 {"Daniels2350", true, true}};
    for (const auto& c : cases)
    {
        zemChromatWindow* window = Open(c.key);
        ASSERT_NE(window, nullptr) << c.key;
        EXPECT_EQ(window->GetStreamRows(), 8u) << c.key;
        EXPECT_EQ(window->GetSplitCodeField() != nullptr, c.splitCode) << c.key;
        EXPECT_EQ(window->FindWindow(zemChromatWindow::ID_CONFIGURE_MASKS) != nullptr, c.masksButton) << c.key;
        // Rows count from 0 and parameters from 1: row 7 is saved as GC_STREAM8.
        window->GetStreamChoice(7)->SetSelection(3);
        window->GetChromatIdField()->ChangeValue("7");
        ASSERT_TRUE(window->Validate()) << c.key << (shown.empty() ? "" : shown.back());
        m_block->ClearParameters();
        window->SaveSettings();
        for (int n = 1; n <= 8; ++n)
            EXPECT_TRUE(m_block->HasParameter(wxString::Format("GC_STREAM%d", n))) << c.key << n;
        EXPECT_EQ(m_block->GetParameter("GC_STREAM8", ""), "3");
        EXPECT_EQ(m_block->GetParameter("CHROMAT_ID", ""), "7");
        // USE_GC_STATUS is expected exactly for the models without the masks button.
        EXPECT_EQ(m_block->HasParameter("USE_GC_STATUS"), !c.masksButton) << c.key;
        // Goes up to the zemValidatedPage base and from there across to wxWindow. The window must
        // be gone before the next Open() replaces its block.
        dynamic_cast<wxWindow*>(static_cast<zemValidatedPage*>(window))->Destroy();
    }
}

// Stored values the choices lack used to show as the first entries and be
// saved as them; they show their numbers or letters and are saved back.
TEST_F(zemChromatWindowsTest, StoredValuesTheChoicesLackAreShownAndSavedBack)
{
    zemChromatWindow* window = Open("Daniels2251");
    ASSERT_NE(window, nullptr);
    m_block->SetParameterInt("CHROMAT_TIME", 10);
    m_block->SetParameter("CHROMAT_CONFIG", "c");
    m_block->SetParameterInt("GC_STREAM3", 12);
    // Open() has already loaded the window once; the values set since then appear only after a
    // second load.
    window->LoadSettings();
    EXPECT_EQ(window->GetReadIntervalChoice()->GetStringSelection(), "10");
    EXPECT_EQ(window->GetConfigChoice()->GetStringSelection(), "c");
    EXPECT_EQ(window->GetStreamChoice(2)->GetStringSelection(), "12");
    ASSERT_TRUE(window->Validate()) << (shown.empty() ? "" : shown.back());
    m_block->ClearParameters();
    window->SaveSettings();
    EXPECT_EQ(m_block->GetParameter("CHROMAT_TIME", ""), "10");
    EXPECT_EQ(m_block->GetParameter("CHROMAT_CONFIG", ""), "c");
    EXPECT_EQ(m_block->GetParameter("GC_STREAM3", ""), "12");

    // The user's pick replaces them.
    window->GetConfigChoice()->SetSelection(1);
    // The first interval is saved as "1" and the second configuration as "b", so nothing of the
    // kept "10" and "c" may remain.
    window->GetReadIntervalChoice()->SetSelection(0);
    m_block->ClearParameters();
    window->SaveSettings();
    EXPECT_EQ(m_block->GetParameter("CHROMAT_TIME", ""), "1");
    EXPECT_EQ(m_block->GetParameter("CHROMAT_CONFIG", ""), "b");
    dynamic_cast<wxWindow*>(static_cast<zemValidatedPage*>(window))->Destroy();
}

TEST_F(zemChromatWindowsTest, Validate_TheFirstBadFieldsMessage)
{
    zemChromatWindow* window = Open("Daniels2350");
    ASSERT_NE(window, nullptr);
    // Digits followed by letters are refused as a whole and not read as 12.
    window->GetChromatIdField()->ChangeValue("12abc");
    EXPECT_FALSE(window->Validate());
    EXPECT_EQ(shown, std::vector<wxString>{"Chromat ID must be between 1 and 255!"});
}

TEST_F(zemChromatWindowsTest, Masks_EditedInTheDialogReachTheParametersOnSave)
{
    zemChromatWindow* window = Open("Daniels2350");
    ASSERT_NE(window, nullptr);
    MaskAnswer answer;
    answer.Register();
    // Sends the button event straight to the window. The handler runs at once and the hook answers
    // its dialog, so the masks can be checked as soon as press() returns.
    auto press = [&] {
        wxCommandEvent click(wxEVT_BUTTON, zemChromatWindow::ID_CONFIGURE_MASKS);
        click.SetEventObject(window->FindWindow(zemChromatWindow::ID_CONFIGURE_MASKS));
        window->GetEventHandler()->ProcessEvent(click);
    };
    answer.answer = wxID_CANCEL;
    // A valid mask, so only the Cancel answer can be the reason that it is dropped. The held mask
    // stays 4294967295, which is 32 set bits.
    answer.hardware1 = "1";
    press();
    EXPECT_EQ(window->GetHeld().hardwareMasks[0], 4294967295u) << "Cancel keeps the masks";
    answer.answer = wxID_OK;
    answer.hardware1 = "255";
    press();
    answer.Unregister();
    // Two checks for each press: "0xFF" fails both times, then "1" and "255" pass. That also
    // explains the two messages below.
    EXPECT_EQ(answer.checks, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(shown, std::vector<wxString>(2, "Please enter a valid number!"));
    EXPECT_FALSE(m_block->HasParameter("HARDWARE_MASK_1")) << "only a save writes them";
    m_block->ClearParameters();
    window->SaveSettings();
    EXPECT_EQ(m_block->GetParameter("HARDWARE_MASK_1", ""), "255");
    // This mask was not edited, so it is saved with its 32 bits set. The names run from 1, hence
    // no SOFTWARE_MASK_0.
    EXPECT_EQ(m_block->GetParameter("SOFTWARE_MASK_10", ""), "4294967295");
    EXPECT_FALSE(m_block->HasParameter("SOFTWARE_MASK_0"));
}
