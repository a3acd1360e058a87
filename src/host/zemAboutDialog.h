#pragma once

#include <memory>
#include <vector>

#include <wx/datetime.h>
#include <wx/dialog.h>

class wxListCtrl;
struct zemPluginRecord;

// The host's version and build date, and one row per loaded plug-in.
class zemAboutDialog : public wxDialog
{
public:
    // plugins: the records to list, by default the application's.
    explicit zemAboutDialog(wxWindow* parent, const std::vector<std::unique_ptr<zemPluginRecord>>* plugins = nullptr);

    wxListCtrl* GetList() const { return m_list; }

    // "Mon DD YYYY" (English month) as a date; invalid when it does not parse.
    static wxDateTime ParseBuildDate(const wxString& text);

private:
    // Widens the columns, and the dialog, to the texts of the rows.
    void FitColumns();

    wxListCtrl* m_list;
};

// The host program's own version and build date texts.
extern const char* const ZEM_HOST_VERSION;
extern const char* const ZEM_HOST_BUILD_DATE;
