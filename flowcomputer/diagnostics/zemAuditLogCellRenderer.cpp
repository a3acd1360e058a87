/*
 * Paints the cells of the audit log grid by turning each record into a short piece of HTML. Draw
 * takes the record and its row state from the window by row index, gets the colours from
 * RowColours and the markup from TimeCellText or TextCellText, and has one shared HTML helper lay
 * it out. The result goes into a reused bitmap and from there to the grid, or straight to the grid
 * when the cell is too large or direct drawing is set. Texts are built again at each paint, while
 * the date format is read once, at construction.
 */
#include "diagnostics/zemAuditLogCellRenderer.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "common/zemCommon.h"
#include "diagnostics/zemAuditLogWnd.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdType.h"
#include "ui/idwidgets/zemGridListWndw.h"
#include "unit/zemAuditRecord.h"
#include "unit/zemFlowComputer.h"

wxHtmlOpeningStatus zemAuditHtmlHelper::OnHTMLOpeningURL(wxHtmlURLType, const wxString&, wxString*) const
{
    return wxHTML_BLOCK;
}

namespace
{
// A value as the id formats it, a blank and the id's unit.
wxString ValueText(zemIdType* id, const zemIdValue& value)
{
    // A null id gives an empty text, but the caller still writes the line, so the labels in the
    // time column stay level with the values beside them.
    if (!id)
        return wxString();
    return zemIdFormat::FormatValue(*id, &value) + " " + zemIdFormat::GetUnitText(*id);
}

wxString FullName(const zemIdType* id)
{
    return id ? id->GetFullName() : wxString();
}
} // namespace

zemAuditLogCellRenderer::zemAuditLogCellRenderer(wxGrid* grid, zemAuditLogWnd* window)
    : m_grid(grid), m_window(window), m_html(new zemAuditHtmlHelper())
{
    m_html->SetWrap(false);
    m_bitmap.Create(BITMAP_WIDTH, BITMAP_HEIGHT);
    m_memory.SelectObject(m_bitmap);
    // A window without a unit keeps format 0, the value zemAuditLogWnd::DateTimeFormat returns in
    // that case too.
    if (m_window && m_window->GetUnit())
        m_format = m_window->GetUnit()->GetDateTimeFormat();
}

zemAuditLogCellRenderer::~zemAuditLogCellRenderer()
{
    // The context lets go of the bitmap and of the drawing objects Draw set last before any of
    // them is destroyed.
    m_memory.SetFont(wxNullFont);
    m_memory.SetPen(wxNullPen);
    m_memory.SetBrush(wxNullBrush);
    m_memory.SelectObject(wxNullBitmap);
}

wxGridCellRenderer* zemAuditLogCellRenderer::Clone() const
{
    // The clone gets its own bitmap and HTML helper. The direct drawing setting is not carried
    // over and starts as false.
    return new zemAuditLogCellRenderer(m_grid, m_window);
}

wxSize zemAuditLogCellRenderer::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int)
{
    // A fixed size whatever the record holds: the window works out row heights and column widths
    // itself and does not ask the renderer.
    return wxSize(50, 50);
}

bool zemAuditLogCellRenderer::IsTagBreak(wxUniChar c)
{
    // The equals sign keeps a comparison such as "a <= b" as text, as the blank does for "a < b".
    return c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
}

wxString zemAuditLogCellRenderer::TextToHtml(const wxString& text)
{
    // inTag is set from a "<" that opens a tag to the next ">". So "<b>a < 5</b>" becomes "<b>a
    // &lt 5</b>": both tags pass, and the lone "<" before a blank is replaced. An ampersand is
    // copied as it is, so entities such as "&nbsp;" survive.
    wxString out;
    bool inTag = false;
    const size_t n = text.length();
    for (size_t i = 0; i < n; ++i)
    {
        const wxUniChar c = text[i];
        if (c == '>')
        {
            if (i > 0 && inTag)
            {
                inTag = false;
                out += '>';
            }
            else
                out += "&gt";
        }
        else if (c == '<')
        {
            if (inTag)
                out += '<';
            else if (i + 1 == n || IsTagBreak(text[i + 1]))
                out += "&lt";
            else
            {
                inTag = true;
                out += '<';
            }
        }
        else if (c == '\n')
            out += "<br>";
        else if (c == '\t')
            out += "&nbsp;&nbsp;&nbsp;&nbsp;";
        else
            out += c;
    }
    return out;
}

// A channel of 230 under a highlight of 215 gives 184 + 43 = 227 with an exact 0.2. The widened
// float lies slightly above 0.2, so the sum falls just short of 227 and is cut to 226.
wxColour zemAuditLogCellRenderer::BlendColour(const wxColour& highlight, const wxColour& colour)
{
    // The factor is a float widened to double; 0.2 exactly would round row 3's blue to 227.
    return zemGridBlend(colour, highlight, double(0.2f));
}

void zemAuditLogCellRenderer::RowColours(int row, bool selected, const wxColour& highlight, wxColour& rowColour,
                                         wxColour& textColour, wxColour& lineColour)
{
    rowColour = row % 2 ? wxColour(230, 230, 230) : wxColour(245, 245, 245);
    textColour = *wxBLACK;
    lineColour = wxColour(150, 150, 150);
    if (!selected)
        return;
    // Selection tints the row's own colours rather than replacing them, so odd and even rows still
    // differ. Black text turns into a fifth of the highlight: 215 gives 43.
    rowColour = BlendColour(highlight, rowColour);
    textColour = BlendColour(highlight, textColour);
    lineColour = BlendColour(highlight, lineColour);
}

wxString zemAuditLogCellRenderer::TimeCellText(const zemAuditRecord& record, bool expanded, unsigned char format)
{
    wxString text = zemFormatDateTime(record.time, format);
    // The number and order of these labels must match the lines TextCellText writes for the same
    // event code, since the two columns are laid out separately.
    if (expanded && record.eventCode == 4)
        text += TextToHtml(wxString::Format("<p align=\"right\"><b>%s&nbsp;\n%s&nbsp;\n%s&nbsp;\n%s</p>",
                                            zemTranslate("Source:"), zemTranslate("ID Changed:"), zemTranslate("From:"),
                                            zemTranslate("To:")));
    else if (expanded && record.eventCode == 5)
        text += TextToHtml(
            wxString::Format("<p align=\"right\"><b>%s&nbsp;\n%s</p>", zemTranslate("Change:"), zemTranslate("User:")));
    return text + " ";
}

wxString zemAuditLogCellRenderer::TextCellText(const zemAuditRecord& record, bool expanded)
{
    wxString text = "<b>" + TextToHtml(record.Format());
    if (!expanded)
        return text;
    if (record.eventCode == 4)
        text += TextToHtml(wxString::Format("</b><p align=\"left\">%s\n%s\n%s\n%s</p>",
                                            zemAuditRecord::GetSourceText(record.eventData), FullName(record.id),
                                            ValueText(record.id, record.GetOldValue()),
                                            ValueText(record.id, record.GetNewValue())));
    else if (record.eventCode == 5)
        text += TextToHtml(wxString::Format("</b><p align=\"left\">%s\n%s</p>", record.text, record.userName));
    else
        text += "</b><p align=\"left\"></p>";
    if (!record.values.empty())
    {
        text += "<table cellpadding=\"1\">";
        size_t shown = 0;
        for (const zemAuditRecord::AttachedValue& v : record.values)
        {
            // The counter is compared before it is raised, so the loop leaves at value 1001 with
            // 1000 rows written.
            if (shown++ == MAX_VALUE_ROWS)
                break;
            text += wxString::Format("<tr><td align = \"right\"><b>%s:&nbsp;&nbsp;</b></td><td>%s</td></tr>",
                                     FullName(v.id), ValueText(v.id, v.value));
        }
        // With 1200 values this row reads 200. ExpandedRowHeight reserves exactly one row for it.
        if (record.values.size() > MAX_VALUE_ROWS)
            text += wxString::Format("<tr><td></td><td>%s</td></tr>",
                                     wxString::Format(zemTranslate("Values not shown: %u"),
                                                      unsigned(record.values.size() - MAX_VALUE_ROWS)));
        text += "</table>";
    }
    return text;
}

void zemAuditLogCellRenderer::Draw(wxGrid&, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col, bool)
{
    // Row states are indexed without a check of their own, so the window must keep them as long as
    // its record list.
    if (!m_window || row < 0 || size_t(row) >= m_window->GetRecords().size())
        return;
    const zemAuditRecord& record = *m_window->GetRecords()[size_t(row)];
    const zemAuditLogWnd::RowState state = m_window->GetRowStates()[size_t(row)];

    // A cell larger than the bitmap would be cut off. With 16 pixel lines, 40 attached values
    // already make a row of 16 + 16 + 640 + 3 = 675 pixels, above the 600 available.
    m_lastDirect = m_direct || rect.height > BITMAP_HEIGHT || rect.width > BITMAP_WIDTH;
    wxDC& target = m_lastDirect ? dc : static_cast<wxDC&>(m_memory);
    const int x = m_lastDirect ? rect.x : 0;
    const int y = m_lastDirect ? rect.y : 0;
    const int w = rect.width, h = rect.height;

    wxColour rowColour, textColour, lineColour;
    RowColours(row, state.selected != 0, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), rowColour, textColour,
               lineColour);
    {
        // Without the clip, HTML taller or wider than the cell would run into its neighbours when
        // drawn directly. The enclosing block ends the clip before the copy below.
        wxDCClipper clip(target, wxRect(x, y, w, h));
        target.SetPen(*wxTRANSPARENT_PEN);
        target.SetBrush(wxBrush(rowColour));
        target.DrawRectangle(x, y, w, h);

        if (col == 0 || col == 1)
        {
            // The first column leaves 18 pixels at the left for the expand icon.
            const int left = col == 0 ? x + 18 : x + 2;
            const int width = col == 0 ? w - 18 : w - 2;
            m_html->SetText(col == 0 ? TimeCellText(record, state.expanded != 0, m_format)
                                     : TextCellText(record, state.expanded != 0));
            m_html->SetAlignment(col == 0 ? 0x900 : 0);
            m_html->SetMargins(true, h, 4);
            m_html->SetColour(textColour);
            m_html->SetWrap(false);
            m_html->Draw(target, left, y + 2, width);
        }
        if (state.expanded)
        {
            target.SetPen(wxPen(lineColour, 1, wxPENSTYLE_DOT));
            const int lineY = y + m_window->GetLineHeight() + 4;
            target.DrawLine(x, lineY, x + w, lineY);
        }
        if (record.IsExpandable() && (col == 0 || col == 2))
        {
            const wxBitmap& icon = m_window->GetIcon(state.selected != 0, state.expanded != 0);
            if (icon.IsOk())
                target.DrawBitmap(icon, col == 0 ? x + 3 : x + 1, y + 1, true);
        }
        target.SetPen(*wxTRANSPARENT_PEN);
        target.SetBrush(wxBrush(lineColour));
        // Drawn last so that neither text nor icon covers it. It is the only separator between
        // rows, because the window turns the grid's own lines off.
        target.DrawRectangle(x, y, w, 1);
    }
    if (!m_lastDirect)
        dc.Blit(rect.x, rect.y, w, h, &m_memory, 0, 0);
}
