#pragma once

#include <map>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

// Border bits of Cell.
enum : int
{
    zemPDF_BORDER_NONE = 0,
    zemPDF_BORDER_LEFT = 1,
    zemPDF_BORDER_RIGHT = 2,
    zemPDF_BORDER_TOP = 4,
    zemPDF_BORDER_BOTTOM = 8,
    zemPDF_BORDER_FRAME = 15,
};

enum zemPdfAlign
{
    zemPDF_ALIGN_LEFT,
    zemPDF_ALIGN_CENTER,
    zemPDF_ALIGN_RIGHT,
};

struct zemPdfColour
{
    unsigned char r = 0, g = 0, b = 0;
    bool operator==(const zemPdfColour& o) const { return r == o.r && g == o.g && b == o.b; }
};

// One drawing operation of a page, in millimetres from the top left corner.
struct zemPdfItem
{
    enum Kind
    {
        Text,  // x, baseline y; w is the measured width
        Rect,  // filled and/or stroked box
        Line,  // from (x, y) to (x + w, y + h)
        Image, // picture scaled into (x, y, w, h)
        Link,  // clickable area leading to link id `link`
    };
    Kind kind = Text;
    double x = 0, y = 0, w = 0, h = 0;
    wxString text;
    wxString family;     // as asked for; the face used is MapFamily(family)
    wxString style;      // any of "B", "I", "U"
    double size = 0;     // points
    zemPdfColour colour; // text or fill
    zemPdfColour drawColour;
    double lineWidth = 0;
    double fillAlpha = 1, lineAlpha = 1;
    bool fill = false, stroke = false;
    int link = 0;
    wxImage image;
};

struct zemPdfPage
{
    std::vector<zemPdfItem> items;
};

// A PDF document with the drawing model of the FPDF family of libraries:
// A4 portrait in millimetres, 10 mm margins, 1 mm cell padding and an
// automatic page break 20 mm above the bottom. Pages are kept as display
// lists and rendered through cairo and Pango when saved, so the page-count
// alias can be filled in.
class zemPdfDocument
{
public:
    zemPdfDocument();
    virtual ~zemPdfDocument();

    // Page hooks: called when a page starts and when it is finished.
    virtual void Header() {}
    virtual void Footer() {}
    virtual bool AcceptPageBreak() { return m_autoPageBreak; }

    void AddPage();
    void AliasNbPages(const wxString& alias = "{nb}") { m_alias = alias; }
    int PageNo() const { return static_cast<int>(m_pages.size()); }

    void SetFont(const wxString& family, const wxString& style = wxString(), double size = 0);
    void SetFontSize(double size);
    wxString GetFontFamily() const { return m_family; }
    wxString GetFontStyle() const { return m_style; }
    double GetFontSize() const { return m_size; }
    // Width of the text in the current font, in millimetres.
    double GetStringWidth(const wxString& text);

    void SetTextColour(unsigned char r, unsigned char g, unsigned char b) { m_textColour = {r, g, b}; }
    void SetDrawColour(unsigned char r, unsigned char g, unsigned char b) { m_drawColour = {r, g, b}; }
    void SetFillColour(unsigned char r, unsigned char g, unsigned char b) { m_fillColour = {r, g, b}; }
    zemPdfColour GetTextColour() const { return m_textColour; }
    zemPdfColour GetFillColour() const { return m_fillColour; }
    void SetLineWidth(double width) { m_lineWidth = width; }
    double GetLineWidth() const { return m_lineWidth; }
    // Opacity of strokes and fills (the latter also applies to text); the
    // blend mode is always normal.
    void SetAlpha(double lineAlpha = 1, double fillAlpha = 1);
    double GetFillAlpha() const { return m_fillAlpha; }

    double GetX() const { return m_x; }
    double GetY() const { return m_y; }
    // Negative values count from the right or bottom edge.
    void SetX(double x);
    // Also moves x back to the left margin.
    void SetY(double y);
    void SetXY(double x, double y);
    double GetPageWidth() const { return m_pageWidth; }
    double GetPageHeight() const { return m_pageHeight; }
    double GetLeftMargin() const { return m_leftMargin; }
    double GetRightMargin() const { return m_rightMargin; }
    double GetBreakMargin() const { return m_breakMargin; }
    double GetCellMargin() const { return m_cellMargin; }
    void SetAutoPageBreak(bool on, double margin = 0);

    // Width 0 reaches the right margin. lineFeed: 0 to the right, 1 to the
    // start of the next line, 2 below.
    void Cell(double w, double h, const wxString& text = wxString(), int border = 0, int lineFeed = 0,
              zemPdfAlign align = zemPDF_ALIGN_LEFT, bool fill = false, int link = 0);
    // Flowing text from the current position, wrapped at the right margin.
    void Write(double h, const wxString& text, int link = 0);
    // A new line, h below (the last cell's height when negative).
    void Ln(double h = -1);
    void Line(double x1, double y1, double x2, double y2);
    void Rect(double x, double y, double w, double h, bool fill, bool stroke);
    // An empty image draws nothing.
    void Image(const wxString& name, const wxImage& image, double x, double y, double w, double h, int link = 0);

    int AddLink();
    // y < 0 is the current y, page < 0 the current page.
    void SetLink(int link, double y = 0, int page = -1);
    // Target page (1-based) and y of a link; false when it has none.
    bool GetLinkTarget(int link, int& page, double& y) const;

    const std::vector<zemPdfPage>& GetPages() const { return m_pages; }
    // The alias as it is replaced in the saved file.
    wxString ExpandAlias(const wxString& text) const;

    // Finishes the last page (its footer); later drawing is not recorded.
    void Close();
    // Finishes the last page and renders the whole document.
    bool Render(std::string& bytes);
    // Through a temporary file and a rename; false when it cannot be written.
    bool SaveAsFile(const wxString& fileName);

    static wxString MapFamily(const wxString& family);

private:
    zemPdfDocument(const zemPdfDocument&) = delete;
    zemPdfDocument& operator=(const zemPdfDocument&) = delete;

    void BeginPage();
    void AddItem(zemPdfItem item);
    double CharWidth(wxUniChar c);

    std::vector<zemPdfPage> m_pages;
    std::map<int, std::pair<int, double>> m_links; // id -> (page, y)
    int m_linkCount = 0;
    bool m_closed = false;
    bool m_inHeader = false, m_inFooter = false;
    bool m_autoPageBreak = true;

    double m_pageWidth = 210, m_pageHeight = 297;
    double m_leftMargin = 10, m_topMargin = 10, m_rightMargin = 10;
    double m_breakMargin = 20;
    double m_cellMargin = 1;
    double m_x = 10, m_y = 10, m_lastHeight = 0;

    wxString m_family = "Helvetica", m_style;
    double m_size = 12;
    zemPdfColour m_textColour, m_drawColour, m_fillColour;
    double m_lineWidth = 0.567 / 2.835; // 0.2 mm
    double m_lineAlpha = 1, m_fillAlpha = 1;
    wxString m_alias;

    struct Measure;
    Measure* m_measure = nullptr;
};
