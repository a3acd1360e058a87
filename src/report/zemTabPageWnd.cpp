/*
 * Gives a tab page its commands and its way of closing. The view, print and save commands set the
 * page's flags first and only then have PrepareReport call the virtual BuildReport, so an override
 * can ask which command it is building for. A close takes the open cell edits, runs CloseView and,
 * unless vetoed, is remembered in m_closed, which keeps RunCloseStep from running the step twice.
 */
#include "report/zemTabPageWnd.h"

#include "report/zemTabPage.h"

#include <vector>

#include <wx/arrstr.h>
#include <wx/filename.h>

#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemClock.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemOpenEditors.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "report/zemSaveAsPath.h"

zemTabPageWnd::zemTabPageWnd(zemUnit* dataSource, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style, const wxString& name)
{
    Create(parent, id, pos, size, style, name);
    Hide();
    m_dataSource = dataSource;
    // Through the virtuals, so pages may override them.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        // Edits are taken before CloseView, so an override that looks at its models there finds
        // what was typed last.
        TakeOpenEdits();
        CloseView(e);
        // A vetoed close leaves m_closed false, so the next one runs the whole step again.
        if (!e.GetVeto())
            m_closed = true;
    });
    Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& e) { OnChildFocus(e); });
}

zemTabPageWnd::~zemTabPageWnd() = default;

void zemTabPageWnd::CreateToolBar(wxToolBar*, wxWindow*) {}
void zemTabPageWnd::OnToolHook(wxToolBar*, wxWindow*) {}
bool zemTabPageWnd::Reload()
{
    return true;
}
zemReport* zemTabPageWnd::BuildReport()
{
    return nullptr;
}
void zemTabPageWnd::OnPageHook1(wxCommandEvent&) {}
void zemTabPageWnd::OnPageHook2(wxCommandEvent&) {}

void zemTabPageWnd::OnReload(wxCommandEvent&)
{
    Reload();
}

zemReport* zemTabPageWnd::PrepareReport()
{
    zemReport* report = BuildReport();
    if (!report)
        return nullptr;
    // Stamped on every call, so the report carries the time of the command and not that of the
    // last Reload.
    report->SetTime(zemGetClock().Now());
    if (m_dataSource)
    {
        report->SetSerialNumber(m_dataSource->GetSerialNumberText());
        report->SetReference(m_dataSource->GetUnitName());
    }
    return report;
}

void zemTabPageWnd::ViewReport(wxCommandEvent&)
{
    // The flags are not cleared afterwards: they tell the last command, until another one
    // overwrites them.
    m_viewing = true;
    m_saving = false;
    if (zemReport* report = PrepareReport())
        report->ViewAsPdf(wxString(), "view");
}

void zemTabPageWnd::PrintReport(wxCommandEvent&)
{
    m_viewing = true;
    m_saving = false;
    zemReport* report = PrepareReport();
    if (!report)
        return;
    if (zemMainCallback* host = zemGetMainCallback())
        host->PrintReport(report);
}

namespace
{
const std::vector<zemSaveFileType>& ReportFileTypes()
{
    // The order matters, as the dialog's filter index picks the entry: with index 1 a typed "log"
    // becomes "log.htm".
    static const std::vector<zemSaveFileType> types = {
        {"PDF File (*.pdf)", "*.pdf", "pdf"},       {"HTML File (*.htm;*.html)", "*.htm;*.html", "htm"},
        {"Rich Text File (*.rtf)", "*.rtf", "rtf"}, {"Text File (*.txt)", "*.txt", "txt"},
        {"Excel File (*.xls)", "*.xls", "xls"},     {"Comma Seperated File (*.csv)", "*.csv", "csv"},
    };
    return types;
}
} // namespace

wxString zemTabPageWnd::ChooseSavePath()
{
    return zemChooseSavePath(this, ReportFileTypes());
}

int32_t zemTabPageWnd::FormatHintFromPath(const wxString& path)
{
    // Four characters include the dot: "Report.PDF" gives ".pdf" and 6, but "a.html" gives "html"
    // and so -1, the same as .txt or .csv.
    const wxString tail = path.Right(4).Lower();
    if (tail == ".pdf")
        return 6;
    if (tail == ".rtf")
        return 0;
    if (tail == ".xls")
        return 5;
    return -1;
}

void zemTabPageWnd::SaveAs(wxCommandEvent&)
{
    const wxString path = ChooseSavePath();
    if (path.empty())
        return;
    // The report would pick plain text for any other name.
    if (!zemIsReportName(path))
    {
        zemMessageBox(wxString::Format(zemTranslate("%s was not saved: choose a file type, or end the name with .pdf, "
                                                    ".htm, .html, .rtf, .txt, .xls, .csv or .tab."),
                                       path),
                      "Error", wxOK | wxCENTRE);
        return;
    }
    // Changed only once the path is accepted: a cancel or a refused name leaves the flags and the
    // hint of the command before.
    m_saving = true;
    m_viewing = false;
    // Stored before the build, so BuildReport can read it through GetFormatHint; the report's
    // SaveAs gets -1 and the path instead.
    m_formatHint = FormatHintFromPath(path);
    if (zemReport* report = PrepareReport())
        report->SaveAs(-1, path);
}

void zemTabPageWnd::CloseView(wxCloseEvent& event)
{
    // CanVeto comes first, so a forced close shows no question. Any answer other than yes keeps
    // the page.
    if (event.CanVeto() && zemMessageBox(zemTranslate("Are you sure you wish to close this view?"),
                                         zemTranslate("Confirm..."), wxYES_NO) != wxYES)
    {
        event.Veto();
        return;
    }
    // Handled: whoever holds the page removes it.
    event.Skip(false);
}

bool zemTabPageWnd::ConfirmDiscard()
{
    return true;
}

void zemTabPageWnd::TakeOpenEdits()
{
    zemCommitOpenEditors(this);
}

bool zemTabPageWnd::MayGo()
{
    TakeOpenEdits();
    return ConfirmDiscard();
}

void zemTabPageWnd::RunCloseStep()
{
    // Close(true) sends the close event through the handler bound in the constructor, which sets
    // m_closed; a second call then does nothing.
    if (!m_closed)
        Close(true);
}

void zemTabPageWnd::OnChildFocus(wxChildFocusEvent& event)
{
    m_lastFocus = event.GetWindow();
    // Skipped so that the event also reaches the container's own focus tracking, which keyboard
    // navigation relies on.
    event.Skip();
}

zemTabPageWnd* zemLoadPageOrDestroy(zemTabPageWnd* page)
{
    if (page && !page->Reload())
    {
        // The page must not be used after this, so the caller gets null in place of its old
        // pointer.
        page->Destroy();
        return nullptr;
    }
    return page;
}
