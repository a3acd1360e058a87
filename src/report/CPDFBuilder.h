#pragma once

#include <utility>
#include <vector>

#include "report/CReportBuilder.h"
#include "report/zemPdfDocument.h"

class zemReport;

// The document a PDF report is written into: the same header (logo,
// reference, date/time, serial number) and footer (page number) on every page.
class PdfHeaderFooter : public zemPdfDocument
{
public:
    PdfHeaderFooter() = default;
    // Lines 2 to 4 of the header lines are used; widths are measured in the
    // current font.
    void SetHeaderData(zemReport* report, const std::vector<wxString>& lines, const wxImage& logo);
    void Header() override;
    void Footer() override;

    const wxString& GetReferenceLine() const { return m_reference; }
    const wxString& GetSerialLine() const { return m_serial; }
    const wxString& GetDateLine() const { return m_date; }

private:
    wxImage m_logo;
    wxString m_reference, m_serial, m_date;
    double m_referenceWidth = 0, m_serialWidth = 0, m_dateWidth = 0;
};

// Streams a report's blobs into a PDF document: flowing text lines, fixed
// column layouts for tables, internal links and page breaks. No layout runs.
class CPDFBuilder : public CReportBuilder
{
public:
    static const char* const kFontFamily; // "Lucida Sans Unicode"

    CPDFBuilder() = default;
    int GetKind() override;
    void BeginBuild() override;
    void EndBuild() override;
    void SetupPage() override;
    wxRect GetPrintableArea() override;
    void PrepareElement(zemReportElement& element) override;
    void Layout() override;
    virtual void ExtraHook();

    // mode "view" writes fileName, "print" writes "doc.pdf" in the current
    // directory, "save" the report's output file name. False when no PDF
    // could be written (also for any other mode).
    static bool WriteReport(zemReport* report, const wxString& fileName, const wxString& mode);

    // Streams the converted blobs into the document (after Build).
    void WriteBlobs(PdfHeaderFooter& doc);

    static void SetColumnLayout(int n, const double* positions, const double* widths);
    static const std::vector<double>& GetColumnPositions();
    static const std::vector<double>& GetColumnWidths();

private:
    void DrawTable(PdfHeaderFooter& doc, const CReportBuilderBlob* blob);
    void ChooseLayout(int n, double pageWidth);

    bool m_huge = false, m_hugeLog = false, m_existing = false;
    std::vector<std::pair<const CReportBuilderBlob*, int>> m_links;
};

// Makes the PDF document of a report without saving it; for tests and for
// callers that need the pages. The caller owns the result.
PdfHeaderFooter* zemBuildPdfDocument(zemReport* report);

// How a finished PDF file is shown and printed (the system's viewer and print
// command); tests put their own. Null restores the system's.
using zemPdfOpener = bool (*)(const wxString& fileName);
void zemSetPdfOpeners(zemPdfOpener viewer, zemPdfOpener printer);

// Removes the preview folder and the PDF files shown from it; the next
// preview makes a new one. Also done when the program (or plug-in) unloads.
void zemRemovePreviewFiles();
