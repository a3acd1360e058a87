// The real program with the real plug-in against the simulated unit over
// TCP: the setup read, edited on a General page, uploaded and read again.
#include <algorithm>
#include <functional>

#include <wx/app.h>
#include <wx/combo.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "pages/zemButtonFolderPage.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/page/zemPageList.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemTabFrameDialog.h"
#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"

namespace
{
constexpr uint32_t kUnitIdentificationPage = 50;

using namespace zemSetupWindowDriver;

class zemSetupWindowEndToEnd : public zemProgramEndToEnd
{
protected:
    // Connects to a unit holding a whole setup, so that no page adds a block
    // it lacks, and reads it; null when a step fails. `adjust` changes the
    // setup first.
    zemSetupTabWnd* ReadWholeSetup(zemConnectedDialog*& window,
                                   const std::function<void(zemFlowComputer&)>& adjust = {})
    {
        const std::vector<uint8_t> image = DefaultSetupImage(adjust);
        if (image.empty())
            return nullptr;
        setup->StoreImage(image);
        window = StartAndConnect();
        if (!window)
            return nullptr;
        Press(static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page), zemID_OPS_READ_SETUP);
        zemSetupTabWnd* setupWnd = SetupWindow(window);
        Settle();
        return setupWnd;
    }
    // Opens in turn every shown page of the tree `list` heads and calls `at` on it.
    void OpenEachPage(zemSetupTabWnd* setupWnd, const std::vector<zemPageClassInfo*>& list,
                      const std::function<void(zemPageClassInfo*)>& at)
    {
        for (zemPageClassInfo* info : list)
        {
            if (zemIsPageVisible(info) && info->GetFactory())
            {
                setupWnd->SelectPage(info);
                Settle();
                at(info);
            }
            OpenEachPage(setupWnd, info->GetChildren(), at);
        }
    }
};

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
    zemConnectedDialog* window = nullptr;
    zemSetupTabWnd* setupWnd = ReadWholeSetup(window);
    ASSERT_NE(nullptr, setupWnd);
    auto* menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);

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

TEST_F(zemSetupWindowEndToEnd, Exit_AsksToDiscardAnEditThatWasNotUploaded)
{
    // Regression: the main window's Exit asked only whether to exit and closed
    // the unit window with the edit in it.
    zemConnectedDialog* window = nullptr;
    zemSetupTabWnd* setupWnd = ReadWholeSetup(window);
    ASSERT_NE(nullptr, setupWnd);
    wxTextCtrl* name = ShowUnitIdentification(setupWnd);
    ASSERT_NE(nullptr, name);
    name->ChangeValue("Depot 9");

    zemConfigDialog* main = app->GetMainWindow();
    wxCommandEvent exit(wxEVT_BUTTON, zemConfigDialog::ID_EXIT);
    boxes->SetAnswer(wxYES);
    answers.messageAnswer = wxID_NO;
    main->GetEventHandler()->ProcessEvent(exit);
    EXPECT_EQ((std::vector<wxString>{"Are you sure you want to exit?"}), Texts());
    EXPECT_EQ((std::vector<wxString>{"The setup has changed since it was last read, loaded, saved or uploaded.\n"
                                     "Discard the changes?"}),
              answers.messagesShown);
    EXPECT_FALSE(wxPendingDelete.Member(main));
    EXPECT_EQ(window, UnitWindow());

    answers.messageAnswer = wxID_YES;
    main->GetEventHandler()->ProcessEvent(exit);
    EXPECT_EQ(2u, answers.messagesShown.size());
    EXPECT_TRUE(wxPendingDelete.Member(main));
}

TEST_F(zemSetupWindowEndToEnd, Locked_EveryPageOfEveryTabShowsReadOnlyAndLeavesTheSetupAsItWas)
{
    // Regression: a folder loaded its child before making it read-only, so a
    // locked R/W Buffers page stored its buffer while it opened.
    sim.GetState().securitySwitches = 0x0C; // both switches: every page is locked
    zemConnectedDialog* window = nullptr;
    // A buffer stored without a name, as a unit may hold it: a page that
    // stores while it loads writes the name it shows ("buffer\\1") into it.
    zemSetupTabWnd* setupWnd = ReadWholeSetup(window, [](zemFlowComputer& unit) {
        zemSetupData* data = unit.GetSetupData();
        auto* buffer = dynamic_cast<zemBuffersBlock*>(data->CreateBlock(zemMakeTag("RWBF")));
        ASSERT_NE(nullptr, buffer);
        buffer->SetBufferNumber(0);
        buffer->SetBufferName(wxString());
        if (!data->AddBlock(buffer))
        {
            delete buffer;
            FAIL() << "no room for the buffer";
        }
    });
    ASSERT_NE(nullptr, setupWnd);
    zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
    auto image = [data] {
        uint32_t size = 0;
        uint8_t* bytes = data->BuildImage(&size);
        std::vector<uint8_t> copy(bytes, bytes + (bytes ? size : 0));
        free(bytes);
        return copy;
    };
    std::vector<uint8_t> before = image();
    ASSERT_FALSE(before.empty());
    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);

    std::vector<wxString> changed, writable;
    int shown = 0;
    for (size_t tab = 0; tab < book->GetPageCount(); ++tab)
    {
        const wxString title = book->GetPageText(tab);
        ASSERT_TRUE(ClickTab(book, title)) << title;
        Settle();
        zemPage* root = setupWnd->GetCurrentPage();
        ASSERT_NE(nullptr, root) << title;
        // The plug-in's objects are reached by static casts on their known class.
        auto childOf = [&]() -> zemPage* {
            if (title == "Hardware" || title == "Logging")
                return static_cast<zemButtonFolderPage*>(root)->GetChildPage();
            return static_cast<zemSetupWindowPage*>(root)->GetChildPage();
        };
        const std::vector<zemPageClassInfo*> records = setupWnd->GetPageInfos();
        if (records.empty())
        {
            ++shown;
            if (!root->IsReadOnly())
                writable.push_back(title);
        }
        OpenEachPage(setupWnd, records, [&](zemPageClassInfo* info) {
            const wxString where = title + " / " + info->GetTitle();
            zemPage* child = childOf();
            if (child)
            {
                ++shown;
                if (!child->IsReadOnly())
                    writable.push_back(where);
            }
            const std::vector<uint8_t> now = image();
            if (now != before)
            {
                changed.push_back(where);
                before = now;
            }
        });
    }
    ASSERT_TRUE(ClickTab(book, book->GetPageText(0))); // leaves the last page
    if (image() != before)
        changed.push_back("leaving the last page");

    auto joined = [](const std::vector<wxString>& texts) {
        wxString all;
        for (const wxString& text : texts)
            all += text + "; ";
        return all.utf8_string();
    };
    EXPECT_GT(shown, 40);
    EXPECT_TRUE(changed.empty()) << joined(changed);
    EXPECT_TRUE(writable.empty()) << joined(writable);
    EXPECT_TRUE(answers.messagesShown.empty()) << joined(answers.messagesShown);
    EXPECT_TRUE(Texts().empty()) << joined(Texts());
}

TEST_F(zemSetupWindowEndToEnd, EveryPage_ChoicesOfAFixedListTakeNoTypedText)
{
    // The pages' combo boxes offer the lists their ids or blocks give (the
    // master type, "Set date from", units, ports): none may take a text of
    // the user's own, which the page could not store.
    zemConnectedDialog* window = nullptr;
    zemSetupTabWnd* setupWnd = ReadWholeSetup(window);
    ASSERT_NE(nullptr, setupWnd);
    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);

    std::vector<wxString> typed;
    size_t combos = 0;
    std::function<void(wxWindow*, const wxString&)> sweep = [&](wxWindow* parent, const wxString& where) {
        for (wxWindow* child : parent->GetChildren())
        {
            wxString value;
            bool editable = false;
            if (auto* combo = dynamic_cast<wxComboBox*>(child))
            {
                editable = !combo->HasFlag(wxCB_READONLY) || combo->IsEditable();
                value = combo->GetValue();
            }
            else if (auto* control = dynamic_cast<wxComboCtrl*>(child))
            {
                wxTextCtrl* entry = control->GetTextCtrl();
                editable = !control->HasFlag(wxCB_READONLY) || (entry && entry->IsEditable());
                value = control->GetValue();
            }
            else
            {
                sweep(child, where);
                continue;
            }
            ++combos;
            if (editable)
                typed.push_back(where + ": \"" + value + "\"");
        }
    };
    for (size_t tab = 0; tab < book->GetPageCount(); ++tab)
    {
        const wxString title = book->GetPageText(tab);
        ASSERT_TRUE(ClickTab(book, title)) << title;
        Settle();
        sweep(setupWnd, title);
        OpenEachPage(setupWnd, setupWnd->GetPageInfos(),
                     [&](zemPageClassInfo* info) { sweep(setupWnd, title + " / " + info->GetTitle()); });
    }
    EXPECT_GT(combos, 50u);
    std::sort(typed.begin(), typed.end());
    typed.erase(std::unique(typed.begin(), typed.end()), typed.end());
    EXPECT_TRUE(typed.empty()) << wxJoin(wxArrayString(typed.size(), typed.data()), '\n');
}
