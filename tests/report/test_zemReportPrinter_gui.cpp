/*
 * Lays out reports for printing and draws them into memory bitmaps, so that no printer is needed.
 * A printout is created from a report and a builder and then gets its device, resolutions and page
 * size from Attach. GetPageInfo lays the pages out, and OnPrintPage draws one of them. The layout
 * lives in the builder, where printouts of the same report share it and scale it to their own
 * device. The tests therefore keep the report and the builder alive longer than the printouts.
 */
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/print.h>

#include "report/zemReport.h"
#include "report/zemReportPrinter.h"
#include "zemTestSupport.h"

namespace
{
// Owns one report for the length of a scope. A copy would delete the same report twice, so pass r
// itself to functions that want the pointer.
struct ReportPtr
{
    zemReport* r = zemReport::Create();
    ~ReportPtr() { zemReport::Delete(r); }
    zemReport* operator->() { return r; }
};

// A4 at 96 dpi on screen and 192 dpi on the printer: scale 2.
const int kPageW = 1588, kPageH = 2246;

void Attach(zemPrintoutImpl* printout, wxDC* dc)
{
    printout->SetDC(dc);
    printout->SetPPIScreen(96, 96);
    printout->SetPPIPrinter(192, 192);
    printout->SetPageSizePixels(kPageW, kPageH);
}

// ConvertToImage gives three bytes per pixel, and one colour channel below 128 counts as ink.
// White or pale backgrounds do not, but the bitmap must have been cleared beforehand for the
// answer to mean anything.
bool HasInk(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* p = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight() * 3; ++i)
        if (p[i] < 128)
            return true;
    return false;
}

// Holds the builder until the scope ends. Declare it before the printouts: locals are destroyed in
// reverse order, so the printouts go first.
struct Builder
{
    zemReportPrinter* printer = zemReportPrinterImpl::Create();
    ~Builder() { printer->Release(); }
    zemReportPrinterImpl* Impl() const { return dynamic_cast<zemReportPrinterImpl*>(printer); }
};
} // namespace

TEST(zemReportPrinter, Build_PageValuesAndScales)
{
    ZEM_REQUIRE_GUI();
    // 1 is upright and 0 is sideways, as the swapped width and height below show.
    for (uint32_t orientation : {1u, 0u})
    {
        ReportPtr r;
        r->SetTitle("job");
        r->SetOrientation(orientation);
        r->AddText("line");
        Builder b;
        std::unique_ptr<zemPrintoutImpl> printout(zemPrintoutImpl::Create(r.r, b.printer));
        EXPECT_EQ("job", printout->GetTitle());
        wxBitmap bitmap(794, 1123);
        wxMemoryDC dc(bitmap);
        Attach(printout.get(), &dc);
        int minPage = 0, maxPage = 0, from = 0, to = 0;
        // This call triggers the layout, so Attach has to come first: the scale is 192 / 96 = 2,
        // and the builder's values are read only afterwards.
        printout->GetPageInfo(&minPage, &maxPage, &from, &to);
        EXPECT_EQ(1, minPage);
        EXPECT_EQ(1, maxPage);
        EXPECT_EQ(1, to);
        EXPECT_FLOAT_EQ(2.0f, b.Impl()->GetScale());
        EXPECT_FLOAT_EQ(1.0f, b.Impl()->GetUserScale());
        if (orientation)
        {
            // In printer pixels the margins are 50 at the sides and 85 above and below, which
            // leaves 1588 - 100 = 1488 by 2246 - 170 = 2076.
            EXPECT_EQ(wxRect(50, 85, kPageW - 100, kPageH - 170), b.Impl()->GetArea());
            EXPECT_EQ(wxSize(kPageW, kPageH), b.Impl()->GetPageSize());
            // The same area divided by the scale of 2, less 50 on each side: 1488 / 2 - 100 = 644
            // wide and 2076 / 2 - 100 = 938 high.
            EXPECT_EQ(wxRect(50, 50, (kPageW - 100) / 2 - 100, (kPageH - 170) / 2 - 100), b.Impl()->GetPrintableArea());
        }
        else
        {
            // The margins turn with the page: 85 is now at the sides and 50 above and below.
            EXPECT_EQ(wxRect(85, 50, kPageH - 170, kPageW - 100), b.Impl()->GetArea());
            EXPECT_EQ(wxSize(kPageH, kPageW), b.Impl()->GetPageSize());
        }
    }
}

TEST(zemReportPrinter, PreviewThenPrint_BuildsOnceAndScalesEachDevice)
{
    ZEM_REQUIRE_GUI();
    ReportPtr r;
    for (int i = 0; i < 200; ++i)
    {
        r->AddText(wxString::Format("Line %d", i));
        r->AddLineBreak();
    }
    Builder b;
    std::unique_ptr<zemPrintoutImpl> preview(zemPrintoutImpl::Create(r.r, b.printer));
    std::unique_ptr<zemPrintoutImpl> print(zemPrintoutImpl::Create(r.r, b.printer));
    // The page is 1588 / 2 = 794 units wide in the layout. The small bitmap has 397 pixels for
    // them, a user scale of 0.5, and the large one has 794, a scale of 1.
    wxBitmap small(397, 562), large(794, 1123);
    wxMemoryDC smallDc(small), largeDc(large);
    smallDc.SetBackground(*wxWHITE_BRUSH);
    smallDc.Clear();
    Attach(preview.get(), &smallDc);
    Attach(print.get(), &largeDc);
    int minPage, maxPage, from, to;
    preview->GetPageInfo(&minPage, &maxPage, &from, &to);
    const int pages = maxPage;
    EXPECT_GT(pages, 1);
    print->GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(pages, maxPage);
    // The second printout found the layout of the first and did not build again, although its
    // device has another size.
    EXPECT_EQ(1, b.Impl()->GetBuildCount());

    EXPECT_TRUE(preview->OnPrintPage(1));
    double sx = 0, sy = 0;
    smallDc.GetUserScale(&sx, &sy);
    EXPECT_NEAR(0.5, sx, 1e-6); // half the width of the layout device
    // The comma expression takes the bitmap out of the DC before it is read; wxWidgets wants a
    // bitmap deselected before it is used elsewhere.
    EXPECT_TRUE(HasInk((smallDc.SelectObject(wxNullBitmap), small)));
    // The last page is drawn without the ones before it, so drawing must not depend on page order.
    EXPECT_TRUE(print->OnPrintPage(pages));
    largeDc.GetUserScale(&sx, &sy);
    EXPECT_NEAR(1.0, sx, 1e-6);
    // Page numbers start at 1. Both 0 and the number after the last page are refused with false.
    EXPECT_FALSE(print->HasPage(pages + 1));
    EXPECT_FALSE(print->OnPrintPage(pages + 1));
    EXPECT_FALSE(print->OnPrintPage(0));
}

TEST(zemReportPrinter, EmptyReportOrNoBuilderHasNoPages)
{
    ZEM_REQUIRE_GUI();
    ReportPtr r;
    Builder b;
    std::unique_ptr<zemPrintoutImpl> printout(zemPrintoutImpl::Create(r.r, b.printer));
    wxBitmap bitmap(100, 100);
    wxMemoryDC dc(bitmap);
    Attach(printout.get(), &dc);
    int minPage, maxPage, from, to;
    printout->GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_FALSE(printout->HasPage(1));
    EXPECT_FALSE(printout->OnPrintPage(1));

    // Without a builder there is nothing to lay out, so the page count is 0 and the calls must
    // cope with the null pointer.
    std::unique_ptr<zemPrintoutImpl> alone(zemPrintoutImpl::Create(r.r, nullptr));
    Attach(alone.get(), &dc);
    alone->GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(0, maxPage);
    EXPECT_FALSE(alone->HasPage(1));
}

TEST(zemReportPrinter, Preview_SmokeTest)
{
    ZEM_REQUIRE_GUI();
    ReportPtr source;
    source->SetTitle("preview");
    source->AddText("Preview text");
    zemReport* clone = source->Clone();
    Builder b;
    auto* preview =
        new wxPrintPreview(zemPrintoutImpl::Create(clone, b.printer), zemPrintoutImpl::Create(clone, b.printer));
    if (!preview->IsOk())
    {
        // Deleting the preview deletes its printouts, so the clone they point to is deleted only
        // after it.
        delete preview;
        zemReport::Delete(clone);
        GTEST_SKIP() << "no print preview on this system";
    }
    auto* frame = new wxPreviewFrame(preview, nullptr, "Print Preview");
    frame->Initialize();
    frame->Show();
    preview->SetZoom(50);
    EXPECT_TRUE(preview->RenderPage(1));
    EXPECT_TRUE(preview->GetPrintout()->HasPage(1));
    EXPECT_EQ(1, b.Impl()->GetBuildCount());
    // Deleted now, with the preview and its printouts, before the builder goes.
    delete frame;
    zemReport::Delete(clone);
}

TEST(zemReportPrinter, HeadingsKeepClearOfTheRunningHeader)
{
    ZEM_REQUIRE_GUI();
    ReportPtr r;
    r->SetTitle("job");
    r->SetReference("Simulated unit");
    r->SetSerialNumber("00-12-34");
    // A part's heading opens a page, as the setup print's parts do.
    r->TOCEntry("a", "", "Custom Calculations", 4, wxString());
    r->AddLineBreak();
    r->AddText("No pages configured.");
    Builder b;
    std::unique_ptr<zemPrintoutImpl> printout(zemPrintoutImpl::Create(r.r, b.printer));
    wxBitmap bitmap(794, 1123);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    Attach(printout.get(), &dc);
    int minPage, maxPage, from, to;
    printout->GetPageInfo(&minPage, &maxPage, &from, &to);
    ASSERT_TRUE(printout->OnPrintPage(1));
    // GetPage counts from 0, while OnPrintPage counts from 1, so this is the page just drawn. The
    // blobs belong to the builder and stay valid only while it keeps this layout.
    const CReportBlobList* page = b.Impl()->GetPage(0);
    ASSERT_NE(nullptr, page);
    const CReportBuilderBlob *header = nullptr, *heading = nullptr;
    for (const CReportBuilderBlob* blob : *page)
        if (blob->text.StartsWith("Reference: "))
            header = blob;
        else if (blob->text == "1) Custom Calculations")
            heading = blob;
    ASSERT_TRUE(header && heading);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    // A row counts as inked when one pixel in it has a red value below 160. The bitmap is 794
    // wide, so the scale is 1 and a blob's y can be used directly as an image row.
    auto inked = [&](int y) {
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) < 160)
                return true;
        return false;
    };
    int headerInk = -1, headingInk = -1;
    // Walks from the top of the header to the bottom of the heading. headerInk ends as the last
    // inked row of the header, headingInk as the first one after it. With ink in rows 50 to 62 and
    // again from 75, the gap is 13, which passes for a header up to 25 high.
    for (int y = header->y; y < heading->y + heading->measuredHeight && y < image.GetHeight(); ++y)
        if (inked(y))
        {
            if (y < header->y + header->measuredHeight && y < heading->y)
                headerInk = y;
            else if (headingInk < 0)
                headingInk = y;
        }
    ASSERT_GE(headerInk, 0);
    ASSERT_GT(headingInk, 0);
    // Regression: the header line ended where the area began, so the
    // heading's first row of ink touched it; half a header line stays clear.
    EXPECT_GT(headingInk - headerInk, header->measuredHeight / 2);
}
