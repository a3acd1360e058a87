// The real program with the real plug-in against the simulated unit over
// TCP: the setup read, edited on a General page, uploaded and read again.
#include <algorithm>

#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "../views/zemProgramFixture.h"
#include "setup/zemSetupData.h"
#include "ui/zemPageList.h"
#include "ui/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemTabFrameDialog.h"
#include "zemSetupWindowDriver.h"

namespace
{
constexpr uint32_t kUnitIdentificationPage = 50;

using zemSetupWindowEndToEnd = zemProgramEndToEnd;
using namespace zemSetupWindowDriver;

// The "General" tab with its "Unit Identification" page; the page's name field.
wxTextCtrl* ShowUnitIdentification(zemSetupTabWnd* setup)
{
    auto* book = dynamic_cast<wxNotebook*>(setup->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    if (!book || !ClickTab(book, "General"))
        return nullptr;
    zemPageClassInfo* info = setup->FindPageInfo(kUnitIdentificationPage);
    if (!info || info->GetPageNumber() != int(kUnitIdentificationPage))
        return nullptr;
    setup->SelectPage(info);
    auto* general = static_cast<zemSetupWindowPage*>(setup->GetCurrentPage());
    zemPage* page = general ? general->GetChildPage() : nullptr;
    if (!page)
        return nullptr;
    for (wxWindow* child : page->GetChildren())
        if (auto* field = dynamic_cast<wxTextCtrl*>(child))
            return field;
    return nullptr;
}

} // namespace

TEST_F(zemSetupWindowEndToEnd, Upload_AGeneralPageEditReachesTheUnitAndComesBackOnTheNextRead)
{
    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window);
    auto* menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    Press(menu, zemID_OPS_READ_SETUP);
    zemSetupTabWnd* setupWnd = SetupWindow(window);
    ASSERT_NE(nullptr, setupWnd) << (Texts().empty() ? "" : Texts().back().utf8_string());
    Settle();
    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);
    EXPECT_EQ("Summary", book->GetPageText(0));

    wxTextCtrl* name = ShowUnitIdentification(setupWnd);
    ASSERT_NE(nullptr, name);
    Settle();
    ASSERT_NE("Depot 7", name->GetValue());
    name->ChangeValue("Depot 7");

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    EXPECT_TRUE(ImageHoldsText(setup->StoredImage(), "Depot 7")) << "the unit stored the uploaded image";

    // A new setup window reads the unit again.
    Tool(window, zemID_TOOL_CLOSE_TAB);
    ASSERT_EQ(nullptr, SetupWindow(window));
    Press(menu, zemID_OPS_READ_SETUP);
    setupWnd = SetupWindow(window);
    ASSERT_NE(nullptr, setupWnd);
    Settle();
    name = ShowUnitIdentification(setupWnd);
    ASSERT_NE(nullptr, name);
    EXPECT_EQ("Depot 7", name->GetValue());
    EXPECT_TRUE(Texts().empty());
}

TEST_F(zemSetupWindowEndToEnd, Close_AsksToDiscardAnEditThatWasNotUploadedAndNothingElse)
{
    // Regression: Close Tab and "Log off and close" right after an edit closed
    // at once, and the edit was gone.
    // A unit holding a whole setup, so that no page adds a block it lacks.
    const std::vector<uint8_t> image = DefaultSetupImage();
    ASSERT_FALSE(image.empty());
    setup->StoreImage(image);
    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window);
    auto* menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    Press(menu, zemID_OPS_READ_SETUP);
    zemSetupTabWnd* setupWnd = SetupWindow(window);
    ASSERT_NE(nullptr, setupWnd);
    Settle();

    // Every tab and every General page seen, nothing edited: no question.
    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        ASSERT_TRUE(ClickTab(book, book->GetPageText(i))) << book->GetPageText(i);
    ASSERT_TRUE(ClickTab(book, "General"));
    for (zemPageClassInfo* info : setupWnd->GetPageInfos())
        setupWnd->SelectPage(info);
    Settle();
    answers.messageAnswer = wxID_NO;
    Tool(window, zemID_TOOL_CLOSE_TAB);
    EXPECT_EQ(nullptr, SetupWindow(window));
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();

    Press(menu, zemID_OPS_READ_SETUP);
    setupWnd = SetupWindow(window);
    ASSERT_NE(nullptr, setupWnd);
    Settle();
    wxTextCtrl* name = ShowUnitIdentification(setupWnd);
    ASSERT_NE(nullptr, name);
    name->ChangeValue("Depot 9"); // still in the page, not yet stored

    const wxString question =
        "The setup has changed since it was last read, loaded, saved or uploaded.\nDiscard the changes?";
    Tool(window, zemID_TOOL_CLOSE_TAB);
    EXPECT_EQ(setupWnd, SetupWindow(window));
    Press(menu, zemID_OPS_LOG_OFF);
    EXPECT_EQ(window, UnitWindow());
    EXPECT_EQ((std::vector<wxString>{question, question}), answers.messagesShown);

    answers.messageAnswer = wxID_YES;
    Press(menu, zemID_OPS_LOG_OFF);
    EXPECT_EQ(3u, answers.messagesShown.size());
    wxTheApp->ProcessIdle();
    EXPECT_EQ(nullptr, UnitWindow());
}
