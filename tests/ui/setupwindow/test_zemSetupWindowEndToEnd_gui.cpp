// The real program with the real plug-in against the simulated unit over
// TCP: the setup read, edited on a General page, uploaded and read again.
#include <algorithm>
#include <functional>

#include <wx/app.h>
#include <wx/combo.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "customcalc/zemCustomCalcBlock.h"
#include "pages/hardware/zemHartLoopPage.h"
#include "pages/zemButtonFolderPage.h"
#include "pages/zemPageSupport.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemUnitNameBlock.h"
#include "setup/zemWindowsSecuityBlock.h"
#include "ui/page/zemPageList.h"
#include "ui/setupwindow/zemPrintSelectDialog.h"
#include "ui/setupwindow/zemPrintable.h"
#include "ui/setupwindow/zemSetupSummary.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemTabFrameDialog.h"
#include "zemReadSetupEndToEnd.h"
#include "zemSetupSweep.h"
#include "zemSetupWindowDriver.h"

namespace
{
constexpr uint32_t kUnitIdentificationPage = 50;

using namespace zemSetupWindowDriver;

class zemSetupWindowEndToEnd : public zemReadSetupEndToEnd
{
protected:
    // Connects to a unit holding a whole setup, so that no page adds a block
    // it lacks, and reads it; null when a step fails. `adjust` changes the
    // setup first.
    zemSetupTabWnd* ReadWholeSetup(const std::function<void(zemFlowComputer&)>& adjust = {})
    {
        const std::vector<uint8_t> image = DefaultSetupImage(adjust);
        if (image.empty())
            return nullptr;
        setup->StoreImage(image);
        return ReadSetup();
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
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd) << LastText();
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
    setupWnd = CloseAndReadAgain();
    ASSERT_NE(nullptr, setupWnd);
    name = ShowUnitIdentification(setupWnd);
    ASSERT_NE(nullptr, name);
    EXPECT_EQ("Depot 7", name->GetValue());
    EXPECT_TRUE(Texts().empty());
}

TEST_F(zemSetupWindowEndToEnd, Upload_OnTheHardwareAndLoggingTabsTheUserStaysOnThePageShown)
{
    // Regression: the upload read the tab's folder again, which showed its first page.
    zemSetupTabWnd* setupWnd = ReadWholeSetup();
    ASSERT_NE(nullptr, setupWnd);
    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);
    int uploads = 0;
    for (const char* tab : {"Hardware", "Logging"})
    {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(ClickTab(book, tab));
        Settle();
        auto* folder = dynamic_cast<zemButtonFolderPage*>(setupWnd->GetCurrentPage());
        ASSERT_NE(nullptr, folder);
        // The folder's last page it shows, not the first it opens with.
        zemPageClassInfo* last = nullptr;
        for (zemPageClassInfo* info : setupWnd->GetPageInfos())
            if (zemIsPageVisible(info) && info->GetFactory())
                last = info;
        ASSERT_NE(nullptr, last);
        setupWnd->SelectPage(last);
        Settle();
        ASSERT_NE(nullptr, folder->GetChildPage());
        ASSERT_EQ(last->GetTitle(), folder->GetChildRecord()->GetTitle());
        ASSERT_NE(folder->GetChildRecord()->GetTitle(), setupWnd->GetPageInfos()[0]->GetTitle());

        // Something to upload, changed where no page of the tab shows it.
        auto* name =
            dynamic_cast<zemUnitNameBlock*>(setupWnd->GetUnit()->GetSetupData()->FindBlock(zemMakeTag("NAME")));
        ASSERT_NE(nullptr, name);
        const wxString uploaded = wxString::Format("Depot %d", ++uploads);
        name->m_unitName = uploaded;
        Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
        Settle();
        EXPECT_TRUE(ImageHoldsText(setup->StoredImage(), uploaded)) << "uploaded";
        EXPECT_EQ(folder, setupWnd->GetCurrentPage());
        ASSERT_NE(nullptr, folder->GetChildRecord());
        EXPECT_EQ(last->GetTitle(), folder->GetChildRecord()->GetTitle());
        ASSERT_NE(nullptr, folder->GetChildPage());
        EXPECT_EQ(last->GetTitle(), folder->GetChildPage()->GetClassInfo()->GetTitle());
    }
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
}

TEST_F(zemSetupWindowEndToEnd, Upload_OfASetupTheUnitCannotHoldIsRefusedBeforeAnyProgressWindow)
{
    // The unit's setup memory has room for its setup and a little more; a
    // sheet of 2,000 cells then makes the setup too big for it. The upload
    // used to take the channel, ask, and run its progress window first.
    const std::vector<uint8_t> held = setup->StoredImage();
    ASSERT_FALSE(held.empty());
    setup->setupSize = uint32_t(held.size() + 4096);
    setup->PublishSystemInfo();
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd) << LastText();
    zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
    auto* sheet = dynamic_cast<zemCustomCalcBlock*>(data->CreateBlock(zemMakeTag("CCAL")));
    ASSERT_NE(nullptr, sheet);
    sheet->name = "Large";
    for (uint16_t i = 0; i < 2000; ++i)
    {
        zemCustomCalcCell cell;
        cell.kind = zemCustomCalcCell::KIND_NUMBER;
        cell.row = uint16_t(i / 100);
        cell.column = uint16_t(i % 100);
        cell.text = "12345";
        sheet->cells.push_back(cell);
    }
    ASSERT_TRUE(data->AddBlock(sheet));
    ASSERT_GE(data->GetImageSize(), setup->setupSize);
    const size_t progressWindows = answers.progressOwners.size();
    const size_t shown = answers.messagesShown.size();

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    Settle();
    const uint32_t size = data->GetImageSize();
    EXPECT_EQ(std::vector<wxString>{wxString::Format(
                  "Setup is too big!\nThe setup takes %s (%u bytes); the unit holds %s (%u bytes).",
                  zemFormatByteSize(size), size, zemFormatByteSize(setup->setupSize), setup->setupSize)},
              std::vector<wxString>(answers.messagesShown.begin() + long(shown), answers.messagesShown.end()));
    EXPECT_EQ(progressWindows, answers.progressOwners.size());
    EXPECT_EQ(held, setup->StoredImage()) << "nothing reached the unit";
}

TEST_F(zemSetupWindowEndToEnd, Close_AsksToDiscardAnEditThatWasNotUploadedAndNothingElse)
{
    // Regression: Close Tab and "Log off and close" right after an edit closed
    // at once, and the edit was gone.
    zemSetupTabWnd* setupWnd = ReadWholeSetup();
    ASSERT_NE(nullptr, setupWnd);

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

    setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd);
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
    zemSetupTabWnd* setupWnd = ReadWholeSetup();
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

namespace
{
// What a sweep over every page of every tab found.
struct zemPageSweep
{
    int shown = 0;
    std::vector<wxString> changed, writable;
};

wxString JoinedTexts(const std::vector<wxString>& texts)
{
    wxString all;
    for (const wxString& text : texts)
        all += text + "; ";
    return all;
}

// The setup's bytes as the program would send them.
std::vector<uint8_t> ImageOf(zemSetupData* data)
{
    uint32_t size = 0;
    uint8_t* bytes = data->BuildImage(&size);
    std::vector<uint8_t> copy(bytes, bytes + (bytes ? size : 0));
    free(bytes);
    return copy;
}

// Shows every page of every tab of the setup window, noting the pages shown
// writable and those after which the setup's bytes differ.
zemPageSweep ShowEveryPage(zemSetupTabWnd* setupWnd)
{
    zemPageSweep sweep;
    zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
    std::vector<uint8_t> before = ImageOf(data);
    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    if (!book)
        return sweep;
    for (size_t tab = 0; tab < book->GetPageCount(); ++tab)
    {
        const wxString title = book->GetPageText(tab);
        if (!ClickTab(book, title))
            continue;
        Settle();
        zemPage* root = setupWnd->GetCurrentPage();
        if (!root)
            continue;
        // The plug-in's objects are reached by static casts on their known class.
        auto childOf = [&]() -> zemPage* {
            if (title == "Hardware" || title == "Logging")
                return static_cast<zemButtonFolderPage*>(root)->GetChildPage();
            return static_cast<zemSetupWindowPage*>(root)->GetChildPage();
        };
        const std::vector<zemPageClassInfo*> records = setupWnd->GetPageInfos();
        if (records.empty())
        {
            ++sweep.shown;
            if (!root->IsReadOnly())
                sweep.writable.push_back(title);
        }
        std::function<void(const std::vector<zemPageClassInfo*>&)> visit =
            [&](const std::vector<zemPageClassInfo*>& list) {
                for (zemPageClassInfo* info : list)
                {
                    if (zemIsPageVisible(info) && info->GetFactory())
                    {
                        setupWnd->SelectPage(info);
                        Settle();
                        const wxString where = title + " / " + info->GetTitle();
                        zemPage* child = childOf();
                        if (child)
                        {
                            ++sweep.shown;
                            if (!child->IsReadOnly())
                                sweep.writable.push_back(where);
                        }
                        const std::vector<uint8_t> now = ImageOf(data);
                        if (now != before)
                        {
                            sweep.changed.push_back(where);
                            before = now;
                        }
                    }
                    visit(info->GetChildren());
                }
            };
        visit(records);
    }
    ClickTab(book, book->GetPageText(0)); // leaves the last page
    if (ImageOf(data) != before)
        sweep.changed.push_back("leaving the last page");
    return sweep;
}

// A buffer stored without a name, as a unit may hold it: a page that stores
// while it loads or prints writes the name it shows ("buffer\\1") into it.
void AddUnnamedBuffer(zemSetupData& data, uint16_t number)
{
    auto* buffer = dynamic_cast<zemBuffersBlock*>(data.CreateBlock(zemMakeTag("RWBF")));
    ASSERT_NE(nullptr, buffer);
    buffer->SetBufferNumber(number);
    buffer->SetBufferName(wxString());
    if (!data.AddBlock(buffer))
    {
        delete buffer;
        FAIL() << "no room for the buffer";
    }
}

// The blocks of the pages that show one block each, and the records and
// texts the setup may lack.
const uint32_t kPageBlocks[] = {zemMakeTag("HARD"), zemMakeTag("NET1"), zemMakeTag("NET2"), zemMakeTag("NAME"),
                                zemMakeTag("TIME"), zemMakeTag("WDOG"), zemMakeTag("IDFM"), zemMakeTag("SECU"),
                                zemMakeTag("STAT"), zemMakeTag("PRST"), zemMakeTag("SILV"), zemMakeTag("ADDD"),
                                zemMakeTag("CALC"), zemMakeTag("AUD "), zemMakeTag("POW "), zemMakeTag("ALIS"),
                                zemMakeTag("ADET"), zemMakeTag("ACTD"), zemMakeTag("LANG"), zemMakeTag("TEXT"),
                                zemMakeTag("IDS "), zemMakeTag("MBSL"), zemMakeTag("MBMA")};

// Takes every block of those tags out of the setup; the tags it held.
std::vector<uint32_t> RemovePageBlocks(zemSetupData& data)
{
    std::vector<uint32_t> removed;
    for (uint32_t tag : kPageBlocks)
        for (zemSetupBlock* block : data.FindBlocks({tag}))
        {
            data.RemoveBlock(block);
            delete block;
            if (removed.empty() || removed.back() != tag)
                removed.push_back(tag);
        }
    return removed;
}

wxString TagNames(const std::vector<uint32_t>& tags)
{
    wxString all;
    for (uint32_t tag : tags)
        all += zemTagText(tag) + " ";
    return all.Trim();
}
} // namespace

TEST_F(zemSetupWindowEndToEnd, Locked_EveryPageOfEveryTabShowsReadOnlyAndLeavesTheSetupAsItWas)
{
    // Regression: a folder loaded its child before making it read-only, so a
    // locked R/W Buffers page stored its buffer while it opened.
    sim.GetState().securitySwitches = 0x0C; // both switches: every page is locked
    zemSetupTabWnd* setupWnd = ReadWholeSetup([](zemFlowComputer& unit) { AddUnnamedBuffer(*unit.GetSetupData(), 0); });
    ASSERT_NE(nullptr, setupWnd);
    const zemPageSweep sweep = ShowEveryPage(setupWnd);
    printf("[ sweep    ] locked: %d pages shown\n", sweep.shown);
    EXPECT_GT(sweep.shown, 40);
    EXPECT_TRUE(sweep.changed.empty()) << JoinedTexts(sweep.changed);
    EXPECT_TRUE(sweep.writable.empty()) << JoinedTexts(sweep.writable);
    EXPECT_TRUE(answers.messagesShown.empty()) << JoinedTexts(answers.messagesShown);
    EXPECT_TRUE(Texts().empty()) << JoinedTexts(Texts());
}

TEST_F(zemSetupWindowEndToEnd, Locked_OnASetupWithoutThePagesBlocksEveryPageShowsDefaultsAndAddsNothing)
{
    // Regression: locked pages added the blocks they show when the setup
    // lacked them ('HARD', 'NET1', 'NAME', 'TIME').
    sim.GetState().securitySwitches = 0x0C;
    std::vector<uint32_t> removed;
    zemSetupTabWnd* setupWnd =
        ReadWholeSetup([&](zemFlowComputer& unit) { removed = RemovePageBlocks(*unit.GetSetupData()); });
    ASSERT_NE(nullptr, setupWnd);
    for (uint32_t tag : {zemMakeTag("HARD"), zemMakeTag("NET1"), zemMakeTag("NAME"), zemMakeTag("TIME")})
        ASSERT_NE(removed.end(), std::find(removed.begin(), removed.end(), tag)) << zemTagText(tag) << " was not there";
    zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
    for (uint32_t tag : removed)
        ASSERT_EQ(nullptr, data->FindBlock(tag)) << zemTagText(tag) << " came back with the read";
    const zemPageSweep sweep = ShowEveryPage(setupWnd);
    printf("[ sweep    ] locked without %s: %d pages shown\n", TagNames(removed).utf8_string().c_str(), sweep.shown);
    // Without those blocks the unit has no stream: the stream tabs go.
    EXPECT_GT(sweep.shown, 30);
    EXPECT_TRUE(sweep.changed.empty()) << JoinedTexts(sweep.changed);
    std::vector<uint32_t> added;
    for (uint32_t tag : removed)
        if (data->FindBlock(tag))
            added.push_back(tag);
    EXPECT_TRUE(added.empty()) << TagNames(added);
    EXPECT_TRUE(sweep.writable.empty()) << JoinedTexts(sweep.writable);
    EXPECT_TRUE(answers.messagesShown.empty()) << JoinedTexts(answers.messagesShown);
    EXPECT_TRUE(Texts().empty()) << JoinedTexts(Texts());
}

namespace
{
// Answers the print selection with every part it offers, counting the pages
// that print something.
class PrintEverything : public wxModalDialogHook
{
public:
    int pages = 0;
    int dialogs = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* select = dynamic_cast<zemPrintSelectDialog*>(dialog);
        if (!select)
            return wxID_NONE;
        ++dialogs;
        pages = 0;
        for (zemPrintable* part : select->GetSelectedParts())
            if (dynamic_cast<zemPrintableSetupPage*>(part) && part->IsSelected() && part->IsEnabled())
                ++pages;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// Prints every page of the setup into a report file of each form; the pages
// printed, -1 when a report was not written.
int PrintEveryPage(zemSetupTabWnd* setupWnd, const zemTempDir& dir)
{
    PrintEverything select;
    select.Register();
    int pages = 0;
    for (const char* name : {"setup.rtf", "setup.pdf"})
    {
        if (!setupWnd->SaveTo(dir.File(name)) || !wxFileExists(dir.File(name)))
            pages = -1;
        else if (pages >= 0)
            pages = select.pages;
    }
    select.Unregister();
    return select.dialogs == 2 ? pages : -1;
}

void SeedForPrinting(zemFlowComputer& unit)
{
    zemSetupSweep::SeedEveryPage(unit, [](zemSetupData& data) {
        AddUnnamedBuffer(data, 1);
        // A RAW column of odd width: the page's check refuses it when it stores.
        auto* odd = dynamic_cast<zemBuffersBlock*>(data.CreateBlock(zemMakeTag("RWBF")));
        ASSERT_NE(nullptr, odd);
        odd->SetBufferNumber(2);
        odd->SetBufferName("Odd");
        odd->SetColumnList({zemBufferColumn{"Raw", "", 0, 3}});
        odd->SetColumns(1);
        odd->SetRows(4);
        if (!data.AddBlock(odd))
        {
            delete odd;
            FAIL() << "no room for the buffer";
        }
    });
}
} // namespace

TEST_F(zemSetupWindowEndToEnd, Print_EveryPageLeavesTheSetupsBytesAndShowsNoMessage)
{
    // Regression: the R/W Buffers page stored what it printed: an unnamed
    // buffer took the name the page shows, an odd RAW column showed its message.
    zemSetupTabWnd* setupWnd = ReadWholeSetup(SeedForPrinting);
    ASSERT_NE(nullptr, setupWnd);
    zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
    const std::vector<uint8_t> before = ImageOf(data);
    ASSERT_FALSE(before.empty());
    zemTempDir dir;
    const int pages = PrintEveryPage(setupWnd, dir);
    printf("[ sweep    ] printed: %d pages\n", pages);
    EXPECT_GT(pages, 40);
    EXPECT_TRUE(ImageOf(data) == before) << "the setup changed";
    EXPECT_TRUE(answers.messagesShown.empty()) << JoinedTexts(answers.messagesShown);
    EXPECT_TRUE(Texts().empty()) << JoinedTexts(Texts());
}

TEST_F(zemSetupWindowEndToEnd, Print_OnASetupWithoutThePagesBlocksAddsNothing)
{
    // Regression: a printed folder showed its first page writable, which
    // added the 'HARD' and 'NAME' blocks it lacked.
    std::vector<uint32_t> removed;
    zemSetupTabWnd* setupWnd = ReadWholeSetup([&](zemFlowComputer& unit) {
        SeedForPrinting(unit);
        removed = RemovePageBlocks(*unit.GetSetupData());
    });
    ASSERT_NE(nullptr, setupWnd);
    zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
    const std::vector<uint8_t> before = ImageOf(data);
    zemTempDir dir;
    const int pages = PrintEveryPage(setupWnd, dir);
    printf("[ sweep    ] printed without %s: %d pages\n", TagNames(removed).utf8_string().c_str(), pages);
    EXPECT_GT(pages, 30);
    std::vector<uint32_t> added;
    for (uint32_t tag : removed)
        if (data->FindBlock(tag))
            added.push_back(tag);
    EXPECT_TRUE(added.empty()) << TagNames(added);
    EXPECT_TRUE(ImageOf(data) == before) << "the setup changed";
    EXPECT_TRUE(answers.messagesShown.empty()) << JoinedTexts(answers.messagesShown);
    EXPECT_TRUE(Texts().empty()) << JoinedTexts(Texts());
}

TEST_F(zemSetupWindowEndToEnd, EveryPage_ChoicesOfAFixedListTakeNoTypedText)
{
    // The pages' combo boxes offer the lists their ids or blocks give (the
    // master type, "Set date from", units, ports): none may take a text of
    // the user's own, which the page could not store.
    zemSetupTabWnd* setupWnd = ReadWholeSetup();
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

namespace
{
const char kReadOnlyBanner[] = "This page is readonly, any changes made will be ignored!";

// One security switch set, and the unit's security makes the Hardware (2) and
// Logging (4) folders "Read only" and nothing else: no child page has an entry.
void LockTheFolders(zemFlowComputer& unit)
{
    auto* security = dynamic_cast<zemWindowsSecuityBlock*>(zemFindOrAddBlock(unit.GetSetupData(), zemMakeTag("SECU")));
    ASSERT_NE(nullptr, security);
    security->SetPageAccess(2, 1);
    security->SetPageAccess(4, 1);
}

// The folder page of the tab shown; the plug-in's object by a static cast.
zemButtonFolderPage* ShownFolder(zemSetupTabWnd* setupWnd)
{
    return static_cast<zemButtonFolderPage*>(setupWnd->GetCurrentPage());
}

// Whether the window or one inside it is the read-only banner, shown (the
// data-log page shows it over its editor).
bool ShowsBanner(wxWindow* window)
{
    if (auto* text = dynamic_cast<wxStaticText*>(window))
        if (text->IsShown() && text->GetLabel() == kReadOnlyBanner)
            return true;
    for (wxWindow* child : window->GetChildren())
        if (ShowsBanner(child))
            return true;
    return false;
}

// Why the page does not open read-only with the banner; empty when it does.
wxString NotLockedBecause(zemPage* page)
{
    if (!page)
        return "no page";
    if (!page->IsReadOnly())
        return "editable";
    return ShowsBanner(static_cast<zemBasePage*>(page)) ? wxString() : "no banner";
}

// The text of a report saved as plain text, every page chosen.
wxString SavedReportText(zemSetupTabWnd* setupWnd, const zemTempDir& dir)
{
    PrintEverything select;
    select.Register();
    const wxString path = dir.File("report.txt");
    const bool saved = setupWnd->SaveTo(path);
    select.Unregister();
    if (!saved)
        return wxString();
    const std::vector<unsigned char> bytes = zemReadBytes(path);
    return wxString::FromUTF8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
} // namespace

TEST_F(zemSetupWindowEndToEnd, LockedFolder_EveryChildOpensReadOnlyWithTheBanner)
{
    // Regression: a "Read only" Hardware or Logging folder locked nothing
    // below it: its child pages opened editable and without the banner.
    sim.GetState().securitySwitches = 0x04;
    zemSetupTabWnd* setupWnd = ReadWholeSetup(LockTheFolders);
    ASSERT_NE(nullptr, setupWnd);
    zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
    const std::vector<uint8_t> before = ImageOf(data);
    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);
    std::vector<wxString> unlocked;
    int children = 0;
    for (const char* tab : {"Hardware", "Logging"})
    {
        ASSERT_TRUE(ClickTab(book, tab));
        Settle();
        zemButtonFolderPage* folder = ShownFolder(setupWnd);
        ASSERT_TRUE(folder->IsReadOnly()) << tab;
        for (zemPageClassInfo* info : setupWnd->GetPageInfos())
        {
            if (!zemIsPageVisible(info) || !info->GetFactory())
                continue;
            setupWnd->SelectPage(info);
            Settle();
            ++children;
            const wxString why = NotLockedBecause(folder->GetChildPage());
            if (!why.empty())
                unlocked.push_back(wxString(tab) + " / " + info->GetTitle() + ": " + why);
        }
    }
    EXPECT_EQ(15, children);
    EXPECT_TRUE(unlocked.empty()) << JoinedTexts(unlocked);

    // The pages of the General tab have their own entries: they stay editable.
    ASSERT_TRUE(ClickTab(book, "General"));
    zemPageClassInfo* identification = setupWnd->FindPageInfo(kUnitIdentificationPage);
    ASSERT_NE(nullptr, identification);
    setupWnd->SelectPage(identification);
    auto* general = static_cast<zemSetupWindowPage*>(setupWnd->GetCurrentPage());
    ASSERT_NE(nullptr, general->GetChildPage());
    EXPECT_FALSE(general->GetChildPage()->IsReadOnly());
    EXPECT_TRUE(ImageOf(data) == before) << "the setup changed";
    EXPECT_TRUE(answers.messagesShown.empty()) << JoinedTexts(answers.messagesShown);
    EXPECT_TRUE(Texts().empty()) << JoinedTexts(Texts());
}

TEST_F(zemSetupWindowEndToEnd, LockedFolder_AChildsEditIsKeptOnNoRoadOutAndTheReportShowsTheUnitsValue)
{
    // Regression: leaving the child of a "Read only" Hardware folder by one of
    // the folder's buttons stored its edit, and Upload sent it to the unit.
    enum Road
    {
        BUTTON, // another child's button of the folder
        TAB,    // another tab of the setup window
        TREE,   // another child chosen through the setup window's page list
        CLOSE,  // the setup window's tab closed
        UPLOAD,
        REPORT, // the setup saved as a report
    };
    const struct
    {
        bool locked;
        std::vector<Road> roads;
    } cases[] = {
        {true, {BUTTON}},
        {true, {TAB}},
        {true, {TREE}},
        {true, {CLOSE}},
        {true, {UPLOAD}},
        {true, {REPORT}},
        {true, {BUTTON, UPLOAD}},
        {true, {TREE, REPORT}},
        {true, {BUTTON, REPORT}},
        // An editable folder stores the edit on the folder's roads.
        {false, {BUTTON}},
        {false, {TREE}},
    };
    sim.GetState().securitySwitches = 0x04;
    zemTempDir dir;
    for (const auto& c : cases)
    {
        std::string trace = c.locked ? "locked:" : "editable:";
        for (Road road : c.roads)
            trace += " " + std::to_string(int(road));
        SCOPED_TRACE(trace);
        zemSetupTabWnd* setupWnd = ReadWholeSetup([&](zemFlowComputer& unit) {
            if (c.locked)
                LockTheFolders(unit);
        });
        ASSERT_NE(nullptr, setupWnd);
        const std::vector<uint8_t> unitImage = setup->StoredImage();
        zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
        const std::vector<uint8_t> before = ImageOf(data);
        auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
        ASSERT_NE(nullptr, book);
        ASSERT_TRUE(ClickTab(book, "Hardware"));
        Settle();
        zemButtonFolderPage* folder = ShownFolder(setupWnd);
        ASSERT_EQ(c.locked, folder->IsReadOnly());
        ASSERT_NE(nullptr, folder->GetChildPage());
        ASSERT_EQ("Hart Loops", folder->GetChildRecord()->GetTitle());
        EXPECT_EQ(c.locked, NotLockedBecause(folder->GetChildPage()).empty());
        auto* hart = static_cast<zemHartLoopPage*>(folder->GetChildPage());
        const wxString kept = hart->GetRetriesText()->GetValue();
        const wxString edited = kept == "9" ? "8" : "9";
        hart->GetRetriesText()->ChangeValue(edited);
        zemPageClassInfo* analogue = folder->FindPageInfo(7);
        ASSERT_NE(nullptr, analogue);

        bool closed = false;
        wxString report;
        for (Road road : c.roads)
            switch (road)
            {
            case BUTTON: {
                wxToggleButton* button = nullptr;
                for (wxToggleButton* b : folder->GetButtons())
                    if (b->GetId() == zemButtonFolderPage::ID_FIRST_BUTTON + 1)
                        button = b;
                ASSERT_NE(nullptr, button);
                button->SetValue(true); // as GTK does before it tells the folder
                wxCommandEvent click(wxEVT_TOGGLEBUTTON, button->GetId());
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
                EXPECT_EQ(analogue, folder->GetChildRecord());
                break;
            }
            case TAB:
                ASSERT_TRUE(ClickTab(book, "Summary"));
                break;
            case TREE:
                setupWnd->SelectPage(analogue);
                EXPECT_EQ(analogue, folder->GetChildRecord());
                break;
            case CLOSE:
                answers.messageAnswer = wxID_NO;
                Tool(window, zemID_TOOL_CLOSE_TAB);
                closed = SetupWindow(window) == nullptr;
                EXPECT_TRUE(closed) << "the window asked to discard an edit it may not keep";
                break;
            case UPLOAD:
                Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
                Settle();
                EXPECT_EQ(std::vector<wxString>{"Setup not changed, nothing to do!"}, answers.messagesShown);
                EXPECT_TRUE(setup->StoredImage() == unitImage) << "the unit got a new setup";
                answers.messagesShown.clear();
                break;
            case REPORT:
                report = SavedReportText(setupWnd, dir);
                ASSERT_TRUE(report.Contains("Loop Retries:")) << "the Hart loop page was not printed";
                break;
            }
        Settle();
        if (!closed)
        {
            EXPECT_EQ(c.locked, ImageOf(data) == before) << (c.locked ? "the edit was kept" : "the edit was lost");
            if (!report.empty())
            {
                const wxString row = report.Mid(report.Find("Loop Retries:")).BeforeFirst('\n');
                EXPECT_TRUE(row.Contains(kept)) << row;
                EXPECT_FALSE(row.Contains(edited)) << row;
            }
        }
        EXPECT_TRUE(answers.messagesShown.empty()) << JoinedTexts(answers.messagesShown);
        EXPECT_TRUE(Texts().empty()) << JoinedTexts(Texts());

        // The next case starts from the unit's setup again.
        answers.messageAnswer = wxID_YES;
        if (!closed)
            Tool(window, zemID_TOOL_CLOSE_TAB);
        ASSERT_EQ(nullptr, SetupWindow(window));
        answers.messagesShown.clear();
        boxes.reset(new zemMessageRecorder);
    }
}

TEST_F(zemSetupWindowEndToEnd, Close_DiscardedEditsStayGoneOnTheNextReadOfTheConnection)
{
    // Regression: with no cached image (a read that found the unit changed
    // and then failed drops it) the close kept the edits, and the next read
    // of the same connection, keeping every block whose checksum the unit
    // still had, showed them again.
    // Every road that drops the edits ends in the window's close (Close Tab,
    // log off, the unit window's close and Exit close it); every road that
    // reads the setup afterwards refreshes it from the unit's image.
    struct Row
    {
        const char* road;
        bool cacheDropped;
        const char* readFirst; // a tool that reads the setup before Read Setup does
    };
    const Row rows[] = {{"cached image kept", false, nullptr},
                        {"cached image dropped", true, nullptr},
                        {"cached image dropped, the audit log read first", true, "Read Audit Log"},
                        {"cached image kept, the power log read first", false, "Read Power Log"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.road);
        zemSetupTabWnd* setupWnd = window ? ReadSetup() : ReadWholeSetup();
        ASSERT_NE(nullptr, setupWnd);
        zemFlowComputer* unit = setupWnd->GetUnit();
        const std::vector<uint8_t> asRead = ImageOf(unit->GetSetupData());
        wxTextCtrl* name = ShowUnitIdentification(setupWnd);
        ASSERT_NE(nullptr, name);
        const wxString before = name->GetValue();
        name->ChangeValue("Depot 9");
        if (row.cacheDropped)
            unit->GetCachedSetup()->DropImage();

        answers.messageAnswer = wxID_YES;
        Tool(window, zemID_TOOL_CLOSE_TAB);
        Settle();
        ASSERT_EQ(nullptr, SetupWindow(window));
        EXPECT_EQ(asRead, ImageOf(unit->GetSetupData())) << "the setup is the unit's again";
        if (row.readFirst)
        {
            ASSERT_TRUE(RunUnitTool(menu, row.readFirst));
            Settle();
            EXPECT_EQ(asRead, ImageOf(unit->GetSetupData())) << row.readFirst;
            for (int i = 0; i < 4 && window->GetActiveRecord() && window->GetActiveRecord()->page != menu; ++i)
            {
                Tool(window, zemID_TOOL_CLOSE_TAB);
                Settle();
            }
        }

        setupWnd = ReadSetup();
        ASSERT_NE(nullptr, setupWnd);
        name = ShowUnitIdentification(setupWnd);
        ASSERT_NE(nullptr, name);
        EXPECT_EQ(before, name->GetValue());
        answers.messageAnswer = wxID_YES;
        Tool(window, zemID_TOOL_CLOSE_TAB);
        Settle();
        ASSERT_EQ(nullptr, SetupWindow(window));
    }
}
