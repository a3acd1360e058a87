/*
 * Turns a report into a PDF document. The builder first collects the report as a list of blobs,
 * and WriteBlobs then walks that list once, drawing titles, texts, links and tables in order.
 * Marker texts on the way set flags that pick the column layout of the next table and are cleared
 * after it. The chosen columns sit in two vectors shared by all builders, so two documents must
 * not be drawn at the same time. Page breaks are held back until something follows them.
 */
#include "report/CPDFBuilder.h"

#include <algorithm>

#include <wx/bitmap.h>

#include "common/html/zemMarkup.h"
#include "common/plugin/zemMainCallback.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"

namespace
{
// Left edges and widths of the columns in millimetres, index by index, as the last SetColumnLayout
// left them. The getters hand out references, so their contents change with the next table.
std::vector<double> g_positions, g_widths;

const wxString kFamily = "Lucida Sans Unicode";
// The line of a 14-point title, in millimetres.
const double kTitleLineHeight = 14 * 1.2 * 25.4 / 72;

// Markup sequences and their Unicode forms, applied in this order.
const std::vector<std::pair<wxString, wxString>>& Replacements()
{
    static const std::vector<std::pair<wxString, wxString>> table = [] {
        std::vector<std::pair<wxString, wxString>> t;
        auto u = [](std::initializer_list<wxUniChar::value_type> cps) {
            wxString s;
            for (auto c : cps)
                s += wxUniChar(c);
            return s;
        };
        static const wxUniChar::value_type sup[10] = {0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074,
                                                      0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
        // Superscripts need a table, because 1, 2 and 3 lie apart from the rest: 12 becomes 0x00B9
        // 0x00B2. Subscripts run on from 0x2080, so 12 becomes 0x2081 0x2082 and base is not read.
        auto digits = [](int n, const wxUniChar::value_type* base, bool isSup) {
            wxString s;
            for (wxUniChar c : wxString::Format("%d", n))
            {
                const int d = c.GetValue() - '0';
                s += wxUniChar(isSup ? base[d] : 0x2080 + d);
            }
            return s;
        };
        // The opening tag goes with the sign and the closing tag with the number: "<sup>-2</sup>"
        // first becomes U+207B and "2</sup>", then U+207B and U+00B2.
        t.push_back({"<sup>-", u({0x207B})});
        t.push_back({"<sup>+", u({0x207A})});
        t.push_back({"<sup>=", u({0x207C})});
        // Downwards, so that two-digit numbers go first. Upwards, "2</sup>" would match inside
        // "12</sup>" and leave the 1 as a normal digit.
        for (int n = 20; n >= 0; --n)
            t.push_back({wxString::Format("%d</sup>", n), digits(n, sup, true)});
        t.push_back({"<sub>-", u({0x208B})});
        t.push_back({"<sub>+", u({0x208A})});
        t.push_back({"<sub>=", u({0x208C})});
        for (int n = 20; n >= 0; --n)
            t.push_back({wxString::Format("%d</sub>", n), digits(n, sup, false)});
        // The entities of the markup table as their characters; "&amp;",
        // "&lt;" and "&gt;" stay for the final translation, so "&amp;lt;"
        // still ends as "&lt;".
        const zemMarkupRow* rows = zemMarkupTable();
        for (size_t i = 0; i < ZEM_MARKUP_ROWS; ++i)
        {
            // Only rows that start with "&" are taken; the table's other markup is not replaced
            // here.
            const wxString markup = rows[i].markup;
            if (markup.StartsWith("&") && markup != "&amp;" && markup != "&lt;" && markup != "&gt;")
                t.push_back({markup, rows[i].unicode});
        }
        return t;
    }();
    return table;
}

// The texts of a cell's blobs are joined without a separator. A missing table or cell, or one
// without blobs, gives a single space, so the caller can draw it like any other.
wxString CellText(const CReportTable* table, int row, int column)
{
    const CReportBuilderCell* cell = table ? table->GetCell(row, column) : nullptr;
    if (!cell || cell->blobs.empty())
        return " ";
    wxString text;
    for (const CReportBuilderBlob* blob : cell->blobs)
        text += blob->text;
    return text;
}
} // namespace

const char* const CPDFBuilder::kFontFamily = "Lucida Sans Unicode";

// --- header and footer --------------------------------------------------------

void PdfHeaderFooter::SetHeaderData(zemReport*, const std::vector<wxString>& lines, const wxImage& logo)
{
    m_logo = logo;
    // The first line is not used here. With fewer than four lines all three fields are emptied, so
    // no text of an earlier call remains.
    if (lines.size() >= 4)
    {
        m_reference = lines[1];
        m_date = lines[2];
        m_serial = lines[3];
    }
    else
        m_reference = m_date = m_serial = wxString();
    // Measured in the font set at this moment, 9 points in zemBuildPdfDocument. Header prints in 6
    // points, so each box is wider than its text.
    m_referenceWidth = GetStringWidth(m_reference);
    m_dateWidth = GetStringWidth(m_date);
    m_serialWidth = GetStringWidth(m_serial);
}

// Puts the reference at the left margin, the date against the right margin and the serial directly
// before the date. On a 210 mm page with a 10 mm margin, a date 30 wide starts at 170 and a serial
// 20 wide at 150.
void PdfHeaderFooter::Header()
{
    SetLineWidth(0.5);
    SetDrawColour(2, 72, 123);
    SetTextColour(0, 0, 0);
    SetFont(kFamily, "", 6);
    Image("companyLogo", m_logo, GetLeftMargin(), 0.5, 20, 10);
    // An empty cell, drawn for its bottom border alone. It moves the position to its right end, so
    // SetX has to go back before the reference.
    Cell(GetPageWidth() - 2 * GetRightMargin(), 1.5, wxString(), zemPDF_BORDER_BOTTOM, 0, zemPDF_ALIGN_CENTER);
    SetX(GetLeftMargin());
    Cell(m_referenceWidth, 6, m_reference, 0, 0, zemPDF_ALIGN_LEFT);
    SetX(GetPageWidth() - GetRightMargin() - m_dateWidth);
    Cell(m_dateWidth, 6, m_date, 0, 0, zemPDF_ALIGN_RIGHT);
    SetX(GetPageWidth() - (GetRightMargin() + m_dateWidth + m_serialWidth));
    Cell(m_serialWidth, 6, m_serial, 0, 0, zemPDF_ALIGN_CENTER);
    Ln();
}

void PdfHeaderFooter::Footer()
{
    // A negative value counts from the lower edge of the page.
    SetY(-15);
    SetLineWidth(0.5);
    SetFont("Helvetica", "I", 10);
    SetDrawColour(2, 72, 123);
    SetTextColour(0, 0, 0);
    // Not through Format: only the page number is filled in.
    wxString text = "Page %d/{nb}";
    // "{nb}" stays in the text and is filled in with the page total when the document is finished,
    // so page 3 of 7 reads "Page 3/7".
    text.Replace("%d", wxString::Format("%d", PageNo()));
    Cell(0, 10, text, zemPDF_BORDER_TOP, 0, zemPDF_ALIGN_CENTER);
    SetAlpha(1, 1);
}

// --- builder ------------------------------------------------------------------

int CPDFBuilder::GetKind()
{
    return 1;
}
// Nothing is drawn during Build: zemBuildPdfDocument sets up the page and WriteBlobs draws
// afterwards, so these hooks have no work.
void CPDFBuilder::BeginBuild() {}
void CPDFBuilder::EndBuild() {}
void CPDFBuilder::SetupPage() {}
void CPDFBuilder::Layout() {}
void CPDFBuilder::ExtraHook() {}

wxRect CPDFBuilder::GetPrintableArea()
{
    return wxRect(40, 30, m_areaWidth, m_areaHeight);
}

void CPDFBuilder::PrepareElement(zemReportElement& element)
{
    // Markup is replaced in text elements only, while the loop below turns tabs and line ends into
    // spaces for the other kinds too. Each character gives one space, so "\r\n" becomes two.
    if (element.kind == zemRK_Text)
        for (const auto& r : Replacements())
            element.text.Replace(r.first, r.second);
    for (wxUniChar c : {wxUniChar('\t'), wxUniChar('\n'), wxUniChar('\r')})
        element.text.Replace(wxString(c), " ");
}

// Replaces the former layout as a whole. Both arrays must hold at least n values.
void CPDFBuilder::SetColumnLayout(int n, const double* positions, const double* widths)
{
    g_positions.clear();
    g_widths.clear();
    for (int i = 0; i < n; ++i)
    {
        g_positions.push_back(positions[i]);
        g_widths.push_back(widths[i]);
    }
}

const std::vector<double>& CPDFBuilder::GetColumnPositions()
{
    return g_positions;
}

const std::vector<double>& CPDFBuilder::GetColumnWidths()
{
    return g_widths;
}

// The marker flags come before the column count, and m_huge before m_hugeLog before m_existing. P
// is the page width. On return there is an entry for each of the n columns, which DrawTable relies
// on when it indexes them.
void CPDFBuilder::ChooseLayout(int n, double P)
{
    if (m_huge)
    {
        const double x[] = {10, 15, 35.4, 55.84, 76.28, 96.72, 117.16, 137.6, 158.04, 178.48};
        const double w[] = {5, 20.4, 20.44, 20.44, 20.44, 20.44, 20.44, 20.44, 20.44, 20.44};
        SetColumnLayout(10, x, w);
    }
    else if (m_hugeLog)
    {
        const double x[] = {10, 28, 62.5, 96.6, 130.7, 164.8};
        const double w[] = {18, 34.5, 34.1, 34.1, 34.1, 34.1};
        SetColumnLayout(6, x, w);
    }
    else if (m_existing)
    {
        // Each column starts where the one before ends, 20 + 23.99 = 43.99 and so on, up to
        // 189.95. A changed width therefore moves all the starts after it.
        const double x[] = {20, 43.99, 77.98, 111.97, 145.96};
        const double w[] = {23.99, 33.99, 33.99, 33.99, 43.99};
        SetColumnLayout(5, x, w);
    }
    else if (n == 1)
    {
        const double x[] = {30}, w[] = {P - 60};
        SetColumnLayout(1, x, w);
    }
    else if (n == 2)
    {
        // Margins of 20 on both sides: a 210 mm page gives two columns of 85, at 20 and 105,
        // ending at 190.
        const double h = (P - 40) * 0.5;
        const double x[] = {20, 20 + h}, w[] = {h, h};
        SetColumnLayout(2, x, w);
    }
    else if (n == 3)
    {
        // The first column takes half of the space and the others a quarter each: on 210 mm they
        // start at 20, 105 and 147.5.
        const double h = (P - 40) * 0.5, q = (P - 40) * 0.25;
        const double x[] = {20, 20 + h, 20 + h + q}, w[] = {h, q, q};
        SetColumnLayout(3, x, w);
    }
    else if (n == 4)
    {
        // The third column starts at 20 again, as the first does. DrawTable puts the first two on
        // lines of their own above it, so they do not collide.
        const double x[] = {20, 30, 20, 188.92}, w[] = {35, 45, 168.92, 1};
        SetColumnLayout(4, x, w);
    }
    else if (n == 5)
    {
        const double x[] = {20, 30, 20, 126.66, 168.32}, w[] = {35, 45, 106.66, 41.66, 21.66};
        SetColumnLayout(5, x, w);
    }
    else if (n == 6)
    {
        const double x[] = {20, 48.33, 76.66, 104.99, 133.32, 161.65};
        const double w[] = {28.33, 28.33, 28.33, 28.33, 28.33, 28.33};
        SetColumnLayout(6, x, w);
    }
    else if (n == 7)
    {
        const double x[] = {20, 32, 103, 126, 135, 153, 165}, w[] = {12, 71, 23, 9, 18, 12, 20};
        SetColumnLayout(7, x, w);
    }
    else if (n == 8)
    {
        const double x[] = {20, 50, 69.99, 89.98, 109.97, 129.96, 149.95, 169.94};
        const double w[] = {30, 19.99, 19.99, 19.99, 19.99, 19.99, 19.99, 19.99};
        SetColumnLayout(8, x, w);
    }
    else if (n == 9)
    {
        // The seven-column layout moved left by 12 mm, with two more columns behind it. The
        // ten-column layout below splits the 20 mm column at 173 into two of 10, so these three
        // belong together.
        const double x[] = {8, 20, 91, 114, 123, 141, 153, 173, 193}, w[] = {12, 71, 23, 9, 18, 12, 20, 20, 8};
        SetColumnLayout(9, x, w);
    }
    else if (n == 10)
    {
        const double x[] = {8, 20, 91, 114, 123, 141, 153, 173, 183, 193};
        const double w[] = {12, 71, 23, 9, 18, 12, 20, 10, 10, 8};
        SetColumnLayout(10, x, w);
    }
    else
    {
        // Splits the full page width without margins: 12 columns on 210 mm are 17.5 each, and the
        // fourth starts at 52.5. With n of 0 both vectors end up empty.
        std::vector<double> x, w;
        for (int i = 0; i < n; ++i)
        {
            x.push_back(i * P / n);
            w.push_back(P / n);
        }
        SetColumnLayout(n, x.data(), w.data());
    }
    // A marker's layout can be shorter than the table: the extra columns
    // take the equal split of the page.
    for (int i = static_cast<int>(g_positions.size()); i < n; ++i)
    {
        // For instance, the log layout has 6 columns; with 8 in the table, the seventh goes to 6 *
        // 210 / 8 = 157.5 with a width of 26.25.
        g_positions.push_back(i * P / n);
        g_widths.push_back(P / n);
    }
}

void CPDFBuilder::DrawTable(PdfHeaderFooter& doc, const CReportBuilderBlob* blob)
{
    // The grid, not the builder's counters: a cell spanning the last columns
    // leaves them without a column of their own.
    const int n = blob->table ? blob->table->GetColumnCount() : 0;
    const int rows = blob->table ? blob->table->GetRowCount() : 0;
    // Shading alternates from row to row, starting shaded. Headings below clear it for the rest of
    // their row, so the row after a heading is shaded again.
    bool fill = true;
    ChooseLayout(n, doc.GetPageWidth());
    const bool narrowPair = n == 4 || n == 5;
    if (n == 6 || n == 10)
        doc.Ln(-1);
    for (int r = 0; r < rows; ++r)
    {
        // Moves down before the row, not after it, by the height of a cell. The cells themselves
        // stay on the line.
        doc.Ln(3);
        for (int c = 0; c < n; ++c)
        {
            // Set again for each cell, because the branches below switch to bold or to 6 points.
            doc.SetFont(kFamily, "", 8);
            // Null where the grid has no cell of its own. The space from CellText is still drawn
            // there, so the shading has no gap.
            const CReportBuilderCell* cell = blob->table ? blob->table->GetCell(r, c) : nullptr;
            const bool content = cell && !cell->blobs.empty();
            const wxString text = CellText(blob->table, r, c);
            const double x = g_positions[c], w = g_widths[c];
            // A filled cell in the first two columns is a heading: bold, and the row loses its
            // shading.
            if (narrowPair && c < 2 && content && !m_hugeLog && !m_existing)
            {
                doc.SetFont(kFamily, "B", 9);
                fill = false;
            }
            if (m_huge)
            {
                // The lower opacity is for this cell alone and is put back right after it, as in
                // the branches below.
                doc.SetAlpha(1, 0.65);
                doc.SetX(x);
                if (r == 0)
                {
                    fill = false;
                    doc.SetFont(kFamily, "B", 9);
                }
                else if (c == 0)
                    doc.SetFont(kFamily, "B", 9);
                int border = 0;
                // Row 0 holds the headings, and the rule goes below row 1. From row 2 on, a rule
                // to the right of the second column sets off the first two.
                if (r == 1)
                    border = zemPDF_BORDER_BOTTOM;
                else if (r >= 2 && c == 1)
                    border = zemPDF_BORDER_RIGHT;
                doc.Cell(w, 3, text, border, 0, zemPDF_ALIGN_LEFT, fill);
                doc.SetAlpha(1, 1);
            }
            else if (m_hugeLog)
            {
                doc.SetAlpha(1, 0.65);
                doc.SetX(x);
                doc.SetFont(kFamily, "", 6);
                int border = 0;
                // Here the rule comes directly below row 0, and the vertical one starts with row
                // 1.
                if (r == 0)
                    border = zemPDF_BORDER_BOTTOM;
                else if (c == 1)
                    border = zemPDF_BORDER_RIGHT;
                doc.Cell(w, 3, text, border, 0, zemPDF_ALIGN_CENTER, fill);
                doc.SetAlpha(1, 1);
            }
            else if (narrowPair && c < 2 && !m_existing)
            {
                // Each filled heading gets a line of its own, and the second one also moves on
                // below itself for the third column. With both filled, the row takes 3 + 3 + 3 + 3
                // = 12 mm before that column; with both empty, just 3.
                if (content)
                    doc.Ln(3);
                doc.SetX(x);
                doc.Cell(w, 3, text, 0, 0, zemPDF_ALIGN_LEFT, false);
                if (c == 1 && content)
                    doc.Ln(3);
            }
            else
            {
                doc.SetAlpha(1, 0.65);
                doc.SetX(x);
                doc.Cell(w, 3, text, 0, 0, zemPDF_ALIGN_LEFT, fill);
                doc.SetAlpha(1, 1);
            }
        }
        fill = !fill;
    }
}

void CPDFBuilder::WriteBlobs(PdfHeaderFooter& doc)
{
    // A page break opens its page only when something is drawn after it, so
    // a report ending in a break gets no blank last page. Line breaks after a
    // pending break belong to the page that has not been opened yet.
    int pendingPages = 0, pendingLines = 0;
    // Has to run before anything is drawn. A page break, two line breaks and a text give one new
    // page with the text 8 mm further down; two page breaks in a row give a blank page between.
    auto openPages = [&] {
        for (; pendingPages > 0; --pendingPages)
        {
            doc.AliasNbPages("{nb}");
            doc.AddPage();
        }
        for (; pendingLines > 0; --pendingLines)
            doc.Ln(4);
    };
    // A centred title is taller than the 4 mm a line break moves; the break
    // that ends its line moves below it, so titles one break apart do not overlap.
    bool titleOnLine = false;
    for (const CReportBuilderBlob* blob : m_blobs)
    {
        switch (blob->kind)
        {
        case CReportBuilderBlob::Text: {
            // This marker ends here, before openPages: it draws nothing and opens no page.
            if (blob->text == "existing")
            {
                m_existing = true;
                break;
            }
            openPages();
            if (blob->text == "huge")
                m_huge = true;
            else if (blob->text == "huge log")
                m_hugeLog = true;
            // An alignment of 64 marks a centred title, except on the two marker texts.
            if (blob->alignment == 64 && blob->text != "huge" && blob->text != "huge log")
            {
                const double w = doc.GetStringWidth(blob->text);
                doc.SetFont(kFamily, "B", 14);
                doc.SetX((doc.GetPageWidth() - 2 * doc.GetRightMargin()) * 0.5 - 0.5 * w);
                doc.Cell(w, 10, blob->text, 0, 0, zemPDF_ALIGN_CENTER, false);
                titleOnLine = true;
                break;
            }
            // The number of dots sets the indent: "3 Results" goes to 16, "3.1 Results" to 18,
            // "3.1.2 Results" to 20. Dots anywhere in the text count, and with three or more the
            // blob's alignment serves as the position.
            const int points = blob->text.Freq('.');
            const double x = points == 0 ? 16 : points == 1 ? 18 : points == 2 ? 20 : blob->alignment;
            doc.SetTextColour(0, 0, 0);
            doc.SetFont(kFamily, "B", 9);
            doc.SetX(x);
            if (!blob->link.empty())
            {
                doc.SetFont(kFamily, "U", 9);
                doc.SetTextColour(0, 0, 255);
                // The target page is not known yet, so the id is kept with its blob until the
                // matching anchor comes by.
                const int id = doc.AddLink();
                m_links.push_back({blob, id});
                doc.Write(5, blob->text, id);
                doc.SetTextColour(0, 0, 0);
            }
            else
                doc.Write(5, blob->text);
            break;
        }
        case CReportBuilderBlob::Anchor:
            // Pages are opened first, so that PageNo gives the page on which the content after the
            // anchor lands.
            openPages();
            for (const auto& link : m_links)
                if (link.first->link == blob->link)
                    doc.SetLink(link.second, 0, doc.PageNo());
            break;
        case CReportBuilderBlob::LineBreak:
            if (pendingPages > 0)
                ++pendingLines;
            else
                doc.Ln(titleOnLine ? std::max(4.0, kTitleLineHeight) : 4);
            // Only the break that ends the title's line moves by about 5.93 mm (14 * 1.2 * 25.4 /
            // 72); the next one is 4 mm again.
            titleOnLine = false;
            break;
        case CReportBuilderBlob::PageBreak:
            ++pendingPages;
            // Line breaks between two page breaks are dropped, as the new page starts its own
            // count.
            pendingLines = 0;
            titleOnLine = false;
            break;
        case CReportBuilderBlob::Table:
            openPages();
            DrawTable(doc, blob);
            // Markers hold for one table only; the next one is laid out by its column count unless
            // it is marked again.
            m_huge = m_hugeLog = m_existing = false;
            titleOnLine = false;
            break;
        default:
            break;
        }
    }
}

namespace
{
// Gives an empty image when there is no host or no usable bitmap. ConvertToImage makes a separate
// image, so the result does not depend on the host's bitmap.
wxImage FetchLogo()
{
    zemMainCallback* host = zemGetMainCallback();
    if (!host)
        return wxImage();
    wxBitmap* bitmap = host->GetResourceBitmap("quelma_splash.jpg");
    if (!bitmap || !bitmap->IsOk())
        return wxImage();
    return bitmap->ConvertToImage();
}
} // namespace

// The caller owns the returned document. The order matters: the font is set before SetHeaderData
// measures with it, Build runs before the header lines are fetched, and the header data is in
// place before AddPage opens the first page. The builder and its blobs end with this function, so
// all drawing has to be done before it returns.
PdfHeaderFooter* zemBuildPdfDocument(zemReport* report)
{
    CPDFBuilder builder;
    auto* doc = new PdfHeaderFooter;
    doc->SetFont(kFamily, "", 9);
    builder.SetReport(report);
    builder.Build();
    doc->SetFillColour(119, 205, 255);
    doc->SetHeaderData(report, builder.GetHeaderLines(), FetchLogo());
    doc->AliasNbPages("{nb}");
    doc->AddPage();
    builder.WriteBlobs(*doc);
    return doc;
}

bool CPDFBuilder::WriteReport(zemReport* report, const wxString& fileName, const wxString& mode)
{
    if (!report)
        return false;
    // Stays empty for an unknown mode, or when the name supplied is empty; nothing is saved then
    // and the result is false.
    wxString target;
    if (mode == "view")
        target = fileName;
    else if (mode == "print")
        target = "doc.pdf";
    else if (mode == "save")
        target = report->GetOutputName();
    PdfHeaderFooter* doc = zemBuildPdfDocument(report);
    // The document is deleted whether or not the save worked, so the result is kept in ok first.
    const bool ok = !target.empty() && doc->SaveAsFile(target);
    delete doc;
    return ok;
}
