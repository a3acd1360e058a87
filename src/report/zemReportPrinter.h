#pragma once

#include <cstdint>

#include <wx/print.h>

#include "report/CReportBuilder.h"

class wxDC;
class zemReport;
class zemPrintoutImpl;

// What the host holds of a print builder. Released through Release().
class zemReportPrinter
{
public:
    virtual ~zemReportPrinter() {}
    virtual void Release() = 0;
};

// Lays a report out once, in logical units of screen pixels, measuring on the
// device context of the printout that builds it; every device is scaled to it.
class zemReportPrinterImpl : public CReportBuilder, public zemReportPrinter
{
public:
    static zemReportPrinter* Create();
    void Release() override;

    void BeginBuild() override;
    void EndBuild() override;
    void SetupPage() override;
    wxSize MeasureBlob(CReportBuilderBlob* blob) override;
    void BeginMeasure() override;
    wxRect GetPrintableArea() override;
    void PrepareElement(zemReportElement& element) override;

    // Builds once, with this printout's device context and resolutions.
    void BuildFor(zemPrintoutImpl* printout, zemReport* report);
    bool IsBuilt() const { return m_built; }
    float GetScale() const { return m_scale; }
    float GetUserScale() const { return m_userScale; }
    int GetBuildCount() const { return m_buildCount; }
    wxRect GetArea() const { return wxRect(m_areaLeft, m_areaTop, m_areaWidth, m_areaHeight); }
    wxSize GetPageSize() const { return wxSize(m_pageWidth, m_pageHeight); }

    static wxFont MakeFont(const zemFontRecord& record);

private:
    zemReportPrinterImpl() = default;

    zemPrintoutImpl* m_printout = nullptr;
    wxDC* m_dc = nullptr;
    bool m_built = false;
    int32_t m_printerResX = 0, m_printerResY = 0;
    int32_t m_screenResX = 0, m_screenResY = 0;
    float m_scale = 1.0f;
    float m_userScale = 1.0f;
    int m_buildCount = 0;
};

class zemPrintout : public wxPrintout
{
public:
    explicit zemPrintout(const wxString& title) : wxPrintout(title) {}
};

// Draws one laid-out page of the builder per platform page. Owns neither
// the report nor the builder.
class zemPrintoutImpl : public zemPrintout
{
public:
    // The caller owns the printout; the builder may be null.
    static zemPrintoutImpl* Create(zemReport* report, zemReportPrinter* printer);

    bool OnBeginDocument(int startPage, int endPage) override;
    bool HasPage(int page) override;
    bool OnPrintPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;

    zemReportPrinterImpl* GetBuilder() const { return m_builder; }

private:
    zemPrintoutImpl(zemReport* report, zemReportPrinterImpl* builder);
    void LazyBuild();

    zemReportPrinterImpl* m_builder = nullptr;
    zemReport* m_report = nullptr;
};
