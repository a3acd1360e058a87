/*
 * Shows the host's version and build date above a list of plug-ins. The constructor lays out the
 * controls, takes the smallest client size from the sizer, fills the rows, and calls FitColumns
 * last, because the widths are measured from the rows. Build dates come as text and go through
 * ParseBuildDate; one that does not parse shows as an empty cell.
 */
#include "host/zemAboutDialog.h"

#include <algorithm>
#include <cstring>

#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/files/zemTextCodec.h"
#include "common/zemCommon.h"
#include "host/zemConfigApp.h"
#include "host/zemPluginLoader.h"

const char* const ZEM_HOST_VERSION = "0.9.0.10";
const char* const ZEM_HOST_BUILD_DATE = "Nov 15 2018";

namespace
{
const char* const kProduct = "VELTRANOX T36 Diagnostics";

wxString FromUtf16(const char16_t* text)
{
    if (!text)
        return wxString();
    // Counts UTF-16 code units up to the terminating zero, so a surrogate pair counts as two.
    size_t count = 0;
    while (text[count])
        ++count;
    return zemFromUtf16(text, count);
}

wxString IsoDate(const wxString& text)
{
    const wxDateTime date = zemAboutDialog::ParseBuildDate(text);
    return date.IsValid() ? date.FormatISODate() : wxString();
}
} // namespace

wxDateTime zemAboutDialog::ParseBuildDate(const wxString& text)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    wxString rest;
    const wxString month = text.BeforeFirst(' ', &rest);
    // A one-digit day may be padded with a second space: "Nov  5 2018" leaves " 5 2018" here, and
    // without the trim the day text would be empty.
    rest.Trim(false);
    long day = 0, year = 0;
    wxString yearText;
    const wxString dayText = rest.BeforeFirst(' ', &yearText);
    yearText.Trim(false).Trim();
    // ToLong fails on an empty text and on trailing characters, so "Nov 15 2018 x" is refused
    // because its year text is "2018 x".
    if (!dayText.ToLong(&day) || !yearText.ToLong(&year) || year < 1 || year > 9999)
        return wxDateTime();
    for (int m = 0; m < 12; ++m)
    {
        // The comparison is case-sensitive: "nov" matches no entry and ends as an invalid date.
        if (month != months[m])
            continue;
        // The length of the month depends on the year: "Feb 29 2020" is a date, "Feb 29 2019" is
        // not. The check comes before the day is cast to a narrower type.
        if (day < 1 || day > wxDateTime::GetNumberOfDays(wxDateTime::Month(m), (int)year))
            return wxDateTime();
        return wxDateTime((wxDateTime::wxDateTime_t)day, wxDateTime::Month(m), (int)year);
    }
    return wxDateTime();
}

zemAboutDialog::zemAboutDialog(wxWindow* parent, const std::vector<std::unique_ptr<zemPluginRecord>>* plugins)
    : wxDialog(parent, wxID_ANY, wxString::Format(zemTranslate("About %s..."), kProduct), wxDefaultPosition,
               wxSize(400, 300), wxDEFAULT_DIALOG_STYLE)
{
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    wxFont titleFont = bold;
    // The cast drops the fraction: 10 points become 15, and 11 become 16.
    titleFont.SetPointSize((int)(bold.GetPointSize() * 1.5));

    auto* outer = new wxFlexGridSizer(1, 10, 10);
    outer->AddGrowableCol(0);
    // Rows count from 0 in this one-column sizer, so row 2 is the plug-in list, after the title
    // and the facts; it takes the spare height.
    outer->AddGrowableRow(2);

    auto* product =
        new wxStaticText(this, wxID_ANY, kProduct, wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    product->SetFont(titleFont);
    outer->Add(product, 1, wxEXPAND);

    auto* facts = new wxFlexGridSizer(2, 10, 10);
    facts->AddGrowableCol(0);
    facts->AddGrowableCol(1);
    const wxString rows[2][2] = {{zemTranslate("Version:"), ZEM_HOST_VERSION},
                                 {zemTranslate("Build Date:"), IsoDate(ZEM_HOST_BUILD_DATE)}};
    for (const auto& row : rows)
    {
        auto* label = new wxStaticText(this, wxID_ANY, row[0], wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        label->SetFont(bold);
        facts->Add(label, 1, wxEXPAND); // the text itself is right-aligned
        facts->Add(new wxStaticText(this, wxID_ANY, row[1]), 1, wxEXPAND);
    }
    outer->Add(facts, 1, wxEXPAND);

    m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    m_list->AppendColumn(zemTranslate("Extension"), wxLIST_FORMAT_LEFT, 170);
    m_list->AppendColumn(zemTranslate("Version"), wxLIST_FORMAT_LEFT, 100);
    m_list->AppendColumn(zemTranslate("Build Date"), wxLIST_FORMAT_LEFT, 100);
    outer->Add(m_list, 1, wxEXPAND);
    outer->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND);

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(outer, 1, wxEXPAND | wxALL, 10);
    // The list grows and shrinks; the button row always keeps its room.
    m_list->SetMinSize(FromDIP(wxSize(-1, 80)));
    SetSizer(box);
    const wxSize least = box->GetMinSize();
    SetMinClientSize(least);
    // Grown by the missing client room: GTK shows a window whose client size
    // was set before it was realised as a 1x1-pixel window.
    const wxSize client = GetClientSize();
    SetSize(GetSize() + wxSize(std::max(0, least.x - client.x), std::max(0, least.y - client.y)));
    Layout();

    // Without given records the application's are used; without an application object either, the
    // list stays empty.
    if (!plugins)
    {
        zemConfigApp* app = GetApp();
        if (!app)
            return;
        plugins = &app->GetPlugins().Plugins();
    }
    for (const auto& record : *plugins)
    {
        const wxFileName file(record->path);
        const wxArrayString dirs = file.GetDirs();
        // The last folder tells apart plug-ins with equal file names: "/opt/demo/unit.so" shows as
        // "demo/unit.so".
        wxString name = (dirs.empty() ? wxString() : dirs.Last()) + "/" + file.GetFullName();
        if (record->info.internalFlag)
            name += " (internal)";
        const long row = m_list->InsertItem(m_list->GetItemCount(), name);
        m_list->SetItem(row, 1, FromUtf16(record->info.versionText));
        m_list->SetItem(row, 2, IsoDate(FromUtf16(record->info.buildDate)));
    }
    FitColumns();
}

void zemAboutDialog::FitColumns()
{
    // A column is as wide as its widest text, never narrower than it starts:
    // a plug-in's folder and file name show whole.
    int total = 0;
    for (int c = 0; c < m_list->GetColumnCount(); ++c)
    {
        // Read before autosizing overwrites it: a column that starts at 170 stays there for a text
        // of 120 and grows to 230 for one of 230. With no rows the starting width is kept.
        const int least = m_list->GetColumnWidth(c);
        if (m_list->GetItemCount() > 0)
            m_list->SetColumnWidth(c, wxLIST_AUTOSIZE);
        const int width = std::max(least, m_list->GetColumnWidth(c));
        m_list->SetColumnWidth(c, width);
        total += width;
    }
    // The dialog widens by what the columns lack, as far as the display allows.
    const int lack = total - m_list->GetClientSize().x;
    if (lack <= 0)
        return;
    const int display = wxSystemSettings::GetMetric(wxSYS_SCREEN_X, this);
    // The inner maximum keeps a dialog already wider than the display from shrinking. At width 400
    // with a lack of 150, a display of 1920 gives 550 and one of 500 gives 500.
    const int width = std::min(GetSize().x + lack, std::max(GetSize().x, display));
    SetSize(width, GetSize().y);
    Layout();
}
