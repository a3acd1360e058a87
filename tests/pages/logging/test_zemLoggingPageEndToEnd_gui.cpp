// The real program with the real plug-in against the simulated unit over
// TCP: a data log made on the "Data Logs" page, uploaded, read again and
// saved in the setup's report.
#include <algorithm>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "pages/logging/zemBuffersPage.h"
#include "pages/logging/zemFixedLogPages.h"
#include "pages/logging/zemLogSetupList.h"
#include "pages/logging/zemLogSetupPage.h"
#include "pages/logging/zemLoggingPage.h"
#include "pages/logging/zemLoggingTab.h"
#include "setup/zemAlarmLogBlocks.h"
#include "setup/zemAuditBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "ui/statusbits/zemStatusBitTree.h"
#include "unit/zemFlowComputer.h"
#include "views/zemTabFrameDialog.h"
#include "zemReadSetupEndToEnd.h"
#include "zemSetupWindowDriver.h"
#include "zemTriggerBits.h"

namespace
{
using zemLoggingPageEndToEnd = zemReadSetupEndToEnd;

// The "Logging" tab's "Data Logs" page.
zemLoggingPage* ShowDataLogs(zemSetupTabWnd* setup)
{
    // Returns null at whichever step fails, so that the calling test can stop with an assertion
    // instead of using a wrong page.
    auto* book = dynamic_cast<wxNotebook*>(setup->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    if (!book || !zemSetupWindowDriver::ClickTab(book, "Logging"))
        return nullptr;
    auto* folder = static_cast<zemLoggingTab*>(setup->GetCurrentPage());
    // The class name is compared before the cast below, because a static_cast to the page type
    // checks nothing itself.
    if (!folder || !folder->GetChildPage() ||
        folder->GetChildPage()->GetClassInfo()->GetClassName() != "zemLoggingPage")
        return nullptr;
    return static_cast<zemLoggingPage*>(folder->GetChildPage());
}

// The Logging tab's folder.
zemLoggingTab* ShowLogging(zemSetupTabWnd* setup)
{
    // Clicks the tab even when it is already shown and returns its folder, whichever child page
    // that has open.
    auto* book = dynamic_cast<wxNotebook*>(setup->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    if (!book || !zemSetupWindowDriver::ClickTab(book, "Logging"))
        return nullptr;
    return static_cast<zemLoggingTab*>(setup->GetCurrentPage());
}

// A click on one of the folder's buttons; the page it shows, of its class name.
zemPage* ClickButton(zemLoggingTab* folder, int id, const wxString& className)
{
    auto* button = dynamic_cast<wxToggleButton*>(folder->FindWindow(id));
    if (!button)
        return nullptr;
    // Setting the value from code sends no event, so the click is built by hand. The button is put
    // into its pressed state first, as a user's click would leave it before the handler runs.
    button->SetValue(true);
    wxCommandEvent click(wxEVT_TOGGLEBUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    zemPage* page = folder->GetChildPage();
    // Callers cast the result statically to the page's type, so a page of any other class is
    // turned into null here.
    return page && page->GetClassInfo()->GetClassName() == className ? page : nullptr;
}

// The first id rows of a tree, depth first.
void FirstIds(zemIDTree* tree, const wxTreeItemId& from, std::vector<wxTreeItemId>& out, size_t count)
{
    // Rows with children are branches to descend into; rows without are taken as ids. The size of
    // the shared output vector is the stop condition, so the limit holds across all levels of the
    // recursion. Fewer than count items come back if the tree has fewer, which callers check.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(from, cookie); child.IsOk() && out.size() < count;
         child = tree->GetNextChild(from, cookie))
    {
        if (tree->HasChildren(child))
            FirstIds(tree, child, out, count);
        else
            out.push_back(child);
    }
}

// Looks for the bytes as one unbroken run anywhere in the image, without regard to where blocks
// begin.
bool Holds(const std::vector<uint8_t>& image, const std::vector<uint8_t>& bytes)
{
    return std::search(image.begin(), image.end(), bytes.begin(), bytes.end()) != image.end();
}

// Takes the parts the selection dialog offers as they are.
class SaveSelectionAnswer : public wxModalDialogHook
{
protected:
    // Any id other than wxID_NONE ends the dialog with that result before it appears. Returning
    // wxID_NONE lets every other dialog open normally.
    int Enter(wxDialog* dialog) override
    {
        return dialog->GetTitle() == "Select parts to save..." ? wxID_OK : wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};
} // namespace

// Follows one log along the whole way: chosen in the page's tree, uploaded, found in the unit's
// stored image, shown by the remade page, read back into a new window, and printed in the saved
// report.
TEST_F(zemLoggingPageEndToEnd, Upload_ADataLogReachesTheUnitComesBackAndIsInTheReport)
{
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd) << LastText();

    zemLoggingPage* page = ShowDataLogs(setupWnd);
    ASSERT_NE(nullptr, page);
    zemSetupWindowDriver::Settle();
    zemLogSetupPage* editor = page->GetEditor();
    zemIDTree* tree = editor->GetTree();
    std::vector<wxTreeItemId> items;
    FirstIds(tree, tree->GetRootItem(), items, 2);
    ASSERT_EQ(2u, items.size());
    tree->SelectItem(items[0]);
    // The false keeps the first item selected; by default selecting an item drops the others.
    tree->SelectItem(items[1], wxTreeItemId(), false);
    ASSERT_EQ(2u, tree->GetSelectedIds().size());
    // The menu command is sent straight to the tree, so no popup has to be opened and no modal
    // loop runs.
    wxCommandEvent place(wxEVT_MENU, 6000); // the tree's "ID List" entry
    tree->GetEventHandler()->ProcessEvent(place);
    ASSERT_EQ(2u, editor->GetIdList()->GetIdReferences().size());
    // Copied now because this page does not live until the comparison after the second read.
    const std::vector<zemIdReference> chosen = editor->GetIdList()->GetIdReferences();
    // ChangeValue sends no text event, so the name has to be picked up from the field when the
    // page is stored for the upload.
    editor->GetNameField()->ChangeValue("Hourly flow");
    editor->GetRecordsField()->SetValue("50");

    zemSetupWindowDriver::Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    // The streamed part is evaluated only when the check fails, that is when there is at least one
    // text, so taking element 0 of an empty list cannot happen.
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    const std::vector<uint8_t> image = setup->StoredImage();
    EXPECT_TRUE(Holds(image, {'L', 'O', 'G', 'S'}));
    EXPECT_TRUE(zemSetupWindowDriver::ImageHoldsText(image, "Hourly flow")) << "the unit stored the uploaded log";

    // Regression: the upload reads the setup again into new blocks, and storing
    // the page on leaving added the log a second time.
    {
        // The shown folder reads the setup again after the upload and remakes its page.
        auto* folder = static_cast<zemLoggingTab*>(setupWnd->GetCurrentPage());
        ASSERT_NE(nullptr, folder->GetChildPage());
        // The earlier page pointer belongs to the page that was replaced; everything below must go
        // through the new one.
        page = static_cast<zemLoggingPage*>(folder->GetChildPage());
        EXPECT_EQ("Hourly flow", page->GetEditor()->GetNameField()->GetValue());
        zemSetupData* data = page->GetUnit()->GetSetupData();
        // Taken before the store so that the digest can be compared after it. An equal digest
        // shows that storing an unedited page changes nothing in the setup, beyond the check that
        // there is still a single log block.
        const wxString uploaded = data->GetContentDigest();
        page->Store();
        EXPECT_EQ(1u, data->FindBlocks({zemMakeTag("LOGS")}).size());
        EXPECT_EQ(uploaded, data->GetContentDigest());
    }
    // A new setup window reads the unit again.
    setupWnd = CloseAndReadAgain();
    // The old window and its pages are gone after this call, so folder, page and data are all
    // fetched again from the new one.
    ASSERT_NE(nullptr, setupWnd);
    page = ShowDataLogs(setupWnd);
    ASSERT_NE(nullptr, page);
    // The log was made in the first row, so its name must be back at row 0 of the list.
    EXPECT_EQ("Hourly flow", page->GetList()->GetLabel(0));
    EXPECT_EQ("Hourly flow", page->GetEditor()->GetNameField()->GetValue());
    EXPECT_EQ("50", page->GetEditor()->GetRecordsField()->GetValue());
    EXPECT_EQ(chosen, page->GetEditor()->GetIdList()->GetIdReferences());

    // The saved report holds the overview and the log.
    SaveSelectionAnswer selection;
    // The hook has to be in place before SaveTo, because the selection dialog is modal and would
    // otherwise wait for a user. It is taken out again right after.
    selection.Register();
    const wxString file = dir.Path() + "/setup.pdf";
    EXPECT_TRUE(setupWnd->SaveTo(file));
    selection.Unregister();
    std::string text;
    // Blanks are dropped because text extracted from a PDF need not have them where the report
    // shows them; the searches below are therefore written without blanks. Error output is joined
    // in, so a pdftotext that fails explains itself in the assertion's message.
    for (char c : zemRunOutput("pdftotext '" + file + "' - 2>&1"))
        if (c != ' ')
            text += c;
    EXPECT_NE(std::string::npos, text.find("Logdatamemoryoverview:")) << text;
    EXPECT_NE(std::string::npos, text.find("Hourlyflow")) << text;
    EXPECT_TRUE(Texts().empty());
}

// Fills three pages in turn and uploads once. The first two are left by clicking the next button,
// so they must be stored on leaving, while the last is still open and must be stored by the upload
// itself.
TEST_F(zemLoggingPageEndToEnd, Upload_TheFixedLogPagesReachTheUnitAndComeBack)
{
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd) << LastText();
    zemLoggingTab* folder = ShowLogging(setupWnd);
    ASSERT_NE(nullptr, folder);
    // Ids from the page's own tree through its "ID List" entry.
    auto choose = [](zemFixedLogPage* page, size_t count) {
        zemIDTree* tree = page->GetTree();
        std::vector<wxTreeItemId> items;
        FirstIds(tree, tree->GetRootItem(), items, count);
        // The first item clears any earlier selection and the following ones are added to it.
        for (size_t i = 0; i < items.size(); ++i)
            tree->SelectItem(items[i], wxTreeItemId(), i == 0);
        wxCommandEvent place(wxEVT_MENU, 6000);
        tree->GetEventHandler()->ProcessEvent(place);
        // Returns what the id list really took, so the callers' size checks also cover a tree with
        // too few ids.
        return page->GetIdList()->GetIdReferences();
    };

    auto* details = static_cast<zemFixedLogPage*>(ClickButton(folder, 6004, "zemAlarmDetailsPage"));
    ASSERT_NE(nullptr, details);
    ASSERT_EQ(2u, choose(details, 2).size());
    // Two bits of one status id and one of another, ticked in the trigger tree.
    zemCheckStatusBitTree* triggers = static_cast<zemAlarmDetailsPage*>(details)->GetTriggerTree();
    const zemStatusBitModel& model = triggers->GetModel();
    const zemStatusBit *a, *b, *c;
    // On success a and b are bits of the same status id and c is a bit of another one; the masks
    // below depend on that.
    ASSERT_TRUE(zemPickTriggerBits(model, a, b, c));
    // The bits go with the tree when the page is left: their values are kept.
    zemStatusBitSelection first(a->GetReference(), a->GetMask() | b->GetMask()), other(c->GetReference(), c->GetMask());
    // Three bits go in as two selections, since a and b are joined in one mask. The two objects
    // stay alive to the end of the test and serve as the expected values after the second read.
    triggers->SetStatusIds({&first, &other});

    auto* audit = static_cast<zemAuditLogPage*>(ClickButton(folder, 6001, "zemAuditLogPage"));
    ASSERT_NE(nullptr, audit);
    // Every box is set explicitly, so the page's defaults do not matter. Box 0 ticked alone must
    // come back as the mask 0x1.
    for (int bit = 0; bit < 4; ++bit)
        audit->GetBox(bit)->SetValue(bit == 0); // "Faults" only
    ASSERT_EQ(1u, choose(audit, 1).size());

    auto* list = static_cast<zemFixedLogPage*>(ClickButton(folder, 6005, "zemAlarmListPage"));
    ASSERT_NE(nullptr, list);
    const std::vector<zemIdReference> listed = choose(list, 3);
    ASSERT_EQ(3u, listed.size());

    zemSetupWindowDriver::Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    const std::vector<uint8_t> image = setup->StoredImage();
    // Tags are four bytes long, which is why "AUD " has a trailing blank; tag + 4 leaves out the
    // string's terminating zero.
    for (const char* tag : {"ADET", "AUD ", "ALIS"})
        EXPECT_TRUE(Holds(image, std::vector<uint8_t>(tag, tag + 4))) << tag;

    // A new read: the unit's image holds what the pages were left with.
    setupWnd = CloseAndReadAgain();
    ASSERT_NE(nullptr, setupWnd);
    folder = ShowLogging(setupWnd);
    ASSERT_NE(nullptr, folder);
    zemSetupData* data = folder->GetUnit()->GetSetupData();
    auto* adet = static_cast<zemAlarmDetailsBlock*>(data->FindBlock(zemMakeTag("ADET")));
    ASSERT_NE(nullptr, adet);
    // One entry for each status id, not for each bit: the three ticked bits give two entries.
    ASSERT_EQ(2u, adet->GetAlarms().size());
    // The order of the entries is not assumed. This loop makes sure that each belongs to one of
    // the two ids, so the next loop may take every entry that is not the first as the other.
    for (const zemAlarmTrigger* entry : adet->GetAlarms())
        EXPECT_TRUE(entry->reference == first.id || entry->reference == other.id);
    for (const zemAlarmTrigger* entry : adet->GetAlarms())
        EXPECT_EQ(entry->reference == first.id ? first.mask : other.mask, entry->mask);
    EXPECT_EQ(2, adet->GetIdCount());
    auto* aud = static_cast<zemAuditBlock*>(data->FindBlock(zemMakeTag("AUD ")));
    ASSERT_NE(nullptr, aud);
    EXPECT_EQ(0x1u, aud->m_mask);
    EXPECT_EQ(1u, aud->m_ids.size());
    auto* alis = static_cast<zemAlarmListBlock*>(data->FindBlock(zemMakeTag("ALIS")));
    ASSERT_NE(nullptr, alis);
    EXPECT_EQ(3, alis->GetIdCount());

    // The blocks are right at this point; what follows checks that the pages also show them after
    // the new read.
    details = static_cast<zemFixedLogPage*>(ClickButton(folder, 6004, "zemAlarmDetailsPage"));
    ASSERT_NE(nullptr, details);
    EXPECT_EQ(2u, details->GetIdList()->GetIdReferences().size());
    audit = static_cast<zemAuditLogPage*>(ClickButton(folder, 6001, "zemAuditLogPage"));
    ASSERT_NE(nullptr, audit);
    EXPECT_TRUE(audit->GetBox(0)->GetValue());
    EXPECT_FALSE(audit->GetBox(3)->GetValue());
    list = static_cast<zemFixedLogPage*>(ClickButton(folder, 6005, "zemAlarmListPage"));
    ASSERT_NE(nullptr, list);
    // Equality here includes the order in which the ids were placed.
    EXPECT_EQ(listed, list->GetIdList()->GetIdReferences());
    EXPECT_TRUE(Texts().empty());
}

// Defines buffer 3 through the page's own controls, uploads it, and checks after a new read both
// the block and what the page shows of it.
TEST_F(zemLoggingPageEndToEnd, Upload_AnRWBufferDefinitionReachesTheUnitAndComesBack)
{
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd) << LastText();
    const uint32_t tag = zemMakeTag("RWBF");
    auto* page = static_cast<zemBuffersPage*>(ClickButton(ShowLogging(setupWnd), 6003, "zemBuffersPage"));
    ASSERT_NE(nullptr, page);
    // The unit's setup may hold such blocks already, so the test compares with this count rather
    // than with a fixed number.
    const size_t before = page->GetUnit()->GetSetupData()->FindBlocks({tag}).size();

    // Changing a control from code does not run the page's handlers. This sends the matching
    // command event with the control as its source and the new value in it; choose and check set
    // the control first and then call it, so a handler sees the new state either way.
    auto notify = [](wxWindow* control, wxEventType type, int value) {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        event.SetInt(value);
        control->GetEventHandler()->ProcessEvent(event);
    };
    auto choose = [&](wxComboBox* list, int index) {
        list->SetSelection(index);
        notify(list, wxEVT_COMBOBOX, index);
    };
    auto check = [&](wxCheckBox* box) {
        box->SetValue(true);
        notify(box, wxEVT_CHECKBOX, 1);
    };
    choose(page->GetNumberList(), 3);
    // The position in the list equals the buffer number, which the remaining calls of choose take
    // for granted.
    ASSERT_EQ(3, page->GetCurrentNumber());
    check(page->GetEnableBox());
    page->GetNameField()->ChangeValue("Batches");
    choose(page->GetTypeList(), 1);
    // The index counts from 0 and the entry is 10 rows, as the checks after the new read show.
    choose(page->GetRowsList(), 9);
    check(page->GetTimeIndexBox());
    // The add button is followed by a separate menu event, which picks the first entry of the type
    // menu.
    wxCommandEvent add(wxEVT_BUTTON, zemBuffersPage::ID_ADD);
    page->GetEventHandler()->ProcessEvent(add);
    wxCommandEvent raw(wxEVT_MENU, zemBuffersPage::ID_TYPE_MENU_FIRST);
    page->GetEventHandler()->ProcessEvent(raw);
    wxGrid* grid = page->GetGrid();
    // Each grid row describes one column of the buffer, so the 8 rows here must come back as 8
    // columns.
    ASSERT_EQ(8, grid->GetNumberRows());
    grid->SetCellValue(2, zemBuffersPage::COL_SIZE, "6");
    // SetCellValue sends no event, so the page learns of the new size only through this one, which
    // names the same row and column.
    wxGridEvent changed(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, 2, zemBuffersPage::COL_SIZE);
    grid->GetEventHandler()->ProcessEvent(changed);
    // Another number looked at and left disabled.
    choose(page->GetNumberList(), 7);
    choose(page->GetNumberList(), 3);

    zemSetupWindowDriver::Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    const std::vector<uint8_t> image = setup->StoredImage();
    EXPECT_TRUE(Holds(image, {'R', 'W', 'B', 'F'}));
    EXPECT_TRUE(zemSetupWindowDriver::ImageHoldsText(image, "Batches"));

    setupWnd = CloseAndReadAgain();
    ASSERT_NE(nullptr, setupWnd);
    page = static_cast<zemBuffersPage*>(ClickButton(ShowLogging(setupWnd), 6003, "zemBuffersPage"));
    ASSERT_NE(nullptr, page);
    const std::vector<zemSetupBlock*> blocks = page->GetUnit()->GetSetupData()->FindBlocks({tag});
    ASSERT_EQ(before + 1, blocks.size()) << "a number left disabled adds no block";
    // Other blocks with this tag may exist, so the one with number 3 is searched for instead of
    // taking a block by its position.
    zemBuffersBlock* read = nullptr;
    for (zemSetupBlock* block : blocks)
        if (auto* buffer = dynamic_cast<zemBuffersBlock*>(block); buffer && buffer->GetBufferNumber() == 3)
            read = buffer;
    ASSERT_NE(nullptr, read);
    EXPECT_EQ("Batches", read->GetBufferName());
    EXPECT_TRUE(read->IsRamBased());
    EXPECT_TRUE(read->IsAutoTimeIndexCols());
    EXPECT_EQ(10u, read->GetRows());
    ASSERT_EQ(8u, read->GetColumns());
    // The first four of the eight columns. With the time index box ticked, "Time" and "Index" come
    // first; column 2 has the size 6 that was typed into grid row 2, and column 3 is there to show
    // that its neighbour kept its own size.
    const struct
    {
        const char* name;
        uint32_t type, size;
    } columns[] = {{"Time", 10, 8}, {"Index", 5, 4}, {"", 0, 6}, {"", 5, 4}};
    for (uint32_t i = 0; i < std::size(columns); ++i)
    {
        EXPECT_EQ(columns[i].name, read->GetColumnName(i)) << i;
        EXPECT_EQ(columns[i].type, read->GetColumnType(i)) << i;
        EXPECT_EQ(columns[i].size, read->GetColumnSize(i)) << i;
    }
    // The new page need not open on number 3, so it is chosen before the fields are compared.
    choose(page->GetNumberList(), 3);
    EXPECT_EQ("Batches", page->GetNameField()->GetValue());
    EXPECT_EQ("10", page->GetRowsList()->GetValue());
    EXPECT_EQ("6", page->GetGrid()->GetCellValue(2, zemBuffersPage::COL_SIZE));
    EXPECT_TRUE(Texts().empty());
}

// What is typed into a buffer that is not enabled survives the setup window's
// change of page, reaches no block meanwhile, and is stored once enabled.
TEST_F(zemLoggingPageEndToEnd, Disabled_ABufferTypedIntoComesBackAfterAnotherSetupPage)
{
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd) << LastText();
    const uint32_t tag = zemMakeTag("RWBF");
    // Opens the buffers page and chooses number 5. It reads setupWnd by reference and returns null
    // when the page did not open; each call fetches the page anew, so it also serves after a
    // change of tab.
    auto open = [&]() {
        auto* page = static_cast<zemBuffersPage*>(ClickButton(ShowLogging(setupWnd), 6003, "zemBuffersPage"));
        if (page)
        {
            page->GetNumberList()->SetSelection(5);
            wxCommandEvent choice(wxEVT_COMBOBOX, page->GetNumberList()->GetId());
            choice.SetEventObject(page->GetNumberList());
            choice.SetInt(5);
            page->GetNumberList()->GetEventHandler()->ProcessEvent(choice);
        }
        return page;
    };
    // Searches the setup afresh on each call, so the answer reflects the blocks at that moment;
    // null means that no block has the number.
    auto numbered = [&](int number) {
        for (zemSetupBlock* block : setupWnd->GetUnit()->GetSetupData()->FindBlocks({tag}))
            if (auto* buffer = dynamic_cast<zemBuffersBlock*>(block); buffer && buffer->GetBufferNumber() == number)
                return buffer;
        // The cast gives both return statements of the lambda the same type; a bare nullptr would
        // not compile beside the pointer above.
        return static_cast<zemBuffersBlock*>(nullptr);
    };
    zemBuffersPage* page = open();
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(5, page->GetCurrentNumber());
    // The test needs a number that starts out disabled; otherwise the typed text would rightly be
    // stored.
    ASSERT_FALSE(page->GetEnableBox()->GetValue());
    page->GetNameField()->SetValue("Drafted");
    page->GetGrid()->SetCellValue(1, zemBuffersPage::COL_NAME, "Flow");
    // The page is told of the edited cell by hand, as the grid sends nothing for a value set from
    // code.
    wxGridEvent changed(page->GetGrid()->GetId(), wxEVT_GRID_CELL_CHANGED, page->GetGrid(), 1,
                        zemBuffersPage::COL_NAME);
    page->GetGrid()->GetEventHandler()->ProcessEvent(changed);

    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    // Going to another tab is what leaves the page. The old page pointer is not used after this
    // and is replaced by the next open().
    ASSERT_TRUE(book && zemSetupWindowDriver::ClickTab(book, "General"));
    EXPECT_EQ(nullptr, numbered(5)) << "nothing is stored while it is not enabled";
    page = open();
    ASSERT_NE(nullptr, page);
    EXPECT_EQ("Drafted", page->GetNameField()->GetValue());
    EXPECT_EQ("Flow", page->GetGrid()->GetCellValue(1, zemBuffersPage::COL_NAME));

    page->GetEnableBox()->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, page->GetEnableBox()->GetId());
    tick.SetEventObject(page->GetEnableBox());
    tick.SetInt(1);
    page->GetEnableBox()->GetEventHandler()->ProcessEvent(tick);
    // Looked up straight after the tick, with neither an upload nor a change of page between, so
    // enabling alone must put the draft into a block, including the name and the column typed
    // earlier.
    const zemBuffersBlock* stored = numbered(5);
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ("Drafted", stored->GetBufferName());
    EXPECT_EQ("Flow", stored->GetColumnName(1));
}
