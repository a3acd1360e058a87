/*
 * Tests the "Date / Time" page against the "TIME" block and the preset value that also holds the
 * contract hour. Most tests set the block, open the page, act on its controls, call Store and read
 * the block again. The stored source decides how the page behaves: with the PC it follows the
 * clock on a timer, with "don't send" it keeps the stored time, and with custom settings it lets
 * the user edit. Where time matters, a test clock is created before the page opens, so that time
 * moves on under the test's control.
 */
#include <gtest/gtest.h>
#include <wx/calctrl.h>
#include <wx/combobox.h>
#include <wx/generic/calctrlg.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>

#include "pages/general/zemDateTimePage.h"
#include "pages/zemPageSupport.h"
#include "setup/zemDateTimeBlock.h"
#include "setup/zemPresetDataBlock.h"
#include "zemGeneralPagesFixture.h"

namespace
{
class zemDateTimePageTest : public zemGeneralPagesFixture
{
protected:
    zemDateTimePage* Open() { return Host<zemDateTimePage>(5, "zemDateTimePage", "Date / Time"); }
    zemDateTimeBlock* Block() { return Find<zemDateTimeBlock>("TIME"); }
    static void DropBlock(zemSetupData& setup)
    {
        if (zemSetupBlock* old = setup.FindBlock(zemMakeTag("TIME")))
        {
            // The block is taken out of the setup before it is deleted, so the setup does not keep
            // a pointer to freed memory.
            setup.RemoveBlock(old);
            delete old;
        }
    }
    // As a user picking the entry: the choice sends its event.
    static void Choose(zemCodedChoice* choice, int code)
    {
        // The code must be one the choice offers; otherwise nothing is picked and no event is
        // sent.
        ASSERT_TRUE(zemSelectCode(choice, code));
        wxCommandEvent picked(wxEVT_COMBOBOX, choice->GetId());
        picked.SetEventObject(choice);
        picked.SetInt(choice->GetSelection());
        choice->GetEventHandler()->ProcessEvent(picked);
    }
    static void Tick(zemDateTimePage* page)
    {
        // Runs the page's timer handler at once, without waiting for a period. The event needs a
        // non-const timer, hence the cast.
        wxTimerEvent tick(const_cast<wxTimer&>(page->GetTimer()));
        page->GetEventHandler()->ProcessEvent(tick);
    }
    static bool DateControlsEnabled(zemDateTimePage* page)
    {
        // False means that at least one of the four controls is disabled, not that all of them
        // are.
        return page->GetCalendar()->IsEnabled() && page->GetHourChoice()->IsEnabled() &&
               page->GetMinuteChoice()->IsEnabled() && page->GetSecondChoice()->IsEnabled();
    }
    // What the page can show: whole seconds.
    static wxDateTime Seconds(const wxDateTime& time)
    {
        wxDateTime whole = time;
        whole.SetMillisecond(0);
        return whole;
    }
    uint8_t StoredContractHour()
    {
        zemIdType* id = t->Ids().FindByName("id_tpv_contract_time", true);
        // The value is looked up in a clone, so reading it leaves the setup's own preset block
        // untouched. The clone is freed on return.
        std::unique_ptr<zemSetupBlock> copy(Find<zemPresetDataBlock>("PRST")->Clone());
        return dynamic_cast<zemPresetDataBlock*>(copy.get())->GetValue(id)->GetUChar();
    }
    // This is 4 March 2020, 05:06:07. It has no milliseconds, so it can be compared with the shown
    // time directly.
    const wxDateTime stored{wxDateTime(4, wxDateTime::Mar, 2020, 5, 6, 7)};
};

TEST_F(zemDateTimePageTest, Page_AddsAMissingTimeBlockAndOffersTheListedEntries)
{
    DropBlock(Current());
    auto* page = Open();
    // The block is there as soon as the page is open, before a Store.
    ASSERT_NE(Block(), nullptr);
    EXPECT_EQ(page->GetSourceChoice()->GetId(), zemDateTimePage::ID_SOURCE);
    EXPECT_EQ(page->GetSourceChoice()->GetCount(), 3u);
    EXPECT_EQ(page->GetFormatChoice()->GetCount(), 12u);
    EXPECT_EQ(page->GetHourChoice()->GetString(23), "23");
    EXPECT_EQ(page->GetMinuteChoice()->GetCount(), 60u);
    EXPECT_EQ(page->GetContractChoice()->GetString(0), "00:00");
    EXPECT_EQ(page->GetNotebook()->GetPageText(1), "Contract Time");
    EXPECT_TRUE(page->GetCalendar()->HasFlag(wxCAL_SHOW_HOLIDAYS));
    EXPECT_TRUE(page->GetCalendar()->HasFlag(wxCAL_SUNDAY_FIRST));
}

TEST_F(zemDateTimePageTest, FormatsAndContractHour_SurviveExtractAndStore)
{
    for (const zemDateTimeChoice& format : zemDateTimeFormats())
    {
        Block()->SetDateTimeFormat(uint8_t(format.code));
        // The remainder turns the format code into a valid hour that varies from format to format;
        // code 130, for instance, gives 130 - 120 = 10.
        Block()->SetContractTime(uint8_t(format.code % 24));
        auto* page = Open();
        EXPECT_EQ(page->GetFormatChoice()->GetStringSelection(), format.text);
        EXPECT_TRUE(page->Validate());
        Block()->SetDateTimeFormat(200); // Store must write the shown code back
        Block()->SetContractTime(0);
        page->Store();
        EXPECT_EQ(Block()->GetDateTimeFormat(), format.code);
        EXPECT_EQ(StoredContractHour(), format.code % 24) << format.text;
        // The page is closed at the end of each pass, so the next one opens a new page that reads
        // the changed block.
        page->DestroyPage();
    }
}

TEST_F(zemDateTimePageTest, ContractHour_SevenShowsAsSevenOClockAndAChangeIsStored)
{
    Block()->SetContractTime(7);
    auto* page = Open();
    EXPECT_EQ(page->GetContractChoice()->GetStringSelection(), "07:00");
    // The entries start with "00:00" at index 0, so index 18 is 18:00.
    page->GetContractChoice()->SetSelection(18);
    page->Store();
    EXPECT_EQ(StoredContractHour(), 18);
    // Store has to write the hour to both places: the preset value and the "TIME" block.
    EXPECT_EQ(Block()->GetContractTime(), 18);
}

TEST_F(zemDateTimePageTest, SourcePC_DisablesTheControlsAndFollowsTheClockOnEveryTick)
{
    zemTestClock clock;
    // The stored time lies in 2020, so the page can match the clock only if it ignores the stored
    // time for this source.
    Block()->SetDateTime(stored, zemDateTimeBlock::SOURCE_PC);
    auto* page = Open();
    EXPECT_FALSE(DateControlsEnabled(page));
    EXPECT_TRUE(page->GetTimer().IsRunning());
    EXPECT_EQ(page->GetTimer().GetInterval(), zemDateTimePage::TIMER_PERIOD_MS);
    EXPECT_EQ(page->GetShownDateTime(), Seconds(clock.Now()));

    // The step is two days, one hour, one minute and one second (3661 s), so the date and all
    // three time boxes have to change.
    clock.Advance((2 * 24 * 3600 + 3661) * 1000);
    Tick(page);
    EXPECT_EQ(page->GetShownDateTime(), Seconds(clock.Now()));

    const wxDateTime shown = page->GetShownDateTime();
    clock.Advance(5000); // storing saves the time last shown, not a newer one
    page->Store();
    EXPECT_EQ(Block()->GetDateTime(), shown);
    EXPECT_EQ(Block()->GetSource(), zemDateTimeBlock::SOURCE_PC);
}

TEST_F(zemDateTimePageTest, DontSend_DisablesTheControlsAndKeepsTheStoredTime)
{
    zemTestClock clock;
    Block()->SetDateTime(stored, zemDateTimeBlock::SOURCE_DONT_SEND);
    auto* page = Open();
    EXPECT_FALSE(DateControlsEnabled(page));
    // The timer also runs for this source; it is the tick that must leave the shown time alone.
    EXPECT_TRUE(page->GetTimer().IsRunning());
    clock.Advance(3600 * 1000);
    Tick(page);
    EXPECT_EQ(page->GetShownDateTime(), stored);
    page->Store();
    EXPECT_EQ(Block()->GetDateTime(), stored);
    EXPECT_EQ(Block()->GetSource(), zemDateTimeBlock::SOURCE_DONT_SEND);
}

TEST_F(zemDateTimePageTest, CustomSettings_EnableTheControlsAndStoreAndPrintWhatTheUserChose)
{
    zemTestClock clock;
    Block()->SetDateTime(stored, zemDateTimeBlock::SOURCE_PC);
    Block()->SetDateTimeFormat(130);
    Block()->SetContractTime(6);
    auto* page = Open();
    // Starting from the PC source, the choice has to enable the controls and stop the timer on the
    // open page, without a Store.
    Choose(page->GetSourceChoice(), zemDateTimeBlock::SOURCE_CUSTOM);
    EXPECT_TRUE(DateControlsEnabled(page));
    EXPECT_FALSE(page->GetTimer().IsRunning());

    // 2028 is a leap year, so 29 February is a valid date that must pass through the calendar and
    // the block unchanged.
    page->GetCalendar()->SetDate(wxDateTime(29, wxDateTime::Feb, 2028));
    page->GetHourChoice()->SetSelection(23);
    page->GetMinuteChoice()->SetSelection(59);
    page->GetSecondChoice()->SetSelection(1);
    clock.Advance(3600 * 1000);
    Tick(page); // a stopped timer's late tick changes nothing either
    page->Store();
    EXPECT_EQ(Block()->GetDateTime(), wxDateTime(29, wxDateTime::Feb, 2028, 23, 59, 1));
    EXPECT_EQ(Block()->GetSource(), zemDateTimeBlock::SOURCE_CUSTOM);

    // The custom date is printed in a fixed form with the month's name, whatever format is chosen;
    // the format has its own row. The empty row separates the contract time.
    EXPECT_EQ(PrintedRows(page), (std::vector<std::vector<wxString>>{{"Set date from:", "Set from custom settings"},
                                                                     {"Custom Date/Time:", "29/Feb/2028 23:59.01"},
                                                                     {"Date/Time Format:", "MM/DD/YY HH:MM.SS"},
                                                                     {},
                                                                     {"Contract Time:", "06:00"}}));

    // Back to the PC: disabled again, and the printout drops the custom row.
    Choose(page->GetSourceChoice(), zemDateTimeBlock::SOURCE_PC);
    EXPECT_FALSE(DateControlsEnabled(page));
    EXPECT_TRUE(page->GetTimer().IsRunning());
    // Of the five rows above, the one with the custom date is gone.
    EXPECT_EQ(PrintedRows(page).size(), 4u);
}

TEST_F(zemDateTimePageTest, Print_AloneStartsWithTheTitle)
{
    auto* page = Open();
    // The report is released through zemReport::Delete, so that function is given as the deleter.
    std::unique_ptr<zemReport, void (*)(zemReport*)> alone(zemPrintPageAlone(page), &zemReport::Delete);
    int firstText = 0;
    while (firstText < alone->GetElementCount() && alone->GetElement(firstText).kind != zemRK_Text)
        ++firstText;
    // If the report had no text element, the index would have run up to the count, and reading
    // that element would be out of range.
    ASSERT_LT(firstText, alone->GetElementCount());
    EXPECT_EQ(alone->GetElement(firstText).text, "Date / Time");
    EXPECT_EQ(Rows(*alone), PrintedRows(page));
}

// The real timer, on the test clock: the shown hour follows within a few periods.
TEST_F(zemDateTimePageTest, Timer_FollowsTheClockInRealTime)
{
    zemTestClock clock;
    Block()->SetDateTime(stored, zemDateTimeBlock::SOURCE_PC);
    auto* page = Open();
    clock.Advance(3600 * 1000);
    const wxDateTime expected = Seconds(clock.Now());
    // The limit of three seconds is measured with the real time, as the test clock does not
    // measure how long the loop has waited.
    const wxLongLong until = wxGetLocalTimeMillis() + 3000;
    while (page->GetShownDateTime() != expected && wxGetLocalTimeMillis() < until)
    {
        wxMilliSleep(20);
        // Sleeping alone handles no events; wxYield lets the timer's event reach the page.
        wxYield();
    }
    EXPECT_EQ(page->GetShownDateTime(), expected);
}

TEST_F(zemDateTimePageTest, Import_CopiesTheBlockAndTheContractHourAndFailsWithoutASourceBlock)
{
    zemPageTestUnit other;
    other.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    zemSetupData& theirs = *other.unit->GetSetupData();
    auto* source = dynamic_cast<zemDateTimeBlock*>(theirs.FindBlock(zemMakeTag("TIME")));
    ASSERT_NE(source, nullptr);
    source->SetDateTime(stored, zemDateTimeBlock::SOURCE_CUSTOM);
    source->SetDateTimeFormat(132);
    // The hour comes from the source's stored presets, low 8 bits of the value.
    auto* presets = dynamic_cast<zemPresetDataBlock*>(theirs.FindBlock(zemMakeTag("PRST")));
    // The entries are built first, as the value is then fetched from them by id.
    presets->BuildEntries();
    // 0x0109 is 265 and its low byte is 9, so an hour of 9 after the import shows that the high
    // byte was dropped.
    presets->GetValue(other.Ids().FindByName("id_tpv_contract_time", true))->SetUShort(0x0109);

    Block()->SetContractTime(3);
    // Neither page is opened; each is just bound to a setup, which is enough for Import.
    zemDateTimePage target, dragged;
    target.SetTargetSetup(&Current());
    dragged.SetTargetSetup(&theirs);
    ASSERT_TRUE(target.AttachSource(&dragged, nullptr));
    EXPECT_TRUE(target.Import());
    EXPECT_EQ(Block()->GetDateTime(), stored);
    EXPECT_EQ(Block()->GetSource(), zemDateTimeBlock::SOURCE_CUSTOM);
    EXPECT_EQ(Block()->GetDateTimeFormat(), 132);
    EXPECT_EQ(Block()->GetContractTime(), 9);

    DropBlock(theirs);
    // Format 1 replaces the imported 132, so the check after the refused import shows whether the
    // target block was touched.
    Block()->SetDateTimeFormat(1);
    EXPECT_FALSE(target.Import());
    EXPECT_EQ(Block()->GetDateTimeFormat(), 1);
}
} // namespace

TEST_F(zemDateTimePageTest, CustomDate_AYearThatIsNoneIsRefusedAndATypedOneIsTaken)
{
    // Regression: "20xy" typed as the year became 20 and was uploaded.
    Block()->SetDateTime(stored, zemDateTimeBlock::SOURCE_CUSTOM);
    auto* page = Open();
    auto* year = dynamic_cast<wxSpinCtrl*>(page->GetCalendar()->GetYearControl());
    ASSERT_NE(nullptr, year);
    // The three inputs cover letters in the year, a year that is too short, and the first year
    // past the upper limit of 2099.
    for (const char* typed : {"20xy", "20", "2100"})
    {
        // A new recorder in each pass starts the count at zero, so one box per input is expected.
        zemMessageRecorder boxes;
        year->SetValue(typed);
        EXPECT_FALSE(page->Validate()) << typed;
        ASSERT_EQ(1u, boxes.Boxes().size()) << typed;
        EXPECT_EQ("The custom date is not a valid date: please enter a year from 2000 to 2099.",
                  boxes.Boxes()[0].message);
    }
    // Typed and not yet taken by the calendar: taken when the page is left.
    zemMessageRecorder boxes;
    year->SetValue("2027");
    EXPECT_TRUE(page->Validate());
    EXPECT_TRUE(boxes.Boxes().empty());
    page->Store();
    // Only the year changes; the day, the month and the time stay as stored.
    EXPECT_EQ(Block()->GetDateTime(), wxDateTime(4, wxDateTime::Mar, 2027, 5, 6, 7));
}

TEST_F(zemDateTimePageTest, TimeBoxes_AreWideEnoughForTwoDigits)
{
    // Regression: the hour, minute and second boxes showed one digit.
    auto* page = Open();
    // GetSizeFromTextSize adds the control's own parts to the text width, so the whole box is
    // compared with what two digits need.
    for (wxComboBox* box : {page->GetHourChoice(), page->GetMinuteChoice(), page->GetSecondChoice()})
        EXPECT_GE(box->GetSize().x, box->GetSizeFromTextSize(box->GetTextExtent("00")).x);
}
