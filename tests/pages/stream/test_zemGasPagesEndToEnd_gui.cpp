// The real program with the real plug-in against the simulated unit over
// TCP: the gas pages of "Stream 1" edited, uploaded, read again and saved as PDF.
#include <algorithm>
#include <cstring>

#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "ids/zemIdType.h"
#include "ui/page/zemGenericPage.h"
#include "ui/page/zemPageList.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "views/zemTabFrameDialog.h"
#include "zemReadSetupEndToEnd.h"
#include "zemSimSample.h"

namespace
{
using Page = zemGenericPage;

// Keeps the report's default parts.
class SaveAnswers : public wxModalDialogHook
{
public:
    // One entry per dialog answered, so a test can tell that the report asked exactly once.
    std::vector<wxString> titles;

protected:
    // A result other than wxID_NONE makes ShowModal return it without showing the dialog, so the
    // save runs with nobody at the screen. Dialogs with another title get wxID_NONE and open as
    // usual.
    int Enter(wxDialog* dialog) override
    {
        if (dialog->GetTitle() == "Select parts to save...")
        {
            titles.push_back(dialog->GetTitle());
            return wxID_OK;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// The plug-in's objects carry its own type records: static casts and
// virtual calls only.
using namespace zemSetupWindowDriver;

class zemGasPagesEndToEnd : public zemReadSetupEndToEnd
{
protected:
    // Folder, Open and Listed work on the notebook's current page, so this has to succeed first,
    // and again for a new setup window. False when no tab has that title.
    static bool ShowStream(zemSetupTabWnd* setupWnd)
    {
        wxNotebook* book = setupWnd->GetNotebook();
        for (size_t i = 0; i < book->GetPageCount(); ++i)
            if (book->GetPageText(i) == "Stream 1")
            {
                book->SetSelection(i);
                return true;
            }
        return false;
    }
    static zemSetupWindowPage* Folder(zemSetupTabWnd* setupWnd)
    {
        return static_cast<zemSetupWindowPage*>(setupWnd->GetCurrentPage());
    }
    // The top byte 1 selects Stream 1 and the low bits the page, so 0x12 asks for 0x01000012.
    // Settle runs between the selection and the look at the child page. Null when the window knows
    // no such page.
    static zemGenericPage* Open(zemSetupTabWnd* setupWnd, uint32_t code)
    {
        zemPageClassInfo* info = setupWnd->FindPageInfo(0x01000000u | code);
        if (!info)
            return nullptr;
        setupWnd->SelectPage(info);
        Settle();
        return static_cast<zemGenericPage*>(Folder(setupWnd)->GetChildPage());
    }
    static bool Listed(zemSetupTabWnd* setupWnd, uint32_t code)
    {
        zemPageClassInfo* info = setupWnd->FindPageInfo(0x01000000u | code);
        // The page record can exist while the tree has no item for it; a listed page needs both.
        return info && Folder(setupWnd)->GetPageTree()->GetPageItem(info).IsOk();
    }
    static GenericPageRow* Row(zemGenericPage* page, uint16_t number)
    {
        for (GenericPageRow* row : page->GetRows())
            if (row->id && row->valueControl && row->id->GetIdNumber() == number)
                return row;
        return nullptr;
    }
    static wxTextCtrl* Field(zemGenericPage* page, uint16_t number)
    {
        GenericPageRow* row = Row(page, number);
        // Goes down to the numeric edit and from there up to wxTextCtrl, so the compiler applies
        // the right pointer conversion. The number must belong to a numeric field; a list would be
        // cast without a check.
        return row ? static_cast<wxTextCtrl*>(static_cast<Page::zemGenericNumEdit*>(row->valueControl)) : nullptr;
    }
    static void Choose(zemGenericPage* page, uint16_t number, int item)
    {
        GenericPageRow* row = Row(page, number);
        ASSERT_NE(row, nullptr) << number;
        auto* list = static_cast<Page::zemGenericComboBox*>(row->valueControl);
        // SetSelection sends no event, so the page would not notice the choice; the event built
        // below runs its handlers.
        list->SetSelection(item);
        wxCommandEvent event(wxEVT_COMBOBOX, list->GetId());
        event.SetEventObject(list);
        event.SetInt(item);
        list->GetEventHandler()->ProcessEvent(event);
    }
    static int Chosen(zemGenericPage* page, uint16_t number)
    {
        GenericPageRow* row = Row(page, number);
        // -1 stands for a missing row as well as for a list with nothing chosen.
        return row ? static_cast<Page::zemGenericComboBox*>(row->valueControl)->GetSelection() : -1;
    }
};
} // namespace

TEST_F(zemGasPagesEndToEnd, GasSources_EditedUploadedReadAgainAndSaved)
{
    ASSERT_TRUE(zemSimSample::Store(sim, *setup));
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd) << LastText();
    ASSERT_TRUE(ShowStream(setupWnd));

    // Gas Data: the methane keypad typed, the ethane keypad set to "not set"
    // (the limits' edit words do not offer it; most of them start not set).
    zemGenericPage* gas = Open(setupWnd, 0x12);
    ASSERT_NE(nullptr, gas);
    ASSERT_NE(nullptr, Field(gas, 472));
    ASSERT_NE(nullptr, Field(gas, 473));
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    Field(gas, 472)->GetEventHandler()->ProcessEvent(click);
    // ChangeValue sends no text event; the click before it takes the field out of its "not set"
    // state.
    Field(gas, 472)->ChangeValue("85.5");
    EXPECT_TRUE(static_cast<Page::zemGenericNumEdit*>(Row(gas, 473)->valueControl)->MayInvalidate());
    EXPECT_FALSE(static_cast<Page::zemGenericNumEdit*>(Row(gas, 494)->valueControl)->MayInvalidate());
    wxCommandEvent invalidate(wxEVT_MENU, Page::zemGenericNumEdit::ID_INVALIDATE);
    Field(gas, 473)->GetEventHandler()->ProcessEvent(invalidate);
    EXPECT_EQ("--------", Field(gas, 473)->GetValue());

    // Relative Density: a GPA 2172 source lists "GPA 2145" at once.
    EXPECT_FALSE(Listed(setupWnd, 0x3E));
    zemGenericPage* density = Open(setupWnd, 0x10);
    ASSERT_NE(nullptr, density);
    Choose(density, 429, 7);
    EXPECT_TRUE(Listed(setupWnd, 0x3E));

    // Heating Value: an ISO 6976 source enables the reference temperature.
    zemGenericPage* heating = Open(setupWnd, 0x11);
    ASSERT_NE(nullptr, heating);
    ASSERT_NE(nullptr, Row(heating, 445));
    EXPECT_FALSE(Row(heating, 445)->valueControl->IsEnabled());
    Choose(heating, 440, 3);
    EXPECT_TRUE(Row(heating, 445)->valueControl->IsEnabled());

    // The heating value page is still open with its choice; the reread below expects that choice
    // along with the edits of the two pages left earlier.
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    // The streamed part is evaluated only when the check fails, so Texts()[0] is not reached on an
    // empty list.
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();

    // A new setup window reads the unit again.
    setupWnd = CloseAndReadAgain();
    ASSERT_NE(nullptr, setupWnd);
    // The new window needs its own tab selection, and gas, density and heating still point at
    // pages of the closed one until they are opened again.
    ASSERT_TRUE(ShowStream(setupWnd));
    EXPECT_TRUE(Listed(setupWnd, 0x3E)) << "the stored selection lists the page";
    gas = Open(setupWnd, 0x12);
    ASSERT_NE(nullptr, gas);
    EXPECT_EQ("85.5", Field(gas, 472)->GetValue());
    EXPECT_EQ("--------", Field(gas, 473)->GetValue());
    density = Open(setupWnd, 0x10);
    EXPECT_EQ(7, Chosen(density, 429));
    heating = Open(setupWnd, 0x11);
    EXPECT_EQ(3, Chosen(heating, 440));
    EXPECT_TRUE(Row(heating, 445)->valueControl->IsEnabled());

    // The saved report holds the gas data tables. The GTK file chooser takes
    // no name without a user, so the save starts where the chosen name lands.
    SaveAnswers save;
    const wxString path = dir.Path() + "/setup.pdf";
    // The hook sees dialogs only between Register and Unregister, so it has to be in place before
    // SaveTo asks.
    save.Register();
    EXPECT_TRUE(setupWnd->SaveTo(path));
    save.Unregister();
    EXPECT_EQ((std::vector<wxString>{"Select parts to save..."}), save.titles);
    ASSERT_TRUE(wxFileExists(path));
    // The dash sends the text to standard output, and 2>&1 adds the tool's errors, so a failing
    // run shows up in the message of the check below.
    const std::string text = zemRunOutput("pdftotext '" + path + "' - 2>&1");
    // The field shows 85.5; the report prints the id's own text with five decimals.
    EXPECT_NE(std::string::npos, text.find("85.50000")) << text.substr(0, 2000);
    EXPECT_NE(std::string::npos, text.find("Standard"));
    EXPECT_NE(std::string::npos, text.find("Extended"));
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
}

namespace
{
// The stored image holds the double, in either byte order.
bool HoldsDouble(const std::vector<uint8_t>& image, double value)
{
    uint8_t bytes[8];
    std::memcpy(bytes, &value, 8);
    // little must be declared before big, which reverses it. 1.515625 gives 00 00 00 00 00 40 F8
    // 3F on a little-endian host and 3F F8 40 00 00 00 00 00 reversed; on a big-endian host the
    // two names swap, which does not matter as both are searched.
    std::vector<uint8_t> little(bytes, bytes + 8), big(little.rbegin(), little.rend());
    // Matches at any offset, so a hit shows that the eight bytes are there, not which id they
    // belong to.
    return std::search(image.begin(), image.end(), little.begin(), little.end()) != image.end() ||
           std::search(image.begin(), image.end(), big.begin(), big.end()) != image.end();
}
} // namespace

TEST_F(zemGasPagesEndToEnd, Gpa2145_TheEditionButtonFillsTheConstantsThatReachTheUnit)
{
    ASSERT_TRUE(zemSimSample::Store(sim, *setup));
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd);
    ASSERT_TRUE(ShowStream(setupWnd));
    zemGenericPage* density = Open(setupWnd, 0x10);
    ASSERT_NE(nullptr, density);
    Choose(density, 428, 7); // GPA 2172:1996
    ASSERT_TRUE(Listed(setupWnd, 0x3E));

    // A hand-entered molar mass, stored and uploaded first.
    zemGenericPage* gpa = Open(setupWnd, 0x3E);
    ASSERT_NE(nullptr, gpa);
    ASSERT_NE(nullptr, Field(gpa, 748));
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    Field(gpa, 748)->GetEventHandler()->ProcessEvent(click);
    Field(gpa, 748)->ChangeValue("1.515625");
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    EXPECT_TRUE(HoldsDouble(setup->StoredImage(), 1.515625));

    // "GPA2145-1989" on the "Select Standard" tab.
    gpa = Open(setupWnd, 0x3E);
    ASSERT_NE(nullptr, gpa);
    EXPECT_EQ("1.515625", Field(gpa, 748)->GetValue());
    wxButton* button = nullptr;
    // The edition buttons sit in rows without an id, so the label picks the one to press.
    for (GenericPageRow* row : gpa->GetRows())
        if (!row->id && row->firstWindow && row->firstWindow->GetLabel() == "GPA2145-1989")
            button = static_cast<wxButton*>(row->firstWindow);
    ASSERT_NE(nullptr, button);
    wxCommandEvent press(wxEVT_BUTTON, button->GetId());
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ("16.043", Field(gpa, 748)->GetValue());
    EXPECT_EQ("72.15", Field(gpa, 755)->GetValue());
    EXPECT_EQ("0", Field(gpa, 1132)->GetValue());
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    // 16.043 has no exact binary form, but the same decimal rounds to the same double, so the
    // bytewise search finds it.
    EXPECT_TRUE(HoldsDouble(setup->StoredImage(), 16.043));
    // The hand-entered value was found in the image after the first upload, so its absence now
    // shows that the fill replaced it.
    EXPECT_FALSE(HoldsDouble(setup->StoredImage(), 1.515625));

    setupWnd = CloseAndReadAgain();
    ASSERT_NE(nullptr, setupWnd);
    ASSERT_TRUE(ShowStream(setupWnd));
    gpa = Open(setupWnd, 0x3E);
    ASSERT_NE(nullptr, gpa);
    EXPECT_EQ("16.043", Field(gpa, 748)->GetValue());
    // 803 is 748 + 55: the next constant of the same component, methane.
    EXPECT_EQ("0.55392", Field(gpa, 803)->GetValue());

    SaveAnswers save;
    const wxString path = dir.Path() + "/gpa.pdf";
    save.Register();
    EXPECT_TRUE(setupWnd->SaveTo(path));
    save.Unregister();
    ASSERT_TRUE(wxFileExists(path));
    const std::string text = zemRunOutput("pdftotext '" + path + "' - 2>&1");
    EXPECT_NE(std::string::npos, text.find("16.04300")) << text.substr(0, 2000);
    EXPECT_NE(std::string::npos, text.find("Standard"));
    EXPECT_NE(std::string::npos, text.find("GPA 2145"));
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
}
