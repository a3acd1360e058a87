/*
 * Runs the setup window's save, print and preview commands with the part selection dialog answered
 * by a hook, then reads back the result: PDF text by way of pdftotext, raw RTF bytes, tick states
 * in the tree, or the test host's print count. The fixture builds an offline window on a fresh
 * test unit after registering the general pages. Tests that need hardware pages, other rights or
 * streams change those first and then build a window of their own, because the fixture's window
 * already exists by then.
 */
#include <functional>

#include <wx/filefn.h>
#include <wx/modalhook.h>

#include "common/plugin/zemPageClassInfo.h"
#include "pages/general/zemGeneralPageFactories.h"
#include "pages/hardware/zemHardwarePageFactories.h"
#include "report/CPDFBuilder.h"
#include "setup/zemModbusMasterBlock.h"
#include "setup/zemSetupData.h"
#include "ui/setupwindow/zemPrintSelectDialog.h"
#include "ui/setupwindow/zemPrintable.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "zemPageTestSupport.h"

namespace
{
// Answers the print selection dialog after the test had its way with the ticks.
class SelectAnswer : public wxModalDialogHook
{
public:
    // Runs on the dialog before the answer is given; left empty, the ticks stay as the dialog set
    // them. It stays in place for later dialogs until a test clears it.
    std::function<void(zemPrintSelectDialog&)> adjust;
    int answer = wxID_OK;
    // Grows by one for each selection dialog and is not cleared, so comparing the whole vector
    // also proves that just one dialog came up.
    std::vector<wxString> titles;

protected:
    // wxWidgets calls this at the start of ShowModal. A result other than wxID_NONE becomes the
    // dialog's result without it being shown, so the test does not wait for a click; wxID_NONE
    // lets other dialogs run as usual. The entry tree exists by then, which is why adjust can
    // toggle it.
    int Enter(wxDialog* dialog) override
    {
        auto* select = dynamic_cast<zemPrintSelectDialog*>(dialog);
        if (!select)
            return wxID_NONE;
        titles.push_back(select->GetTitle());
        if (adjust)
            adjust(*select);
        return answer;
    }
    void Exit(wxDialog*) override {}
};

// The entry whose text is `text`, depth first; invalid when none.
wxTreeItemId FindEntry(zemPrintCheckTree* tree, const wxTreeItemId& from, const wxString& text)
{
    // The cookie holds the position among the children of one item, so each level of the recursion
    // has its own. An entry is compared before its descendants, and the first match wins when a
    // text occurs twice; the starting item itself is not compared.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(from, cookie); child.IsOk(); child = tree->GetNextChild(from, cookie))
    {
        if (tree->GetItemText(child) == text)
            return child;
        const wxTreeItemId inner = FindEntry(tree, child, text);
        if (inner.IsOk())
            return inner;
    }
    return wxTreeItemId();
}

// RecordViewer is a plain function with no object to write into, so the viewed files are kept
// here. The list outlives a test, and a test that counts entries must clear it first.
std::vector<std::string> g_viewed;
bool RecordViewer(const wxString& file)
{
    g_viewed.push_back(file.ToStdString());
    return true;
}

class zemPrintableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        zemRegisterGeneralPageFactories();
        t.reset(new zemPageTestUnit);
        t->unit->SetStreamConfiguration(0, 0);
        window = new zemFlowComputerSetupWnd(t->unit, zemSetupTabWnd::MODE_OFFLINE, t->frame);
        // From here until TearDown the hook sees all modal dialogs of the process, not just this
        // window's.
        answers.Register();
    }
    void TearDown() override
    {
        answers.Unregister();
        t.reset();
    }
    // The PDF's text, one entry per page, without blanks (the extraction
    // splits words where the glyphs are kerned).
    std::vector<std::string> Pages(const wxString& file)
    {
        // Error output is joined in, so a failing pdftotext shows up in the text that the
        // assertions print.
        const std::string text = zemRunOutput("pdftotext '" + file + "' - 2>&1");
        // pdftotext ends each page with a form feed, and each one opens a new entry: "A b\fC\f"
        // becomes "Ab", "C" and an empty entry, which is dropped below. Newlines are kept, so a
        // search may rely on line ends.
        std::vector<std::string> pages(1);
        for (char c : text)
            if (c == '\f')
                pages.emplace_back();
            else if (c != ' ')
                pages.back() += c;
        if (pages.back().empty())
            pages.pop_back();
        return pages;
    }

    std::unique_ptr<zemPageTestUnit> t;
    // Owned by its wx parent, t->frame, so the fixture does not delete it.
    zemFlowComputerSetupWnd* window = nullptr;
    SelectAnswer answers;
    zemTempDir dir;
};
} // namespace

TEST_F(zemPrintableTest, SaveAsPdf_HoldsTheTitlePageTheContentsAndThePartsInOrder)
{
    const wxString file = dir.File("setup.pdf");
    ASSERT_TRUE(window->SaveTo(file));
    EXPECT_EQ(std::vector<wxString>{"Select parts to save..."}, answers.titles);
    const std::vector<std::string> pages = Pages(file);
    ASSERT_GE(pages.size(), 3u) << zemRunOutput("pdftotext '" + file + "' - 2>&1");

    // Title page alone on the first page; an offline setup has no revision.
    EXPECT_NE(std::string::npos, pages[0].find("Ze~mFlowComputer")) << pages[0];
    EXPECT_NE(std::string::npos, pages[0].find("SystemSummary"));
    EXPECT_NE(std::string::npos, pages[0].find("Serialnumber:"));
    EXPECT_EQ(std::string::npos, pages[0].find("Revision:"));
    EXPECT_EQ(std::string::npos, pages[0].find("Tableofcontents"));

    // The contents list the General folder and its pages, numbered under it.
    const std::string& contents = pages[1];
    // Pages() drops blanks, so the headings are searched for without them. The order is compared
    // only after all three were found, since npos is the largest value and would make the
    // comparison meaningless.
    const size_t heading = contents.find("Tableofcontents");
    const size_t general = contents.find("1)General");
    const size_t identification = contents.find("1.1)UnitIdentification");
    ASSERT_NE(std::string::npos, heading) << contents;
    ASSERT_NE(std::string::npos, general) << contents;
    ASSERT_NE(std::string::npos, identification) << contents;
    EXPECT_LT(heading, general);
    EXPECT_LT(general, identification);
    EXPECT_EQ(std::string::npos, contents.find("Summary")) << "the summary is not printed";

    // A folder's own content is followed by its first page without a break;
    // each page ends its own page.
    const std::string& first = pages[2];
    const size_t folder = first.find("1)General");
    const size_t page = first.find("1.1)UnitIdentification");
    const size_t field = first.find("TagName:");
    ASSERT_NE(std::string::npos, folder) << first;
    ASSERT_NE(std::string::npos, page) << first;
    EXPECT_LT(folder, page);
    EXPECT_LT(page, field);
    // The folder's second page is missing here and appears on the next PDF page, which shows the
    // break after a page.
    EXPECT_EQ(std::string::npos, first.find("1.2)")) << first;
    ASSERT_GE(pages.size(), 4u);
    EXPECT_NE(std::string::npos, pages[3].find("1.2)")) << pages[3];
}

TEST_F(zemPrintableTest, SaveAsReport_LeavesOutUntickedPartsAndNothingOnCancel)
{
    // Without the title page the first part is still number 1.
    answers.adjust = [](zemPrintSelectDialog& dialog) {
        zemPrintCheckTree* tree = dialog.GetTree();
        // Entries start ticked, so one toggle takes the title page out.
        tree->ToggleItem(FindEntry(tree, tree->GetRootItem(), "Title Page"));
    };
    const wxString file = dir.File("parts.rtf");
    ASSERT_TRUE(window->SaveTo(file));
    EXPECT_EQ(0, window->GetFormatHint());
    const std::vector<unsigned char> bytes = zemReadBytes(file);
    // RTF is plain text, so the headings searched for here keep their blanks, unlike in the PDF
    // checks.
    const std::string rtf(bytes.begin(), bytes.end());
    EXPECT_EQ(0u, rtf.find("{\\rtf"));
    EXPECT_EQ(std::string::npos, rtf.find("System Summary"));
    EXPECT_NE(std::string::npos, rtf.find("1) General"));

    // Without this the lambda would toggle the title page in the second dialog too.
    answers.adjust = nullptr;
    answers.answer = wxID_CANCEL;
    EXPECT_FALSE(window->SaveTo(dir.File("none.xls")));
    // The hint follows the requested .xls name although the choice was cancelled; after the .rtf
    // save it was 0.
    EXPECT_EQ(5, window->GetFormatHint());
    EXPECT_FALSE(wxFileExists(dir.File("none.xls")));
}

TEST_F(zemPrintableTest, CheckTree_TickingAnEntryTicksItsSubtreeAndItsAncestors)
{
    // Built directly and not run modally, so the hook plays no part in this test.
    zemPrintSelectDialog dialog(t->frame, window->GetPrintableParts(), t->unit, false);
    EXPECT_EQ("Select parts to print...", dialog.GetTitle());
    zemPrintCheckTree* tree = dialog.GetTree();
    const wxTreeItemId general = FindEntry(tree, tree->GetRootItem(), "General");
    const wxTreeItemId name = FindEntry(tree, general, "Unit Identification");
    const wxTreeItemId clock = FindEntry(tree, general, "Date / Time");
    ASSERT_TRUE(general.IsOk() && name.IsOk() && clock.IsOk());
    EXPECT_TRUE(FindEntry(tree, general, "Meter Stats variable frequency").IsOk()) << "line breaks become blanks";
    // Compares the state image, 1 for ticked and 0 for not, with the part's own flag, then returns
    // the flag. A toggle that changed only one of the two would fail here.
    auto ticked = [&](const wxTreeItemId& item) {
        EXPECT_EQ(tree->GetPart(item)->GetTick() ? 1 : 0, tree->GetItemState(item)) << "the image follows the tick";
        return tree->GetPart(item)->GetTick();
    };
    EXPECT_TRUE(ticked(general) && ticked(name) && ticked(clock));

    tree->ToggleItem(general);
    // With || the next entry is looked at only while the ones before it are unticked, so a pass
    // has covered all three.
    EXPECT_FALSE(ticked(general) || ticked(name) || ticked(clock));

    // A click on a page's tick.
    wxRect row;
    ASSERT_TRUE(tree->GetBoundingRect(name, row));
    dialog.Show();
    wxYield();
    bool clicked = false;
    // The tick's x position depends on indent and image widths, so the row is scanned at half
    // height until HitTest reports the state icon of this entry.
    for (int x = 0; x < row.GetRight() && !clicked; ++x)
    {
        int flags = 0;
        const wxPoint at(x, row.y + row.height / 2);
        if (tree->HitTest(at, flags) != name || !(flags & wxTREE_HITTEST_ONITEMSTATEICON))
            continue;
        // The mouse release goes straight to the tree's event handler, which exercises its click
        // handling instead of calling ToggleItem. The loop ends after one hit, as a second would
        // untick the entry again.
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(at);
        up.SetEventObject(tree);
        tree->GetEventHandler()->ProcessEvent(up);
        clicked = true;
    }
    ASSERT_TRUE(clicked) << "no tick found on the row";
    EXPECT_TRUE(ticked(name));
    // The folder was unticked above together with its pages, so its tick can only come from the
    // click on the page.
    EXPECT_TRUE(ticked(general)) << "ticking a page ticks its folder";
    EXPECT_FALSE(ticked(clock)) << "and leaves its siblings";
    // This entry lies outside the General folder, so neither the toggle nor the click touched it.
    EXPECT_EQ(1, tree->GetItemState(FindEntry(tree, tree->GetRootItem(), "Contents Page")));
    dialog.Hide();
}

TEST_F(zemPrintableTest, SelectDialog_ListsOnlyEntriesThatPrintSomething)
{
    // Regression: pages that are not built (Logging, Stream n, Ethernet Port 1,
    // Custom IDs, ...) were listed ticked and then skipped without a word.
    zemRegisterHardwarePageFactories();
    // Rights and streams are set ahead of the second window, since the fixture's window was built
    // with the streams at 0 and before the hardware pages were registered.
    t->host.rights = 0xFFFFFFFFu;
    t->unit->SetStreamConfiguration(0x01, 0);
    auto* full = new zemFlowComputerSetupWnd(t->unit, zemSetupTabWnd::MODE_OFFLINE, t->frame);
    zemPrintSelectDialog dialog(t->frame, full->GetPrintableParts(), t->unit, false);
    zemPrintCheckTree* tree = dialog.GetTree();

    // Every entry prints itself or holds an entry that does.
    std::function<void(const wxTreeItemId&)> check = [&](const wxTreeItemId& from) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId e = tree->GetFirstChild(from, cookie); e.IsOk(); e = tree->GetNextChild(from, cookie))
        {
            SCOPED_TRACE(tree->GetItemText(e));
            // A folder may print nothing itself as long as it has children. The recursion holds
            // each child to the same rule, so the leaves must be enabled themselves.
            EXPECT_TRUE(tree->GetPart(e)->IsEnabled() || tree->HasChildren(e));
            check(e);
        }
    };
    check(tree->GetRootItem());
    EXPECT_TRUE(FindEntry(tree, tree->GetRootItem(), "Unit Identification").IsOk());
    EXPECT_TRUE(FindEntry(tree, tree->GetRootItem(), "Title Page").IsOk());

    // The records of pages that are not built are not listed at all.
    std::vector<wxString> unbuilt;
    std::function<void(zemPrintable*)> walk = [&](zemPrintable* part) {
        // The walk follows the parts and not the dialog's tree, because the entries wanted are
        // those the tree leaves out. A class info without a factory marks a page that is not
        // built; a part without class info is not recorded but is still expanded.
        zemPageClassInfo* info = part->GetClassInfo();
        if (info && !info->GetFactory())
            unbuilt.push_back(info->GetTitle());
        for (zemPrintable* sub : part->Expand())
            walk(sub);
    };
    for (zemPrintable* part : full->GetPrintableParts())
        if (part)
            walk(part);
    // Without this the loop below could pass by checking nothing.
    EXPECT_FALSE(unbuilt.empty()) << "the case needs pages that are not built";
    for (const wxString& title : unbuilt)
        EXPECT_FALSE(FindEntry(tree, tree->GetRootItem(), title).IsOk()) << title;
    // Only what is listed goes to the report run.
    for (zemPrintable* part : dialog.GetSelectedParts())
        EXPECT_TRUE(FindEntry(tree, tree->GetRootItem(), part->GetCaption()).IsOk()) << part->GetCaption();
}

TEST_F(zemPrintableTest, Caption_ALineBreakInAPageTitleBecomesASpace)
{
    // Regression: the contents joined "Meter Stats<br>variable frequency" into
    // "Meter Statsvariable frequency".
    zemPageClassInfo* record = CPageClassInfo::Create(10, nullptr, "zemVariableMeterStatsPage",
                                                      "Meter Stats<br>variable frequency", wxNullBitmap, "", 0, false);
    zemPrintableSetupPage part(nullptr);
    part.SetClassInfo(record);
    EXPECT_EQ("Meter Stats variable frequency", part.GetCaption());
    // The tag is matched in either case, and each occurrence yields one blank.
    EXPECT_EQ("A B C", zemPrintedTitle("A<br>B<BR>C"));
    record->Release();
}

TEST_F(zemPrintableTest, PrintAndPreview_GoToTheHostsPrinterAndTheDesktopsViewer)
{
    // The handlers are called directly, so an empty event will do.
    wxCommandEvent none;
    window->PrintReport(none);
    EXPECT_EQ(1, t->host.printed);
    EXPECT_EQ(std::vector<wxString>{"Select parts to print..."}, answers.titles);

    g_viewed.clear();
    zemSetPdfOpeners(&RecordViewer, nullptr);
    const wxString cwd = wxGetCwd();
    wxSetWorkingDirectory(dir.Path()); // nothing of the preview may land here
    window->ViewReport(none);
    wxSetWorkingDirectory(cwd);
    EXPECT_FALSE(wxDirExists(dir.File("tempFiles")));
    // The working directory and the openers are put back before the first ASSERT, because a
    // failing ASSERT leaves the test at once and later tests would inherit both.
    zemSetPdfOpeners(nullptr, nullptr);
    ASSERT_EQ(1u, g_viewed.size());
    // Read after ViewReport has returned, so the file must still exist then. The size check keeps
    // begin() + 5 inside the buffer.
    const std::vector<unsigned char> bytes = zemReadBytes(g_viewed[0]);
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ("%PDF-", std::string(bytes.begin(), bytes.begin() + 5));

    answers.answer = wxID_CANCEL;
    window->PrintReport(none);
    EXPECT_EQ(1, t->host.printed) << "a cancelled choice prints nothing";
}

TEST_F(zemPrintableTest, SaveAsPdf_ModbusMastersPrintTheirScriptAndSettings)
{
    zemRegisterHardwarePageFactories();
    t->host.rights = 0x2000;
    t->unit->SetStreamConfiguration(0x02, 0);
    zemSetupData& setup = *t->unit->GetSetupData();
    // The cast is unchecked and relies on the MBMA tag giving a zemModbusMasterBlock. This master
    // carries a script and the one on port 2 a named parameter, so both kinds of content are
    // printed.
    auto* custom = static_cast<zemModbusMasterBlock*>(setup.CreateBlock(zemMakeTag("MBMA")));
    custom->SetPort(1);
    custom->SetMasterType("CUSTOM");
    // The < is there to show that the script is not read as markup, which could swallow the text
    // after it.
    custom->SetUserCode("function run()\n\tpoll_meter() -- a<b\nend\n");
    ASSERT_TRUE(setup.AddBlock(custom));
    auto* chromat = static_cast<zemModbusMasterBlock*>(setup.CreateBlock(zemMakeTag("MBMA")));
    chromat->SetPort(2);
    chromat->SetMasterType("Daniels2350");
    chromat->SetParameterInt("CHROMAT_ID", 7);
    ASSERT_TRUE(setup.AddBlock(chromat));

    auto* full = new zemFlowComputerSetupWnd(t->unit, zemSetupTabWnd::MODE_OFFLINE, t->frame);
    const wxString file = dir.File("masters.pdf");
    ASSERT_TRUE(full->SaveTo(file));
    // The pages are joined, so the checks do not depend on which page a master is printed on.
    std::string text;
    for (const std::string& page : Pages(file))
        text += page;
    EXPECT_NE(std::string::npos, text.find("Script:"));
    EXPECT_NE(std::string::npos, text.find("poll_meter()--a<b")) << "the code as written";
    // Pages() keeps newlines, so label and value are matched on separate lines, and the newline
    // after 7 makes it the whole value.
    EXPECT_NE(std::string::npos, text.find("ChromatID:\n7\n"));
}
