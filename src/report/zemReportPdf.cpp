#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/utils.h>

#include "common/threads/zemMessageSeam.h"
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

// This process's own folder for previews, private to the user, made on the
// first preview. Emptied and removed with plain system calls, so that it also
// goes when static objects are destroyed after wxWidgets has shut down.
class zemPreviewFolder
{
public:
    ~zemPreviewFolder() { Remove(); }

    // The folder with a trailing separator; empty when none can be made.
    wxString Get()
    {
        if (m_path.empty())
        {
            std::string pattern = (wxFileName::GetTempDir() + "/zemConfig-preview-XXXXXX").utf8_string();
            std::vector<char> buffer(pattern.begin(), pattern.end());
            buffer.push_back('\0');
            if (!mkdtemp(buffer.data()))
                return wxString();
            m_path = buffer.data();
        }
        return wxString::FromUTF8(m_path) + wxFILE_SEP_PATH;
    }

    void Remove()
    {
        if (m_path.empty())
            return;
        // The folder holds only the files the previews made in it.
        if (DIR* dir = opendir(m_path.c_str()))
        {
            while (dirent* entry = readdir(dir))
            {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    unlink((m_path + "/" + name).c_str());
            }
            closedir(dir);
        }
        rmdir(m_path.c_str());
        m_path.clear();
    }

private:
    std::string m_path;
};

zemPreviewFolder g_previews;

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

void zemRemovePreviewFiles()
{
    g_previews.Remove();
}

bool zemReport::ViewAsPdf(const wxString&, const wxString& mode)
{
    // The viewer runs on its own and says nothing when it is done, so the
    // files stay until the program ends (zemRemovePreviewFiles).
    const wxString folder = g_previews.Get();
    // The temporary file stays as the claim on its name; the PDF beside it
    // shares the name with "pdf" as the last three characters.
    wxString pdf;
    for (int attempt = 0; attempt < 100 && pdf.empty() && !folder.empty(); ++attempt)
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
        ShowPdfFailure(folder.empty() ? wxFileName::GetTempDir() : folder);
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
