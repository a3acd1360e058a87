#pragma once

#include <vector>

#include <wx/string.h>

class zemReport;

// The rules of a two-axis table page that need no window: the state of one
// number field, which fields and corners the counts show, and what the page
// prints.

// One number field of the table: a number, a text that is none, or "no
// value" (1e38), which hides the text and keeps what "Set to default" brings
// back.
class zemTableField
{
public:
    enum Look
    {
        PLAIN,         // the window's own background
        INVALIDATABLE, // light cyan: the user may set it to "no value"
        WRONG,         // light red: the text is no number
        NO_VALUE,      // the check pattern
    };

    // Loads a stored value; returns the text to show.
    wxString Load(double value);
    // "Invalidate": keeps the shown text; returns the dashes to show.
    wxString Invalidate(const wxString& shown);
    // "Set to default": leaves "no value"; returns the text to show.
    wxString SetToDefault();
    // Corners may not hold "no value"; true when the field left it, so the
    // remembered text is to be shown again.
    bool SetCanInvalidate(bool flag);

    bool IsInvalid() const { return m_invalid; }
    bool CanInvalidate() const { return m_canInvalidate; }
    const wxString& Remembered() const { return m_remembered; }
    // 1e38 while "no value", else the text's number (0 for no number); the
    // text as loaded gives the loaded number.
    double Value(const wxString& text) const;
    // "No value" is valid; else the whole text must be a number.
    bool IsValid(const wxString& text) const;
    Look LookOf(const wxString& text) const;

private:
    bool m_invalid = false;
    bool m_canInvalidate = true;
    wxString m_remembered;
    // The stored number and the text that showed it, which may round it: the
    // text read back as shown gives the stored number exactly.
    wxString m_loadedText;
    double m_loadedValue = 0;
};

// The fields the two counts show, out of the limits.
class zemTableShape
{
public:
    // A stored count (samples - 1) read as the page reads it: truncated and
    // clamped into 0 .. limit - 1, so a bad setup still selects an item.
    static int ClampCount(double stored, int limit);

    zemTableShape(int rowLimit, int columnLimit, int rowCount, int columnCount);
    int RowCount() const { return m_rows; }
    int ColumnCount() const { return m_columns; }
    bool RowAxisShown(int i) const { return i < m_rows; }
    bool ColumnAxisShown(int j) const { return j < m_columns; }
    bool CellShown(int i, int j) const { return i < m_rows && j < m_columns; }
    // The four corners of the shown table (they coincide for one sample).
    bool IsCorner(int i, int j) const;

private:
    int m_rows;
    int m_columns;
};

// The first of the first `count` axis samples that is not above the sample
// before it, -1 when they rise throughout; samples with no value (1e38) are
// passed over.
int zemFirstSampleNotRising(const std::vector<double>& samples, int count);

// The title cut into `pieces` parts of ceil(length / pieces) characters,
// one per printed row; rows past the end of the title get empty parts.
std::vector<wxString> zemTitlePieces(const wxString& title, int pieces);

// What the page prints: the texts shown, for the counts shown.
struct zemTablePrint
{
    wxString pageTitle; // heads a report of the page's own
    wxString rowCountLabel, rowCountText;
    wxString columnCountLabel, columnCountText;
    wxString rowAxisTitle, columnAxisTitle;
    std::vector<wxString> rowAxis;            // nr texts
    std::vector<wxString> columnAxis;         // nc texts
    std::vector<std::vector<wxString>> cells; // cells[i][j], nr by nc
};

// Writes the two tables; with `ownReport` the page title comes first.
void zemWriteTablePrint(zemReport& report, const zemTablePrint& print, bool ownReport);
