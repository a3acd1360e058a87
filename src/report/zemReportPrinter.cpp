/*
 * Turns a report into printed pages: the builder lays it out once into pages of blobs, and the
 * printout draws one of those pages per call. The printout starts the layout itself, from
 * GetPageInfo or OnBeginDocument, by handing its device context and resolutions to BuildFor.
 * Layout and drawing share one logical unit, the screen pixel, because both derive their user
 * scale by the same formula. The printout keeps a bare pointer to the builder, which must
 * therefore outlive its use.
 */
#include "report/zemReportPrinter.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <wx/dc.h>
#include <wx/dcmemory.h>

#include "report/zemReport.h"

// --- builder ------------------------------------------------------------------

zemReportPrinter* zemReportPrinterImpl::Create()
{
    return new zemReportPrinterImpl;
}

void zemReportPrinterImpl::Release()
{
    // The object comes from new in Create; no pointer to it may be used after this.
    delete this;
}

void zemReportPrinterImpl::BuildFor(zemPrintoutImpl* printout, zemReport* report)
{
    // m_built is set in BeginBuild, so a call that returns early, here or for lack of a page size,
    // can be repeated later.
    if (m_built || !printout || !report)
        return;
    m_printout = printout;
    m_dc = printout->GetDC();
    // A printout asked for its pages before it has a device context measures
    // on a screen-resolution bitmap of the page: the same logical units.
    wxBitmap bitmap;
    // Declared after the bitmap so that it is destroyed first, while the bitmap it draws on still
    // exists.
    std::unique_ptr<wxMemoryDC> measureDc;
    if (!m_dc)
    {
        int sx = 0, sy = 0, px = 0, py = 0, pw = 0, ph = 0;
        printout->GetPPIScreen(&sx, &sy);
        printout->GetPPIPrinter(&px, &py);
        printout->GetPageSizePixels(&pw, &ph);
        if (sx <= 0 || px <= 0 || pw <= 0 || ph <= 0)
            return;
        const double scale = double(px) / sx;
        // With a 600 dpi printer and a 100 dpi screen the scale is 6, and a page 4800 pixels wide
        // gets a bitmap 800 wide, for which BeginBuild finds a user scale of 1.
        bitmap.Create(std::max(1, int(pw / scale)), std::max(1, int(ph / scale)));
        measureDc.reset(new wxMemoryDC(bitmap));
        m_dc = measureDc.get();
    }
    SetReport(report);
    Build();
    m_dc = nullptr;
}

void zemReportPrinterImpl::BeginBuild()
{
    m_built = true;
    ++m_buildCount;
    int sx = 0, sy = 0, px = 0, py = 0;
    m_printout->GetPPIScreen(&sx, &sy);
    m_printout->GetPPIPrinter(&px, &py);
    m_screenResX = sx;
    m_screenResY = sy;
    m_printerResX = px;
    m_printerResY = py;
    m_scale = sx ? float(px) / float(sx) : 1.0f;
    int w = 0, h = 0, pw = 0, ph = 0;
    m_dc->GetSize(&w, &h);
    m_dc->SetDeviceOrigin(0, 0);
    m_printout->GetPageSizePixels(&pw, &ph);
    // A page 4800 pixels wide at scale 6 gives 6 on the printer itself and 1.5 on a preview 1200
    // pixels wide.
    m_userScale = pw ? float(double(w) / pw * m_scale) : 1.0f;
    m_dc->SetUserScale(m_userScale, m_userScale);
}

void zemReportPrinterImpl::EndBuild() {}
void zemReportPrinterImpl::PrepareElement(zemReportElement&) {}

void zemReportPrinterImpl::SetupPage()
{
    int pw = 0, ph = 0;
    if (m_printout)
        m_printout->GetPageSizePixels(&pw, &ph);
    m_pageWidth = pw;
    m_pageHeight = ph;
    m_areaLeft = 50;
    m_areaTop = 85;
    m_areaWidth = pw - 100;
    m_areaHeight = ph - 170;
    if (m_report && m_report->GetOrientation() == 0)
    {
        std::swap(m_pageWidth, m_pageHeight);
        std::swap(m_areaLeft, m_areaTop);
        std::swap(m_areaWidth, m_areaHeight);
    }
}

wxRect zemReportPrinterImpl::GetPrintableArea()
{
    // The stored area is in printer pixels, the result in logical units: a width of 4700 at scale
    // 6 gives 783.3, less 100, so 683.
    return wxRect(50, 50, int(double(m_areaWidth) / m_scale - 100), int(double(m_areaHeight) / m_scale - 100));
}

wxFont zemReportPrinterImpl::MakeFont(const zemFontRecord& record)
{
    wxFontInfo info(record.size);
    info.Family(wxFONTFAMILY_DEFAULT)
        .Italic(record.italic)
        .Bold(record.bold)
        .Underlined(record.underline)
        .FaceName(record.face)
        .Encoding(wxFONTENCODING_DEFAULT);
    return wxFont(info);
}

void zemReportPrinterImpl::BeginMeasure()
{
    if (!m_dc || GetFontCount() == 0)
        return;
    m_dc->SetFont(MakeFont(GetFont(0)));
    wxCoord w = 0, h = 0;
    m_dc->GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz;(.,)!$%", &w, &h);
    m_lineHeight = h;
    m_dc->SetFont(wxNullFont);
}

wxSize zemReportPrinterImpl::MeasureBlob(CReportBuilderBlob* blob)
{
    // The line height is set from the cached size too, so that a repeated call has the same effect
    // as the first.
    if (blob->measuredWidth != -1 && blob->measuredHeight != -1)
    {
        m_lineHeight = blob->measuredHeight;
        return wxSize(blob->measuredWidth, blob->measuredHeight);
    }
    wxCoord w = 0, h = 0;
    if (m_dc && blob->font >= 0 && blob->font < GetFontCount())
    {
        m_dc->SetFont(MakeFont(GetFont(blob->font)));
        m_dc->GetTextExtent(blob->text, &w, &h);
        m_dc->SetFont(wxNullFont);
    }
    blob->measuredWidth = w;
    blob->measuredHeight = h;
    m_lineHeight = h;
    return wxSize(w, h);
}

// --- printout -----------------------------------------------------------------

zemPrintoutImpl::zemPrintoutImpl(zemReport* report, zemReportPrinterImpl* builder)
    : zemPrintout(report ? report->GetTitle() : wxString()), m_builder(builder), m_report(report)
{
}

zemPrintoutImpl* zemPrintoutImpl::Create(zemReport* report, zemReportPrinter* printer)
{
    // The cast yields null for a printer of another type; HasPage then refuses every page.
    return new zemPrintoutImpl(report, dynamic_cast<zemReportPrinterImpl*>(printer));
}

void zemPrintoutImpl::LazyBuild()
{
    if (m_builder && !m_builder->IsBuilt())
        m_builder->BuildFor(this, m_report);
}

bool zemPrintoutImpl::OnBeginDocument(int startPage, int endPage)
{
    if (!wxPrintout::OnBeginDocument(startPage, endPage))
        return false;
    LazyBuild();
    return true;
}

bool zemPrintoutImpl::HasPage(int page)
{
    return m_builder && page >= 1 && page <= m_builder->GetPageCount() && m_builder->GetPage(page - 1);
}

void zemPrintoutImpl::GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo)
{
    // The platform asks for the page range before the document begins, and the count is known only
    // after the layout.
    LazyBuild();
    const int count = m_builder ? m_builder->GetPageCount() : 0;
    *minPage = 1;
    *maxPage = count;
    *selPageFrom = 1;
    *selPageTo = count;
}

bool zemPrintoutImpl::OnPrintPage(int page)
{
    wxDC* dc = GetDC();
    if (!HasPage(page) || !dc)
        return false;
    const CReportBlobList* blobs = m_builder->GetPage(page - 1);
    int sx = 0, sy = 0, px = 0, py = 0, w = 0, h = 0, pw = 0, ph = 0;
    GetPPIScreen(&sx, &sy);
    GetPPIPrinter(&px, &py);
    const float scale = sx ? float(px) / float(sx) : 1.0f;
    dc->GetSize(&w, &h);
    dc->SetDeviceOrigin(0, 0);
    GetPageSizePixels(&pw, &ph);
    // Has to stay the same formula as in BeginBuild, or the blob positions no longer fit the page.
    const float user = pw ? float(double(w) / pw * scale) : 1.0f;
    dc->SetUserScale(user, user);
    for (const CReportBuilderBlob* blob : *blobs)
    {
        if (blob->kind != CReportBuilderBlob::Text)
            continue;
        if (blob->font >= 0 && blob->font < m_builder->GetFontCount())
            dc->SetFont(zemReportPrinterImpl::MakeFont(m_builder->GetFont(blob->font)));
        dc->DrawText(blob->text, blob->x, blob->y);
        dc->SetFont(wxNullFont);
    }
    return true;
}
