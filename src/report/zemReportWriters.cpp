/*
 * Saves a report's element list as text, tab-separated, spreadsheet, CSV, HTML or RTF, passes PDF
 * to a separate writer, and renders the list as an HTML page in memory. SaveAs resets the per-save
 * state, Save opens the file and writes its head, WriteElements picks the writer for each element,
 * and WriteTrailer closes the markup and commits. The file pointer travels by reference, because a
 * continuation replaces it and a failure leaves it null. Cell, row, paragraph and font state
 * passes from one element to the next in members, so elements have to be written in list order.
 */
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/mstream.h>

#include "common/files/zemSaveFile.h"
#include "common/files/zemTextCodec.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "report/CPDFBuilder.h"
#include "report/zemReport.h"
#include "report/zemReportFS.h"
#include "report/zemReportFile.h"

namespace
{
zemReportPdfWriter g_pdfWriter = &CPDFBuilder::WriteReport;

// Point sizes for font sizes 0 to 7. ElementToRtf indexes this through ClampSize, so the table and
// the clamp have to change together.
const int kFontPoints[8] = {6, 8, 10, 12, 14, 16, 24, 48};

int ClampSize(int size)
{
    return size < 0 ? 0 : (size > 7 ? 7 : size);
}

void ShowOpenFailure(const wxString& fileName)
{
    zemMessageBox(wxString::Format("Unable to open file: %s.\nIs it open elsewhere?", fileName), "Data not saved!",
                  wxOK | wxICON_ERROR);
}

wxString HtmlPlainText(const wxString& text)
{
    wxString out = text;
    // The ampersand goes first; later it would also hit the entities added below. "a <b" becomes
    // "a&nbsp;&lt;b".
    out.Replace("&", "&amp;");
    out.Replace(" ", "&nbsp;");
    out.Replace("<", "&lt;");
    out.Replace(">", "&gt;");
    out.Replace("\"", "&quot;");
    return out;
}

wxString HtmlRun(const wxString& text)
{
    // Text elements may carry markup of their own, so only spaces change here; HtmlPlainText is
    // the one that escapes the rest.
    wxString out = text;
    out.Replace(" ", "&nbsp;");
    return out;
}

// RTF control characters in texts; applied before the markup translation,
// whose RTF column brings its own groups.
wxString RtfEscape(const wxString& text)
{
    wxString out;
    for (wxUniChar c : text)
    {
        // The text "a{b}" becomes "a\{b\}", so its braces cannot open or close a group.
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
    return out;
}

// RTF files are 7-bit; everything else goes out as \uN (signed UTF-16 units).
wxString RtfEncode(const wxString& text)
{
    wxString out;
    for (wxUniChar c : text)
    {
        const unsigned long v = c.GetValue();
        if (v < 0x80)
        {
            out += c;
            continue;
        }
        // The number is a signed 16-bit value: 8364 stays 8364, while 65533 becomes -3. The blank
        // after it ends the control word and is not shown, so a digit that follows in the text
        // cannot join the number.
        auto unit = [&out](unsigned u) { out += wxString::Format("\\u%d ", u > 32767 ? int(u) - 65536 : int(u)); };
        if (v > 0xFFFF)
        {
            // Code points above 0xFFFF go out as a surrogate pair: 0x1F600 leaves w = 0xF600 and
            // gives 0xD83D and 0xDE00, written as -10179 and -8704.
            const unsigned long w = v - 0x10000;
            unit(0xD800 + (w >> 10));
            unit(0xDC00 + (w & 0x3FF));
        }
        else
            unit(v);
    }
    return out;
}

// RFC 4180: a field with a comma, a quote or a line end is quoted.
wxString CsvField(const wxString& text)
{
    // Other texts stay bare. The text a"b has its quote doubled and is then enclosed, giving
    // "a""b".
    if (text.find_first_of(",\"\r\n") == wxString::npos)
        return text;
    wxString out = text;
    out.Replace("\"", "\"\"");
    return "\"" + out + "\"";
}

// A number by the platform's rule (optional sign, then digits), but a sign
// alone is not one.
bool IsNumberText(const wxString& text)
{
    if (text.empty())
        return false;
    // "+12" and "-5" pass, "1.5" and "1 000" do not: past the sign only the digits 0 to 9 count.
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.length())
        return false;
    for (; i < text.length(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Keeps spreadsheets from reading a text as a formula, and tab-separated
// rows from gaining columns or lines.
wxString GuardFormula(const wxString& raw)
{
    wxString text = raw;
    // Done before any return below, so that even short texts and numbers cannot break a row.
    text.Replace("\t", " ");
    text.Replace("\r", " ");
    text.Replace("\n", " ");
    // A single character is no formula, and a signed number such as "-5" should remain a number.
    if (text.length() < 2 || IsNumberText(text))
        return text;
    const wxUniChar first = text[0];
    if ((first == '+' || first == '-') && text.Contains("----"))
        return text;
    // "=A1" becomes "(=) A1": the sign stays readable but no longer comes first in the cell.
    if (first == '+' || first == '-' || first == '=' || first == '@')
        return "(" + wxString(first) + ") " + text.Mid(1);
    return text;
}

// Runs before each encoding, so the lookup keeps a handler from being added twice. wxImage owns
// the handlers it is given and deletes them itself.
void EnsureImageHandlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP))
        wxImage::AddHandler(new wxBMPHandler);
}

// An empty string is the sign of failure, for an invalid picture as well as for a failed encoding;
// the HTML and RTF writers then write no picture data.
std::string EncodeImage(const wxImage& picture, wxBitmapType type)
{
    EnsureImageHandlers();
    if (!picture.IsOk())
        return std::string();
    // wxImage shares its data until one copy is changed, so the option and the alpha removal below
    // leave the report's own picture as it was.
    wxImage image = picture;
    if (type == wxBITMAP_TYPE_BMP)
    {
        // ElementToRtf declares 24 bits per pixel in the picture's head, and the data has to agree
        // with it.
        image.SetOption(wxIMAGE_OPTION_BMP_FORMAT, wxBMP_24BPP);
        if (image.HasAlpha())
            image.ClearAlpha();
    }
    wxMemoryOutputStream stream;
    if (!image.SaveFile(stream, type))
        return std::string();
    std::string bytes(stream.GetSize(), '\0');
    stream.CopyTo(&bytes[0], bytes.size());
    return bytes;
}
} // namespace

std::string zemReportEncodeJpeg(const wxImage& picture)
{
    return EncodeImage(picture, wxBITMAP_TYPE_JPEG);
}

// Null is kept as given, and Save then reports that PDF output is not available instead of calling
// it.
void zemSetReportPdfWriter(zemReportPdfWriter writer)
{
    g_pdfWriter = writer;
}

// --- zemReportFile ---------------------------------------------------------

zemReportFile* zemReportFile::Open(const wxString& fileName)
{
    // Through the shared save: a private temporary file beside the target,
    // given the target's mode (or the usual one) only when it is committed.
    wxString temp;
    FILE* fp = zemOpenSaveFile(fileName, &temp);
    if (!fp)
        return nullptr;
    auto* file = new zemReportFile;
    file->m_fp = fp;
    file->m_tempName = temp;
    file->finalName = fileName;
    return file;
}

zemReportFile::~zemReportFile()
{
    // Still open means never committed: the temporary file is given up and the target stays
    // untouched. After Commit the pointer is null and nothing is left to do.
    if (m_fp)
        zemAbandonSaveFile(m_fp, m_tempName);
}

void zemReportFile::Write(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // A short write is only remembered here; later writes still go ahead, and Commit turns the
    // mark into a failed save.
    if (utf8.length() && std::fwrite(utf8.data(), 1, utf8.length(), m_fp) != utf8.length())
        m_failed = true;
    // Counts characters, not the UTF-8 bytes written: "é" moves the position by 1 although it
    // takes two bytes. The column padding in ElementToText depends on this.
    m_position += static_cast<long>(text.length());
}

void zemReportFile::WriteBytes(const std::string& bytes)
{
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_fp) != bytes.size())
        m_failed = true;
    m_position += static_cast<long>(bytes.size());
}

bool zemReportFile::Commit()
{
    // Both ways out hand the stream over, so the member is cleared first, or the destructor would
    // give up the same stream again. Nothing may be written after this.
    FILE* fp = m_fp;
    m_fp = nullptr;
    if (m_failed)
    {
        zemAbandonSaveFile(fp, m_tempName);
        return false;
    }
    return zemCommitSaveFile(fp, m_tempName, finalName);
}

bool zemReportWriteFileAtomic(const wxString& fileName, const void* data, size_t length)
{
    zemReportFile* file = zemReportFile::Open(fileName);
    if (!file)
        return false;
    file->WriteBytes(std::string(static_cast<const char*>(data), length));
    // Also covers a short write above: Commit then drops the temporary file and returns false.
    const bool ok = file->Commit();
    delete file;
    return ok;
}

// --- saving ----------------------------------------------------------------

int zemReport::FormatFromName(const wxString& fileName)
{
    // Four characters hold ".htm" but only the "html" of ".html", so a name that ends in "html"
    // without a dot counts as HTML too. Unknown endings become plain text.
    const wxString tail = fileName.Right(4).Lower();
    if (tail == ".htm" || tail == "html")
        return zemRF_Html;
    if (tail == ".rtf")
        return zemRF_Rtf;
    if (tail == ".xls")
        return zemRF_Xls;
    if (tail == ".csv")
        return zemRF_Csv;
    if (tail == ".tab")
        return zemRF_Tab;
    if (tail == ".pdf")
        return zemRF_Pdf;
    return zemRF_Text;
}

bool zemReport::SaveAs(int format, const wxString& fileName)
{
    if (format == zemRF_Auto)
        format = FormatFromName(fileName);
    // The members below carry state between elements. Resetting them lets a second save of the
    // same report number its pictures and continuation files from 1 again.
    m_imageCount = 0;
    m_outputName = fileName;
    m_paragraphEnded = 1;
    m_rowHasSpan = 0;
    m_prevRowHasSpan = 0;
    m_rowsInFile = 0;
    m_continuation = 0;
    Prepare();

    zemReportFile* file = nullptr;
    if (!Save(format, fileName, file))
        return false;
    // The PDF writer has produced the whole file by now; there is no open file to add elements or
    // a trailer to.
    if (format == zemRF_Pdf)
        return true;
    // A failed continuation leaves file null, which ends the loop and fails the save. Parts
    // committed before that stay on disk.
    for (int i = 0; file && i < GetElementCount();)
        i += WriteElements(file, format, i);
    if (!file)
        return false;
    return WriteTrailer(file, format);
}

bool zemReport::Save(int format, const wxString& fileName, zemReportFile*& file)
{
    // Null is what the callers see after any failure and after a PDF save; true with another
    // format means an open file with its head written.
    file = nullptr;
    if (format == zemRF_Pdf)
    {
        if (!g_pdfWriter)
        {
            zemMessageBox(zemTranslate("PDF output is not available."), "Data not saved!", wxOK | wxICON_ERROR);
            return false;
        }
        if (g_pdfWriter(this, fileName, "save"))
            return true;
        ShowOpenFailure(fileName);
        return false;
    }
    file = zemReportFile::Open(fileName);
    if (!file)
    {
        ShowOpenFailure(fileName);
        return false;
    }

    const wxString ref = zemTranslate("Reference"), when = zemTranslate("Time/Date"), sn = zemTranslate("Serial No.");
    switch (format)
    {
    case zemRF_Text:
        if (m_header)
        {
            file->Write(
                wxString::Format("%s: %s - %s: %s - %s: %s\r\n", ref, m_reference, when, TimeText(), sn, m_serial));
            file->Write(wxString::Format("%s\r\n", m_title));
        }
        break;
    case zemRF_Tab:
    case zemRF_Xls:
        if (m_header)
        {
            file->Write(wxString::Format("%s:\t%s\t%s:\t%s\t%s:\t%s\r\n", ref, GuardFormula(m_reference), when,
                                         TimeText(), sn, GuardFormula(m_serial)));
            file->Write(wxString::Format("%s\r\n", GuardFormula(m_title)));
        }
        break;
    case zemRF_Csv:
        if (m_header)
        {
            file->Write(
                wxString::Format("%s,%s,%s,\r\n", CsvField(m_reference), CsvField(TimeText()), CsvField(m_serial)));
            file->Write(wxString::Format("%s,\r\n", CsvField(m_title)));
        }
        break;
    case zemRF_Html:
        file->Write(wxString::Format("<HTML><HEAD><TITLE>%s</TITLE></HEAD><BODY>", zemEscapeHtmlText(m_title)));
        file->Write(wxString::Format("<TABLE WIDTH=\"100%%\"  STYLE=\"font-size: 8pt\"><TR><TD ALIGN=LEFT>%s: %s</TD>"
                                     "<TD ALIGN=CENTER>%s: %s</TD><TD ALIGN=RIGHT>%s: %s</TD></TR></TABLE>",
                                     zemEscapeHtmlText(ref), zemEscapeHtmlText(m_reference), zemEscapeHtmlText(when),
                                     zemEscapeHtmlText(TimeText()), zemEscapeHtmlText(sn),
                                     zemEscapeHtmlText(m_serial)));
        break;
    case zemRF_Rtf: {
        // \uc0: the \uN forms of the markup table carry no fallback character.
        wxString head = "{\\rtf\\ansi\\deff0\\uc0{\\fonttbl{\\f0\\fswiss Arial;}";
        // Font 0 is the Arial entry above, so the report's own fonts start at 1; ElementToRtf adds
        // the same 1 to the index it finds.
        for (size_t i = 0; i < m_fontList.size(); ++i)
            head += wxString::Format("{\\f%d\\fswiss %s;}", int(i + 1), RtfEncode(RtfEscape(m_fontList[i])));
        // The empty first entry is the automatic colour 0, black is 1 and blue is 2, the one that
        // links select with \cf2.
        head += "}{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}";
        if (m_header)
            head += wxString::Format("{\\f0\\fs16 %s: %s - %s: %s - %s: %s \\par", RtfEncode(RtfEscape(ref)),
                                     RtfEncode(RtfEscape(m_reference)), RtfEncode(RtfEscape(when)),
                                     RtfEncode(RtfEscape(TimeText())), RtfEncode(RtfEscape(sn)),
                                     RtfEncode(RtfEscape(m_serial)));
        else
            head += "{"; // the trailer closes two groups
        file->Write(head);
        // The bottom entry of the stack, 20 half-points or 10 points in font 0, is what FontEnd
        // returns to when no other font is open.
        m_rtfFontStack.Add("\\f0\\fs20");
        break;
    }
    default:
        break;
    }
    return true;
}

bool zemReport::WriteTrailer(zemReportFile*& file, int format)
{
    // Only a PDF save rightly has no file here; for the other formats a null file means that an
    // earlier step failed.
    if (!file)
        return format == zemRF_Pdf;
    if (format == zemRF_Html)
        file->Write("</BODY></HTML>");
    else if (format == zemRF_Rtf)
        file->Write("\\par}}");
    const bool ok = file->Commit();
    // Copied because the message below needs the name after the file object is gone.
    const wxString name = file->finalName;
    delete file;
    // The caller's pointer is cleared with the object, so that SaveAs cannot go on writing to a
    // deleted file.
    file = nullptr;
    if (!ok)
        ShowOpenFailure(name);
    return ok;
}

int zemReport::WriteElements(zemReportFile*& file, int format, int index)
{
    switch (format)
    {
    case zemRF_Rtf:
        return ElementToRtf(file, index);
    case zemRF_Html:
        return ElementToXhtml(file, index);
    case zemRF_Text:
        return ElementToText(file, index);
    case zemRF_Tab:
        return ElementToTab(file, index);
    case zemRF_Csv:
        return ElementToCsv(file, index);
    case zemRF_Xls:
        return ElementToXls(file, index);
    default:
        // Has to be at least 1, as SaveAs advances its index by this value and would otherwise
        // never finish.
        return 1;
    }
}

// --- plain text -------------------------------------------------------------

void zemReport::MeasureColumns(int tableIndex)
{
    std::vector<int32_t> width;
    const int count = GetElementCount();
    // Walks the table twice: the first pass finds the widest cell of each column, the second
    // stores that width in each cell end, where ElementToText picks it up. Two blanks are added as
    // a gap, so texts of 3 and 7 characters in one column give a width of 9.
    auto walk = [&](bool store) {
        int depth = 0;
        size_t column = 0;
        int32_t length = 0;
        bool inCell = false;
        for (int j = tableIndex + 1; j < count; ++j)
        {
            zemReportElement& e = *m_elements[j];
            // Rows and cells of a nested table do not count as columns here; that table is
            // measured on its own when ElementToText reaches its beginning.
            if (e.kind == zemRK_TableBegin)
                ++depth;
            else if (e.kind == zemRK_TableEnd)
            {
                // At depth 0 this is the end of the table being measured, not of a nested one.
                if (depth == 0)
                    break;
                --depth;
            }
            else if (depth == 0 && e.kind == zemRK_RowBegin)
                column = 0;
            else if (depth == 0 && e.kind == zemRK_CellBegin)
            {
                length = 0;
                inCell = true;
            }
            else if (depth == 0 && e.kind == zemRK_CellEnd)
            {
                // Rows may differ in their number of cells, so the list grows whenever a row
                // reaches a new column.
                if (column >= width.size())
                    width.resize(column + 1, 0);
                if (store)
                    e.extent = width[column];
                else
                    width[column] = std::max(width[column], length + 2);
                ++column;
                inCell = false;
            }
            else if (e.kind == zemRK_Text && inCell)
                length += static_cast<int32_t>(e.text.length());
        }
    };
    walk(false);
    walk(true);
}

int zemReport::ElementToText(zemReportFile*& file, int index)
{
    const zemReportElement& e = *m_elements[index];
    switch (e.kind)
    {
    case zemRK_Text:
        file->Write(TranslateMarkup(e.text, 1));
        break;
    case zemRK_PlainText:
        file->Write(e.text);
        break;
    case zemRK_LineBreak:
    case zemRK_PageBreak:
    case zemRK_RowEnd:
        file->Write("\r\n");
        break;
    case zemRK_TableBegin:
        MeasureColumns(index);
        break;
    case zemRK_CellBegin:
        m_cellStart = file->Position();
        break;
    case zemRK_CellEnd:
        if (e.extent > 0)
        {
            // With a width of 9, a cell that began at position 20 and has reached 23 gets 9 - 3 =
            // 6 blanks.
            const long n = e.extent - (file->Position() - m_cellStart);
            file->Write(wxString(' ', static_cast<size_t>(std::labs(n))));
        }
        break;
    default:
        break;
    }
    return 1;
}

// --- tab-separated and spreadsheet text -------------------------------------

bool zemReport::StartContinuation(zemReportFile*& file, int format)
{
    // The full part gets its trailer and its final name before the next one is opened. A false
    // result leaves file null, as does a failed Save below.
    if (!WriteTrailer(file, format))
        return false;
    ++m_continuation;
    wxFileName name(m_outputName);
    // Built from the name given to SaveAs, not from the previous part: "report.xls" is followed by
    // "report-1.xls" and then "report-2.xls".
    name.SetName(name.GetName() + wxString::Format("-%d", m_continuation));
    if (!Save(format, name.GetFullPath(), file))
        return false;
    // Save has written the head again by now; its lines are not counted as rows.
    m_rowsInFile = 0;
    return true;
}

int zemReport::WriteTabLike(zemReportFile*& file, int index, bool xls)
{
    const zemReportElement& e = *m_elements[index];
    switch (e.kind)
    {
    case zemRK_Text: {
        // Translated first, so markup cannot hide a leading sign or "=".
        const wxString text = TranslateMarkup(e.text, 1);
        // "12" is written as "=12". IsNumberText has admitted nothing but digits and a leading
        // sign, so no other text gets the "=" here.
        if (xls && IsNumberText(text))
            file->Write("=" + text);
        else
            file->Write(GuardFormula(text));
        break;
    }
    case zemRK_PlainText:
        file->Write(GuardFormula(e.text));
        break;
    case zemRK_LineBreak:
    case zemRK_PageBreak:
        file->Write("\r\n");
        break;
    case zemRK_CellEnd:
        file->Write("\t");
        break;
    case zemRK_RowEnd:
        file->Write("\r\n");
        // Counts row ends, not the lines made by line or page breaks. From here on file is the
        // next part, or null after a failure, which SaveAs notices in its loop; hence the result
        // is not used.
        if (++m_rowsInFile >= 60000)
            StartContinuation(file, xls ? zemRF_Xls : zemRF_Tab);
        break;
    default:
        break;
    }
    return 1;
}

int zemReport::ElementToTab(zemReportFile*& file, int index)
{
    return WriteTabLike(file, index, false);
}

int zemReport::ElementToXls(zemReportFile*& file, int index)
{
    return WriteTabLike(file, index, true);
}

int zemReport::ElementToCsv(zemReportFile*& file, int index)
{
    const zemReportElement& e = *m_elements[index];
    switch (e.kind)
    {
    case zemRK_Text:
        // Quoted after the translation, so that a comma or quote brought in by it is covered as
        // well. The comma belongs to the text element; cell ends write nothing in this format.
        file->Write(CsvField(TranslateMarkup(e.text, 1)) + ",");
        break;
    case zemRK_PlainText:
        file->Write(CsvField(e.text) + ",");
        break;
    case zemRK_LineBreak:
    case zemRK_PageBreak:
    case zemRK_RowEnd:
        file->Write("\r\n");
        break;
    default:
        break;
    }
    return 1;
}

// --- HTML -------------------------------------------------------------------

static wxString HtmlStyleBegin(int32_t flags)
{
    wxString out;
    if (flags & zemRS_Bold)
        out += "<B>";
    if (flags & zemRS_Italic)
        out += "<I>";
    if (flags & zemRS_Underline)
        out += "<U>";
    if (flags & zemRS_Left)
        out += "<DIV ALIGN=\"left\">";
    if (flags & zemRS_Centre)
        out += "<DIV ALIGN=\"center\">";
    if (flags & zemRS_Right)
        out += "<DIV ALIGN=\"right\">";
    return out;
}

// Closes in the reverse order of HtmlStyleBegin, so the tags nest: bold with right gives <B><DIV
// ...> and then </DIV></B>. A style end therefore needs the same flags as its beginning.
static wxString HtmlStyleEnd(int32_t flags)
{
    wxString out;
    if (flags & zemRS_Right)
        out += "</DIV>";
    if (flags & zemRS_Centre)
        out += "</DIV>";
    if (flags & zemRS_Left)
        out += "</DIV>";
    if (flags & zemRS_Underline)
        out += "</U>";
    if (flags & zemRS_Italic)
        out += "</I>";
    if (flags & zemRS_Bold)
        out += "</B>";
    return out;
}

static wxString HtmlFont(const zemReportElement& e)
{
    // Without a face name only the size changes and the surrounding face stays in force.
    if (e.text.empty())
        return wxString::Format("<FONT SIZE=\"%d\">", e.value);
    return wxString::Format("<FONT FACE=\"%s\" SIZE=\"%d\">", zemEscapeHtmlText(e.text), e.value);
}

// For a cell beginning, extent is the number of columns spanned, and 0 and 1 both mean an ordinary
// cell. In other elements the same field holds a table's border or, at a cell end, the measured
// column width.
static wxString HtmlCell(const zemReportElement& e)
{
    if (e.extent < 2)
        return wxString::Format("<TD BGCOLOR=\"%s\">", zemReport::ColourText(e.colour));
    return wxString::Format("<TD BGCOLOR=\"%s\" COLSPAN=\"%d\">", zemReport::ColourText(e.colour), e.extent);
}

static wxString HtmlImage(const zemReportElement& e, const wxString& src, bool page)
{
    // Scaling affects only the size given in the tag; the picture itself keeps all its pixels. A
    // width of 200 at scale 0.5 gives WIDTH 100, and an invalid picture gives 0.
    const int w = e.picture.IsOk() ? static_cast<int>(e.picture.GetWidth() * e.scaleX) : 0;
    const int h = e.picture.IsOk() ? static_cast<int>(e.picture.GetHeight() * e.scaleY) : 0;
    return wxString::Format(page ? "<IMG SRC=\"%s\" WIDTH=\"%d\" HEIGHT=\"%d\">"
                                 : "<IMG SRC=\"%s\" WIDTH=\"%d\" HEIGHT=\"%d\"/>",
                            zemEscapeHtmlText(src), w, h);
}

// Beside the report, named after its file name up to the last "." (a name
// without one whole): a dot in a folder's name is no extension.
static wxString PictureFileName(const wxString& outputName, int count)
{
    const wxString name = wxFileName(outputName).GetFullName();
    // What remains in front of the name is the folder with its separator. Picture 3 of
    // "/out/v1.2/report" becomes "/out/v1.2/report3.jpg", and picture 1 of "/out/a.b.htm" becomes
    // "/out/a.b1.jpg".
    const wxString folder = outputName.Left(outputName.length() - name.length());
    const int dot = name.Find('.', true);
    const wxString stem = dot == wxNOT_FOUND ? name : name.Left(size_t(dot));
    return folder + wxString::Format("%s%d.jpg", stem, count);
}

int zemReport::ElementToXhtml(zemReportFile*& file, int index)
{
    const zemReportElement& e = *m_elements[index];
    switch (e.kind)
    {
    case zemRK_Text:
        file->Write(HtmlRun(e.text));
        break;
    case zemRK_PlainText:
        file->Write(HtmlPlainText(e.text));
        break;
    case zemRK_LineBreak:
        file->Write("<BR/>\r\n");
        break;
    case zemRK_PageBreak:
        file->Write("<BR/><HR/><BR/>\r\n");
        break;
    case zemRK_StyleBegin:
        file->Write(HtmlStyleBegin(e.value));
        break;
    case zemRK_StyleEnd:
        file->Write(HtmlStyleEnd(e.value));
        break;
    case zemRK_FontBegin:
        file->Write(HtmlFont(e));
        break;
    case zemRK_FontEnd:
        file->Write("</FONT>");
        break;
    case zemRK_TableBegin:
        file->Write(wxString::Format("<TABLE BORDER=\"%d\" BGCOLOR=\"%s\" CELLPADDING=\"5\" WIDTH=\"100%%\">\r\n",
                                     e.extent, ColourText(e.colour)));
        break;
    case zemRK_TableEnd:
        file->Write("</TABLE>\r\n");
        break;
    case zemRK_RowBegin:
        file->Write(wxString::Format("<TR BGCOLOR=\"%s\">", ColourText(e.colour)));
        break;
    case zemRK_RowEnd:
        file->Write("</TR>\r\n");
        break;
    case zemRK_CellBegin:
        file->Write(HtmlCell(e));
        // Taken after the opening tag, so that an unchanged position at the cell's end means that
        // nothing was written in it. Such a cell gets a non-breaking space, because browsers may
        // draw an empty one without its border.
        m_cellStart = file->Position();
        break;
    case zemRK_CellEnd:
        if (file->Position() == m_cellStart)
            file->Write("&nbsp;");
        file->Write("</TD>");
        break;
    case zemRK_Image: {
        // Counted before the encoding and whatever its result, so each image element has its own
        // number and file name.
        ++m_imageCount;
        const wxString picName = PictureFileName(m_outputName, m_imageCount);
        const std::string jpeg = zemReportEncodeJpeg(e.picture);
        if (!jpeg.empty())
            zemReportWriteFileAtomic(picName, jpeg.data(), jpeg.size());
        // Only the bare file name is used: the picture lies beside the report, and the two can be
        // moved together.
        file->Write(HtmlImage(e, wxFileName(picName).GetFullName(), false));
        break;
    }
    case zemRK_LinkBegin:
        // Link and anchor both pass their text through MakeAnchorName, which is what makes the
        // target match.
        file->Write(wxString::Format("<A HREF=\"#%s\">", MakeAnchorName(e.text)));
        break;
    case zemRK_LinkEnd:
        file->Write("</A>");
        break;
    case zemRK_Anchor:
        file->Write(wxString::Format("<A NAME=\"%s\"/>", MakeAnchorName(e.text)));
        break;
    default:
        break;
    }
    return 1;
}

wxString zemReport::ElementToHtml(int index, int& consumed)
{
    consumed = 1;
    const zemReportElement& e = *m_elements[index];
    switch (e.kind)
    {
    case zemRK_Text:
        return HtmlRun(e.text);
    case zemRK_PlainText:
        return HtmlPlainText(e.text);
    case zemRK_LineBreak:
        return "<BR>\r\n";
    case zemRK_PageBreak:
        return "<BR><HR><BR>\r\n";
    case zemRK_StyleBegin:
        return HtmlStyleBegin(e.value);
    case zemRK_StyleEnd:
        return HtmlStyleEnd(e.value);
    case zemRK_FontBegin:
        return HtmlFont(e);
    case zemRK_FontEnd:
        return "</FONT>";
    case zemRK_TableBegin:
        return wxString::Format("<TABLE BORDER=\"%d\" BGCOLOR=\"%s\" CELLPADDING=\"5\" WIDTH=\"100%%\">\n", e.extent,
                                ColourText(e.colour));
    case zemRK_TableEnd:
        return "</TABLE>\n";
    case zemRK_RowBegin:
        return wxString::Format("<TR BGCOLOR=\"%s\">", ColourText(e.colour));
    case zemRK_RowEnd:
        return "</TR>\n";
    case zemRK_CellBegin:
        return HtmlCell(e);
    case zemRK_CellEnd:
        // The page is built from separate strings with no file position to show whether the cell
        // is empty, so the space is added to every cell.
        return "&nbsp;</TD>";
    case zemRK_Image:
        // Pictures of the page are served from this file system; without one there is no source to
        // name, and the image is left out.
        if (!m_fileSystem)
            return wxString();
        return HtmlImage(e, m_fileSystem->AddJpeg(e.picture), true);
    case zemRK_LinkBegin:
        return wxString::Format("<A HREF=\"#%s\">", MakeAnchorName(e.text));
    case zemRK_LinkEnd:
        return "</A>";
    case zemRK_Anchor:
        return wxString::Format("<A NAME=\"%s\">", MakeAnchorName(e.text));
    default:
        return wxString();
    }
}

wxString zemReport::ToHtmlPage()
{
    Prepare();
    wxString page = wxString::Format("<HTML><HEAD><TITLE>%s</TITLE></HEAD><BODY>", zemEscapeHtmlText(m_title));
    // A plain literal, so the percent sign stands alone; the strings that go through Format have
    // to double it.
    page += "<TABLE WIDTH=\"100%\"><TR>";
    if (!m_reference.empty())
        page += "<TD ALIGN=LEFT><FONT SIZE=1>" + zemEscapeHtmlText(zemTranslate("Reference:")) +
                zemEscapeHtmlText(m_reference) + "</FONT></TD>";
    page += "<TD ALIGN=CENTER><FONT SIZE=1>" + zemEscapeHtmlText(zemTranslate("Time/Date:")) +
            zemEscapeHtmlText(TimeText()) + "</FONT></TD>";
    if (!m_serial.empty())
        page += "<TD ALIGN=RIGHT><FONT SIZE=1>" + zemEscapeHtmlText(zemTranslate("Serial No.:")) +
                zemEscapeHtmlText(m_serial) + "</FONT></TD>";
    page += "</TR></TABLE>";
    for (int i = 0; i < GetElementCount();)
    {
        int consumed = 1;
        page += ElementToHtml(i, consumed);
        // Moves on by at least one element, so that a count of 0 cannot keep the loop at the same
        // place.
        i += consumed > 0 ? consumed : 1;
    }
    page += "</BODY></HTML>";
    return page;
}

// --- RTF --------------------------------------------------------------------

int zemReport::ElementToRtf(zemReportFile*& file, int index)
{
    const zemReportElement& e = *m_elements[index];
    switch (e.kind)
    {
    case zemRK_Text:
        // The leading blank ends a control word written just before; without it "\fs20" followed
        // by the text "5" would read as size 205. Encoding comes last, so that characters from the
        // translation become 7-bit too.
        file->Write(" " + RtfEncode(TranslateMarkup(RtfEscape(e.text), 3)));
        m_paragraphEnded = 0;
        break;
    case zemRK_PlainText:
        file->Write(" " + RtfEncode(RtfEscape(e.text)));
        m_paragraphEnded = 0;
        break;
    case zemRK_LineBreak:
        file->Write("\\par");
        // Tables and pictures start with a \par of their own only while this is 0, which avoids an
        // empty line after a break.
        m_paragraphEnded = 1;
        break;
    case zemRK_PageBreak:
        // Closes the inner group opened by the head and opens another, so two groups are still
        // open for the trailer to close.
        file->Write("\\page }{ ");
        m_paragraphEnded = 1;
        break;
    case zemRK_StyleBegin: {
        wxString out;
        if (e.value & zemRS_Bold)
            out += "\\b";
        if (e.value & zemRS_Italic)
            out += "\\i";
        if (e.value & zemRS_Underline)
            out += "\\ul";
        if (e.value & zemRS_Left)
            out += "\\ql";
        if (e.value & zemRS_Centre)
            out += "\\qc";
        if (e.value & zemRS_Right)
            out += "\\qr";
        file->Write(out);
        break;
    }
    case zemRK_StyleEnd: {
        wxString out;
        if (e.value & zemRS_Bold)
            out += "\\b0";
        if (e.value & zemRS_Italic)
            out += "\\i0";
        if (e.value & zemRS_Underline)
            out += "\\ul0";
        // RTF has no control word that ends an alignment, so centred and right-aligned text
        // returns to left; the left style needs nothing.
        if (e.value & zemRS_Centre)
            out += "\\ql";
        if (e.value & zemRS_Right)
            out += "\\ql";
        file->Write(out);
        break;
    }
    case zemRK_FontBegin: {
        const wxString face = e.text.empty() ? wxString() : wxString::Format("\\f%d", FindFontIndex(e.text) + 1);
        // \fs counts half-points: size 3 is 12 points and gives \fs24, while size 9 is clamped to
        // 7 and gives \fs96.
        const wxString font = wxString::Format("%s\\fs%d", face, 2 * kFontPoints[ClampSize(e.value)]);
        file->Write(font);
        m_rtfFontStack.Add(font);
        break;
    }
    case zemRK_FontEnd:
        // The base entry stays, whatever the balance of font elements.
        if (m_rtfFontStack.size() > 1)
            m_rtfFontStack.RemoveAt(m_rtfFontStack.size() - 1);
        // Font changes are written without a group of their own, so ending one means writing the
        // enclosing font again.
        file->Write(m_rtfFontStack.empty() ? wxString("\\f0\\fs20") : m_rtfFontStack.Last());
        break;
    case zemRK_TableBegin:
        if (!m_paragraphEnded)
            file->Write("\\par");
        m_tableBorder = e.extent;
        // The pair 0 and 1 makes the first row write its definition in any case: a plain row
        // differs from the previous value, and a row with spans always writes one.
        m_rowHasSpan = 0;
        m_prevRowHasSpan = 1;
        break;
    case zemRK_TableEnd:
        // The last row end may have written the mark already; m_lastRowMarked keeps it from
        // appearing twice.
        if (!m_lastRowMarked)
            file->Write("\\lastrow");
        file->Write("\\pard");
        m_paragraphEnded = 1;
        break;
    case zemRK_RowBegin: {
        std::vector<int32_t> spans;
        m_rowHasSpan = 0;
        // Looks ahead to the row's end, because RTF wants the definition of all cells before the
        // content of the first.
        for (int j = index + 1; j < GetElementCount() && m_elements[j]->kind != zemRK_RowEnd; ++j)
            if (m_elements[j]->kind == zemRK_CellBegin)
            {
                spans.push_back(m_elements[j]->extent);
                if (m_elements[j]->extent > 1)
                    m_rowHasSpan = 1;
            }
        // A plain row after a plain row writes nothing and goes on using the definition in force,
        // which relies on such rows having equally many cells.
        if (m_rowHasSpan != m_prevRowHasSpan || m_rowHasSpan)
        {
            wxString out =
                "\\trowd\\trgaph108\\trleft-108\\trautofit1"
                "\\trbrdrt\\brdrs\\brdrw10\\trbrdrl\\brdrs\\brdrw10\\trbrdrb\\brdrs\\brdrw10\\trbrdrr\\brdrs\\brdrw10"
                "\\trftsWidth2\\trwWidth5000";
            const wxString borders = m_tableBorder != 0 ? "\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15\\brdrs"
                                                          "\\clbrdrb\\brdrw15\\brdrs\\clbrdrr\\brdrw15\\brdrs"
                                                        : "";
            // Spans of 1 and 2 give \cellx1, then \clmgf with \cellx2 and \clmrg with \cellx3. The
            // numbers merely rise from cell to cell; \trautofit1 leaves the real widths to the
            // reader.
            int b = 1;
            for (int32_t span : spans)
            {
                if (span < 2)
                    out += wxString::Format("%s\\cellx%d", borders, b++);
                else
                {
                    out += wxString::Format("\\clmgf%s\\cellx%d", borders, b++);
                    for (int32_t k = 1; k < span; ++k)
                        out += wxString::Format("\\clmrg%s\\cellx%d", borders, b);
                    ++b;
                }
            }
            file->Write(out);
        }
        break;
    }
    case zemRK_RowEnd: {
        file->Write("\\row");
        // The same test as in RowBegin, so it has to come before m_prevRowHasSpan takes over this
        // row's value below.
        const bool mark = m_rowHasSpan != m_prevRowHasSpan || m_rowHasSpan;
        if (mark)
            file->Write("\\lastrow");
        m_lastRowMarked = mark ? 1 : 0;
        m_prevRowHasSpan = m_rowHasSpan;
        break;
    }
    case zemRK_CellBegin:
        m_cellSpan = e.extent;
        break;
    case zemRK_CellEnd: {
        file->Write("\\cell");
        // Merged cells need their end marks too: a span of 3 writes three \cell, one for \clmgf
        // and two for the \clmrg entries in the row's definition.
        for (int32_t k = 1; k < m_cellSpan; ++k)
            file->Write("\\cell");
        m_paragraphEnded = 1;
        break;
    }
    case zemRK_Image: {
        if (!m_paragraphEnded)
            file->Write("\\par");
        const std::string bmp = EncodeImage(e.picture, wxBITMAP_TYPE_BMP);
        if (!bmp.empty())
        {
            const unsigned w = e.picture.GetWidth(), h = e.picture.GetHeight();
            // The byte width is that of one bitmap row, rounded up to four bytes: 101 pixels take
            // 303 bytes and are declared as 304.
            file->Write(
                wxString::Format("{\\pict\\dibitmap0\\wbmbitspixel%u\\wbmplanes1\\wbmwidthbytes%u\\picw%u\\pich%u ",
                                 24u, (w * 24 + 31) / 32 * 4, w, h));
            static const char hex[] = "0123456789ABCDEF";
            std::string digits;
            digits.reserve(bmp.size() * 2);
            // The unsigned type matters: a negative char would index in front of the digit table.
            for (unsigned char c : bmp)
            {
                digits += hex[c >> 4];
                digits += hex[c & 15];
            }
            file->WriteBytes(digits);
            file->Write("}");
        }
        m_paragraphEnded = 1;
        break;
    }
    case zemRK_LinkBegin:
        // Leaves two groups open, the field and its result, which LinkEnd closes, so the two
        // elements have to come in pairs. The doubled backslash reaches the file as an escaped one
        // and forms the \l switch for a target inside the document.
        file->Write(wxString::Format("{\\field\\fldedit {\\*\\fldinst HYPERLINK \\\\l \"%s\"}{\\fldrslt\\ul\\cf2",
                                     MakeAnchorName(e.text)));
        break;
    case zemRK_LinkEnd:
        file->Write("}}");
        break;
    case zemRK_Anchor: {
        const wxString name = MakeAnchorName(e.text);
        // Start and end stand together, so the bookmark marks a place and encloses no text.
        file->Write(wxString::Format("{\\*\\bkmkstart %s}{\\*\\bkmkend %s}", name, name));
        break;
    }
    default:
        break;
    }
    return 1;
}
