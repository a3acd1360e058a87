/*
 * Turns a report's list of elements into blobs and places those blobs on pages. Build runs
 * ConvertElements, which fills m_blobs and ends in the virtual Layout; the Layout here passes the
 * list through FlowPages, which sets positions and page numbers, and then RenderPages, which sorts
 * it into m_pages with headers and footers. Measuring goes through the virtual MeasureBlob, and
 * m_lineHeight carries the height of the current line between the flow methods. Blobs are raw
 * pointers with one owner at a time: m_blobs, a page or a table cell.
 */
#include "report/CReportBuilder.h"

#include <algorithm>
#include <cmath>

#include <wx/debug.h>

#include "common/zemCommon.h"
#include "report/zemReport.h"

namespace
{
// Point sizes for the font values 0 to 7 of a FontBegin element; value 3, for example, gives 12
// points.
const int kFontPoints[8] = {6, 8, 10, 12, 14, 16, 24, 48};

// These four characters are the places where FlowLines may break a line. A no-break space is not
// among them, so it holds its words together.
bool IsBlank(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

wxString TrimBoth(const wxString& text)
{
    // Trim changes the string in place, so it works on a copy.
    wxString out = text;
    out.Trim(true).Trim(false);
    return out;
}
} // namespace

// A bad index is reported and nothing is erased. Records behind uiIndex move down by one, so a
// font index kept elsewhere would then mean another record.
void zemFontArray::RemoveAt(size_t uiIndex)
{
    wxCHECK_RET(uiIndex < size(), "bad index in zemFontArray::RemoveAt()");
    erase(begin() + static_cast<std::ptrdiff_t>(uiIndex));
}

CReportBuilderBlob::CReportBuilderBlob(const wxString& t, int32_t f, int32_t align)
    : kind(Text), text(t), font(f), alignment(align)
{
}

// For an image, fa is the wanted width as a share of the area's width. FlowPages later overwrites
// a and b with the placed width and height, so their meaning changes once the blob is laid out.
CReportBuilderBlob::CReportBuilderBlob(const wxImage& image, double fa, double fb, int32_t align)
    : kind(Image), font(0), alignment(align), bitmap(image), a(fa), b(fb)
{
}

CReportBuilderBlob::~CReportBuilderBlob()
{
    // The blob owns its table, and through it the cells and their blobs.
    delete table;
}

// Copies everything but the table pointer. The destructor deletes the table, so two blobs sharing
// one would delete it twice.
CReportBuilderBlob* CReportBuilderBlob::CloneContent() const
{
    auto* copy = new CReportBuilderBlob;
    copy->kind = kind;
    copy->text = text;
    copy->font = font;
    copy->alignment = alignment;
    copy->columns = columns;
    copy->rows = rows;
    copy->page = page;
    copy->x = x;
    copy->y = y;
    copy->bitmap = bitmap;
    copy->a = a;
    copy->b = b;
    copy->link = link;
    copy->measuredWidth = measuredWidth;
    copy->measuredHeight = measuredHeight;
    return copy;
}

// Blobs still in the cell die with it. FlowCell empties the list when it moves the blobs into the
// page flow, so placed blobs are not deleted here.
CReportBuilderCell::~CReportBuilderCell()
{
    for (CReportBuilderBlob* blob : blobs)
        delete blob;
}

CReportTable::~CReportTable()
{
    for (auto& column : m_columns)
        for (CReportBuilderCell* cell : column)
            delete cell;
}

// Takes ownership of the cell in every case: one with a negative position is deleted at once, and
// one already at that position is replaced and deleted.
void CReportTable::SetCell(int row, int column, CReportBuilderCell* cell)
{
    if (row < 0 || column < 0)
    {
        delete cell;
        return;
    }
    // Storage is by column, then row, and grows on demand. Setting row 2 of a new column leaves
    // rows 0 and 1 as null, and GetCell returns them as such.
    if (m_columns.size() < size_t(column) + 1)
        m_columns.resize(size_t(column) + 1);
    auto& col = m_columns[column];
    if (col.size() < size_t(row) + 1)
        col.resize(size_t(row) + 1, nullptr);
    delete col[row];
    col[row] = cell;
}

CReportBuilderCell* CReportTable::GetCell(int row, int column) const
{
    // Columns can differ in length, so the row is checked against its own column. Callers must
    // expect null both outside the table and for gaps, such as the columns covered by a spanning
    // cell.
    if (column < 0 || row < 0 || size_t(column) >= m_columns.size() || size_t(row) >= m_columns[column].size())
        return nullptr;
    return m_columns[column][row];
}

// --- builder ------------------------------------------------------------------

CReportBuilder::~CReportBuilder()
{
    // Pages and m_blobs never share a blob, because RenderPages clears m_blobs after handing its
    // contents to the pages. Deleting both lists therefore frees each blob once.
    ClearPages();
    for (CReportBuilderBlob* blob : m_blobs)
        delete blob;
}

void CReportBuilder::ClearPages()
{
    for (auto& page : m_pages)
        for (CReportBuilderBlob* blob : page)
            delete blob;
    m_pages.clear();
}

// The value is passed to zemReport::TranslateMarkup when a Text element is converted, so a
// subclass can select its own markup translation.
int CReportBuilder::GetKind()
{
    return 2;
}
void CReportBuilder::BeginBuild() {}
void CReportBuilder::EndBuild() {}
void CReportBuilder::SetupPage() {}

// This base version gives every blob the same size. Setting m_lineHeight is part of the job, since
// NewLine and the page checks read it after a measurement.
wxSize CReportBuilder::MeasureBlob(CReportBuilderBlob*)
{
    m_lineHeight = 10;
    return wxSize(40, 10);
}

void CReportBuilder::BeginMeasure() {}
wxRect CReportBuilder::GetPrintableArea()
{
    // Position first, then size: the right edge is 100 + 1000 = 1100 and the bottom edge 100 +
    // 4000 = 4100.
    return wxRect(100, 100, 1000, 4000);
}
void CReportBuilder::PrepareElement(zemReportElement&) {}

void CReportBuilder::SetReport(zemReport* report)
{
    // The report is stored before SetupPage runs, so an override can already read it.
    m_report = report;
    SetupPage();
}

// The pointer leads into m_pages and is dead after the next ClearPages, which ConvertElements and
// RenderPages both call. An index out of range gives null.
const CReportBlobList* CReportBuilder::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return &m_pages[index];
}

// The order is fixed as title, reference, date/time, serial number, because PdfHeaderFooter picks
// its texts by position. Without a report or header the list is empty, and an invalid time leaves
// just the label.
std::vector<wxString> CReportBuilder::GetHeaderLines() const
{
    std::vector<wxString> lines;
    if (!m_report || !m_report->HasHeader())
        return lines;
    const wxDateTime time = m_report->GetTime();
    lines.push_back(m_report->GetTitle());
    lines.push_back(zemTranslate("Reference: ") + m_report->GetReference());
    lines.push_back(zemTranslate("Date/Time: ") +
                    (time.IsValid() ? time.Format(zemTranslate("%d/%b/%Y %H:%M.%S")) : wxString()));
    lines.push_back(zemTranslate("Serial No: ") + m_report->GetSerialNumber());
    return lines;
}

void CReportBuilder::Build()
{
    BeginBuild();
    ConvertElements();
    EndBuild();
}

// Walks the elements once, keeping the current font, alignment, link and open table cell as
// running state, and gives each new blob the state of that moment. Without a report it returns
// early and leaves earlier pages as they are.
void CReportBuilder::ConvertElements()
{
    if (!m_report)
        return;
    m_report->Prepare();
    // Both lists and the fonts are emptied first, so building twice does not add to the earlier
    // result.
    ClearPages();
    for (CReportBuilderBlob* blob : m_blobs)
        delete blob;
    m_blobs.clear();
    m_fonts.clear();
    zemFontRecord arial12, arial8;
    arial8.size = 8;
    // The first three slots have fixed uses: 0 for the title and page number, 1 for table text and
    // the small header lines, 2 as the starting font of the body. Other methods write 0 and 1 as
    // plain numbers, so this order must stay.
    m_fonts.push_back(arial12);
    m_fonts.push_back(arial8);
    m_fonts.push_back(arial12);

    zemFontRecord font = m_fonts[2];
    int fontIndex = 2;
    // Alignment codes used throughout: 16 is left, 32 is right, 64 is centre.
    int alignment = 16;
    std::vector<int> fontStack;
    CReportBuilderBlob* table = nullptr;
    CReportBuilderCell* cell = nullptr;
    int row = 0, column = 0, lastSpan = 0;
    wxString link;

    // While cell is set, content goes into that cell instead of the main flow. CellEnd does not
    // reset it; the next CellBegin, TableBegin or TableEnd does.
    auto append = [&](CReportBuilderBlob* blob) {
        if (cell)
            cell->blobs.push_back(blob);
        else
            m_blobs.push_back(blob);
    };
    auto addFont = [&]() {
        // A change of font adds a record rather than editing the current one, because blobs made
        // earlier refer to theirs by index.
        m_fonts.push_back(font);
        fontIndex = static_cast<int>(m_fonts.size()) - 1;
    };

    for (int i = 0; i < m_report->GetElementCount(); ++i)
    {
        zemReportElement& e = m_report->GetElement(i);
        // Runs before the kind is read, so an override may still change the element, its kind
        // included.
        PrepareElement(e);
        switch (e.kind)
        {
        case zemRK_Text:
        case zemRK_PlainText: {
            const wxString text = e.kind == zemRK_Text ? zemReport::TranslateMarkup(e.text, GetKind()) : e.text;
            auto* blob = new CReportBuilderBlob(text, fontIndex, alignment);
            blob->link = link;
            append(blob);
            break;
        }
        case zemRK_LineBreak: {
            auto* blob = new CReportBuilderBlob;
            blob->kind = CReportBuilderBlob::LineBreak;
            append(blob);
            break;
        }
        case zemRK_PageBreak: {
            auto* blob = new CReportBuilderBlob;
            blob->kind = CReportBuilderBlob::PageBreak;
            // Bypasses append on purpose of order: the table blob has been in m_blobs since
            // TableBegin, so a break met inside a cell takes effect after the whole table.
            m_blobs.push_back(blob);
            break;
        }
        case zemRK_StyleBegin:
            if (e.value & (zemRS_Bold | zemRS_Italic | zemRS_Underline))
            {
                // Styles add up: italic inside bold gives both. The flags are not counted, so bold
                // begun twice is ended by the first matching StyleEnd.
                font.bold = font.bold || (e.value & zemRS_Bold);
                font.italic = font.italic || (e.value & zemRS_Italic);
                font.underline = font.underline || (e.value & zemRS_Underline);
                addFont();
            }
            // If several alignment bits are set, the last test wins: centre over right, right over
            // left.
            if (e.value & zemRS_Left)
                alignment = 16;
            if (e.value & zemRS_Right)
                alignment = 32;
            if (e.value & zemRS_Centre)
                alignment = 64;
            break;
        case zemRK_StyleEnd:
            if (e.value & (zemRS_Bold | zemRS_Italic | zemRS_Underline))
            {
                font.bold = font.bold && !(e.value & zemRS_Bold);
                font.italic = font.italic && !(e.value & zemRS_Italic);
                font.underline = font.underline && !(e.value & zemRS_Underline);
                addFont();
            }
            // Alignment has no stack; ending right or centre goes back to left, whatever was set
            // before.
            if (e.value & (zemRS_Right | zemRS_Centre))
                alignment = 16;
            break;
        case zemRK_FontBegin:
            // Saves the index of the whole record, so the matching FontEnd also brings back the
            // face and the bold, italic and underline flags of that time.
            fontStack.push_back(fontIndex);
            // Sizes outside the table take its nearest end.
            font.size = kFontPoints[std::clamp<int>(e.value, 0, 7)];
            // An empty name keeps the current face; a longer one is cut to 199 characters.
            if (!e.text.empty())
                font.face = e.text.Left(199);
            addFont();
            break;
        case zemRK_FontEnd:
            // A FontEnd without a FontBegin is ignored. Otherwise the old index is reused, and no
            // new record is added.
            if (!fontStack.empty())
            {
                fontIndex = fontStack.back();
                fontStack.pop_back();
                font = m_fonts[fontIndex];
            }
            break;
        case zemRK_TableBegin:
            row = column = lastSpan = 0;
            table = new CReportBuilderBlob;
            table->kind = CReportBuilderBlob::Table;
            table->table = new CReportTable;
            // The table enters the flow when it opens, which fixes its place among the surrounding
            // text; rows and cells are filled in afterwards.
            m_blobs.push_back(table);
            cell = nullptr;
            break;
        case zemRK_TableEnd:
            if (table)
            {
                table->rows = row;
                // columns is set at RowEnd, so a table without a finished row holding cells still
                // has 0 here. It must leave m_blobs before it is deleted, or the list would keep a
                // dead pointer.
                if (table->columns == 0)
                {
                    m_blobs.erase(std::remove(m_blobs.begin(), m_blobs.end(), table), m_blobs.end());
                    delete table;
                }
            }
            table = nullptr;
            cell = nullptr;
            break;
        case zemRK_RowBegin:
            if (table)
                column = lastSpan = 0;
            break;
        case zemRK_RowEnd:
            if (table)
            {
                ++row;
                // The table is as wide as its widest row, with spans counted: cells spanning 2 and
                // 1 make 3 columns.
                table->columns = std::max(table->columns, column);
                column = 0;
                lastSpan = 1;
            }
            break;
        case zemRK_CellBegin:
            if (table)
            {
                cell = new CReportBuilderCell;
                cell->colour = e.colour;
                cell->span = e.extent;
                cell->key = e.key != 0;
                // The table owns the cell from here on; the local pointer just lets append reach
                // it.
                table->table->SetCell(row, column, cell);
                lastSpan = cell->span;
            }
            break;
        case zemRK_CellEnd:
            // A span of 0 or 1 moves on by one column. After a span of 3 at column 0 the next cell
            // goes to column 3, and 1 and 2 stay null.
            if (table)
                column += lastSpan < 2 ? 1 : lastSpan;
            break;
        case zemRK_Image:
            append(new CReportBuilderBlob(e.picture, e.scaleX, e.scaleY, alignment));
            break;
        case zemRK_LinkBegin:
            // The target is copied into the text blobs created until LinkEnd, so one link can
            // cover several pieces of text.
            link = e.text;
            break;
        case zemRK_LinkEnd:
            link.clear();
            break;
        case zemRK_Anchor: {
            auto* blob = new CReportBuilderBlob;
            blob->kind = CReportBuilderBlob::Anchor;
            blob->link = e.text;
            append(blob);
            break;
        }
        default:
            break;
        }
    }
    Layout();
}

// --- layout -------------------------------------------------------------------

void CReportBuilder::Layout()
{
    const wxRect area = GetPrintableArea();
    // Must come before the first MeasureBlob call, so that an override can get its measuring
    // ready.
    BeginMeasure();
    int x = area.x, y = area.y, page = 0;
    CReportBlobList blobs;
    // FlowPages consumes the list it is given and returns a new one, so the blobs are swapped out
    // first and m_blobs holds no pointer to a deleted blob.
    blobs.swap(m_blobs);
    m_blobs = FlowPages(blobs, 0, x, y, page, area.x + area.width, area.y + area.height, area.x, area.y);
    RenderPages(area.width, area.height, area.y, area.x);
}

// Moves down by the height of the line just ended and turns the page if another such line would
// reach the bottom. With top 100, bottom 4100 and height 10, y 4070 gives 4080 on the same page,
// while 4080 gives 4090, where 4090 + 10 reaches 4100, so y becomes 100 on the next page.
void CReportBuilder::NewLine(int& x, int& y, int& page, int bottom, int left, int top)
{
    y += m_lineHeight;
    x = left;
    if (bottom <= y || bottom <= y + m_lineHeight)
    {
        ++page;
        y = top;
    }
}

// Gathers neighbouring text blobs of equal alignment, as AlignLine shifts a finished line as one
// unit. The pointers are shared with the input list; a run starting at a text blob has at least
// one entry, which keeps the loop in FlowPages moving.
CReportBlobList CReportBuilder::CollectTextRun(const CReportBlobList& blobs, size_t index)
{
    CReportBlobList run;
    if (index >= blobs.size() || blobs[index]->kind != CReportBuilderBlob::Text)
        return run;
    run.push_back(blobs[index]);
    for (size_t i = index + 1; i < blobs.size(); ++i)
    {
        if (blobs[i]->kind != CReportBuilderBlob::Text || blobs[i]->alignment != blobs[index]->alignment)
            break;
        run.push_back(blobs[i]);
    }
    return run;
}

CReportBlobList CReportBuilder::FlowPages(CReportBlobList& blobs, size_t start, int& x, int& y, int& page, int right,
                                          int bottom, int left, int top, int* outY)
{
    // Takes over the blobs from start onward: breaks and tables are deleted once applied, the
    // others get a position and go into the result. x, y and page are both input and output. It
    // serves the main flow and, through FlowCell, the inside of a table cell.
    CReportBlobList result;
    for (size_t i = start; i < blobs.size();)
    {
        CReportBuilderBlob* blob = blobs[i];
        switch (blob->kind)
        {
        case CReportBuilderBlob::LineBreak:
            NewLine(x, y, page, bottom, left, top);
            delete blob;
            ++i;
            break;
        case CReportBuilderBlob::PageBreak:
            // A break at the very start of a page does nothing, so two breaks in a row do not
            // leave an empty page.
            if (!(x == left && y == top))
            {
                ++page;
                x = left;
                y = top;
            }
            delete blob;
            ++i;
            break;
        case CReportBuilderBlob::Anchor:
            blob->x = x;
            blob->y = y;
            blob->page = page;
            blob->a = blob->b = 0;
            result.push_back(blob);
            ++i;
            break;
        case CReportBuilderBlob::Image: {
            const int areaWidth = right - left;
            // Here a is still a share of the area width: 0.5 of 1000 gives 500, and a 200 by 100
            // bitmap then gets height 250. An invalid bitmap gets height 0, which also avoids
            // dividing by its zero height.
            double w = blob->a * areaWidth, h = 0;
            const bool ok = blob->bitmap.IsOk() && blob->bitmap.GetWidth() > 0 && blob->bitmap.GetHeight() > 0;
            const double aspect = ok ? double(blob->bitmap.GetWidth()) / blob->bitmap.GetHeight() : 1.0;
            h = ok ? w / aspect : 0;
            // Taller than a page: fit it into the area.
            if (h > bottom - top)
            {
                h = bottom - top;
                w = h * aspect;
            }
            // Both limits can just shrink the image and keep its aspect, so the height limit
            // applied above still holds after this one.
            if (w > areaWidth)
            {
                w = areaWidth;
                h = w / aspect;
            }
            if (x > left)
                NewLine(x, y, page, bottom, left, top);
            // The test on y > top keeps an image as tall as the area from being pushed on from a
            // page that is still empty.
            if (y > top && (bottom <= y || bottom <= y + h))
            {
                ++page;
                y = top;
            }
            blob->x = x;
            blob->y = y;
            blob->page = page;
            // From here on a and b are the final width and height, no longer scale factors.
            blob->a = w;
            blob->b = h;
            if (blob->alignment == 64)
                blob->x = static_cast<int>(x + areaWidth / 2 - w / 2);
            else if (blob->alignment == 32)
                blob->x = static_cast<int>(x + areaWidth - w);
            // Rounded up, so a height of 250.2 takes 251 and the next line does not touch the
            // image.
            y += static_cast<int>(std::ceil(h));
            x = left;
            result.push_back(blob);
            ++i;
            break;
        }
        case CReportBuilderBlob::Text: {
            const CReportBlobList run = CollectTextRun(blobs, i);
            const CReportBlobList placed = FlowLines(run, x, y, page, right, bottom, left, top);
            result.insert(result.end(), placed.begin(), placed.end());
            i += run.size();
            break;
        }
        case CReportBuilderBlob::Table:
            FlowTable(blob, x, y, page, right, bottom, left, top, result);
            // FlowTable has moved or copied the cell contents into the result; what is left of the
            // table goes with its blob.
            delete blob;
            ++i;
            break;
        default:
            result.push_back(blob);
            ++i;
            break;
        }
    }
    // The consumed entries are dropped, since several of them now point to deleted blobs.
    blobs.resize(start);
    y += m_lineHeight;
    if (outY)
        *outY = y;
    return result;
}

int CReportBuilder::MeasureText(const wxString& text, const CReportBuilderBlob* like)
{
    // Measures with a temporary blob, so the text and stored size of the real one stay untouched.
    // MeasureBlob may change m_lineHeight on the way, which is why FlowLines sets it again from
    // its own lineHeight.
    CReportBuilderBlob probe(text, like->font, like->alignment);
    return MeasureBlob(&probe).x;
}

void CReportBuilder::AlignLine(const CReportBlobList& line, int lineWidth, int left, int right)
{
    for (CReportBuilderBlob* blob : line)
    {
        if (blob->alignment == 64)
            blob->x += (right - left) / 2 - lineWidth / 2;
        else if (blob->alignment == 32)
            blob->x += (right - lineWidth) - left;
    }
}

CReportBlobList CReportBuilder::FlowLines(const CReportBlobList& run, int& x, int& y, int& page, int right, int bottom,
                                          int left, int top)
{
    // Places blobs side by side and splits those that do not fit. The original blob keeps the
    // first piece, and new blobs take the rest. line holds the blobs of the open line until it is
    // aligned, while result collects everything in order.
    CReportBlobList result, line;
    int lineWidth = 0, lineHeight = 0;
    for (CReportBuilderBlob* blob : run)
    {
        wxSize size = MeasureBlob(blob);
        if (bottom <= y + m_lineHeight)
        {
            ++page;
            y = top;
        }
        blob->page = page;
        blob->x = x;
        blob->y = y;
        lineHeight = std::max(lineHeight, size.y);
        // The comparison is strict: text that would end exactly at the right edge is wrapped.
        if (x + size.x < right)
        {
            x += size.x;
            lineWidth += size.x;
            line.push_back(blob);
            result.push_back(blob);
            continue;
        }

        result.push_back(blob);
        CReportBuilderBlob* current = blob;
        wxString remaining = blob->text;
        // On the first pass the text is already known not to fit, so measuring it again is
        // skipped. Each later pass checks whether the rest fits on the new line.
        bool first = true;
        while (!remaining.empty())
        {
            if (!first)
            {
                current->ResetMeasure();
                size = MeasureBlob(current);
                if (x + size.x < right)
                {
                    x += size.x;
                    lineWidth += size.x;
                    line.push_back(current);
                    break;
                }
            }
            first = false;

            wxString candidate = remaining;
            // Halves the text until it fits, then the next loop adds single characters. If 30 of
            // 80 characters fit, it goes 80, 40, 20 and then up to 30. At least one character
            // remains even if that is too wide, so the text always gets shorter.
            while (candidate.length() > 1)
            {
                candidate = candidate.Left(candidate.length() / 2);
                if (x + MeasureText(candidate, current) < right)
                    break;
            }
            while (candidate.length() < remaining.length() &&
                   x + MeasureText(remaining.Left(candidate.length() + 1), current) < right)
                candidate = remaining.Left(candidate.length() + 1);

            // Cut at the last blank inside the candidate, if any.
            size_t begin = 0;
            while (begin < candidate.length() && IsBlank(candidate[begin]))
                ++begin;
            size_t end = candidate.length();
            while (end > begin && IsBlank(candidate[end - 1]))
                --end;
            // Blanks at either end are no break points. For "the quick bro" the last inner blank
            // is at 9, so the piece is "the quick" and "bro" starts the rest. Without an inner
            // blank the word itself is cut.
            size_t lastBlank = wxString::npos;
            for (size_t k = begin; k < end; ++k)
                if (IsBlank(candidate[k]))
                    lastBlank = k;
            if (lastBlank != wxString::npos)
            {
                end = lastBlank;
                while (end > begin && IsBlank(candidate[end - 1]))
                    --end;
            }
            const wxString chunk = candidate.Mid(begin, end - begin);
            // A candidate made of blanks alone gives an empty piece; its characters are still
            // consumed, at least one, or the loop would not end.
            const size_t consumed = chunk.empty() ? std::max<size_t>(candidate.length(), 1) : end;

            current->text = chunk;
            current->ResetMeasure();
            size = MeasureBlob(current);
            remaining = TrimBoth(remaining.Mid(consumed));
            // The last piece leaves its line open, so the next blob of the run can continue behind
            // it.
            if (remaining.empty())
            {
                x += size.x;
                lineWidth += size.x;
                line.push_back(current);
                break;
            }

            line.push_back(current);
            lineWidth += size.x;
            // Aligning needs the full width, so it happens when the line is complete and before
            // the list is cleared.
            AlignLine(line, lineWidth, left, right);
            y += lineHeight;
            m_lineHeight = lineHeight;
            line.clear();
            lineWidth = 0;
            x = left;
            if (bottom <= y || bottom <= y + lineHeight)
            {
                ++page;
                y = top;
            }
            // The rest carries on with the same font, alignment and link, so a wrapped link stays
            // one on every line.
            auto* next = new CReportBuilderBlob(remaining, current->font, current->alignment);
            next->link = current->link;
            next->page = page;
            next->x = x;
            next->y = y;
            lineHeight = MeasureBlob(next).y;
            result.push_back(next);
            current = next;
        }
    }
    AlignLine(line, lineWidth, left, right);
    // An empty line height would make later line breaks stand still, so the old value is kept in
    // that case.
    if (lineHeight > 0)
        m_lineHeight = lineHeight;
    return result;
}

// Works out column widths, one common row height and, for a table that is too wide, how many
// columns go into each band. It also switches the text in the cells to font 1, so the sizes match
// what FlowCell places later.
CReportTableMetrics CReportBuilder::MeasureTable(CReportBuilderBlob* tableBlob, int available)
{
    CReportTableMetrics m;
    m.columns = tableBlob->columns;
    m.rows = tableBlob->rows;
    m.rowHeight = m_lineHeight;
    m.widths.assign(size_t(std::max(0, m.columns)), 0);
    m.keyBits.assign(size_t(std::max(0, m.columns)), false);
    for (int c = 0; c < m.columns; ++c)
    {
        for (int r = 0; r < m.rows; ++r)
        {
            CReportBuilderCell* cell = tableBlob->table->GetCell(r, c);
            if (!cell)
                continue;
            if (cell->key)
                m.keyBits[c] = true;
            // Cells spanning 1 to 4 columns set a width, and the whole of it counts for their
            // first column. Other spans have no effect on the widths.
            const bool counted = cell->span >= 1 && cell->span <= 4;
            int sum = 0;
            for (CReportBuilderBlob* blob : cell->blobs)
            {
                if (blob->kind == CReportBuilderBlob::Text)
                {
                    if (blob->font != 1)
                    {
                        blob->font = 1;
                        blob->ResetMeasure();
                    }
                    const wxSize size = MeasureBlob(blob);
                    m.rowHeight = std::max(m.rowHeight, size.y);
                    // Each piece of text brings its own padding: 12 - 4 = 8 for a span of 1, and
                    // 24 - 4 = 20 for a span of 2.
                    sum += size.x + 12 * cell->span - 4;
                }
                else if (blob->kind == CReportBuilderBlob::Image || blob->kind == CReportBuilderBlob::LineBreak ||
                         blob->kind == CReportBuilderBlob::Table)
                {
                    // An image, line break or table ends a line inside the cell. The widest line
                    // counts, not their total, and the image's own width is not added.
                    if (counted)
                        m.widths[c] = std::max(m.widths[c], sum);
                    sum = 0;
                }
            }
            if (counted)
                m.widths[c] = std::max(m.widths[c], sum);
        }
        if (m.keyBits[c])
        {
            ++m.keyCount;
            m.keyWidth += m.widths[c];
        }
    }
    int total = 0;
    for (int w : m.widths)
        total += w;
    if (m.columns > 0 && total < available)
    {
        // Spare width is shared equally in whole units: with 3 columns, a total of 400 and 1000
        // available, each gains 200. A remainder from the division stays unused at the right.
        for (int& w : m.widths)
            w += (available - total) / m.columns;
    }
    else if (total > available)
    {
        int accumulated = 0, inBand = 0;
        for (int c = 0; c < m.columns;)
        {
            // Fills bands from left to right. Three columns of 400 in 1000 give bands of 2 and 1,
            // as 800 + 400 + 20 is too much. The first column of a band is taken however wide it
            // is, or the loop would not advance.
            if (inBand == 0 || accumulated + m.widths[c] + 20 < available)
            {
                accumulated += m.widths[c];
                ++inBand;
                ++c;
            }
            else
            {
                m.bandColumns.push_back(inBand);
                inBand = 0;
                // Later bands repeat the key columns, so their width is used up from the start.
                accumulated = m.keyWidth;
            }
        }
        if (inBand > 0)
            m.bandColumns.push_back(inBand);
        m.bands = static_cast<int32_t>(m.bandColumns.size());
    }
    return m;
}

void CReportBuilder::FlowCell(CReportBuilderBlob* tableBlob, int row, int column, int x, int y,
                              const CReportTableMetrics& m, int right, int bottom, int page, CReportBlobList& result,
                              bool lastBand)
{
    CReportBuilderCell* cell = tableBlob->table->GetCell(row, column);
    if (!cell)
        return;
    int width = 0;
    // A spanning cell gets the widths of the columns it covers: 100 and 150 make 250. A span below
    // 1 counts as one column, and the sum stops at the table's last column.
    for (int c = column; c < column + std::max(1, cell->span) && c < m.columns; ++c)
        width += m.widths[c];
    if (x + width > right)
        width = right - x - 10;
    int cx = x, cy = y, cpage = page;
    CReportBlobList content;
    if (cell->key && !lastBand)
    {
        // The cell is shown again in the next band: lay out copies.
        for (const CReportBuilderBlob* blob : cell->blobs)
            content.push_back(blob->CloneContent());
    }
    else
    {
        // Swapping leaves the cell empty, so deleting the table does not delete blobs that are now
        // placed.
        content.swap(cell->blobs);
    }
    // The cell is flowed as a small area of its own with local coordinates, so its height does not
    // move the caller; FlowTable advances by the common row height instead.
    const CReportBlobList placed = FlowPages(content, 0, cx, cy, cpage, x + width, bottom, x, y);
    result.insert(result.end(), placed.begin(), placed.end());
}

void CReportBuilder::FlowTable(CReportBuilderBlob* tableBlob, int& x, int& y, int& page, int right, int bottom,
                               int left, int top, CReportBlobList& result)
{
    // Draws the table in one or more bands below each other. Every band places the key columns
    // first, then its share of the others from the same starting point.
    const CReportTableMetrics m = MeasureTable(tableBlob, right - left);
    if (x > left)
        NewLine(x, y, page, bottom, left, top);
    int y0 = y, page0 = page, keyHeight = 0;
    const int passes = std::max(1, m.bands);
    int bandStart = 0;
    auto addRule = [&](int pg, int x1, int y1, int x2, int y2) {
        auto* rule = new CReportBuilderBlob;
        rule->kind = CReportBuilderBlob::Rule;
        rule->page = pg;
        rule->x = x1;
        rule->y = y1;
        // For a rule, a and b hold the end point, not a size.
        rule->a = x2;
        rule->b = y2;
        result.push_back(rule);
    };
    for (int band = 0; band < passes; ++band)
    {
        const bool lastBand = band == passes - 1;
        // keyHeight is 0 in the first band, so this asks for room for one row. Afterwards it is
        // the height of all rows: 20 rows of 10 need 200 plus one more row, otherwise the band
        // starts on a new page.
        if (bottom <= y0 + keyHeight || bottom <= y0 + keyHeight + m.rowHeight)
        {
            ++page0;
            y0 = top;
        }
        int rowY = y0, rowPage = page0;
        for (int r = 0; r < m.rows; ++r)
        {
            int cx = left;
            for (int c = 0; c < m.columns && c <= m.keyCount; ++c)
            {
                if (!m.keyBits[c])
                    continue;
                FlowCell(tableBlob, r, c, cx, rowY, m, right, bottom, rowPage, result, lastBand);
                cx += m.widths[c];
            }
            rowY += m.rowHeight;
            if (band == 0)
                keyHeight += m.rowHeight;
            if (bottom <= rowY || bottom <= rowY + m.rowHeight)
            {
                ++rowPage;
                rowY = top;
            }
        }
        if (m.keyCount > 0)
            addRule(page0, left + m.keyWidth - 4, y0 + m_lineHeight, left + m.keyWidth - 4, rowY);

        int count = m.bands > 0 ? m.bandColumns[band] : m.columns;
        // MeasureTable counted the key columns in the first band, but they have just been drawn,
        // so they are taken off here.
        if (band == 0)
            count -= m.keyCount;
        // Goes back to the band's start. Both passes step by the same row height and turn pages by
        // the same test, which keeps the rows in line across pages.
        rowY = y0;
        rowPage = page0;
        int endX = left + m.keyWidth;
        for (int r = 0; r < m.rows; ++r)
        {
            int cx = left + m.keyWidth;
            int placed = 0;
            for (int c = bandStart; c < m.columns && placed < count; ++c)
            {
                if (m.keyBits[c])
                    continue;
                FlowCell(tableBlob, r, c, cx, rowY, m, right, bottom, rowPage, result, lastBand);
                // The position and the count advance even where FlowCell found no cell, so columns
                // covered by a span keep their place.
                cx += m.widths[c];
                ++placed;
            }
            endX = cx;
            rowY += m.rowHeight;
            if (bottom <= rowY || bottom <= rowY + m.rowHeight)
            {
                ++rowPage;
                rowY = top;
            }
        }
        // With key columns, a horizontal line goes in below the second row: y0 100 and row height
        // 10 put it at 121.
        if (m.keyCount > 0)
            addRule(page0, left, y0 + 1 + 2 * m.rowHeight, endX, y0 + 1 + 2 * m.rowHeight);
        if (m.bands > 0)
            bandStart += m.bandColumns[band];

        // Leaves two lines free before the next band or the text after the table.
        y0 = rowY + 2 * m_lineHeight;
        page0 = rowPage;
        if (bottom <= y0 || bottom <= y0 + m_lineHeight)
        {
            ++page0;
            y0 = top;
        }
    }
    x = left;
    y = y0;
    page = page0;
}

void CReportBuilder::RenderPages(int width, int height, int top, int left)
{
    // Hands each blob over to the page it was placed on, creating pages as they are first met. A
    // page on which nothing was placed is not created, so a page break at the end of a report adds
    // no blank page.
    ClearPages();
    bool first = true;
    int previous = 0;
    CReportBlobList* current = nullptr;
    for (CReportBuilderBlob* blob : m_blobs)
    {
        if (first || blob->page != previous)
        {
            current = nullptr;
            // Blobs do not come in strict page order: a table places its key columns over several
            // pages and then returns to the first for the others. An existing page is therefore
            // looked up before a new one is made.
            for (auto& page : m_pages)
                if (!page.empty() && page.front()->page == blob->page)
                    current = &page;
            if (!current)
            {
                m_pages.emplace_back();
                current = &m_pages.back();
                for (CReportBuilderBlob* header : AddHeaderBlock(width, top, left))
                {
                    // The search above reads the page number from the first blob, so the header
                    // blobs need it as well.
                    header->page = blob->page;
                    current->push_back(header);
                }
            }
        }
        first = false;
        previous = blob->page;
        current->push_back(blob);
    }
    // The pages own the blobs now; the list is cleared without deleting them.
    m_blobs.clear();
    const int count = GetPageCount();
    // Numbering waits until all pages exist, because each number also shows the total.
    for (int i = 0; i < count; ++i)
        if (CReportBuilderBlob* number = AddPageNumber(i + 1, count, width, height, top, left))
        {
            number->page = m_pages[i].front()->page;
            m_pages[i].push_back(number);
        }
}

CReportBlobList CReportBuilder::AddHeaderBlock(int width, int top, int left)
{
    CReportBlobList out;
    if (!m_report || !m_report->HasHeader())
        return out;
    const wxDateTime when = m_report->GetTime();
    const wxString time = when.IsValid() ? when.Format(zemTranslate("%d/%b/%Y %H:%M.%S")) : wxString();

    // The header line keeps half a line clear of the area, so a heading
    // that opens a page does not touch it; the title sits above the line.
    auto* reference = new CReportBuilderBlob(zemTranslate("Reference: ") + m_report->GetReference(), 1, 64);
    wxSize s = MeasureBlob(reference);
    // The header sits above the printable area. With top 100 and a text height of 10, the small
    // line is at 100 - 10 - 5 = 85 and a title of the same height at 75.
    const int line = top - s.y - s.y / 2;
    reference->y = line;
    reference->x = left;

    auto* title = new CReportBuilderBlob(m_report->GetTitle(), 0, 64);
    s = MeasureBlob(title);
    title->y = line - s.y;
    title->x = width / 2 - s.x / 2 + left;
    out.push_back(title);
    out.push_back(reference);

    auto* date = new CReportBuilderBlob(zemTranslate("Date/Time: ") + time, 1, 64);
    s = MeasureBlob(date);
    date->y = line;
    date->x = width / 2 - s.x / 2 + left;
    out.push_back(date);

    auto* serial = new CReportBuilderBlob(zemTranslate("Serial No: ") + m_report->GetSerialNumber(), 1, 64);
    s = MeasureBlob(serial);
    serial->y = line;
    // Ends 10 units before the right edge: with width 1000, left 100 and a text width of 40, it
    // runs from 1050 to 1090.
    serial->x = (width - s.x) - 10 + left;
    out.push_back(serial);
    return out;
}

CReportBuilderBlob* CReportBuilder::AddPageNumber(int number, int count, int width, int height, int top, int left)
{
    // Null means no page numbers are wanted, and RenderPages then adds nothing.
    if (!m_report || !m_report->HasPageNumbers())
        return nullptr;
    auto* blob = new CReportBuilderBlob(wxString::Format(zemTranslate("Page %d / %d"), number, count), 0, 64);
    const wxSize s = MeasureBlob(blob);
    // Placed one text height below the area, outside the space the flow uses: 100 + 4000 + 10 =
    // 4110.
    blob->y = top + height + s.y;
    blob->x = width / 2 + left - s.x / 2;
    return blob;
}
