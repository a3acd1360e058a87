/*
 * Checks the shared helpers that need no window: byte swapping, date text, fitting a window into a
 * screen area, and message boxes in a program without a GUI. The first three are tested mostly
 * through tables of inputs and exact results. Tests that replace something global, such as the log
 * target, the main callback, the message handler or the application instance, put the old one
 * back, because later tests in the same process depend on it.
 */
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/log.h>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "zemFakeMainCallback.h"

namespace
{
wxDateTime MarchFourteenth()
{
    return wxDateTime(14, wxDateTime::Mar, 2026, 9, 5, 7, 250);
}

// Collects log text for as long as it lives. The constructor makes it the active target and keeps
// the one it replaced, which the destructor sets again, so captures must end in the reverse order
// of their start. Messages are joined without a separator, so search the text instead of comparing
// all of it.
class LogCapture : public wxLog
{
public:
    LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    wxString text;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { text += msg; }

private:
    wxLog* m_previous;
};
} // namespace

TEST(zemSwap, TypedSwapsReverseTheirWidth)
{
    uint32_t u32;
    const unsigned char in4[] = {1, 2, 3, 4};
    // Copying bytes in and out keeps the check independent of the byte order of the machine.
    std::memcpy(&u32, in4, 4);
    zemSwapUInt32(&u32);
    unsigned char out4[4];
    std::memcpy(out4, &u32, 4);
    EXPECT_EQ(0, std::memcmp(out4, "\x04\x03\x02\x01", 4));

    uint16_t u16 = 0x1234;
    zemSwapUInt16(&u16);
    EXPECT_EQ(0x3412, u16);

    double d = 1.5;
    // A swapped double need not be a meaningful number, so only the double swap is compared.
    zemSwapDouble(&d);
    zemSwapDouble(&d);
    EXPECT_EQ(1.5, d);

    uint8_t b = 0xAB;
    zemSwapUInt8(&b);
    EXPECT_EQ(0xAB, b);

    unsigned char one[] = {7};
    zemSwapBytes(one, 1);
    // Lengths 1 and 0 have nothing to exchange and must leave the byte alone.
    zemSwapBytes(one, 0);
    EXPECT_EQ(7, one[0]);
}

TEST(zemSwap, MoreThanTheScratchSizeIsReportedAndStillSwapped)
{
    // Regression: the scratch buffer was 1024 bytes and larger swaps overran it.
    std::vector<unsigned char> data(1025);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (unsigned char)i;
    LogCapture log;
    zemSwapBytes(data.data(), (unsigned)data.size());
    wxLog::FlushActive();
    EXPECT_NE(wxNOT_FOUND, log.text.Find("NEED TO INCREASE \"pDataTmp\" SIZE [1024] -> "));
    // The fill wraps at 256, so the expected value is the low byte of 1024 - i: 0 for the first
    // element, 255 for the second.
    for (size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ((unsigned char)(data.size() - 1 - i), data[i]);
}

TEST(zemFormatDateTime, OrderCodesAndPlaceholders)
{
    struct Case
    {
        // The low bits choose the order of the date: 0 is day/month/year, 2 is month/day/year, 4
        // is year/month/day. Bit 0x80 puts the date before the time. Code 7 names no order and
        // gives dashes for the date, while an invalid time gives dashes for both halves.
        unsigned char code;
        bool valid;
        const char* expected;
    } cases[] = {
        {0x00, true, "09:05:07 (14/03/26)"}, {0x84, true, "(26/03/14) 09:05:07"},  {0x01, true, "09:05:07 (14/26/03)"},
        {0x02, true, "09:05:07 (03/14/26)"}, {0x03, true, "09:05:07 (03/26/14)"},  {0x05, true, "09:05:07 (26/14/03)"},
        {0x07, true, "09:05:07 (--/--/--)"}, {0x00, false, "--:--:-- (--/--/--)"}, {0x80, false, "(--/--/--) --:--:--"},
    };
    for (const Case& c : cases)
    {
        const wxDateTime t = c.valid ? MarchFourteenth() : wxDateTime();
        EXPECT_EQ(wxString(c.expected), zemFormatDateTime(t, c.code)) << "code " << int(c.code);
    }
}

TEST(zemFormatDateTime, ServiceUserSeesMilliseconds)
{
    zemFakeMainCallback host;
    zemScopedMainCallback scope(&host);
    host.rights = ZEM_RIGHT_SERVICE_USER;
    EXPECT_EQ("09:05:07.250 (14/03/26)", zemFormatDateTime(MarchFourteenth(), 0));
    EXPECT_EQ("--:--:--.--- (--/--/--)", zemFormatDateTime(wxDateTime(), 0));
    // Rights without the service user bit drop the milliseconds again.
    host.rights = 0x80;
    EXPECT_EQ("09:05:07 (14/03/26)", zemFormatDateTime(MarchFourteenth(), 0));
}

TEST(zemFormatDateTime, YearBeforeTwoThousandIsNegative)
{
    // The year is printed as its distance from 2000, so 1999 gives -1.
    EXPECT_EQ("00:00:00 (01/02/-1)", zemFormatDateTime(wxDateTime(1, wxDateTime::Feb, 1999), 0));
}

TEST(zemFitIntoArea, AWindowEndsWhollyInsideTheAreaAndCentred)
{
    // The size is cut to the area first and then centred. For 680 x 670, x is (1366 - 680) / 2 =
    // 343 and y is 24 + (720 - 670) / 2 = 49; a height of 768 is cut to 720, so y stays at 24.
    const wxRect area(0, 24, 1366, 720); // a laptop's screen below a panel
    struct Case
    {
        wxSize wanted;
        wxRect fitted;
    };
    const Case cases[] = {
        {wxSize(1024, 768), wxRect(171, 24, 1024, 720)}, // the ID Information window
        {wxSize(680, 670), wxRect(343, 49, 680, 670)},
        {wxSize(2000, 2000), wxRect(0, 24, 1366, 720)},
        {wxSize(0, 0), wxRect(683, 384, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fitted, zemFitIntoArea(area, c.wanted)) << c.wanted.x << "x" << c.wanted.y;
}

TEST(zemMessageSeam, ProgramWithoutWindows_BoxesAreLoggedOrAnsweredWhereTheyAreAsked)
{
    // Regression: a program without windows (a console instance, as tools
    // and the fuzz targets have) was taken for a GUI application: an
    // undefined downcast, and a worker's box waited for a GUI thread that
    // never came.
    struct Console : wxAppConsole
    {
    };
    wxAppConsole* const gui = wxAppConsole::GetInstance();
    // A console instance forgets itself when it goes: the program's own is
    // set again after that.
    auto console = std::make_unique<Console>();
    wxAppConsole::SetInstance(console.get());
    zemMessageHandler previous = zemSetMessageHandler(nullptr);
    {
        LogCapture log;
        // With no handler set, the box becomes a log line of caption and message, and a yes/no
        // question is answered with No.
        EXPECT_EQ(wxNO, zemMessageBox("Card removed", "SD card", wxYES_NO));
        EXPECT_NE(wxNOT_FOUND, log.text.Find("SD card: Card removed")) << log.text;
    }

    zemSetMessageHandler([](const wxString&, const wxString&, long) { return int(wxYES); });
    std::promise<int> answer;
    std::future<int> asked = answer.get_future();
    // This thread blocks on the future and runs no event loop, so the answer has to come without
    // its help.
    std::thread worker([&answer] { answer.set_value(zemMessageBox("Overwrite?", "Backup", wxYES_NO)); });
    if (asked.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
    {
        worker.join();
        EXPECT_EQ(wxYES, asked.get());
    }
    else
    {
        worker.detach();
        ADD_FAILURE() << "the worker's box was never answered";
    }
    zemSetMessageHandler(previous);
    console.reset();
    wxAppConsole::SetInstance(gui);
}
