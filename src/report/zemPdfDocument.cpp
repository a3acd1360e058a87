/*
 * Drawing calls are recorded first and turned into a PDF later. Each call appends items to the
 * current page, in millimetres, with the colours, line width, opacity and font then in force
 * copied into the item. Cell is the centre of text output: Write cuts running text into Cells, and
 * a Cell that would pass the bottom margin can start a new page through AddPage. Render then
 * closes the document and replays each page's items in order through cairo and pango. Widths are
 * measured on a layout prepared like the one used for rendering, so line breaks and alignment
 * carry over.
 */
#include "report/zemPdfDocument.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include "report/zemReportFile.h"

namespace
{
// An inch is 72 points or 25.4 mm, so one millimetre is about 2.835 points.
const double kPointsPerMm = 72.0 / 25.4;

// The caller owns the result and must free it. The style letters are matched in upper case, and
// underline is not part of the description: Render adds it as a text attribute. With the
// millimetre user space, 12 points become about 4.233 units, times PANGO_SCALE.
PangoFontDescription* MakeFont(const wxString& family, const wxString& style, double points)
{
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, zemPdfDocument::MapFamily(family).utf8_str());
    pango_font_description_set_weight(desc, style.Contains("B") ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, style.Contains("I") ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // User space is in millimetres.
    pango_font_description_set_absolute_size(desc, points / kPointsPerMm * PANGO_SCALE);
    return desc;
}

// Unhinted metrics and unrounded glyph positions, so widths scale with the
// size and match between measuring and rendering. User space is in
// millimetres: rounded positions would put every glyph on a whole millimetre.
void PrepareLayout(PangoLayout* layout)
{
    PangoContext* context = pango_layout_get_context(layout);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    // The layout already exists when its context is altered, so it has to be told to drop whatever
    // it worked out from the old settings.
    pango_layout_context_changed(layout);
}

// Cairo calls this repeatedly as the PDF takes shape; closure is the string passed to Render,
// which therefore has to outlive the surface.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, const zemPdfColour& c, double alpha)
{
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

// The C-locale conversion gives a decimal point whatever the user's locale is, as cairo's tag
// attributes require; a decimal comma would break them.
wxString Num(double v)
{
    return wxString::FromCDouble(v, 3);
}
} // namespace

// Scratch drawing context for CharWidth, created on first use. One pixel is enough because nothing
// is drawn, and the scale equals the one in Render, so extents come out in millimetres.
struct zemPdfDocument::Measure
{
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoLayout* layout = nullptr;
    // The outer key is the mapped face with the style, the inner key the character code; the value
    // is the width in millimetres at 100 points.
    std::unordered_map<std::string, std::unordered_map<wxUniChar::value_type, double>> widths;

    Measure()
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cr = cairo_create(surface);
        cairo_scale(cr, kPointsPerMm, kPointsPerMm);
        layout = pango_cairo_create_layout(cr);
        PrepareLayout(layout);
    }
    ~Measure()
    {
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

zemPdfDocument::zemPdfDocument() = default;

// Measure is defined only in this source file, so the delete has to be here, where the type is
// complete. The pointer is still null if no text was ever measured.
zemPdfDocument::~zemPdfDocument()
{
    delete m_measure;
}

// Compares without regard to case, but returns other names in their original spelling. Both the
// width cache and MakeFont go through here, so "Arial" and "helvetica" share one set of widths and
// one rendered face.
wxString zemPdfDocument::MapFamily(const wxString& family)
{
    const wxString f = family.Lower();
    if (f == "lucida sans unicode" || f == "helvetica" || f == "arial" || f.empty())
        return "DejaVu Sans";
    return family;
}

// A size of zero or less keeps the current size, so a caller can change only face and style. The
// style is stored in upper case because MakeFont and Render look for capital letters.
void zemPdfDocument::SetFont(const wxString& family, const wxString& style, double size)
{
    m_family = family;
    m_style = style.Upper();
    if (size > 0)
        m_size = size;
}

void zemPdfDocument::SetFontSize(double size)
{
    if (size > 0)
        m_size = size;
}

// Returns the width in millimetres at the current size. A character measured as 20 mm at 100
// points gives 20 * 12 / 100 = 2.4 mm at 12 points, so changing the size needs no new measurement.
double zemPdfDocument::CharWidth(wxUniChar c)
{
    if (!m_measure)
        m_measure = new Measure;
    // Widths are kept per face and style at 100 points and scaled.
    const std::string key = (MapFamily(m_family) + "|" + wxString(m_style).Remove('U')).utf8_string();
    auto& table = m_measure->widths[key];
    auto it = table.find(c.GetValue());
    if (it != table.end())
        return it->second * m_size / 100.0;
    PangoFontDescription* desc = MakeFont(m_family, m_style, 100);
    pango_layout_set_font_description(m_measure->layout, desc);
    pango_font_description_free(desc);
    const wxString one(c);
    const wxScopedCharBuffer utf8 = one.utf8_str();
    pango_layout_set_text(m_measure->layout, utf8.data(), static_cast<int>(utf8.length()));
    PangoRectangle logical;
    pango_layout_get_extents(m_measure->layout, nullptr, &logical);
    // Pango reports extents in its own fixed-point units; dividing by PANGO_SCALE gives user
    // units, which are millimetres here.
    const double w = double(logical.width) / PANGO_SCALE;
    table[c.GetValue()] = w;
    return w * m_size / 100.0;
}

// Adds up characters measured one by one, so kerning between neighbours does not count. Write adds
// the same widths, which keeps its line breaks in step with this result.
double zemPdfDocument::GetStringWidth(const wxString& text)
{
    double w = 0;
    for (wxUniChar c : text)
        w += CharWidth(c);
    return w;
}

void zemPdfDocument::SetAlpha(double lineAlpha, double fillAlpha)
{
    m_lineAlpha = std::clamp(lineAlpha, 0.0, 1.0);
    m_fillAlpha = std::clamp(fillAlpha, 0.0, 1.0);
}

// A negative value counts from the right edge: on a page 210 wide, -15 gives 195.
void zemPdfDocument::SetX(double x)
{
    m_x = x >= 0 ? x : m_pageWidth + x;
}

// Also returns x to the left margin. A negative value counts from the bottom edge: on a page 297
// high, -15 gives 282.
void zemPdfDocument::SetY(double y)
{
    m_x = m_leftMargin;
    m_y = y >= 0 ? y : m_pageHeight + y;
}

void zemPdfDocument::SetXY(double x, double y)
{
    // SetY has to come first because it resets x.
    SetY(y);
    SetX(x);
}

// The margin is a distance from the bottom edge. Cell compares against it and then leaves the
// decision to AcceptPageBreak.
void zemPdfDocument::SetAutoPageBreak(bool on, double margin)
{
    m_autoPageBreak = on;
    m_breakMargin = margin;
}

void zemPdfDocument::BeginPage()
{
    m_pages.emplace_back();
    m_x = m_leftMargin;
    m_y = m_topMargin;
}

// Finishes the current page with its footer, opens the next and draws its header. The footer must
// run before BeginPage, since AddItem writes to the last page in the list. Drawing state is put
// back afterwards but the cursor is not, so the body starts wherever Header left it.
void zemPdfDocument::AddPage()
{
    // The hooks must not change what the body draws with.
    const wxString family = m_family, style = m_style;
    const double size = m_size, lineWidth = m_lineWidth;
    const zemPdfColour text = m_textColour, draw = m_drawColour, fill = m_fillColour;
    const double lineAlpha = m_lineAlpha, fillAlpha = m_fillAlpha;
    if (!m_pages.empty() && !m_closed)
    {
        // The two flags keep a Cell drawn inside a hook from breaking the page, which would call
        // AddPage again from within itself.
        m_inFooter = true;
        Footer();
        m_inFooter = false;
    }
    BeginPage();
    m_inHeader = true;
    Header();
    m_inHeader = false;
    m_family = family;
    m_style = style;
    m_size = size;
    m_lineWidth = lineWidth;
    m_textColour = text;
    m_drawColour = draw;
    m_fillColour = fill;
    m_lineAlpha = lineAlpha;
    m_fillAlpha = fillAlpha;
}

// Items arriving before the first page or after Close are dropped silently.
void zemPdfDocument::AddItem(zemPdfItem item)
{
    if (m_pages.empty() || m_closed)
        return;
    m_pages.back().items.push_back(std::move(item));
}

// Draws one box at the cursor and moves on. The items are added as fill, frame, text and link, and
// Render keeps that order, so the text lies over the fill. A width of 0 reaches to the right
// margin. With lineFeed 0 the cursor moves to the right of the box, with 1 to the left margin
// below it, and with 2 straight down with x kept.
void zemPdfDocument::Cell(double w, double h, const wxString& text, int border, int lineFeed, zemPdfAlign align,
                          bool fill, int link)
{
    // On a page 297 high with a break margin of 20, a cell of height 6 at y 272 would end at 278,
    // past 277, and moves to a new page. AddPage resets x, so it is saved to keep the cell in its
    // column.
    if (m_y + h > m_pageHeight - m_breakMargin && !m_inHeader && !m_inFooter && AcceptPageBreak())
    {
        const double x = m_x;
        AddPage();
        m_x = x;
    }
    if (w == 0)
        w = m_pageWidth - m_rightMargin - m_x;
    zemPdfItem base;
    base.drawColour = m_drawColour;
    base.lineWidth = m_lineWidth;
    base.lineAlpha = m_lineAlpha;
    base.fillAlpha = m_fillAlpha;
    if (fill)
    {
        zemPdfItem r = base;
        r.kind = zemPdfItem::Rect;
        r.x = m_x;
        r.y = m_y;
        r.w = w;
        r.h = h;
        r.fill = fill;
        r.stroke = false;
        r.colour = m_fillColour;
        AddItem(r);
    }
    if (border & zemPDF_BORDER_FRAME)
    {
        auto line = [&](double x1, double y1, double x2, double y2) {
            zemPdfItem l = base;
            l.kind = zemPdfItem::Line;
            l.x = x1;
            l.y = y1;
            l.w = x2 - x1;
            l.h = y2 - y1;
            l.stroke = true;
            AddItem(l);
        };
        if (border & zemPDF_BORDER_LEFT)
            line(m_x, m_y, m_x, m_y + h);
        if (border & zemPDF_BORDER_TOP)
            line(m_x, m_y, m_x + w, m_y);
        if (border & zemPDF_BORDER_RIGHT)
            line(m_x + w, m_y, m_x + w, m_y + h);
        if (border & zemPDF_BORDER_BOTTOM)
            line(m_x, m_y + h, m_x + w, m_y + h);
    }
    if (!text.empty())
    {
        const double width = GetStringWidth(text);
        double dx = m_cellMargin;
        if (align == zemPDF_ALIGN_RIGHT)
            dx = w - m_cellMargin - width;
        else if (align == zemPDF_ALIGN_CENTER)
            dx = (w - width) / 2;
        zemPdfItem t = base;
        t.kind = zemPdfItem::Text;
        t.x = m_x + dx;
        // This y is the baseline, not the top: the middle of the cell plus 0.3 of the font size.
        // For y 100, height 5 and 12 points it is 100 + 2.5 + 1.27 = 103.77.
        t.y = m_y + 0.5 * h + 0.3 * m_size / kPointsPerMm;
        t.w = width;
        t.text = text;
        t.family = m_family;
        t.style = m_style;
        t.size = m_size;
        t.colour = m_textColour;
        AddItem(t);
    }
    // The clickable area is the whole cell, not just its text. Zero or less means no link.
    if (link > 0)
    {
        zemPdfItem l;
        l.kind = zemPdfItem::Link;
        l.x = m_x;
        l.y = m_y;
        l.w = w;
        l.h = h;
        l.link = link;
        AddItem(l);
    }
    // Ln uses this height when it is given a negative one.
    m_lastHeight = h;
    if (lineFeed > 0)
    {
        m_y += h;
        if (lineFeed == 1)
            m_x = m_leftMargin;
    }
    else
        m_x += w;
}

// Wraps text from the cursor to the right margin, then from margin to margin. j is the start of
// the line not yet sent, i the character being examined, sep the last space seen and l the width
// so far. With characters 2 mm wide and 11 mm available, "aaa bbb" overflows at the second b (12
// mm); "aaa" is sent and the scan resumes at the first b.
void zemPdfDocument::Write(double h, const wxString& text, int link)
{
    double w = m_pageWidth - m_rightMargin - m_x;
    double wmax = w - 2 * m_cellMargin;
    const size_t n = text.length();
    size_t i = 0, j = 0;
    size_t sep = wxString::npos;
    double l = 0;
    int lines = 1;
    // The first line may start in mid-line and so be narrower; the widths are worked out again
    // once x is at the left margin.
    auto nextLine = [&]() {
        m_x = m_leftMargin;
        w = m_pageWidth - m_rightMargin - m_x;
        wmax = w - 2 * m_cellMargin;
    };
    while (i < n)
    {
        const wxUniChar c = text[i];
        if (c == '\n')
        {
            // Line feed 2 leaves x alone, so the code after it decides where the next line starts.
            Cell(w, h, text.Mid(j, i - j), 0, 2, zemPDF_ALIGN_LEFT, false, link);
            ++i;
            sep = wxString::npos;
            j = i;
            l = 0;
            // After the first line the full-width values are already set, so only x needs
            // resetting.
            if (lines++ == 1)
                nextLine();
            else
                m_x = m_leftMargin;
            continue;
        }
        if (c == ' ')
            sep = i;
        l += CharWidth(c);
        if (l > wmax)
        {
            if (sep == wxString::npos)
            {
                // The unbroken text might fit on a full line, so it is tried again from j there.
                // Since x is then at the margin, this branch cannot repeat for the same text, and
                // the loop ends.
                if (m_x > m_leftMargin)
                {
                    // Start again at the left margin of the next line.
                    m_x = m_leftMargin;
                    m_y += h;
                    nextLine();
                    i = j;
                    l = 0;
                    ++lines;
                    continue;
                }
                if (i == j)
                    ++i; // a character wider than the line still goes out
                // The character at i that caused the overflow is left out and starts the next
                // line.
                Cell(w, h, text.Mid(j, i - j), 0, 2, zemPDF_ALIGN_LEFT, false, link);
            }
            else
            {
                Cell(w, h, text.Mid(j, sep - j), 0, 2, zemPDF_ALIGN_LEFT, false, link);
                // The space at the break is skipped, so the next line does not begin with it.
                i = sep + 1;
            }
            sep = wxString::npos;
            j = i;
            l = 0;
            ++lines;
            nextLine();
        }
        else
            ++i;
    }
    // The rest gets a cell of just its own width and no line feed, so that a following Write
    // continues on the same line.
    if (i != j)
        Cell(GetStringWidth(text.Mid(j)), h, text.Mid(j), 0, 0, zemPDF_ALIGN_LEFT, false, link);
}

// A negative height repeats that of the last Cell. No page break is tested here; the next Cell
// does that.
void zemPdfDocument::Ln(double h)
{
    m_x = m_leftMargin;
    m_y += h < 0 ? m_lastHeight : h;
}

// Stored as a start point and an offset in w and h, so the offset may be negative.
void zemPdfDocument::Line(double x1, double y1, double x2, double y2)
{
    zemPdfItem l;
    l.kind = zemPdfItem::Line;
    l.x = x1;
    l.y = y1;
    l.w = x2 - x1;
    l.h = y2 - y1;
    l.stroke = true;
    l.drawColour = m_drawColour;
    l.lineWidth = m_lineWidth;
    l.lineAlpha = m_lineAlpha;
    AddItem(l);
}

void zemPdfDocument::Rect(double x, double y, double w, double h, bool fill, bool stroke)
{
    zemPdfItem r;
    r.kind = zemPdfItem::Rect;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    r.fill = fill;
    r.stroke = stroke;
    r.colour = m_fillColour;
    r.drawColour = m_drawColour;
    r.lineWidth = m_lineWidth;
    r.lineAlpha = m_lineAlpha;
    r.fillAlpha = m_fillAlpha;
    AddItem(r);
}

void zemPdfDocument::Image(const wxString& name, const wxImage& image, double x, double y, double w, double h, int link)
{
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return;
    zemPdfItem item;
    item.kind = zemPdfItem::Image;
    item.text = name;
    item.x = x;
    item.y = y;
    item.w = w > 0 ? w : image.GetWidth() * 25.4 / 72;
    item.h = h > 0 ? h : item.w * image.GetHeight() / image.GetWidth();
    item.image = image;
    item.fillAlpha = m_fillAlpha;
    AddItem(item);
    if (link > 0)
    {
        zemPdfItem l;
        l.kind = zemPdfItem::Link;
        l.x = item.x;
        l.y = item.y;
        l.w = item.w;
        l.h = item.h;
        l.link = link;
        AddItem(l);
    }
}

// The new number has no target yet, so it can be used in Cell or Image before SetLink says where
// it leads.
int zemPdfDocument::AddLink()
{
    return ++m_linkCount;
}

// Numbers not handed out by AddLink are ignored. A negative page or y stands for the current one,
// and a second call replaces the earlier target. Pages count from 1, as in Render.
void zemPdfDocument::SetLink(int link, double y, int page)
{
    if (link <= 0 || link > m_linkCount)
        return;
    m_links[link] = {page < 0 ? PageNo() : page, y < 0 ? m_y : y};
}

// Returns false and leaves page and y untouched when no target was set or its page is below 1.
bool zemPdfDocument::GetLinkTarget(int link, int& page, double& y) const
{
    auto it = m_links.find(link);
    if (it == m_links.end() || it->second.first < 1)
        return false;
    page = it->second.first;
    y = it->second.second;
    return true;
}

// Runs at rendering, not when the text is recorded, so the item keeps the alias and Cell has
// aligned it by the alias's width.
wxString zemPdfDocument::ExpandAlias(const wxString& text) const
{
    if (m_alias.empty() || !text.Contains(m_alias))
        return text;
    wxString out = text;
    out.Replace(m_alias, wxString::Format("%d", PageNo()));
    return out;
}

// Guarantees at least one page and gives the last one its footer; AddPage has done so for those
// before. The closed flag is set last because AddItem would otherwise drop the footer. Further
// calls do nothing.
void zemPdfDocument::Close()
{
    if (m_closed)
        return;
    if (m_pages.empty())
        AddPage();
    m_inFooter = true;
    Footer();
    m_inFooter = false;
    m_closed = true;
}

// Replaces the content of bytes. The items are only read, so the document can be rendered again
// with the same result.
bool zemPdfDocument::Render(std::string& bytes)
{
    Close();
    bytes.clear();
    const double pw = m_pageWidth * kPointsPerMm, ph = m_pageHeight * kPointsPerMm;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendBytes, &bytes, pw, ph);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PrepareLayout(layout);
    int pageNo = 0;
    for (const zemPdfPage& page : m_pages)
    {
        ++pageNo;
        cairo_save(cr);
        cairo_scale(cr, kPointsPerMm, kPointsPerMm);
        // The layout must take over the new scale; the restore at the end of each page undoes that
        // scale.
        pango_cairo_update_layout(cr, layout);
        // Destinations are written on the page they belong to, under the same zemlink name that
        // the link items refer to.
        for (const auto& link : m_links)
            if (link.second.first == pageNo)
            {
                const wxString attrs =
                    wxString::Format("name='zemlink%d' x=0 y=", link.first) + Num(link.second.second);
                cairo_tag_begin(cr, CAIRO_TAG_DEST, attrs.utf8_str());
                cairo_tag_end(cr, CAIRO_TAG_DEST);
            }
        for (const zemPdfItem& item : page.items)
        {
            switch (item.kind)
            {
            case zemPdfItem::Rect:
                cairo_rectangle(cr, item.x, item.y, item.w, item.h);
                if (item.fill)
                {
                    SetColour(cr, item.colour, item.fillAlpha);
                    // The path is kept for the outline, which is stroked second so that the fill
                    // does not cover its inner half.
                    cairo_fill_preserve(cr);
                }
                if (item.stroke)
                {
                    SetColour(cr, item.drawColour, item.lineAlpha);
                    cairo_set_line_width(cr, item.lineWidth);
                    cairo_stroke_preserve(cr);
                }
                cairo_new_path(cr);
                break;
            case zemPdfItem::Line:
                SetColour(cr, item.drawColour, item.lineAlpha);
                cairo_set_line_width(cr, item.lineWidth);
                // Square caps extend each end by half the line width, so that the separate sides
                // of a cell frame close at the corners.
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
                cairo_move_to(cr, item.x, item.y);
                cairo_line_to(cr, item.x + item.w, item.y + item.h);
                cairo_stroke(cr);
                break;
            case zemPdfItem::Text: {
                PangoFontDescription* desc = MakeFont(item.family, item.style, item.size);
                pango_layout_set_font_description(layout, desc);
                pango_font_description_free(desc);
                const wxString shown = ExpandAlias(item.text);
                const wxScopedCharBuffer utf8 = shown.utf8_str();
                pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.length()));
                // All text items share one layout, so each gets a fresh attribute list; otherwise
                // an underline would carry over to the next text.
                PangoAttrList* attrs = pango_attr_list_new();
                if (item.style.Contains("U"))
                    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
                pango_layout_set_attributes(layout, attrs);
                pango_attr_list_unref(attrs);
                const double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
                SetColour(cr, item.colour, item.fillAlpha);
                // Pango draws from the top of the layout while the item stores the baseline, hence
                // the subtraction.
                cairo_move_to(cr, item.x, item.y - baseline);
                pango_cairo_show_layout(cr, layout);
                cairo_new_path(cr);
                break;
            }
            case zemPdfItem::Image: {
                wxImage image = item.image;
                const int iw = image.GetWidth(), ih = image.GetHeight();
                cairo_surface_t* pic = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
                cairo_surface_flush(pic);
                unsigned char* data = cairo_image_surface_get_data(pic);
                const int stride = cairo_image_surface_get_stride(pic);
                const unsigned char* rgb = image.GetData();
                const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
                for (int yy = 0; yy < ih; ++yy)
                {
                    // Rows are found through the stride, which cairo chooses and which need not
                    // equal the width times four.
                    uint32_t* row = reinterpret_cast<uint32_t*>(data + yy * stride);
                    for (int xx = 0; xx < iw; ++xx)
                    {
                        const size_t k = size_t(yy) * iw + xx;
                        const uint32_t a = alpha ? alpha[k] : 255;
                        // Cairo's ARGB32 wants colours already multiplied by alpha: red 200 at
                        // alpha 128 is stored as 200 * 128 / 255 = 100.
                        const uint32_t r = rgb[3 * k] * a / 255, g = rgb[3 * k + 1] * a / 255,
                                       b = rgb[3 * k + 2] * a / 255;
                        row[xx] = (a << 24) | (r << 16) | (g << 8) | b;
                    }
                }
                cairo_surface_mark_dirty(pic);
                cairo_save(cr);
                cairo_translate(cr, item.x, item.y);
                // One source pixel is one unit, so this scale stretches the picture to its size in
                // millimetres: 50.8 mm over 144 pixels is about 0.353.
                cairo_scale(cr, item.w / iw, item.h / ih);
                cairo_set_source_surface(cr, pic, 0, 0);
                cairo_paint_with_alpha(cr, item.fillAlpha);
                cairo_restore(cr);
                cairo_surface_destroy(pic);
                break;
            }
            case zemPdfItem::Link: {
                int target = 0;
                double ty = 0;
                // A link without a target, or with one beyond the last page, is left out, since
                // its destination would never be written.
                if (!GetLinkTarget(item.link, target, ty) || target > PageNo())
                    break;
                // Link areas are in PDF units; the destination is named, so
                // it may lie on a page not rendered yet.
                const wxString attrs = "rect=[" + Num(item.x * kPointsPerMm) + " " + Num(item.y * kPointsPerMm) + " " +
                                       Num(item.w * kPointsPerMm) + " " + Num(item.h * kPointsPerMm) + "] dest='" +
                                       wxString::Format("zemlink%d", item.link) + "'";
                cairo_tag_begin(cr, CAIRO_TAG_LINK, attrs.utf8_str());
                cairo_tag_end(cr, CAIRO_TAG_LINK);
                break;
            }
            }
        }
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    g_object_unref(layout);
    cairo_destroy(cr);
    // Finishing writes the remaining output through AppendBytes, so bytes is complete, and the
    // status final, only after this call.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok && !bytes.empty();
}

// The whole PDF is built in memory first, so a failed rendering never reaches the file.
bool zemPdfDocument::SaveAsFile(const wxString& fileName)
{
    std::string bytes;
    if (!Render(bytes))
        return false;
    return zemReportWriteFileAtomic(fileName, bytes.data(), bytes.size());
}
