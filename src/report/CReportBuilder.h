#pragma once

#include <cstdint>
#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

class zemReport;
struct zemReportElement;

struct zemFontRecord
{
    int32_t size = 12; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    wxString face = "Arial"; // at most 199 characters
};

class zemFontArray : public std::vector<zemFontRecord>
{
public:
    void RemoveAt(size_t uiIndex);
};

class CReportTable;

class CReportBuilderBlob
{
public:
    enum Kind : int32_t
    {
        Text = 0,
        Table = 1,
        LineBreak = 2,
        PageBreak = 3,
        Image = 4,
        Anchor = 5,
        Rule = 6,
    };

    CReportBuilderBlob() = default;
    CReportBuilderBlob(const wxString& text, int32_t font, int32_t alignment);
    CReportBuilderBlob(const wxImage& bitmap, double a, double b, int32_t alignment);
    virtual ~CReportBuilderBlob();
    // A copy without a table (cells hold no tables).
    CReportBuilderBlob* CloneContent() const;
    void ResetMeasure() { measuredWidth = measuredHeight = -1; }

    int32_t kind = -1;
    wxString text;
    int32_t font = 0;
    int32_t alignment = 0;         // 16 left, 32 right, 64 centre
    CReportTable* table = nullptr; // owned
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t page = 0;
    int32_t x = 0;
    int32_t y = 0;
    wxImage bitmap;
    double a = 0; // image: width fraction, then placed width; rule: end x
    double b = 0; // image: placed height; rule: end y
    wxString link;
    int32_t measuredWidth = -1;
    int32_t measuredHeight = -1;

private:
    CReportBuilderBlob(const CReportBuilderBlob&) = delete;
    CReportBuilderBlob& operator=(const CReportBuilderBlob&) = delete;
};

class CReportBuilderCell
{
public:
    ~CReportBuilderCell();
    wxColour colour;
    int32_t span = 1;
    bool key = false;
    std::vector<CReportBuilderBlob*> blobs; // owned
};

// Cells stored by column, then by row; owns them.
class CReportTable
{
public:
    CReportTable() = default;
    ~CReportTable();
    void SetCell(int row, int column, CReportBuilderCell* cell);
    CReportBuilderCell* GetCell(int row, int column) const;
    // The grid: the number of column vectors, and the length of the first.
    int GetColumnCount() const { return int(m_columns.size()); }
    int GetRowCount() const { return m_columns.empty() ? 0 : int(m_columns.front().size()); }

private:
    CReportTable(const CReportTable&) = delete;
    CReportTable& operator=(const CReportTable&) = delete;
    std::vector<std::vector<CReportBuilderCell*>> m_columns;
};

struct CReportTableMetrics
{
    int32_t bands = 0; // 0 when the table fits
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t rowHeight = 0;
    int32_t keyCount = 0;
    int32_t keyWidth = 0;
    std::vector<bool> keyBits;
    std::vector<int32_t> widths;
    std::vector<int32_t> bandColumns;
};

using CReportBlobList = std::vector<CReportBuilderBlob*>;

// Base of every report renderer: converts a report into blobs and lays them
// out on pages. Renderers supply the device: page set-up, measuring, drawing.
class CReportBuilder
{
public:
    CReportBuilder() = default;
    virtual ~CReportBuilder();
    // Markup column for text elements: 1 plain text, 2 Unicode.
    virtual int GetKind();
    virtual void BeginBuild();
    virtual void EndBuild();
    // Fills the page size and printable area.
    virtual void SetupPage();
    // Size of the blob's text in its font; keeps it in the blob and sets the
    // line height.
    virtual wxSize MeasureBlob(CReportBuilderBlob* blob);
    // Sets the line height from a sample line.
    virtual void BeginMeasure();
    virtual wxRect GetPrintableArea();
    // Sees each element just before it is converted; may change it.
    virtual void PrepareElement(zemReportElement& element);
    // Places the converted blobs on pages.
    virtual void Layout();

    void SetReport(zemReport* report);
    zemReport* GetReport() const { return m_report; }
    void Build();
    zemFontRecord GetFont(int index) const { return m_fonts[index]; }
    int GetFontCount() const { return static_cast<int>(m_fonts.size()); }
    const CReportBlobList* GetPage(int index) const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    const CReportBlobList& GetBlobs() const { return m_blobs; }
    // Title, reference, date/time and serial-number lines; empty without a header.
    std::vector<wxString> GetHeaderLines() const;

protected:
    void ConvertElements();
    // Places blobs[start...] (taking them over) and returns them positioned.
    CReportBlobList FlowPages(CReportBlobList& blobs, size_t start, int& x, int& y, int& page, int right, int bottom,
                              int left, int top, int* outY = nullptr);
    CReportBlobList FlowLines(const CReportBlobList& run, int& x, int& y, int& page, int right, int bottom, int left,
                              int top);
    CReportBlobList CollectTextRun(const CReportBlobList& blobs, size_t index);
    CReportTableMetrics MeasureTable(CReportBuilderBlob* table, int available);
    void FlowCell(CReportBuilderBlob* table, int row, int column, int x, int y, const CReportTableMetrics& metrics,
                  int right, int bottom, int page, CReportBlobList& result, bool lastBand);
    void RenderPages(int width, int height, int top, int left);
    CReportBlobList AddHeaderBlock(int width, int top, int left);
    CReportBuilderBlob* AddPageNumber(int number, int count, int width, int height, int top, int left);

    int32_t m_pageWidth = 0;
    int32_t m_pageHeight = 0;
    int32_t m_areaLeft = 0;
    int32_t m_areaTop = 0;
    int32_t m_areaWidth = 0;
    int32_t m_areaHeight = 0;
    int32_t m_lineHeight = 0;
    zemReport* m_report = nullptr;
    std::vector<CReportBlobList> m_pages;
    CReportBlobList m_blobs;
    zemFontArray m_fonts;

private:
    void ClearPages();
    void FlowTable(CReportBuilderBlob* table, int& x, int& y, int& page, int right, int bottom, int left, int top,
                   CReportBlobList& result);
    void NewLine(int& x, int& y, int& page, int bottom, int left, int top);
    void AlignLine(const CReportBlobList& line, int lineWidth, int left, int right);
    int MeasureText(const wxString& text, const CReportBuilderBlob* like);
};
