/*
 * Opens the about dialog on hand-made plug-in records and compares what the user would see with
 * fixed expectations: title, labels, list rows, sizes and the place of the OK button. Record
 * builds the plug-ins and Cell reads the list back. The dialog gets a pointer to the test's vector
 * of records, so the vector is declared first and outlives it. The date test calls ParseBuildDate
 * directly and needs no window, while the last test measures the dialog from inside its own modal
 * loop.
 */
#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "common/plugin/zemMainCallback.h"
#include "host/zemAboutDialog.h"
#include "host/zemPluginLoader.h"
#include "zemTestSupport.h"

namespace
{
std::unique_ptr<zemPluginRecord> Record(const wxString& path, const char16_t* date, uint8_t internal)
{
    std::unique_ptr<zemPluginRecord> record(new zemPluginRecord);
    record->path = path;
    record->info = {16, u"0.9.0.0", date, internal};
    return record;
}

wxString Cell(wxListCtrl* list, long row, int column)
{
    return list->GetItemText(row, column);
}
} // namespace

TEST(zemAboutDialog, TitleHostFactsAndOneRowPerPlugin)
{
    ZEM_REQUIRE_GUI();
    std::vector<std::unique_ptr<zemPluginRecord>> plugins;
    // Both plug-ins have the same file name, so their rows can be told apart only by the folder in
    // front of it.
    plugins.push_back(Record("/opt/zem/bin/zemConfig-varQ-FC.so", u"Nov 15 2018", 0));
    plugins.push_back(Record("/opt/zem/extra/zemConfig-varQ-FC.so", u"Feb 30 2018", 1));
    zemAboutDialog dialog(nullptr, &plugins);
    EXPECT_EQ("About VELTRANOX T36 Diagnostics...", dialog.GetTitle());
    EXPECT_EQ(300, dialog.GetSize().y); // wider only by what the names need
    // Regression: the list pushed the button row below the dialog's bottom edge.
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    ASSERT_NE(nullptr, ok);
    // A wxRect made from a size alone starts at 0,0, which is also where child positions in the
    // client area are counted from.
    EXPECT_TRUE(wxRect(dialog.GetClientSize()).Contains(ok->GetRect())) << ok->GetRect().y;

    // The comparison covers number and order as well, so an added or moved static text fails here.
    std::vector<wxString> labels;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            labels.push_back(text->GetLabel());
    EXPECT_EQ((std::vector<wxString>{"VELTRANOX T36 Diagnostics", "Version:", "0.9.0.10", "Build Date:", "2018-11-15"}),
              labels);

    wxListCtrl* list = dialog.GetList();
    ASSERT_EQ(3, list->GetColumnCount());
    wxListItem heading;
    // The mask tells GetColumn which fields of the item are wanted.
    heading.SetMask(wxLIST_MASK_TEXT);
    const char* const headings[] = {"Extension", "Version", "Build Date"};
    for (int i = 0; i < 3; ++i)
    {
        list->GetColumn(i, heading);
        EXPECT_EQ(headings[i], heading.GetText());
    }
    ASSERT_EQ(2, list->GetItemCount());
    // Of the path /opt/zem/bin/ only the last folder, bin, stays in the cell.
    EXPECT_EQ("bin/zemConfig-varQ-FC.so", Cell(list, 0, 0));
    EXPECT_EQ("0.9.0.0", Cell(list, 0, 1));
    EXPECT_EQ("2018-11-15", Cell(list, 0, 2));
    EXPECT_EQ("extra/zemConfig-varQ-FC.so (internal)", Cell(list, 1, 0));
    EXPECT_EQ("", Cell(list, 1, 2)); // no such day

    std::vector<std::unique_ptr<zemPluginRecord>> none;
    zemAboutDialog empty(nullptr, &none);
    EXPECT_EQ(0, empty.GetList()->GetItemCount());
    // With nothing to fit, the dialog and its columns keep the sizes they are made with.
    EXPECT_EQ(wxSize(400, 300), empty.GetSize());
    const int widths[] = {170, 100, 100};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(widths[i], empty.GetList()->GetColumnWidth(i)) << i;
}

TEST(zemAboutDialog, EveryCellShowsWhole)
{
    ZEM_REQUIRE_GUI();
    std::vector<std::unique_ptr<zemPluginRecord>> plugins;
    plugins.push_back(Record("/tmp/program/zemConfig-varQ-FC.so", u"Nov 15 2018", 0));
    plugins.push_back(Record("/opt/zem/extensions/zemConfig-varQ-FC.so", u"Nov 15 2018", 1));
    zemAboutDialog dialog(nullptr, &plugins);
    dialog.Show();
    // Lets the pending show and layout events run, so that the widths below are the final ones.
    wxYield();
    wxListCtrl* list = dialog.GetList();
    // The widths it is made with stay the least; a cell's text never runs into the next.
    const int least[] = {170, 100, 100};
    // Sums the column widths, which together must fit the list's client width.
    int right = 0;
    for (int c = 0; c < 3; ++c)
    {
        const int width = list->GetColumnWidth(c);
        EXPECT_GE(width, least[c]) << c;
        for (long row = 0; row < list->GetItemCount(); ++row)
            EXPECT_GT(width, list->GetTextExtent(Cell(list, row, c)).x + 8) << Cell(list, row, c);
        right += width;
    }
    // Regression: the folder and file name of the program's own plug-in were cut to "prog/zemConfig-varQ-...".
    EXPECT_LE(right, list->GetClientSize().x) << "columns run past the list";
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    ASSERT_NE(nullptr, ok);
    EXPECT_TRUE(wxRect(dialog.GetClientSize()).Contains(ok->GetRect()));
    EXPECT_EQ(300, dialog.GetSize().y);
}

TEST(zemAboutDialog, BuildDatesInTheCompilersForm)
{
    struct Case
    {
        const char* text;
        const char* iso; // empty: invalid
    } const cases[] = {
        {"Nov 15 2018", "2018-11-15"},
        {"Feb  5 2024", "2024-02-05"},
        {"Feb 29 2024", "2024-02-29"},
        {"Feb 29 2023", ""},
        {"nov 15 2018", ""},
        {"Nov 15", ""},
        {"", ""},
        {"Nov x 2018", ""},
    };
    // An invalid date is turned into an empty string before the comparison, so one check serves
    // both outcomes and FormatISODate is not called on an invalid date.
    for (const Case& c : cases)
    {
        const wxDateTime date = zemAboutDialog::ParseBuildDate(c.text);
        EXPECT_EQ(wxString(c.iso), date.IsValid() ? date.FormatISODate() : wxString()) << c.text;
    }
}

TEST(zemAboutDialog, ShownModal_KeepsItsSize)
{
    ZEM_REQUIRE_GUI();
    std::vector<std::unique_ptr<zemPluginRecord>> none;
    zemAboutDialog dialog(nullptr, &none);
    wxSize shown, client;
    wxRect ok;
    wxTimer timer;
    // ShowModal returns only after EndModal, so the sizes are copied by a timer event that runs
    // while the dialog is up.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        shown = dialog.GetSize();
        client = dialog.GetClientSize();
        if (wxWindow* button = dialog.FindWindow(wxID_OK))
            ok = button->GetRect();
        dialog.EndModal(wxID_OK);
    });
    timer.StartOnce(300);
    dialog.ShowModal();
    // Regression: the dialog opened modally as a 1x1-pixel window.
    EXPECT_EQ(wxSize(400, 300), shown);
    EXPECT_GE(client.x, dialog.GetMinClientSize().x);
    EXPECT_GE(client.y, dialog.GetMinClientSize().y);
    // The rectangle stays empty if the timer found no OK button or never fired.
    EXPECT_FALSE(ok.IsEmpty());
    EXPECT_TRUE(wxRect(client).Contains(ok)) << ok.y << " of " << client.y;
}
