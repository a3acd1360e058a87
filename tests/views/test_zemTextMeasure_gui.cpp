/*
 * Checks that a zemTextMeasure reports the same extents as the wxDC it was built on, over a table
 * of awkward texts. A helper takes a DC and a font, builds a fresh measurer and goes through the
 * table twice, so that both a first measurement and a repeated one are compared with the DC's own
 * answer. The test runs that helper on a window DC and a bitmap DC for four fonts, then changes
 * the font of a living measurer to see that old sizes are dropped.
 */
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "views/zemTextMeasure.h"
#include "zemRecordViewFixture.h"

namespace
{
// Texts a log view measures: numbers, times, state words, units with
// characters beyond ASCII, runs of blanks, nothing at all.
const char* const kTexts[] = {"",
                              "0",
                              "24999.750000",
                              "(01/01/26) 00:00:00",
                              "Invalid",
                              "None",
                              "A  B",
                              " lead",
                              "Value 19",
                              "(m3/h)",
                              ("\xC2\xB0"
                               "C"),
                              "m\xC2\xB3/h",
                              "Temp\xC3\xA9rature",
                              "WWWWWWWWWWWW",
                              "iiiiiiiiiiii"};

void ExpectSameAsTheDC(wxDC& dc, const wxFont& font, const char* where)
{
    zemTextMeasure measure(dc, font);
    for (int pass = 0; pass < 2; ++pass) // the second pass answers from what it remembers
        for (const char* utf8 : kTexts)
        {
            const wxString text = wxString::FromUTF8(utf8);
            // The font is set again before each comparison, so the expected extent does not depend
            // on what the measurer did with the DC's font in the round before.
            dc.SetFont(font);
            EXPECT_EQ(dc.GetTextExtent(text), measure.Extent(text))
                << where << " '" << utf8 << "' " << font.GetNativeFontInfoDesc() << " pass " << pass;
        }
}
} // namespace

TEST(zemTextMeasure, GivesWhatTheDCGives)
{
    ZEM_REQUIRE_GUI();
    zemViewFrame frame;
    frame.frame->Show();
    wxFont plain = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    wxFont bold = plain.Bold();
    wxFont large = plain.Scaled(1.7f);
    wxFont underlined = plain.Underlined(); // measured by the DC itself
    for (const wxFont& font : {plain, bold, large, underlined})
    {
        wxClientDC client(frame.frame);
        ExpectSameAsTheDC(client, font, "window");
        wxBitmap bitmap(20, 20);
        wxMemoryDC memory(bitmap);
        ExpectSameAsTheDC(memory, font, "bitmap");
    }

    // A change of font forgets the sizes of the last one.
    wxClientDC dc(frame.frame);
    zemTextMeasure measure(dc, plain);
    const wxSize small = measure.Extent("24999.750000");
    measure.SetFont(large);
    // The text was already measured in the plain font, so a size kept across SetFont would give
    // two equal widths and fail here.
    EXPECT_GT(measure.Extent("24999.750000").x, small.x);
    dc.SetFont(large);
    EXPECT_EQ(dc.GetTextExtent("24999.750000"), measure.Extent("24999.750000"));
}
