// The real program with the real plug-in against the simulated unit over
// TCP: line density set to need the Z table, the table edited, uploaded,
// read again and saved as PDF.
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/stream/zemHugeTablePage.h"
#include "setup/zemSetupData.h"
#include "ui/page/zemGenericPage.h"
#include "ui/page/zemPageList.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemTabFrameDialog.h"
#include "zemReadSetupEndToEnd.h"
#include "zemSetupWindowDriver.h"
#include "zemStreamPagesFixture.h"

namespace
{
using namespace zemSetupWindowDriver;

constexpr int kLineDensityPage = 0x01000015;
constexpr int kZTablePage = 0x0100001C;

// Answers the save dialog with a path and the choice of parts with OK.
class SaveAnswers : public wxModalDialogHook
{
public:
    wxString path;
    std::vector<wxString> titles;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
        {
            titles.push_back("file dialog"); // GTK keeps the title to itself
            files->SetPath(path);
            files->SetFilterIndex(1); // PDF
            // GTK's chooser takes the path in a few turns of its loop.
            for (int i = 0; i < 50 && files->GetPath().empty(); ++i)
            {
                wxYield();
                wxMilliSleep(10);
            }
            return wxID_OK;
        }
        if (dialog->GetTitle() == "Select parts to save...")
        {
            titles.push_back(dialog->GetTitle());
            return wxID_OK; // every part, as preselected
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class zemZTableEndToEnd : public zemReadSetupEndToEnd
{
protected:
    // Shows the page of "Stream 1" with that number; the page or null.
    static zemPage* ShowStreamPage(zemSetupTabWnd* setup, int pageNumber)
    {
        auto* book = dynamic_cast<wxNotebook*>(setup->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
        if (!book || (book->GetPageText(size_t(book->GetSelection())) != "Stream 1" && !ClickTab(book, "Stream 1")))
            return nullptr;
        zemPageClassInfo* info = setup->FindPageInfo(uint32_t(pageNumber));
        if (!info)
            return nullptr;
        setup->SelectPage(info);
        Settle();
        auto* folder = static_cast<zemSetupWindowPage*>(setup->GetCurrentPage());
        zemPage* page = folder ? folder->GetChildPage() : nullptr;
        return page && page->GetClassInfo() == info ? page : nullptr;
    }
    static bool Listed(zemSetupTabWnd* setup, int pageNumber)
    {
        auto* folder = static_cast<zemSetupWindowPage*>(setup->GetCurrentPage());
        zemPageClassInfo* info = setup->FindPageInfo(uint32_t(pageNumber));
        return folder && info && folder->GetPageTree()->GetPageItem(info).IsOk();
    }
    template <class List> static void Choose(List* list, int item) { zemChooseItem(list, item); }
    static zemGenericPage::zemGenericComboBox* ListOf(zemPage* page, uint16_t idNumber)
    {
        for (GenericPageRow* row : static_cast<zemGenericPage*>(page)->GetRows())
            if (row->id && row->id->GetIdNumber() == idNumber && row->valueControl)
                return static_cast<zemGenericPage::zemGenericComboBox*>(row->valueControl);
        return nullptr;
    }
};

TEST_F(zemZTableEndToEnd, ZTable_EditedUploadedReadAgainAndSavedAsPdf)
{
    // The unit holds a whole default setup of one stream.
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        zemIdType* streamType = unit.GetIdManager()->FindByName("id_spv_stream_type", true);
        if (!zemIdType::IsEmptyId(streamType))
            streamType->GetValue()->SetUChar(1);
    });
    ASSERT_FALSE(image.empty());
    setup->StoreImage(image);
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd) << LastText();

    // Line density: source 1 "Calculated using AGA8", Z Select "Z Table".
    zemPage* density = ShowStreamPage(setupWnd, kLineDensityPage);
    ASSERT_NE(nullptr, density);
    EXPECT_FALSE(Listed(setupWnd, kZTablePage));
    ASSERT_NE(nullptr, ListOf(density, 163));
    Choose(ListOf(density, 163), 2);
    ASSERT_NE(nullptr, ListOf(density, 171)) << "the Z equation is offered after the rebuild";
    Choose(ListOf(density, 171), 8);
    EXPECT_TRUE(Listed(setupWnd, kZTablePage));

    // Z table: 3 temperatures, 4 pressures, one cell edited, one set to no value.
    auto* table = static_cast<zemHugeTablePage*>(ShowStreamPage(setupWnd, kZTablePage));
    ASSERT_NE(nullptr, table);
    Choose(table->GetRowCountList(), 2);
    Choose(table->GetColumnCountList(), 3);
    table->GetCell(1, 1)->ChangeValue("0.9375");
    ASSERT_TRUE(table->GetCell(1, 2)->CanInvalidate());
    wxCommandEvent invalidate(wxEVT_MENU, zemHugeTablePage::zemNumEditInvalid::ID_INVALIDATE);
    table->GetCell(1, 2)->GetEventHandler()->ProcessEvent(invalidate);
    ASSERT_TRUE(table->GetCell(1, 2)->IsInvalid());

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();

    // A new setup window reads the unit again.
    setupWnd = CloseAndReadAgain();
    ASSERT_NE(nullptr, setupWnd);
    table = static_cast<zemHugeTablePage*>(ShowStreamPage(setupWnd, kZTablePage));
    ASSERT_NE(nullptr, table) << "the stored selections list the Z table";
    EXPECT_EQ("3", table->GetRowCountList()->GetStringSelection());
    EXPECT_EQ("4", table->GetColumnCountList()->GetStringSelection());
    EXPECT_EQ("0.9375", table->GetCell(1, 1)->GetText());
    EXPECT_TRUE(table->GetCell(1, 2)->IsInvalid());
    EXPECT_FALSE(table->GetCell(3, 0)->IsShown());

    // Saved as PDF, the report holds the table.
    SaveAnswers save;
    save.path = dir.File("setup.pdf");
    save.Register();
    Tool(window, zemID_TOOL_SAVE);
    save.Unregister();
    EXPECT_EQ((std::vector<wxString>{"file dialog", "Select parts to save..."}), save.titles);
    ASSERT_TRUE(wxFileExists(save.path));
    const std::string text = zemRunOutput("pdftotext '" + save.path + "' - 2>&1");
    for (const char* expected :
         {"Z Table", "Temperature Samples", "Pressure Samples", "0.9375", "--------", "Line Density"})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected;
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
}
} // namespace
