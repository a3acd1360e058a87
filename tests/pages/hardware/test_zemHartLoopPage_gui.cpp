/*
 * Drives the HART loop page through its controls and handlers, then compares the page with the
 * loop object behind it. Edits reach the loop by two paths: Store writes the numbers and the shown
 * transmitter, while choosing another transmitter writes the one being left. Several tests
 * therefore depend on the order in which transmitter and option are chosen. The rest cover
 * validation, read-only mode, printing, chooser width and a setup that is read again while the
 * page is open.
 */
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "common/html/zemHtmlHelper.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdLists.h"
#include "pages/hardware/zemHartLoopPage.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "zemHardwarePagesFixture.h"

namespace
{
class zemHartLoopPageTest : public zemHardwarePagesFixture
{
protected:
    void SetUp() override
    {
        // The base set-up must run first, because the loop below is reached through the stage it
        // provides.
        zemHardwarePagesFixture::SetUp();
        // Every transmitter has ids of its own to lose.
        for (int i = 0; i < Loop().GetTransmitterCount(); ++i)
            for (int n = 0; n < 4; ++n)
                Loop().GetTransmitter(i)->SetId(n, zemIdReference(uint16_t(100 + i), uint16_t(n)));
    }
    zemHartLoopPage* Open(bool readOnly = false)
    {
        return Host<zemHartLoopPage>(16, "zemHartLoopPage", "Hart Loops", readOnly);
    }
    // Fetched from the stage on every call and never kept, so after the setup is read again the
    // tests look at the current block.
    zemHartLoop& Loop() { return *Stage().GetHartLoop(); }
    static void ChooseTransmitter(zemHartLoopPage* page, int index)
    {
        // SetSelection sends no event in wxWidgets, so the handler has to be called by hand with a
        // matching event.
        page->GetTransmitterChoice()->SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, zemHartLoopPage::ID_TRANSMITTER);
        page->OnTransmitterSelected(event);
    }
    static void ChooseOption(zemHartLoopPage* page, const wxString& text)
    {
        page->GetOptionsChoice()->SetStringSelection(text);
        wxCommandEvent event(wxEVT_COMBOBOX, zemHartLoopPage::ID_OPTIONS);
        page->OnOptionSelected(event);
    }
    bool Cleared(int transmitter)
    {
        // One id that differs from a default reference is enough to count as not cleared. SetUp
        // gives every transmitter distinct ids, so true means that something reset them.
        for (int n = 0; n < 4; ++n)
            if (Loop().GetTransmitter(transmitter)->GetId(n) != zemIdReference())
                return false;
        return true;
    }
    static bool FieldsEnabled(zemHartLoopPage* page)
    {
        // The first and last value choosers stand for all four.
        return page->GetAddressText()->IsEnabled() && page->GetValueChooser(0)->IsEnabled() &&
               page->GetValueChooser(3)->IsEnabled();
    }
};

TEST_F(zemHartLoopPageTest, Validate_RetriesAndBurstTimeoutFromZeroToFifteen)
{
    const struct
    {
        const char* retries;
        const char* timeout;
        bool valid;
        bool retriesFocused;
    } cases[] = {{"15", "0", true, false},
                 {"16", "2", false, true},
                 {"x", "2", false, true},
                 {"", "2", false, true},
                 {"3", "16", false, false}};
    auto* page = Open();
    for (const auto& c : cases)
    {
        page->GetRetriesText()->SetValue(c.retries);
        page->GetBurstTimeoutText()->SetValue(c.timeout);
        // Focus starts on a field that is never the expected one, so finding it on retries or
        // timeout shows that Validate moved it.
        page->GetAddressText()->SetFocus();
        zemMessageRecorder messages;
        EXPECT_EQ(page->Validate(), c.valid) << c.retries << "/" << c.timeout;
        // Lets pending events run before the focus is examined.
        wxYield();
        if (c.valid)
        {
            EXPECT_TRUE(messages.Boxes().empty());
            continue;
        }
        // Exactly one box is expected, and the assertion also guards the index into the list
        // below.
        ASSERT_EQ(messages.Boxes().size(), 1u);
        EXPECT_EQ(messages.Boxes()[0].message, "Please enter a number between 0 and 15!");
        wxTextCtrl* focused = c.retriesFocused ? page->GetRetriesText() : page->GetBurstTimeoutText();
        EXPECT_EQ(wxWindow::FindFocus(), focused) << c.retries << "/" << c.timeout;
    }
}

TEST_F(zemHartLoopPageTest, Store_WritesNumbersAndTheShownTransmitter)
{
    zemIdType* pressure = AddChoosable(7003, "id_test_pressure", 0x100);
    auto* page = Open();
    EXPECT_EQ(page->GetRetriesText()->GetValue(), "3");
    EXPECT_EQ(page->GetBurstTimeoutText()->GetValue(), "2");
    EXPECT_EQ(page->GetTransmitterChoice()->GetCount(), 3u);
    EXPECT_EQ(page->GetTransmitterChoice()->GetString(2), "Transmitter 3");

    page->GetRetriesText()->SetValue("15");
    page->GetBurstTimeoutText()->SetValue("9");
    // 300 does not fit in a byte: 300 - 256 = 44 is what the transmitter receives.
    page->GetAddressText()->SetValue("300"); // low 8 bits
    page->GetValueChooser(1)->SetSelectedId(pressure);
    ChooseTransmitter(page, 1); // leaving transmitter 1 writes it
    EXPECT_EQ(Loop().GetTransmitter(0)->GetAddress(), 44);
    EXPECT_EQ(Loop().GetTransmitter(0)->GetId(1), pressure->GetReference());
    page->GetAddressText()->SetValue("x12");
    // Validation passes although the address is "x12"; that text has no leading number and is
    // stored as 0.
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Loop().GetTransmitter(1)->GetAddress(), 0);
    EXPECT_EQ(page->GetShownTransmitter(), Loop().GetTransmitter(1));
    EXPECT_EQ(Loop().GetRetries(), 15);
    EXPECT_EQ(Loop().GetBurstModeTimeout(), 9);
}

TEST_F(zemHartLoopPageTest, BurstMode_ChosenOnTheFirstClearsTheOthersAtOnce)
{
    auto* page = Open();
    ChooseOption(page, "Burst mode");
    // The loop already holds the new mode here, although Store was never called.
    EXPECT_EQ(Loop().GetBurstMode(), 1);
    EXPECT_FALSE(Cleared(0));
    EXPECT_TRUE(Cleared(1));
    EXPECT_TRUE(Cleared(2));
    EXPECT_TRUE(FieldsEnabled(page));
    ChooseTransmitter(page, 2);
    EXPECT_FALSE(FieldsEnabled(page));
}

TEST_F(zemHartLoopPageTest, BurstMode_ChosenOnAnotherClearsItWhenItIsLeft)
{
    auto* page = Open();
    ChooseTransmitter(page, 1);
    ChooseOption(page, "Burst mode");
    EXPECT_FALSE(FieldsEnabled(page));
    EXPECT_EQ(page->GetValueChooser(0)->GetSelectedId(), Ids().GetNoneId());
    // The chooser shows the none id, but the loop keeps the old ids until the selection moves
    // away. Transmitter 3 keeps its ids even after that, unlike when the mode is chosen on the
    // first transmitter.
    EXPECT_FALSE(Cleared(1)); // not yet written
    EXPECT_FALSE(Cleared(2));
    ChooseTransmitter(page, 0);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(Loop().GetTransmitter(1)->GetId(n), Ids().GetNoneId()->GetReference());
    EXPECT_FALSE(Cleared(2));
    EXPECT_TRUE(FieldsEnabled(page));
}

TEST_F(zemHartLoopPageTest, Options_StoredByteShownAndAnUnknownOneKept)
{
    // 3 and 6 have no name, so the page shows the bare number and must write it back unchanged.
    // Bit 0 still counts in them: 3 disables the fields of the second transmitter, 6 leaves them
    // enabled.
    const struct
    {
        uint8_t stored;
        const char* shown;
        uint8_t written;
    } cases[] = {{0, "Master 1", 0}, {2, "Master 2", 2}, {1, "Burst mode", 1}, {3, "3", 3}, {6, "6", 6}};
    for (const auto& c : cases)
    {
        Loop().SetBurstMode(c.stored);
        auto* page = Open();
        EXPECT_EQ(page->GetOptionsChoice()->GetStringSelection(), c.shown) << int(c.stored);
        ChooseTransmitter(page, 1);
        // In burst mode (bit 0) only the first transmitter has settings.
        EXPECT_EQ(FieldsEnabled(page), (c.stored & 1) == 0) << int(c.stored);
        page->Store();
        EXPECT_EQ(Loop().GetBurstMode(), c.written) << int(c.stored);
        // Each pass opens a new page, so the next stored byte is read from the loop afresh.
        page->DestroyPage();
    }
}

TEST_F(zemHartLoopPageTest, ReadOnly_NeitherChoiceChangesTheLoop)
{
    auto* page = Open(true);
    page->GetAddressText()->SetValue("77");
    ChooseTransmitter(page, 1);
    ChooseOption(page, "Burst mode");
    // Going back and forth would write both transmitters on an editable page, so this covers the
    // write on leaving as well as Store.
    ChooseTransmitter(page, 0);
    page->Store();
    EXPECT_EQ(Loop().GetBurstMode(), 0);
    EXPECT_EQ(Loop().GetTransmitter(0)->GetAddress(), 0);
    EXPECT_FALSE(Cleared(1));
    // SetUp gave transmitter index 1 the reference (100 + 1, n), so its third id is still (101,
    // 2).
    EXPECT_EQ(Loop().GetTransmitter(1)->GetId(2), zemIdReference(101, 2));
}

TEST_F(zemHartLoopPageTest, Print_OptionNumbersAndEveryTransmitter)
{
    Loop().SetBurstMode(2);
    Loop().SetRetries(4);
    Loop().GetTransmitter(2)->SetAddress(9);
    auto* page = Open();
    const auto rows = Printed(page);
    // Four rows come first, then eight for each of the three transmitters. The block for index 2
    // thus starts at row 4 + 2 * 8 = 20 with its title, followed by the address at 21 and the four
    // ids at 22 to 25.
    ASSERT_EQ(rows.size(), 4u + 3 * 8);
    EXPECT_EQ(rows[0], (std::vector<wxString>{"Option:", "Master 2"}));
    EXPECT_EQ(rows[1], (std::vector<wxString>{"Loop Retries:", "4"}));
    EXPECT_EQ(rows[2], (std::vector<wxString>{"Burst Timeout:", "2"}));
    EXPECT_EQ(rows[4 + 16], (std::vector<wxString>{"Transmitter 3"}));
    EXPECT_EQ(rows[4 + 17], (std::vector<wxString>{"Short Address:", "9", ""}));
    EXPECT_EQ(rows[4 + 18][0], "ID 1:");
    EXPECT_EQ(rows[4 + 21][0], "ID 4:");
}

// Regression: the value choosers kept their default width and cut the names of the ids they offer.
TEST_F(zemHartLoopPageTest, ValueChoosers_ShowTheLongestOfferedNameWhole)
{
    zemHartLoopPage* page = Open();
    zemIdFilter values;
    // Must select the same ids that the choosers offer, otherwise the widest name measured here
    // says nothing about them.
    values.includeLow = 0x100;
    const std::vector<zemIdType*> offered = t->Ids().GetIdLists().CollectIds(values, wxString());
    // With fewer than two names there would be no longest one to compare, so the test stops here.
    ASSERT_GE(offered.size(), 2u);
    zemHtmlHelper measure;
    int widest = 0;
    for (zemIdType* id : offered)
    {
        measure.SetText(zemIdFormat::GetFullName(*id));
        widest = std::max(widest, measure.GetBestSize().x);
    }
    for (int n = 0; n < 4; ++n)
    {
        zemIDComboBox* chooser = page->GetValueChooser(n);
        // GetSizeFromTextSize adds the control's own borders and button to the text width. The
        // minimum size is checked too, since a later layout could otherwise shrink the chooser
        // again.
        EXPECT_GE(chooser->GetSize().x, chooser->GetSizeFromTextSize(widest).x) << n;
        EXPECT_GE(chooser->GetMinSize().x, chooser->GetSizeFromTextSize(widest).x) << n;
    }
}

} // namespace

namespace
{
// Regression: the page kept the loop and the shown transmitter of the HARD
// block it was opened on; a read of the setup replaced and freed that block,
// and the next store wrote into freed memory.
TEST_F(zemHartLoopPageTest, SetupReadAgainWhileShown_TheStoreReachesTheNewBlock)
{
    ReadSetupBack();
    auto* page = Open();
    ChooseTransmitter(page, 1);
    Loop().SetRetries(4); // changed on another PC
    // Replaces the block under the open page; every Loop() call after this returns the new one.
    ReadSetupBack();
    page->GetRetriesText()->SetValue("9");
    page->GetAddressText()->SetValue("12");
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Loop().GetRetries(), 9);
    EXPECT_EQ(Loop().GetTransmitter(1)->GetAddress(), 12);
    // The page must still show the second transmitter, but as the object in the new block.
    EXPECT_EQ(page->GetShownTransmitter(), Loop().GetTransmitter(1));
}
} // namespace
