/*
 * Checks how the HTML helper turns a fragment and its settings into markup, measures, wraps and
 * draws it, and how the static text control on top of it sizes and paints itself. A test feeds the
 * setters, asks for markup, a size or a drawing, and holds the answer against a literal or a
 * second helper set up alike. Kept text sizes and parses are shortcuts only, so a keeping helper
 * must match a fresh one in the sizes and pixels compared. The font override comes from the main
 * callback, which a scoped object puts in place for part of a test.
 */
#include <algorithm>
#include <cstdlib>
#include <tuple>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "common/html/zemHtmlHelper.h"
#include "common/html/zemHtmlStaticText.h"
#include "zemFakeMainCallback.h"
#include "zemTestSupport.h"

namespace
{
const char* kSentence = "one two three four five six seven eight nine ten eleven twelve";

// Black ink differs from this by 128 in red and blue, well over the 24 that InkBounds tolerates.
const wxColour kBackground(128, 0, 128);

// Ink rectangle of everything clearly off the background (edges may be blended).
wxRect InkBounds(const wxImage& image)
{
    const unsigned char r = kBackground.Red(), g = kBackground.Green(), b = kBackground.Blue();
    // The limits start inside out, so the first ink pixel sets all four of them. With no ink x1
    // stays at -1, which the return below turns into an empty rectangle.
    int x0 = image.GetWidth(), y0 = image.GetHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (std::abs(image.GetRed(x, y) - r) > 24 || std::abs(image.GetGreen(x, y) - g) > 24 ||
                std::abs(image.GetBlue(x, y) - b) > 24)
            {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // Both limits are inclusive, hence the + 1: ink in columns 5 to 9 is 9 - 5 + 1 = 5 wide.
    return x1 < 0 ? wxRect() : wxRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Needs an exact match, unlike InkBounds, so it finds solid areas of a colour and not its blended
// edges.
bool HasColour(const wxImage& image, const wxColour& colour)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                image.GetBlue(x, y) == colour.Blue())
                return true;
    return false;
}
} // namespace

TEST(zemHtmlHelper, MarkupCarriesFaceColourAlignmentAndBold)
{
    ZEM_REQUIRE_GUI();
    zemFakeMainCallback services;
    zemScopedMainCallback scope(&services);
    // With an override set, the face attribute in the expected markup does not depend on the
    // machine the test runs on.
    services.config["Appearance/FontOverride"] = "X";

    struct Case
    {
        // A set of bits, not one value. 0x800 and 0x100 each give center, but 0x200 | 0x900 holds
        // both of them as well and still gives right, so the right bit has to win over the centre
        // bits.
        int alignment;
        bool bold;
        // Written as two upper-case hex digits for each channel, so (1, 2, 255) becomes #0102FF. A
        // default-constructed, invalid colour must come out as black.
        wxColour colour;
        const char* markup;
    } cases[] = {
        {0, false, *wxBLACK, "<div align=left><font face=\"X\" size=-1 color=#000000>T</font> </div>"},
        {0, true, *wxBLACK, "<B><div align=left><font face=\"X\" size=-1 color=#000000>T</font> </div></B>"},
        {0x800, false, *wxBLACK, "<div align=center><font face=\"X\" size=-1 color=#000000>T</font> </div>"},
        {0x100, false, *wxBLACK, "<div align=center><font face=\"X\" size=-1 color=#000000>T</font> </div>"},
        {0x200 | 0x900, false, *wxBLACK, "<div align=right><font face=\"X\" size=-1 color=#000000>T</font> </div>"},
        {0, false, wxColour(1, 2, 255), "<div align=left><font face=\"X\" size=-1 color=#0102FF>T</font> </div>"},
        {0, false, wxColour(0xAB, 0xCD, 0x9E),
         "<div align=left><font face=\"X\" size=-1 color=#ABCD9E>T</font> </div>"},
        {0, false, wxColour(), "<div align=left><font face=\"X\" size=-1 color=#000000>T</font> </div>"},
    };
    for (const Case& c : cases)
    {
        zemHtmlHelper helper;
        helper.SetText("T");
        helper.SetColour(c.colour);
        helper.SetAlignment(c.alignment);
        helper.SetBold(c.bold);
        // The markup is repeated as the message because the cases have no names. The space between
        // the closing font and div tags is part of the expected text.
        EXPECT_EQ(c.markup, helper.BuildMarkup()) << c.markup;
    }
}

TEST(zemHtmlHelper, FontOverrideIsReadAtEveryParse)
{
    ZEM_REQUIRE_GUI();
    zemHtmlHelper helper;
    helper.SetText("T");
    helper.SetColour(*wxBLACK);
    {
        // With a null callback there is nowhere to read the setting from, and the markup must
        // simply leave the face attribute out.
        zemScopedMainCallback none(nullptr);
        EXPECT_EQ("<div align=left><font size=-1 color=#000000>T</font> </div>", helper.BuildMarkup());
    }
    zemFakeMainCallback services;
    zemScopedMainCallback scope(&services);
    EXPECT_EQ("", zemHtmlHelper::GetFontFaceAttribute()); // not set
    services.config["Appearance/FontOverride"] = "";
    // An empty override counts as no override; it must not give an attribute with an empty face
    // name.
    EXPECT_EQ("", zemHtmlHelper::GetFontFaceAttribute());
    services.config["Appearance/FontOverride"] = "DejaVu Sans";
    // The leading space belongs to the attribute, so BuildMarkup can put the result straight after
    // the tag name, and an empty result leaves no gap.
    EXPECT_EQ(" face=\"DejaVu Sans\"", zemHtmlHelper::GetFontFaceAttribute());
    // A quote in the setting cannot end the attribute.
    services.config["Appearance/FontOverride"] = "A\" color=red x=\"";
    EXPECT_EQ(" face=\"A&quot; color=red x=&quot;\"", zemHtmlHelper::GetFontFaceAttribute());
}

TEST(zemHtmlHelper, FontFaceScope_HoldsTheSettingUntilTheOutermostEnds)
{
    ZEM_REQUIRE_GUI();
    zemFakeMainCallback services;
    zemScopedMainCallback scope(&services);
    services.config["Appearance/FontOverride"] = "A";
    zemHtmlHelper helper;
    helper.SetText("T");
    helper.SetColour(*wxBLACK);
    {
        // Nothing asks for the face between this line and the change to B, so the A expected below
        // shows that the setting is read when the scope opens, not at its first use.
        zemHtmlHelper::FontFaceScope paint;
        services.config["Appearance/FontOverride"] = "B";
        EXPECT_EQ("<div align=left><font face=\"A\" size=-1 color=#000000>T</font> </div>", helper.BuildMarkup());
        {
            // The setting is already B here. A nested scope must take over the outer reading
            // instead of making its own, or one drawing could mix two faces.
            zemHtmlHelper::FontFaceScope inner;
            EXPECT_EQ(" face=\"A\"", zemHtmlHelper::GetFontFaceAttribute());
        }
        EXPECT_EQ(" face=\"A\"", zemHtmlHelper::GetFontFaceAttribute()) << "an inner end keeps the outer reading";
    }
    EXPECT_EQ(" face=\"B\"", zemHtmlHelper::GetFontFaceAttribute()) << "a change shows once the scope ends";
    services.config["Appearance/FontOverride"] = "";
    {
        // An empty reading is held like any other and must leave the markup without a face
        // attribute.
        zemHtmlHelper::FontFaceScope paint;
        EXPECT_EQ("<div align=left><font size=-1 color=#000000>T</font> </div>", helper.BuildMarkup());
    }
}

TEST(zemHtmlHelper, EqualValuesKeepTheCacheNewValuesDropIt)
{
    ZEM_REQUIRE_GUI();
    zemHtmlHelper helper;
    helper.SetText(kSentence);
    const wxSize best = helper.GetBestSize();
    // Makes sure that the sentence was really measured, since 4 is the width a search gives when
    // the height does not depend on the width.
    ASSERT_GT(best.x, 4);
    // A layout replaces the cached best size; equal setters must not drop it.
    helper.Layout(60);
    const wxSize narrow = helper.GetBestSize();
    EXPECT_EQ(60, narrow.x);
    EXPECT_GT(narrow.y, best.y);

    helper.SetText(kSentence);
    // These calls repeat what the helper already has: the same sentence above, and for the rest
    // the values a new helper starts with.
    helper.SetColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    helper.SetAlignment(0);
    helper.SetBold(false);
    helper.SetKeepBestSize(true);
    helper.SetWrap(true);
    EXPECT_EQ(narrow, helper.GetBestSize());

    // A changed value drops the cache but keeps the recorded layout width.
    helper.SetBold(true);
    // Only the width is compared, because bold words are wider and may wrap onto more lines.
    EXPECT_EQ(60, helper.GetBestSize().x);
}

TEST(zemHtmlHelper, NewTextKeepsTheOldLayoutWidthUntilInvalidated)
{
    ZEM_REQUIRE_GUI();
    zemHtmlHelper helper;
    helper.SetText("short");
    // This query also records the width of the short text as the layout width, which the next text
    // then inherits.
    const wxSize small = helper.GetBestSize();
    helper.SetText(kSentence);
    const wxSize kept = helper.GetBestSize();
    EXPECT_EQ(small.x, kept.x);
    EXPECT_GT(kept.y, small.y); // the long text wraps at the old width

    // Forgets the recorded width, so the next query searches for a width that suits the new text.
    helper.InvalidateSize();
    const wxSize searched = helper.GetBestSize();
    EXPECT_GT(searched.x, small.x);
    EXPECT_EQ(small.y, searched.y); // one line again
    // The searched width is 4 more than a width that keeps the one-line height.
    helper.Layout(searched.x - 4);
    EXPECT_EQ(small.y, helper.GetBestSize().y);
    // The widest line may fall short of the width just laid out by 10 at most. If the search gave
    // 304, the layout is at 300 and the widest line must reach 290.
    EXPECT_GE(helper.GetMaxWidth(), searched.x - 14);
}

TEST(zemHtmlHelper, KeptTextSizesLayOutAsSizesMeasuredAnew)
{
    ZEM_REQUIRE_GUI();
    // Two keeping helpers, one bold where the other is plain, go through all
    // fragments in turn and share what they measured; each must lay out as a
    // fresh helper does, whatever either measured before.
    const char* fragments[] = {"Value 1<br>(m3/h)",
                               "Value 12<br>(m3/h)",
                               "Pr.atmos",
                               "kg/cm<sup>2</sup>.g",
                               "&deg;C",
                               "<b>Value</b> 1",
                               kSentence,
                               "Value 1<br>(m3/h)",
                               "H",
                               ""};
    zemHtmlHelper keeping[2];
    for (zemHtmlHelper& helper : keeping)
        helper.KeepTextSizes();
    // The third pass repeats the first one, when both helpers have already measured all fragments
    // in both weights.
    for (bool bold : {true, false, true})
        for (const char* fragment : fragments)
            for (int k = 0; k < 2; ++k)
            {
                // True for exactly one of the two helpers: with bold true, helper 0 is bold and
                // helper 1 plain, and with bold false it is the other way round.
                const bool b = bold != (k == 1);
                zemHtmlHelper fresh;
                for (zemHtmlHelper* helper : {&keeping[k], &fresh})
                {
                    helper->SetBold(b);
                    helper->SetText(fragment);
                    // Without this the keeping helper would start from the width 60 of its
                    // previous round, while the fresh one would search for its width.
                    helper->InvalidateSize();
                }
                // The best size is asked for first because it brings about the parse and layout;
                // before that GetMaxWidth has only -1 to give.
                EXPECT_EQ(keeping[k].GetBestSize(), fresh.GetBestSize()) << fragment << " " << b;
                EXPECT_EQ(keeping[k].GetMaxWidth(), fresh.GetMaxWidth()) << fragment << " " << b;
                // A width of 60 makes the long sentence wrap, so sizes are also compared where
                // line breaks depend on the measured words.
                keeping[k].Layout(60);
                fresh.Layout(60);
                EXPECT_EQ(keeping[k].GetBestSize(), fresh.GetBestSize()) << fragment << " " << b << " at 60";
            }
}

TEST(zemHtmlHelper, KeptParsesLayOutAndDrawAsParsesMadeAnew)
{
    ZEM_REQUIRE_GUI();
    zemFakeMainCallback services;
    zemScopedMainCallback scope(&services);
    // One helper keeping two parses goes back and forth among fragments and
    // settings; at each step it must measure and draw what a fresh helper
    // does: a parse is kept only for the very markup and minimum height.
    struct Step
    {
        const char* fragment;
        bool bold;
        // The 60 stands between two steps with the same markup and no minimum. The step before it
        // even has the same width, so a parse picked by markup alone would show the wrong height
        // here.
        int minHeight; // 0: off
        int width;
    } steps[] = {
        {"Value 1<br>(m3/h)", true, 0, 80},   {"kg/cm<sup>2</sup>.g", true, 0, 200},
        {"Value 1<br>(m3/h)", true, 0, 200},  {"&deg;C", false, 0, 40},
        {"kg/cm<sup>2</sup>.g", true, 0, 60}, // dropped: two others were laid out since
        {"Value 1<br>(m3/h)", false, 0, 80},  {"Value 1<br>(m3/h)", true, 0, 120},
        {"Value 1<br>(m3/h)", true, 60, 120}, {"Value 1<br>(m3/h)", true, 0, 90},
        {kSentence, false, 0, 100},           {"Value 1<br>(m3/h)", true, 0, 80},
    };
    auto drawn = [](zemHtmlHelper& helper, int width) {
        wxBitmap bitmap(420, 120, 24);
        {
            // The inner block ends the DC, and with it the selection of the bitmap, before the
            // bitmap is converted to an image.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(kBackground));
            dc.Clear();
            helper.Draw(dc, 3, 2, width);
        }
        return bitmap.ConvertToImage();
    };
    auto same = [](const wxImage& a, const wxImage& b) {
        // Three bytes for each pixel. The length comes from the first image alone, so both must
        // have the same size, as they do when they come from the lambda above.
        return std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
    };
    zemHtmlHelper keeping;
    keeping.SetWrap(false);
    keeping.KeepTextSizes();
    keeping.KeepParses(2);
    for (const Step& step : steps)
    {
        // Made anew at each step, so it can hold no parse from an earlier one and serves as the
        // reference.
        zemHtmlHelper fresh;
        fresh.SetWrap(false);
        for (zemHtmlHelper* helper : {&keeping, &fresh})
        {
            helper->SetText(step.fragment);
            helper->SetBold(step.bold);
            helper->SetMinHeight(step.minHeight > 0, step.minHeight, 1);
            helper->InvalidateSize();
        }
        const wxString name = wxString(step.fragment) << " " << step.minHeight << " " << step.width;
        EXPECT_EQ(fresh.GetBestSize(), keeping.GetBestSize()) << name;
        EXPECT_EQ(fresh.GetMaxWidth(), keeping.GetMaxWidth()) << name;
        EXPECT_TRUE(same(drawn(fresh, step.width), drawn(keeping, step.width))) << name;
        // Drawing lays the text out at step.width. That must leave the best size of a reused parse
        // the same as that of a new one.
        EXPECT_EQ(fresh.GetBestSize(), keeping.GetBestSize()) << name << " after drawing";
    }
}

TEST(zemHtmlHelper, KeptTextSizesDrawAndLeaveTheDCAsDrawingStraight)
{
    ZEM_REQUIRE_GUI();
    // A keeping helper draws through a DC of its own on the target's context;
    // what it draws, and what the target draws next in the state it is left
    // in, must be what a helper drawing on the target itself gives.
    struct Case
    {
        const char* fragment;
        wxColour colour;
        int alignment;
    } cases[] = {
        {"12.5", *wxBLACK, 0},
        {"<b>bold</b> and <i>italic</i> words", wxColour(0, 0, 200), 0x200},
        {"=A1*<font color=#FF0000>B2</font>", wxColour(20, 120, 20), 0x900},
        {"Value 1<br>(m3/h)", *wxBLACK, 0},
    };
    auto drawn = [](zemHtmlHelper& helper) {
        wxBitmap bitmap(300, 90, 24);
        wxFont font, after;
        wxColour ink;
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(kBackground));
            dc.Clear();
            // Font, text colour, pen and brush all get unusual values, so a change that Draw
            // leaves behind in the DC shows up in the state or in the pixels.
            dc.SetFont(wxFontInfo(14).Family(wxFONTFAMILY_TELETYPE));
            dc.SetTextForeground(wxColour(200, 100, 0));
            dc.SetPen(wxPen(wxColour(0, 150, 150), 3));
            dc.SetBrush(wxBrush(wxColour(250, 250, 0)));
            helper.Draw(dc, 3, 2, 200);
            font = dc.GetFont();
            ink = dc.GetTextForeground();
            // The text and the rectangle use whatever state Draw left, so pen and brush are
            // checked through the image, without being read back.
            dc.DrawText("Wg after", 10, 50);
            dc.DrawRectangle(200, 50, 30, 20);
        }
        return std::make_tuple(bitmap.ConvertToImage(), font, ink);
    };
    auto same = [](const wxImage& a, const wxImage& b) {
        return std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
    };
    for (const Case& c : cases)
    {
        zemHtmlHelper keeping, straight;
        // The only difference between the two helpers; the loop below sets them up alike.
        keeping.KeepTextSizes();
        for (zemHtmlHelper* helper : {&keeping, &straight})
        {
            helper->SetWrap(false);
            helper->SetColour(c.colour);
            helper->SetAlignment(c.alignment);
            helper->SetText(c.fragment);
        }
        const auto kept = drawn(keeping);
        const auto fresh = drawn(straight);
        EXPECT_TRUE(same(std::get<0>(fresh), std::get<0>(kept))) << c.fragment;
        EXPECT_TRUE(std::get<1>(fresh) == std::get<1>(kept)) << c.fragment;
        EXPECT_EQ(std::get<2>(fresh), std::get<2>(kept)) << c.fragment;
        // Equal images alone would also pass if the rectangle were missing from both. Its 30 by 20
        // area is larger than the pen of 3, so the brush colour has to show inside.
        EXPECT_TRUE(HasColour(std::get<0>(kept), wxColour(250, 250, 0))) << "the rectangle after it is drawn";
    }
}

TEST(zemHtmlHelper, ConstantHeightGivesWidthFour)
{
    ZEM_REQUIRE_GUI();
    zemHtmlHelper helper;
    helper.SetMinHeight(true, 200, 4); // taller than any wrap of the text
    helper.SetText("ab");
    // At a minimum height of 200 no narrowing changes the height, so the search runs down to
    // nothing and just the 4 added to its result are left.
    EXPECT_EQ(wxSize(4, 200), helper.GetBestSize());
}

TEST(zemHtmlHelper, KeepBestSizeDecidesWhetherDrawingChangesTheBestSize)
{
    ZEM_REQUIRE_GUI();
    // Declared before the DC, so it is destroyed after it and stays valid for as long as it is
    // selected.
    wxBitmap bitmap(400, 200);
    wxMemoryDC dc(bitmap);
    for (bool keep : {true, false})
    {
        zemHtmlHelper helper;
        helper.SetKeepBestSize(keep);
        helper.SetText(kSentence);
        const wxSize best = helper.GetBestSize();
        helper.Draw(dc, 0, 0, 70);
        if (keep)
            EXPECT_EQ(best, helper.GetBestSize());
        else
        {
            // Gives the expected size by an explicit layout at 70, the width used for drawing.
            zemHtmlHelper probe;
            probe.SetText(kSentence);
            probe.Layout(70);
            EXPECT_EQ(probe.GetBestSize(), helper.GetBestSize());
            EXPECT_EQ(70, helper.GetBestSize().x);
        }
    }
}

TEST(zemHtmlHelper, WrapOffKeepsOneLineAtANarrowWidth)
{
    ZEM_REQUIRE_GUI();
    zemHtmlHelper oneLine;
    oneLine.SetText(kSentence);
    // The searched width fits the whole sentence on one line, so this is the height to compare
    // with.
    const int lineHeight = oneLine.GetBestSize().y;

    zemHtmlHelper helper;
    EXPECT_TRUE(helper.IsWrap());
    helper.SetText(kSentence);
    helper.Layout(60);
    EXPECT_GT(helper.GetBestSize().y, lineHeight);
    helper.SetWrap(false);
    helper.Layout(60);
    EXPECT_EQ(lineHeight, helper.GetBestSize().y);
}

TEST(zemHtmlHelper, MinHeightAppliesAtTheNextParse)
{
    ZEM_REQUIRE_GUI();
    zemHtmlHelper helper;
    helper.SetText("x");
    const int natural = helper.GetBestSize().y;
    // The natural height must be below 50, otherwise the minimum would have no effect to see.
    ASSERT_LT(natural, 50);
    // Takes the same arguments as SetMinHeight and must raise the height in the same way.
    helper.SetMargins(true, 50, 1);
    helper.Layout(100);
    EXPECT_EQ(50, helper.GetBestSize().y);
    // The flag decides, not the number: the 50 is still passed but must no longer apply.
    helper.SetMinHeight(false, 50, 1);
    helper.Layout(100);
    EXPECT_EQ(natural, helper.GetBestSize().y);
}

TEST(zemHtmlHelper, NoCellsBeforeParseMeansMinusOne)
{
    ZEM_REQUIRE_GUI();
    zemHtmlHelper helper;
    EXPECT_EQ(-1, helper.GetMaxWidth());
    EXPECT_EQ(-1, helper.GetMaxTotalWidth());
    helper.SetText("word");
    // Called for the parse it causes. SetText alone creates no cells, so the total width would
    // still be -1.
    helper.GetBestSize();
    EXPECT_GT(helper.GetMaxTotalWidth(), 0);
}

TEST(zemHtmlStaticText, BestSizeOfEmptyAndFilledLabels)
{
    ZEM_REQUIRE_GUI();
    // The frame owns the labels made below, so destroying it at the end also disposes of them.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "labels");
    auto* plain = new zemHtmlStaticText(frame, wxID_ANY, "");
    EXPECT_EQ(wxSize(0, 12), plain->GetBestSize());
    plain->SetVertical(true);
    // The window keeps its best size once computed, so it is dropped here to have the vertical
    // form measured.
    plain->InvalidateBestSize();
    EXPECT_EQ(wxSize(12, 0), plain->GetBestSize());

    auto* framed = new zemHtmlStaticText(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
    // Doubled for the borders on both sides. A border of 1 makes the empty label 2 by 14 instead
    // of 0 by 12.
    const int bx = 2 * wxSystemSettings::GetMetric(wxSYS_BORDER_X, framed);
    const int by = 2 * wxSystemSettings::GetMetric(wxSYS_BORDER_Y, framed);
    EXPECT_EQ(wxSize(bx, by + 12), framed->GetBestSize());

    auto* label =
        new zemHtmlStaticText(frame, wxID_ANY, "x<sub>2</sub>", wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    EXPECT_EQ("x<sub>2</sub>", label->GetLabel());
    EXPECT_FALSE(label->AcceptsFocus());
    zemHtmlHelper probe;
    probe.SetText("x<sub>2</sub>");
    probe.SetAlignment(wxALIGN_RIGHT);
    EXPECT_EQ(probe.GetBestSize(), label->GetBestSize());
    EXPECT_TRUE(label->GetHelper().BuildMarkup().StartsWith("<div align=right>"));

    label->SetLabel("");
    // SetLabel has to drop the old best size by itself, as the test does not invalidate it here.
    EXPECT_EQ(wxSize(0, 12), label->GetBestSize());
    frame->Destroy();
}

TEST(zemHtmlStaticText, DisabledShowsTheTextTwiceAndVerticalReadsUpwards)
{
    ZEM_REQUIRE_GUI();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "labels");
    auto* label = new zemHtmlStaticText(frame, wxID_ANY, "<b>IIIIIIII</b>");
    label->SetBackgroundColourAndPaint(kBackground);

    // Calls Render directly on a memory DC, so the frame need not be shown and the size is free to
    // choose.
    auto render = [&](const wxSize& size) {
        wxBitmap bitmap(size.x, size.y);
        {
            wxMemoryDC dc(bitmap);
            label->Render(dc, size);
        }
        return bitmap.ConvertToImage();
    };

    label->SetTextColourAndPaint(*wxBLACK);
    const wxImage horizontal = render(wxSize(200, 40));
    const wxRect ink = InkBounds(horizontal);
    ASSERT_FALSE(ink.IsEmpty());
    // The text must be clearly wider than high, or the swapped sides checked below would prove
    // nothing.
    EXPECT_GT(ink.width, ink.height);

    label->Enable(false);
    const wxImage disabled = render(wxSize(200, 40));
    const wxRect inkDisabled = InkBounds(disabled);
    // The light copy sits one pixel right of and below the grey one.
    EXPECT_EQ(ink.width + 1, inkDisabled.width);
    EXPECT_EQ(ink.height + 1, inkDisabled.height);
    EXPECT_TRUE(HasColour(disabled, wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)));
    // Enabled again because the second copy would make the vertical ink a pixel larger each way.
    label->Enable(true);

    // Rotated anticlockwise: the start of the line is at the bottom.
    label->SetVertical(true);
    const wxImage vertical = render(wxSize(40, 200));
    const wxRect inkVertical = InkBounds(vertical);
    EXPECT_EQ(ink.width, inkVertical.height);
    EXPECT_EQ(ink.height, inkVertical.width);
    // The distance from the left edge becomes the distance from the bottom edge: ink that starts
    // at x = 3 must end at y = 200 - 3 = 197.
    EXPECT_EQ(200 - ink.x, inkVertical.y + inkVertical.height);
    frame->Destroy();
}
