/*
 * Drives the flow computer setup window as a user would and checks its tabs, the storing of pages,
 * the files it writes and the questions it asks on closing. The fixture keeps one unit and one
 * temporary folder; a window is built on the unit's frame, and tab clicks are sent as hand-made
 * notebook events. Tests that need a root page of their own swap the factory registered under
 * "zemIOPage" and put the earlier one back afterwards. Dialogs and message boxes are answered by
 * scoped helpers, which must exist before the call that would open one.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>

#include "common/files/zemTypedFileFormat.h"
#include "report/zemReport.h"
#include "report/zemTabPageWnd.h"
#include "setup/zemSetupData.h"
#include "ui/page/zemPageList.h"
#include "ui/setupwindow/zemPrintSelectDialog.h"
#include "ui/setupwindow/zemSetupSummaryPage.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "zemDialogAnswer.h"
#include "zemFileDialogPath.h"
#include "zemPageTestSupport.h"
#include "zemReportViewStandIn.h"

namespace
{
// A root page whose validation the test decides.
bool g_valid = true;
// Counted outside the page object, because the tab change that calls Store also replaces the page,
// and a member would go with it.
int g_stores = 0;
class RefusingPage : public zemBasePage
{
public:
    // Static and without arguments, so that its address can be registered as a page factory.
    static zemBasePage* Create() { return new RefusingPage(); }
    bool Validate() override { return g_valid; }
    void Store() override { ++g_stores; }
};

// Stands in for the ID Information window: clears the open flag when it goes.
std::vector<wxString> g_idWindows;
class IdWindow : public wxFrame
{
public:
    IdWindow(wxWindow* parent, const wxString& title, bool* flag) : wxFrame(parent, wxID_ANY, title), m_flag(flag) {}
    // Writes through a pointer the setup window handed in, so this frame has to go while that flag
    // still exists. The tests that look the frame up delete it themselves for that reason.
    ~IdWindow() override { *m_flag = false; }

private:
    bool* m_flag;
};
// A root page with a notebook of its own, as the Date / Time page has.
class InnerBookPage : public zemBasePage
{
public:
    static zemBasePage* Create() { return new InnerBookPage(); }
    void CreateControls() override
    {
        // The notebook is a child of the page, so wxWidgets deletes it with the page and the
        // member is only a way for the test to reach it. Its page events are command events and
        // travel up through the parents, which is how they can arrive at the setup window.
        book = new wxNotebook(this, wxID_ANY);
        book->AddPage(new wxPanel(book), "Date / Time");
        book->AddPage(new wxPanel(book), "Contract Time");
    }
    // Null until CreateControls has run; the test asserts on it before using it.
    wxNotebook* book = nullptr;
};

// Notes the title, so that a test can count how many windows were asked for. It does not raise the
// flag itself; it only passes it on to the frame whose destructor lowers it.
wxWindow* MakeIdWindow(wxWindow* parent, const wxString& title, zemFlowComputer*, bool* flag)
{
    g_idWindows.push_back(title);
    return new IdWindow(parent, title, flag);
}

class zemSetupWindowTest : public testing::Test
{
protected:
    void SetUp() override { ZEM_REQUIRE_GUI(); }
    // The frame is the window's wxWidgets parent and owns it, so tests hold a bare pointer and do
    // not delete it. Another Open replaces the unit, after which a pointer from the earlier call
    // must not be used.
    zemFlowComputerSetupWnd* Open(int mode = zemSetupTabWnd::MODE_OFFLINE)
    {
        // Done as a step of its own: a single reset with a new unit would construct the new one
        // before destroying the old, and the two would overlap.
        t.reset(); // the host services of one unit at a time
        t.reset(new zemPageTestUnit);
        return new zemFlowComputerSetupWnd(t->unit, mode, t->frame);
    }
    static std::vector<wxString> Titles(zemSetupTabWnd* window)
    {
        std::vector<wxString> titles;
        for (size_t i = 0; i < window->GetNotebook()->GetPageCount(); ++i)
            titles.push_back(window->GetNotebook()->GetPageText(i));
        return titles;
    }
    // The user's click on a tab: changing (which may be vetoed), then changed.
    static void Click(wxNotebook* book, int to)
    {
        const int from = book->GetSelection();
        wxBookCtrlEvent changing(wxEVT_NOTEBOOK_PAGE_CHANGING, book->GetId(), to, from);
        // An event made by hand names no source. A real click carries the notebook, which lets a
        // handler tell this book from one nested inside a page.
        changing.SetEventObject(book);
        book->GetEventHandler()->ProcessEvent(changing);
        // After a veto the selection stays where it was and no changed event follows.
        if (!changing.IsAllowed())
            return;
        // ChangeSelection, unlike SetSelection, sends no events of its own, so the handlers see
        // just the two events made here.
        book->ChangeSelection((size_t)to);
        wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, book->GetId(), to, from);
        changed.SetEventObject(book);
        book->GetEventHandler()->ProcessEvent(changed);
    }
    std::unique_ptr<zemPageTestUnit> t;
    zemTempDir dir;
};
} // namespace

TEST_F(zemSetupWindowTest, Tabs_FollowTheRightsAndTheStreamsAndShowTheSummaryFirst)
{
    struct Case
    {
        // Clearing bit 0x8000 of the rights takes away "Custom Calculations". Each stream bit adds
        // a tab, numbered in order of appearance and not by bit position: 0x0101 has bits 0 and 8
        // set and gives "Stream 1" and "Stream 2".
        unsigned int rights;
        uint32_t streams;
        std::vector<wxString> titles;
    };
    const Case cases[] = {
        {0xFFFF, 0x0101, {"Summary", "Hardware", "Logging", "Custom Calculations", "General", "Stream 1", "Stream 2"}},
        {0x7FFF, 0x01, {"Summary", "Hardware", "Logging", "General", "Stream 1"}},
        {0xFFFF, 0, {"Summary", "Hardware", "Logging", "Custom Calculations", "General"}},
    };
    for (const Case& c : cases)
    {
        t.reset(); // the host services of one unit at a time
        t.reset(new zemPageTestUnit);
        t->host.rights = c.rights;
        t->unit->SetStreamConfiguration(c.streams, 0);
        // Built here and not through Open, because the rights and the stream configuration must be
        // set between making the unit and making the window; the tabs are already there when the
        // constructor returns.
        auto* window = new zemFlowComputerSetupWnd(t->unit, zemSetupTabWnd::MODE_OFFLINE, t->frame);
        EXPECT_EQ(c.titles, Titles(window)) << std::hex << c.rights << " " << c.streams;
        EXPECT_EQ(0, window->GetNotebook()->GetSelection());
        auto* summary = dynamic_cast<zemSetupSummaryPage*>(window->GetCurrentPage());
        ASSERT_NE(nullptr, summary);
        EXPECT_EQ(6, summary->GetDetailList()->GetItemCount());
        // The folder tabs carry page number 0; stream tabs their stream in the value.
        const auto& roots = window->GetRootRecords();
        EXPECT_EQ(0, roots[c.titles.size() - 1]->GetPageNumber());
        // The stream is counted from zero: with 0x0101 the last root is "Stream 2" and holds 1,
        // with 0x01 it is "Stream 1" and holds 0. Without streams the last root is "General",
        // which holds 0 too.
        EXPECT_EQ(c.streams == 0x0101 ? 1 : 0, roots.back()->GetValue());
        // Pages reach the window through the unit.
        t->unit->SetSetupWindow(window);
        EXPECT_EQ(window, dynamic_cast<zemSetupTabWnd*>(zemGetSetupWindowCallback(t->unit)));
        // Taken back before the next round's reset destroys the unit, so that the unit does not go
        // on naming this window while both are torn down.
        t->unit->SetSetupWindow(nullptr);
    }
}

TEST_F(zemSetupWindowTest, TabChange_AnInvalidPageKeepsItsTabAndAValidOneIsStoredAndReplaced)
{
    // The factory table is shared by the tests in this program, so the earlier entry is kept and
    // registered again at the end; otherwise later windows would get the test's page.
    const zemPageFactory before = zemFindPageFactory("zemIOPage");
    zemRegisterPageFactory("zemIOPage", &RefusingPage::Create);
    zemFlowComputerSetupWnd* window = Open();
    // The window gets a size and is shown, and the pending events are run, so that the clicks meet
    // a window that is already laid out.
    window->SetSize(600, 400);
    window->Show();
    t->frame->Show();
    wxYield();
    wxNotebook* book = window->GetNotebook();
    auto click = [&](int to) { Click(book, to); };
    click(1);
    ASSERT_NE(nullptr, dynamic_cast<RefusingPage*>(window->GetCurrentPage()));

    g_valid = false;
    // Counting starts here, after the click that brought the page up, so that only stores caused
    // by leaving it are seen.
    g_stores = 0;
    // Validation comes before storing: the refusal has to veto the changing event, which leaves
    // tab 1 selected, the same kind of page in place and the count at 0.
    click(2);
    EXPECT_EQ(1, book->GetSelection());
    EXPECT_NE(nullptr, dynamic_cast<RefusingPage*>(window->GetCurrentPage()));
    EXPECT_EQ(0, g_stores);

    g_valid = true;
    click(2);
    EXPECT_EQ(2, book->GetSelection());
    // Exactly one: leaving a valid page stores it once, although the click sends both a changing
    // and a changed event.
    EXPECT_EQ(1, g_stores);
    // "Logging" is not built yet: its tab stays empty.
    EXPECT_EQ(nullptr, window->GetCurrentPage());
    // The current record follows the tab even where there is no page, so a record does not imply a
    // page and GetCurrentPage has to be checked for null.
    EXPECT_EQ(window->GetRootRecords()[2], window->GetCurrentRecord());
    zemRegisterPageFactory("zemIOPage", before);
}

TEST_F(zemSetupWindowTest, SaveTo_WritesEachSetupFormAndReportsWhatItCannotWrite)
{
    zemFlowComputerSetupWnd* window = Open();
    struct Case
    {
        const char* name;
        std::string head;
    };
    // "b.T36" shows that the case of the extension does not matter. The packed head is taken by
    // length, so all 28 bytes are compared and a zero byte among them would not cut the string
    // short.
    const Case cases[] = {
        {"a.t36", std::string(ZEM_PACKED_MAGIC, 28)},
        {"b.T36", std::string(ZEM_PACKED_MAGIC, 28)},
        {"c.ZemTxt", "ZEMTEXT"},
    };
    for (const Case& c : cases)
    {
        // One recorder per case, so that a box from one save cannot be counted against the next.
        zemMessageRecorder boxes;
        ASSERT_TRUE(window->SaveTo(dir.File(c.name))) << c.name;
        EXPECT_TRUE(boxes.Boxes().empty());
        const std::vector<unsigned char> bytes = zemReadBytes(dir.File(c.name));
        // Stops the test on a short file, since the next line steps head.size() bytes into the
        // vector.
        ASSERT_GE(bytes.size(), c.head.size()) << c.name;
        EXPECT_EQ(c.head, std::string(bytes.begin(), bytes.begin() + (long)c.head.size())) << c.name;
    }

    // A folder that does not exist: nothing written, and the user is told.
    zemMessageRecorder boxes;
    // The folder "none" is never created under the temporary folder, so the file cannot be opened
    // for writing. The box must name the full path.
    const wxString missing = dir.Path() + "/none/d.t36";
    EXPECT_FALSE(window->SaveTo(missing));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_TRUE(boxes.Boxes()[0].message.Contains(missing)) << boxes.Boxes()[0].message;
    EXPECT_EQ("Error", boxes.Boxes()[0].caption);
    EXPECT_FALSE(wxFileExists(missing));
}

TEST_F(zemSetupWindowTest, SaveAs_ANameWithoutExtensionIsWrittenInTheChosenForm)
{
    // Regression: "setup" typed with the filter "Setup File (*.t36)" was
    // written as a plain-text report, and success was reported.
    struct Case
    {
        const char* typed;
        int filter;
        const char* path;
    };
    // The filter only completes a name that has no extension: "b.pdf" under filter 0 stays as
    // typed. A lone trailing dot counts as none, giving "setup.t36" and not "setup..t36", and the
    // dot in the folder "v1.2" is not taken for one. Filter 7 adds nothing, nor do the indexes 8
    // and -1 outside the list.
    const Case cases[] = {
        {"setup", 0, "setup.t36"},   {"setup", 1, "setup.pdf"}, {"setup", 2, "setup.htm"},
        {"setup", 3, "setup.rtf"},   {"setup", 4, "setup.txt"}, {"setup", 5, "setup.xls"},
        {"setup", 6, "setup.csv"},   {"setup", 7, "setup"},     {"setup.", 0, "setup.t36"},
        {"a.ZemTxt", 0, "a.ZemTxt"}, {"b.pdf", 0, "b.pdf"},     {"v1.2/setup", 0, "v1.2/setup.t36"},
        {"setup", 8, "setup"},       {"setup", -1, "setup"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wxString(c.path), zemSetupTabWnd::WithChosenExtension(c.typed, c.filter)) << c.typed << c.filter;

    zemFlowComputerSetupWnd* window = Open();
    // SaveTo does not get a chance to fail on a missing folder here. The dot in the folder name
    // matters: a search for the last dot of the whole path would find ".2/setup" in a bare name.
    wxMkdir(dir.Path() + "/v1.2");
    const wxString chosen = zemSetupTabWnd::WithChosenExtension(dir.Path() + "/v1.2/setup", 0);
    {
        zemMessageRecorder boxes;
        ASSERT_TRUE(window->SaveTo(chosen));
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    const std::vector<unsigned char> bytes = zemReadBytes(chosen);
    ASSERT_GE(bytes.size(), 28u);
    EXPECT_EQ(std::string(ZEM_PACKED_MAGIC, 28), std::string(bytes.begin(), bytes.begin() + 28));

    // Neither chosen nor named: nothing is written, and the user is told.
    zemDialogAnswer<zemPrintSelectDialog> select([](zemPrintSelectDialog&) { return int(wxID_OK); });
    // No extension at all, no extension below a folder with a dot, and an extension that belongs
    // to no form. Each must be refused before anything is created on disk.
    for (const char* name : {"/plain", "/v1.2/plain", "/notes.doc"})
    {
        const wxString path = dir.Path() + name;
        zemMessageRecorder boxes;
        EXPECT_FALSE(window->SaveTo(path)) << name;
        ASSERT_EQ(1u, boxes.Boxes().size()) << name;
        EXPECT_TRUE(boxes.Boxes()[0].message.Contains(path)) << boxes.Boxes()[0].message;
        EXPECT_FALSE(wxFileExists(path)) << name;
    }
    // The helper lists the dialogs it answered. A report begun for a refused name would have
    // brought up the selection dialog and left a title here.
    EXPECT_TRUE(select.titles.empty()) << "no report was begun";
}

// "Save as..." of a view and of the setup window: every extension a report is
// written in, in any case, typed under the file type of another extension,
// and a bare name under a type: the name written and the form of the file.
// Forms by code: 0 RTF, 1 HTML, 2 text, 3 tab-separated, 4 CSV, 5 Excel, 6 PDF.
TEST_F(zemSetupWindowTest, SaveAs_BothRoadsWriteEveryReportExtensionInItsForm)
{
    // Kept for the whole test, because reports built at different moments are compared byte for
    // byte below.
    zemTestClock clock;
    zemFlowComputerSetupWnd* window = Open();
    auto* view = new zemReportViewStandIn(t->frame);
    struct Road
    {
        const char* name;
        bool isView;
        std::vector<const char*> types; // the extension of each entry of the dialog's filter
        std::function<void()> saveAs;
        std::function<zemReport*()> report; // the report the road wrote; the caller deletes it
    };
    wxCommandEvent event;
    // The two filter lists differ, so the same index means different types: "pdf" is entry 0 for
    // the view and 1 for the setup window. The view keeps the report it builds and the caller gets
    // a clone, so that both roads can hand over something to delete.
    const Road roads[] = {
        {"view",
         true,
         {"pdf", "htm", "rtf", "txt", "xls", "csv"},
         [&] { view->SaveAs(event); },
         [&] { return view->BuildReport()->Clone(); }},
        {"setup window",
         false,
         {"t36", "pdf", "htm", "rtf", "txt", "xls", "csv", ""},
         [&] { window->SaveAs(event); },
         [&] { return window->GetReport(); }},
    };
    const std::map<wxString, int> forms = {{"rtf", 0}, {"htm", 1}, {"html", 1}, {"txt", 2},
                                           {"tab", 3}, {"csv", 4}, {"xls", 5},  {"pdf", 6}};
    // The view takes every case of every extension; the setup window, whose
    // saves build the whole setup's report, one case of each in turn.
    struct Row
    {
        wxString typed;
        const char* type;
        wxString written; // empty: refused with a box
        int form;
        bool view, setup;
    };
    std::vector<Row> rows;
    int turn = 0;
    for (const auto& [extension, form] : forms)
    {
        const wxString upper = extension.Upper();
        const wxString cases[] = {"data." + extension, "DATA." + upper, "Data." + upper.Left(1) + extension.Mid(1)};
        // The map is walked in key order, so the setup window gets csv in lower case (turn 0), htm
        // in capitals (turn 1), html with a leading capital (turn 2), pdf in lower case again
        // (turn 3), and so on. Typing under "pdf", or under "htm" for a pdf name, makes sure the
        // chosen type contradicts the typed extension.
        for (int c = 0; c < 3; ++c)
        {
            // Regression: .tab in any case was refused on both roads.
            rows.push_back({cases[c], extension == "pdf" ? "htm" : "pdf", cases[c], form, true, c == turn % 3});
        }
        ++turn;
    }
    // Both bare names sit at index 5 of their own filter: csv for the view, xls for the setup
    // window. A road that used the other's list would write the wrong extension and be caught.
    rows.push_back({"bare", "csv", "bare.csv", 4, true, false});
    rows.push_back({"bare", "xls", "bare.xls", 5, false, true});
    // The empty name marks a refusal; the form is then not looked at, so -1 is never passed to a
    // report.
    rows.push_back({"notes.doc", "pdf", wxString(), -1, true, true});
    const std::map<wxString, wxString> refusals = {
        {"view", " was not saved: choose a file type, or end the name with .pdf, .htm, .html, .rtf, .txt, .xls, .csv "
                 "or .tab."},
        {"setup window", " was not saved: choose a file type, or end the name with .t36, .ZemTxt, .pdf, .htm, .html, "
                         ".rtf, .txt, .xls, .csv or .tab."},
    };

    // Lives through both roads, so that a save which asks what to print is answered with OK and
    // does not wait on a modal dialog.
    zemDialogAnswer<zemPrintSelectDialog> select([](zemPrintSelectDialog&) { return int(wxID_OK); });
    struct Delete
    {
        // Reports are given back through zemReport::Delete, so the unique pointers need a deleter
        // of their own.
        void operator()(zemReport* report) const { zemReport::Delete(report); }
    };
    // Reports built for comparison, kept by road and by the format hints of both windows. Rows
    // whose saves left the same hints share one, which spares building the whole setup's report
    // for every row.
    std::map<std::tuple<std::string, int, int>, std::unique_ptr<zemReport, Delete>> reports;
    for (const Road& road : roads)
    {
        // The forms differ from each other on this road's report, so the bytes
        // tell them apart; Excel text differs from tab-separated text only
        // by the numbers in its cells, which the setup's report may lack.
        std::vector<std::vector<unsigned char>> forms;
        std::unique_ptr<zemReport, Delete> sample(road.report());
        ASSERT_TRUE(sample);
        // Codes 0 to 5 only; PDF is recognised by its first bytes further down. In this scope
        // "forms" is the list of file contents indexed by code and hides the extension map of the
        // same name.
        for (int form = 0; form < 6; ++form)
        {
            ASSERT_TRUE(sample->SaveAs(form, dir.File("sample")));
            forms.push_back(zemReadBytes(dir.File("sample")));
        }
        // Six forms make 15 pairs. The view compares them all, the setup window 14, leaving out
        // the pair 3 and 5.
        for (size_t a = 0; a < forms.size(); ++a)
            for (size_t b = a + 1; b < forms.size(); ++b)
                if (road.isView || a != 3 || b != 5)
                    ASSERT_NE(forms[a], forms[b]) << road.name << ": forms " << a << " and " << b;
        for (const Row& row : rows)
        {
            if (!(road.isView ? row.view : row.setup))
                continue;
            SCOPED_TRACE(std::string(road.name) + ": " + row.typed.ToStdString() + " as " + row.type);
            // The dialog wants an index, so the row's type is looked up in this road's own list.
            // The check that follows keeps a type missing from the list from turning into an index
            // past its end.
            const auto type = std::find_if(road.types.begin(), road.types.end(),
                                           [&](const char* t) { return wxString(t) == row.type; });
            ASSERT_NE(type, road.types.end());
            const wxString typed = dir.File(row.typed);
            // Both roads and several rows use the same names, and names differing only in case are
            // one file on some file systems. A file left from an earlier row would make the
            // existence checks meaningless.
            for (const wxString& old : {typed, row.written.empty() ? wxString() : dir.File(row.written)})
                if (!old.empty() && wxFileExists(old))
                    wxRemoveFile(old);
            // The answer runs inside saveAs and reads typed and type by reference, so the helper
            // is made anew for each row, within the scope of both.
            zemDialogAnswer<wxFileDialog> files([&](wxFileDialog& d) {
                zemFillFileDialog(d, typed, int(type - road.types.begin()));
                return wxID_OK;
            });
            zemMessageRecorder boxes;
            road.saveAs();
            if (row.written.empty())
            {
                ASSERT_EQ(1u, boxes.Boxes().size());
                EXPECT_EQ(typed + refusals.at(road.name), boxes.Boxes()[0].message);
                EXPECT_FALSE(wxFileExists(typed));
                continue;
            }
            EXPECT_TRUE(boxes.Boxes().empty());
            const wxString written = dir.File(row.written);
            ASSERT_TRUE(wxFileExists(written));
            const std::vector<unsigned char> bytes = zemReadBytes(written);
            // For PDF only the signature is checked, not the whole content.
            if (row.form == 6)
            {
                ASSERT_GE(bytes.size(), 4u);
                EXPECT_EQ("%PDF", std::string(bytes.begin(), bytes.begin() + 4));
                continue;
            }
            // The report is built again as the save built it: under the same format hint.
            auto& report = reports[{road.name, window->GetFormatHint(), view->GetFormatHint()}];
            if (!report)
                report.reset(road.report());
            ASSERT_TRUE(report->SaveAs(row.form, dir.File("same")));
            EXPECT_EQ(zemReadBytes(dir.File("same")), bytes);
        }
    }
}

TEST_F(zemSetupWindowTest, Close_AConnectedUnitGetsBackTheSetupAsRead)
{
    zemFlowComputerSetupWnd* window = Open(zemSetupTabWnd::MODE_CONNECTED);
    zemSetupData* setup = t->unit->GetSetupData();
    uint32_t size = 0;
    uint8_t* image = setup->BuildImage(&size);
    ASSERT_NE(nullptr, image);
    // The image stands for what was last read from the unit. Store is given a vector holding its
    // own copy of the bytes, so the buffer, which the caller has to release with free, can go
    // straight afterwards.
    t->unit->GetCachedSetup()->Store(std::vector<uint8_t>(image, image + size), 0);
    free(image);
    const int blocks = setup->CountBlocks();

    ASSERT_TRUE(setup->AddBlock(setup->CreateBlock(zemMakeTag("LOGS")))); // an edit not uploaded
    ASSERT_EQ(blocks + 1, setup->CountBlocks());
    // The expectations follow at once, so the setup has to be restored within this call and not in
    // some later event. The window pointer is dead from here on.
    window->Destroy();
    wxString title, text;
    // Checked before the block count, so that a failed reload reports its title and text and not
    // just a wrong number.
    EXPECT_FALSE(setup->GetLastError(&title, &text)) << title << ": " << text;
    EXPECT_EQ(blocks, setup->CountBlocks());
}

TEST_F(zemSetupWindowTest, IdInfo_OpensOneWindowAtATimeAndSaysSoWhenThereIsNone)
{
    zemFlowComputerSetupWnd* window = Open();
    wxCommandEvent none;
    {
        zemMessageRecorder boxes;
        // This part needs no maker to be installed. The maker is shared state, which is why each
        // test that sets one puts null back at the end.
        window->ShowIdInfo(none);
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ("This function is not available in this version.", boxes.Boxes()[0].message);
    }
    g_idWindows.clear();
    zemSetIdInfoWindowMaker(&MakeIdWindow);
    window->ShowIdInfo(none);
    window->ShowIdInfo(none);
    EXPECT_EQ(std::vector<wxString>{"ID Information"}, g_idWindows) << "a second click opens no second window";
    EXPECT_TRUE(window->IsIdWindowOpen());
    wxWindow* shown = nullptr;
    // The setup window gives no access to the ID window, so it is looked for among the
    // application's top-level windows by its type.
    for (wxWindow* top : wxTopLevelWindows)
        if (dynamic_cast<IdWindow*>(top))
            shown = top;
    ASSERT_NE(nullptr, shown);
    EXPECT_TRUE(shown->IsShown());
    // Deleted directly: Destroy on a top-level window puts the deletion off until idle time, and
    // the flag has to be down for the very next line.
    delete shown;
    EXPECT_FALSE(window->IsIdWindowOpen());
    window->ShowIdInfo(none);
    EXPECT_EQ(2u, g_idWindows.size());
    zemSetIdInfoWindowMaker(nullptr);
}

TEST_F(zemSetupWindowTest, Close_AsksToDiscardOnlyWhenTheSetupChangedSinceItWasRead)
{
    // Regression: Close Tab dropped edits without a word, and offline windows
    // asked the same question whether anything had changed or not.
    struct Case
    {
        const char* what;
        std::function<void(zemSetupTabWnd*, zemSetupData*)> act;
        bool asked;
    };
    // The last two cases differ in order: an edit followed by a save leaves nothing to ask about,
    // while a save followed by an edit does. Saving to either setup form therefore sets a new
    // point of comparison.
    const Case cases[] = {
        {"nothing", [](zemSetupTabWnd*, zemSetupData*) {}, false},
        {"a block added",
         [](zemSetupTabWnd*, zemSetupData* setup) { setup->AddBlock(setup->CreateBlock(zemMakeTag("LOGS"))); }, true},
        {"an edit saved to a setup file",
         [this](zemSetupTabWnd* window, zemSetupData* setup) {
             setup->AddBlock(setup->CreateBlock(zemMakeTag("LOGS")));
             ASSERT_TRUE(window->SaveTo(dir.File("saved.t36")));
         },
         false},
        {"an edit saved, then another",
         [this](zemSetupTabWnd* window, zemSetupData* setup) {
             ASSERT_TRUE(window->SaveTo(dir.File("saved.ZEMTXT")));
             setup->AddBlock(setup->CreateBlock(zemMakeTag("LOGS")));
         },
         true},
    };
    for (const Case& c : cases)
    {
        for (int mode : {zemSetupTabWnd::MODE_OFFLINE, zemSetupTabWnd::MODE_CONNECTED})
        {
            zemFlowComputerSetupWnd* window = Open(mode);
            c.act(window, t->unit->GetSetupData());
            // Answering No makes a question visible in the result too: Close and ConfirmDiscard
            // return false when they asked, and true when there was nothing to ask.
            zemMessageRecorder boxes(wxNO);
            EXPECT_EQ(!c.asked, window->Close(false)) << c.what << " mode " << mode;
            EXPECT_EQ(!c.asked, window->ConfirmDiscard()) << c.what << " (Close Tab) mode " << mode;
            const std::vector<zemMessageRecorder::Box> asked = boxes.Boxes();
            // Two boxes, one from Close and one from ConfirmDiscard. Asserted before asked[0] is
            // read.
            ASSERT_EQ(c.asked ? 2u : 0u, asked.size()) << c.what;
            if (!c.asked)
                continue;
            EXPECT_EQ("The setup has changed since it was last read, loaded, saved or uploaded.\nDiscard the changes?",
                      asked[0].message);
            EXPECT_EQ("Discard changes?", asked[0].caption);
            EXPECT_TRUE(asked[0].style & wxYES_NO);
            // The same window is asked once more with the other answer, which must now let it
            // close with the edit still in place.
            boxes.SetAnswer(wxYES);
            EXPECT_TRUE(window->Close(false)) << c.what;
        }
    }
}

TEST_F(zemSetupWindowTest, InnerNotebook_APageChangeInsideARootPageLeavesTheTabAlone)
{
    // Regression: the "Contract Time" sub-tab reached the window's tab handler,
    // which destroyed the page it was clicked in and blanked the folder.
    const zemPageFactory before = zemFindPageFactory("zemIOPage");
    zemRegisterPageFactory("zemIOPage", &InnerBookPage::Create);
    zemFlowComputerSetupWnd* window = Open();
    window->SetSize(600, 400);
    window->Show();
    t->frame->Show();
    wxNotebook* tabs = window->GetNotebook();
    Click(tabs, 1);
    auto* page = dynamic_cast<InnerBookPage*>(window->GetCurrentPage());
    ASSERT_NE(nullptr, page);
    ASSERT_NE(nullptr, page->book);

    for (const wxEventType type : {wxEVT_NOTEBOOK_PAGE_CHANGING, wxEVT_NOTEBOOK_PAGE_CHANGED})
    {
        // New selection 1 and old selection 0 are also valid tabs of the outer notebook. Taken for
        // the window's own event, this would read as a move from "Summary" to "Hardware" and
        // replace the page.
        wxBookCtrlEvent event(type, page->book->GetId(), 1, 0);
        event.SetEventObject(page->book);
        page->book->GetEventHandler()->ProcessEvent(event);
        EXPECT_TRUE(event.IsAllowed());
    }
    // Compared by address: a page destroyed and built again would be of the same type but not the
    // same object the click came from.
    EXPECT_EQ(page, window->GetCurrentPage());
    EXPECT_EQ(window->GetRootRecords()[1], window->GetCurrentRecord());
    EXPECT_EQ(1, tabs->GetSelection());
    zemRegisterPageFactory("zemIOPage", before);
}

TEST_F(zemSetupWindowTest, IdInfo_OpensWhollyOnTheScreen)
{
    // Regression: the ID Information window opened partly below the screen.
    zemFlowComputerSetupWnd* window = Open();
    // Captures nothing, so it can be passed as a plain function. The return type is written out
    // because the body yields an IdWindow pointer.
    zemSetIdInfoWindowMaker([](wxWindow* parent, const wxString& title, zemFlowComputer*, bool* flag) -> wxWindow* {
        auto* tall = new IdWindow(parent, title, flag);
        // The bottom edge would lie at 900 + 3000 = 3900. On a screen 1080 high, moving the window
        // up is not enough; it has to be made smaller as well.
        tall->SetSize(100, 900, 1024, 3000);
        return tall;
    });
    wxCommandEvent none;
    window->ShowIdInfo(none);
    wxWindow* shown = nullptr;
    for (wxWindow* top : wxTopLevelWindows)
        if (dynamic_cast<IdWindow*>(top))
            shown = top;
    ASSERT_NE(nullptr, shown);
    // The client area leaves out task bars and the like, so the window may not reach under them
    // either. Index 0 is the first display.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(area.Contains(shown->GetRect())) << shown->GetRect().y << " " << shown->GetRect().height;
    delete shown;
    zemSetIdInfoWindowMaker(nullptr);
}
