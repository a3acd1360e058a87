#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include <wx/arrstr.h>
#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/image.h>
#include <wx/string.h>

#include "common/plugin/zemExport.h"

class wxBitmap;
class zemReportFSList;
struct zemReportFile;

// Kinds of report elements; the numbers are stored and shared by every writer.
enum zemReportKind : uint32_t
{
    zemRK_Text = 0,
    zemRK_LineBreak = 1,
    zemRK_PageBreak = 2,
    zemRK_StyleBegin = 3,
    zemRK_StyleEnd = 4,
    zemRK_FontBegin = 5,
    zemRK_FontEnd = 6,
    zemRK_TableBegin = 7,
    zemRK_TableEnd = 8,
    zemRK_RowBegin = 9,
    zemRK_RowEnd = 10,
    zemRK_CellBegin = 11,
    zemRK_CellEnd = 12,
    zemRK_Image = 13,
    zemRK_LinkBegin = 14,
    zemRK_LinkEnd = 15,
    zemRK_Anchor = 16,
    zemRK_Contents = 17,
    zemRK_PlainText = 18,
};

// Style flags of style begin and end elements.
enum : int32_t
{
    zemRS_Bold = 0x01,
    zemRS_Italic = 0x02,
    zemRS_Underline = 0x04,
    zemRS_Left = 0x10,
    zemRS_Right = 0x20,
    zemRS_Centre = 0x40,
};

// File formats of SaveAs; -1 picks the format by the file name.
enum : int
{
    zemRF_Auto = -1,
    zemRF_Rtf = 0,
    zemRF_Html = 1,
    zemRF_Text = 2,
    zemRF_Tab = 3,
    zemRF_Csv = 4,
    zemRF_Xls = 5,
    zemRF_Pdf = 6,
};

struct zemReportElement
{
    uint32_t kind = 0;
    int32_t value = 0;  // style flags or font size
    int32_t extent = 0; // border, column span, or a column width during a text save
    double scaleX = 0;
    double scaleY = 0;
    uint8_t key = 0;
    wxString text;
    // Kept as an image, not a bitmap, so workers can build reports and
    // writers can encode pictures without a display.
    wxImage picture;
    wxColour colour;
};

struct zemReportTocEntry
{
    ~zemReportTocEntry();
    wxString unique;
    wxString line;
    wxString heading;
    int32_t fontSize = 0;
    std::vector<zemReportTocEntry*> children; // owned
    int32_t number = 1;
    int32_t level = 0;
    zemReportTocEntry* parent = nullptr;
};

// Writes a PDF file of the report; supplied by the PDF builder.
using zemReportPdfWriter = bool (*)(class zemReport* report, const wxString& fileName, const wxString& mode);
void zemSetReportPdfWriter(zemReportPdfWriter writer);

// The document every window prints, previews, saves or shows. Created and
// deleted by the same deliverable (Create/Delete).
class ZEM_INTERFACE zemReport
{
public:
    static zemReport* Create();
    static void Delete(zemReport* report);
    virtual ~zemReport();

    void SetTitle(const wxString& title) { m_title = title; }
    wxString GetTitle() const { return m_title; }
    void SetReference(const wxString& reference) { m_reference = reference; }
    wxString GetReference() const { return m_reference; }
    void SetSerialNumber(const wxString& serial) { m_serial = serial; }
    wxString GetSerialNumber() const { return m_serial; }
    void SetTime(const wxDateTime& time) { m_time = time; }
    wxDateTime GetTime() const { return m_time; }
    void SetOrientation(uint32_t orientation) { m_orientation = orientation; }
    uint32_t GetOrientation() const { return m_orientation; }
    void HideHeader() { m_header = 0; }
    void HidePageNumbers() { m_pageNumbers = 0; }
    bool HasHeader() const { return m_header != 0; }
    bool HasPageNumbers() const { return m_pageNumbers != 0; }
    void SetFileSystem(zemReportFSList* fs) { m_fileSystem = fs; }
    zemReportFSList* GetFileSystem() const { return m_fileSystem; }

    int GetElementCount() const { return static_cast<int>(m_elements.size()); }
    const zemReportElement& GetElement(int index) const { return *m_elements[index]; }
    // Renderers may adjust an element before converting it.
    zemReportElement& GetElement(int index) { return *m_elements[index]; }
    int FindFontIndex(const wxString& face) const;
    const wxArrayString& GetFontList() const { return m_fontList; }
    size_t GetFontMapSize() const { return m_fontMap.size(); }
    const std::vector<zemReportTocEntry*>& GetContents() const { return m_contents; }

    // A deep copy; expands this report's table of contents first.
    zemReport* Clone();

    void AddText(const wxString& text);
    void AddPlainText(const wxString& text);
    // A plain run of a text whose window shows its markup (a sheet cell, an
    // id's unit "&deg;F" or name "Q<sub>b</sub>") but whose other characters
    // are no markup ("A1<B1"): the markup becomes the characters it shows.
    void AddDecodedText(const wxString& text);
    void AddLineBreak();
    void AddPageBreak();
    void BeginStyle(int32_t flags);
    void EndStyle(int32_t flags);
    void PushFont(const wxString& face, int32_t size);
    void PopFont();
    void BeginTable(const wxColour& colour, int32_t border);
    void EndTable();
    void BeginRow(const wxColour& colour);
    void EndRow();
    void BeginCell(const wxColour& colour, int32_t span = 1, bool key = false);
    void EndCell();
    void AddImage(const wxImage& picture, double scaleX, double scaleY);
    void AddImage(const wxBitmap& picture, double scaleX, double scaleY);
    void BeginLink(const wxString& key);
    void EndLink();
    void AddAnchor(const wxString& key);

    void TOCEntry(const wxString& unique, const wxString& parent, const wxString& caption, int32_t fontSize,
                  const wxString& heading = wxString());
    void AddTableOfContents();
    void Prepare();

    static wxString TranslateMarkup(const wxString& text, int column);
    static wxString ColourText(const wxColour& colour);
    static wxString MakeAnchorName(const wxString& key);

    // Saves in a format (or by the name with -1) through a temporary file and
    // a rename. False, after a message box, when the file cannot be written.
    bool SaveAs(int format, const wxString& fileName);
    // Opens the file and writes the header (the whole file for PDF).
    bool Save(int format, const wxString& fileName, zemReportFile*& file);
    // Writes the trailer, closes the file and puts it in place.
    bool WriteTrailer(zemReportFile*& file, int format);
    int WriteElements(zemReportFile*& file, int format, int index);
    static int FormatFromName(const wxString& fileName);
    // The file name of the current save.
    const wxString& GetOutputName() const { return m_outputName; }

    // Writes a new PDF file into this process's preview folder in the
    // system's temporary folder and opens it in the system's viewer; the name
    // is not used. The files go with zemRemovePreviewFiles or the program's end.
    bool ViewAsPdf(const wxString& name, const wxString& mode);
    // Writes "doc.pdf" in the current directory and hands it to the system's
    // print command; the name is not used.
    bool PrintPdf(const wxString& name, const wxString& mode);

    wxString ToHtmlPage();
    wxString ElementToHtml(int index, int& consumed);

    int ElementToRtf(zemReportFile*& file, int index);
    int ElementToXhtml(zemReportFile*& file, int index);
    int ElementToText(zemReportFile*& file, int index);
    int ElementToTab(zemReportFile*& file, int index);
    int ElementToCsv(zemReportFile*& file, int index);
    int ElementToXls(zemReportFile*& file, int index);

protected:
    zemReport();

private:
    zemReport(const zemReport&) = delete;
    zemReport& operator=(const zemReport&) = delete;

    void Append(uint32_t kind, int32_t value = 0, int32_t extent = 0, const wxString& text = wxString());
    void BuildTableOfContents(zemReportTocEntry* entry, std::vector<zemReportElement*>& out);
    wxString TimeText() const;
    void MeasureColumns(int tableIndex);
    int WriteTabLike(zemReportFile*& file, int index, bool xls);
    bool StartContinuation(zemReportFile*& file, int format);

    uint8_t m_header = 1;
    uint8_t m_pageNumbers = 1;
    wxString m_outputName;
    wxArrayString m_fontList;
    std::map<wxString, int32_t> m_fontMap;
    std::map<wxString, zemReportTocEntry*> m_tocMap;
    int32_t m_rowsInFile = 0;
    int32_t m_continuation = 0;
    std::vector<zemReportTocEntry*> m_contents;
    wxArrayString m_rtfFontStack;
    int32_t m_cellStart = 0;
    int32_t m_imageCount = 0;
    wxString m_title;
    wxString m_reference;
    wxString m_serial;
    wxDateTime m_time;
    uint32_t m_orientation = 1;
    std::vector<zemReportElement*> m_elements;
    uint8_t m_paragraphEnded = 1;
    uint8_t m_rowHasSpan = 0;
    uint8_t m_prevRowHasSpan = 0;
    uint8_t m_lastRowMarked = 0;
    int32_t m_tableBorder = 0;
    int32_t m_cellSpan = 0;
    zemReportFSList* m_fileSystem = nullptr;
};
