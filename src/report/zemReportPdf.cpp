#include <wx/filename.h>
#include <wx/utils.h>

#include "common/zemMessageSeam.h"
#include "report/CPDFBuilder.h"
#include "report/zemReport.h"

namespace
{
bool LaunchViewer(const wxString& file)
{
    return wxLaunchDefaultApplication(file);
}

bool PrintFile(const wxString& file)
{
    const wxScopedCharBuffer path = file.utf8_str();
    const char* argv[] = {"lp", path.data(), nullptr};
    return wxExecute(argv, wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE) != 0;
}

zemPdfOpener g_viewer = &LaunchViewer;
zemPdfOpener g_printer = &PrintFile;

void ShowPdfFailure(const wxString& fileName)
{
    zemMessageBox(wxString::Format("Unable to open file: %s.\nIs it open elsewhere?", fileName), "Data not saved!",
                  wxOK | wxICON_ERROR);
}
} // namespace

void zemSetPdfOpeners(zemPdfOpener viewer, zemPdfOpener printer)
{
    g_viewer = viewer ? viewer : &LaunchViewer;
    g_printer = printer ? printer : &PrintFile;
}

bool zemReport::ViewAsPdf(const wxString&, const wxString& mode)
{
    const wxString folder = wxGetCwd() + wxFILE_SEP_PATH + "tempFiles" + wxFILE_SEP_PATH;
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The temporary file stays as the claim on its name; the PDF beside it
    // shares the name with "pdf" as the last three characters.
    wxString pdf;
    for (int attempt = 0; attempt < 100 && pdf.empty(); ++attempt)
    {
        const wxString temp = wxFileName::CreateTempFileName(folder + "rep");
        if (temp.empty())
            break;
        // The platform's names have no extension to replace, so one is added.
        const wxString name = temp + ".pdf";
        // Another temporary name may already have made this PDF.
        if (wxFileExists(name))
            wxRemoveFile(temp);
        else
            pdf = name;
    }
    if (pdf.empty())
    {
        ShowPdfFailure(folder);
        return false;
    }
    if (!CPDFBuilder::WriteReport(this, pdf, mode))
    {
        ShowPdfFailure(pdf);
        return false;
    }
    if (!g_viewer(pdf))
        zemMessageBox("Please ensure that your browser has a PDF viewer installed", wxMessageBoxCaptionStr, wxOK);
    return true;
}

bool zemReport::PrintPdf(const wxString&, const wxString& mode)
{
    if (!CPDFBuilder::WriteReport(this, "doc.pdf", mode))
    {
        ShowPdfFailure("doc.pdf");
        return false;
    }
    // The system's print command for the file; its result is not examined.
    g_printer(wxGetCwd() + wxFILE_SEP_PATH + "doc.pdf");
    return true;
}
