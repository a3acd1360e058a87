/*
 * Turns stored numbers into field text and back, fits the counts to the table limits, checks an
 * axis for rising samples and writes the printout. A field is filled by Load; Invalidate and
 * SetToDefault then move it in and out of the no-value state, which Value, IsValid and LookOf test
 * before they look at the text. The text on screen stays with the caller and is passed in. The
 * printout works from finished texts and needs neither a field nor a shape.
 */
#include "pages/stream/zemHugeTableRules.h"

#include <algorithm>
#include <cmath>

#include <wx/colour.h>

#include "report/zemReport.h"
#include "ui/page/zemGenericPageRules.h"

namespace
{
// Fourteen significant digits can round a stored double, so a field keeps the loaded number beside
// its text.
const char* const kNumberFormat = "%.14g";
}

wxString zemTableField::Load(double value)
{
    if (value == zemNumberText::INVALID_VALUE)
    {
        m_invalid = true;
        // Zero is remembered so that SetToDefault has a number to show for a field loaded without
        // one.
        m_remembered = zemNumberText::Format(kNumberFormat, 0);
        return zemNumberText::INVALID_TEXT;
    }
    m_invalid = false;
    m_remembered = zemNumberText::Format(kNumberFormat, value);
    m_loadedText = m_remembered;
    m_loadedValue = value;
    return m_remembered;
}

wxString zemTableField::Invalidate(const wxString& shown)
{
    m_remembered = shown;
    m_invalid = true;
    return zemNumberText::INVALID_TEXT;
}

wxString zemTableField::SetToDefault()
{
    m_invalid = false;
    return m_remembered;
}

bool zemTableField::SetCanInvalidate(bool flag)
{
    m_canInvalidate = flag;
    // True is returned just for the step out of no value, so a caller does not overwrite text that
    // is already showing.
    if (flag || !m_invalid)
        return false;
    m_invalid = false;
    return true;
}

double zemTableField::Value(const wxString& text) const
{
    if (m_invalid)
        return zemNumberText::INVALID_VALUE;
    // A stored 1/3 shows as 0.33333333333333; text left unchanged gives back the stored double,
    // not the shorter number parsed from it.
    if (!m_loadedText.empty() && text == m_loadedText)
        return m_loadedValue;
    double v = 0;
    return zemNumberText::Parse(text, &v) ? v : 0;
}

bool zemTableField::IsValid(const wxString& text) const
{
    return m_invalid || zemNumberText::Parse(text, nullptr);
}

zemTableField::Look zemTableField::LookOf(const wxString& text) const
{
    if (m_invalid)
        return NO_VALUE;
    if (!zemNumberText::Parse(text, nullptr))
        return WRONG;
    return m_canInvalidate ? INVALIDATABLE : PLAIN;
}

// ---------------------------------------------------------------------------

int zemTableShape::ClampCount(double stored, int limit)
{
    if (!(stored > 0)) // NaN too
        return 0;
    // The limit is applied before the cast, since converting a double beyond the range of int is
    // undefined. With limit 10, 3.9 gives 3 and 12.7 gives 9.
    const double top = double(std::max(limit, 1) - 1);
    return int(std::min(std::trunc(stored), top));
}

// Raising a limit below 1 to 1 keeps the clamp bounds in order, so at least one row and one column
// stay shown.
zemTableShape::zemTableShape(int rowLimit, int columnLimit, int rowCount, int columnCount)
    : m_rows(std::clamp(rowCount, 1, std::max(rowLimit, 1))),
      m_columns(std::clamp(columnCount, 1, std::max(columnLimit, 1)))
{
}

bool zemTableShape::IsCorner(int i, int j) const
{
    return (i == 0 || i == m_rows - 1) && (j == 0 || j == m_columns - 1);
}

// Compares with the last sample that had a value: 1, 1e38, 1 gives 2, as the third is not above
// the first. Equal samples and NaN count as not rising.
int zemFirstSampleNotRising(const std::vector<double>& samples, int count)
{
    const int n = std::min(count, int(samples.size()));
    int previous = -1;
    for (int k = 0; k < n; ++k)
    {
        if (samples[size_t(k)] == 1e38)
            continue;
        if (previous >= 0 && !(samples[size_t(k)] > samples[size_t(previous)]))
            return k;
        previous = k;
    }
    return -1;
}

std::vector<wxString> zemTitlePieces(const wxString& title, int pieces)
{
    std::vector<wxString> out;
    if (pieces <= 0)
        return out;
    const size_t length = title.length();
    // Rounded up: 11 characters in 10 pieces make chunks of 2, which gives five full pieces, one
    // single character and four empty pieces.
    const size_t chunk = (length + size_t(pieces) - 1) / size_t(pieces);
    wxString rest = title;
    for (int p = 0; p < pieces; ++p)
    {
        out.push_back(rest.Left(chunk));
        rest = rest.Mid(std::min(chunk, rest.length()));
    }
    return out;
}

// ---------------------------------------------------------------------------

void zemWriteTablePrint(zemReport& report, const zemTablePrint& print, bool ownReport)
{
    const wxColour white = *wxWHITE;
    auto cell = [&](const wxString& text, int span = 1) {
        report.BeginCell(white, span, false);
        if (!text.empty())
            report.AddText(text);
        report.EndCell();
    };
    if (ownReport)
    {
        report.PushFont(wxString(), 3);
        report.BeginStyle(5);
        report.AddText(print.pageTitle);
        report.EndStyle(5);
        report.PopFont();
        report.AddLineBreak();
    }
    report.PushFont(wxString(), 3);
    report.BeginTable(white, 0);
    const wxString counts[2][2] = {{print.rowCountLabel, print.rowCountText},
                                   {print.columnCountLabel, print.columnCountText}};
    for (const auto& row : counts)
    {
        report.BeginRow(white);
        cell(row[0]);
        cell(row[1]);
        report.EndRow();
    }
    report.EndTable();

    const int nr = int(print.rowAxis.size());
    const int nc = int(print.columnAxis.size());
    report.BeginTable(white, 0);
    report.BeginRow(white);
    cell(wxString());
    report.BeginCell(white, nr, false);
    report.BeginStyle(0x40);
    report.AddText(print.rowAxisTitle);
    report.EndStyle(0x40);
    report.EndCell();
    report.EndRow();

    report.BeginRow(white);
    cell(wxString());
    cell(wxString());
    for (const wxString& text : print.rowAxis)
        cell(text);
    report.EndRow();

    const std::vector<wxString> pieces = zemTitlePieces(print.columnAxisTitle, nc);
    for (int j = 0; j < nc; ++j)
    {
        report.BeginRow(white);
        cell(pieces[size_t(j)]);
        cell(print.columnAxis[size_t(j)]);
        for (int i = 0; i < nr; ++i)
        {
            // The first index of cells runs across the page and the second down it. There must be
            // nr columns, but a short one prints blanks.
            const auto& column = print.cells[size_t(i)];
            cell(size_t(j) < column.size() ? column[size_t(j)] : wxString());
        }
        report.EndRow();
    }
    report.EndTable();
    report.AddText(" ");
    report.AddLineBreak();
    report.PopFont();
}
