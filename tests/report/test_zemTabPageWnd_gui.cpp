/*
 * Drives a report view through its commands for saving, viewing, printing and closing, with
 * everything outside it replaced. TestPage supplies the report and the save path, zemDialogAnswer
 * answers file dialogs, zemMessageRecorder answers and keeps message boxes, and counters stand in
 * for the PDF viewer and the printer. A command asks the page for its report and then hands it on,
 * so the tests look at the files, the counters and the saving and viewing flags left behind. These
 * replacements must be in place before the command runs.
 */
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "common/plugin/zemMainCallback.h"
#include "report/CPDFBuilder.h"
#include "report/zemReport.h"
#include "report/zemTabPageWnd.h"
#include "zemDialogAnswer.h"
#include "zemFakeMainCallback.h"
#include "zemFileDialogPath.h"
#include "zemTestSupport.h"

namespace
{
// A page that keeps one report and answers the save dialog itself.
class TestPage : public zemTabPageWnd
{
public:
    explicit TestPage(wxWindow* parent) : zemTabPageWnd(nullptr, parent) {}
    ~TestPage() override { zemReport::Delete(report); }
    // Creates the report on the first call and returns the same one later, while builds counts
    // every call. The page keeps ownership, so callers must not delete the result. With noReport
    // set it returns null even if a report exists.
    zemReport* BuildReport() override
    {
        ++builds;
        if (!report && !noReport)
        {
            report = zemReport::Create();
            report->AddText("content");
        }
        return noReport ? nullptr : report;
    }
    // The path given, or the one the user chooses in the view's own dialog.
    wxString ChooseSavePath() override { return askUser ? zemTabPageWnd::ChooseSavePath() : savePath; }

    zemReport* report = nullptr;
    bool noReport = false;
    bool askUser = false;
    int builds = 0;
    wxString savePath;
};

int g_views = 0;
// The opener is passed as a plain function pointer and cannot carry state, so the count is a
// global that the test resets. Returning true reports that the viewer opened.
bool CountView(const wxString&)
{
    ++g_views;
    return true;
}

// The frame is the page's parent and deletes it, and the page deletes its report. Neither may be
// deleted separately.
struct Frame
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "tabs");
    TestPage* page = new TestPage(frame);
    ~Frame() { frame->Destroy(); }
};
} // namespace

TEST(zemTabPageWnd, Create_HiddenWithDefaults)
{
    ZEM_REQUIRE_GUI();
    Frame f;
    EXPECT_FALSE(f.page->IsShown());
    EXPECT_EQ(nullptr, f.page->GetDataSource());
    EXPECT_FALSE(f.page->IsSaving());
    EXPECT_FALSE(f.page->IsViewing());
    EXPECT_EQ(-1, f.page->GetFormatHint());
    EXPECT_TRUE(f.page->Reload());
}

TEST(zemTabPageWnd, SaveAs_FormatHintFlagsAndFile)
{
    ZEM_REQUIRE_GUI();
    zemTempDir dir;
    zemTestClock clock;
    Frame f;
    // Only PDF, RTF and Excel names leave a format hint, whatever their case. The others give -1,
    // yet their files are still written.
    const struct
    {
        const char* name;
        int hint;
    } cases[] = {{"x.PDF", 6}, {"x.rtf", 0}, {"x.Xls", 5}, {"x.html", -1}, {"x.txt", -1}, {"x.csv", -1}};
    wxCommandEvent event;
    for (const auto& c : cases)
    {
        f.page->savePath = dir.File(c.name);
        f.page->SaveAs(event);
        EXPECT_EQ(c.hint, f.page->GetFormatHint()) << c.name;
        EXPECT_TRUE(f.page->IsSaving());
        EXPECT_FALSE(f.page->IsViewing());
        EXPECT_TRUE(wxFileExists(f.page->savePath)) << c.name;
    }
    // No serial number or reference without a data source; the time is the clock's.
    EXPECT_EQ("", f.page->report->GetSerialNumber());
    EXPECT_EQ("", f.page->report->GetReference());
    EXPECT_EQ(clock.Now(), f.page->report->GetTime());
    const std::vector<unsigned char> pdf = zemReadBytes(dir.File("x.PDF"));
    ASSERT_GE(pdf.size(), 4u);
    EXPECT_EQ('%', pdf[0]);

    // Cancel ends the operation before the report is built.
    const int builds = f.page->builds;
    // An empty path is how ChooseSavePath reports a cancelled dialog. The build count stays the
    // same, so the path is asked for before the report is built.
    f.page->savePath.clear();
    f.page->SaveAs(event);
    EXPECT_EQ(builds, f.page->builds);
}

TEST(zemTabPageWnd, ViewAndPrint_SetFlagsAndReuseReport)
{
    ZEM_REQUIRE_GUI();
    zemTempDir dir;
    const wxString old = wxGetCwd();
    // Files written under a relative name now land in the temporary folder.
    ASSERT_TRUE(wxSetWorkingDirectory(dir.Path()));
    zemSetPdfOpeners(&CountView, &CountView);
    zemFakeMainCallback host;
    zemScopedMainCallback scoped(&host);
    g_views = 0;
    Frame f;
    wxCommandEvent event;
    f.page->savePath = dir.File("a.txt");
    f.page->SaveAs(event);
    f.page->ViewReport(event);
    f.page->ViewReport(event);
    EXPECT_EQ(2, g_views);
    EXPECT_TRUE(f.page->IsViewing());
    EXPECT_FALSE(f.page->IsSaving());
    // Saving turns the flags round again, so the checks after PrintReport show that printing sets
    // them itself and does not just keep what ViewReport left.
    f.page->SaveAs(event);
    f.page->PrintReport(event);
    EXPECT_EQ(1, host.printed);
    EXPECT_TRUE(f.page->IsViewing());
    EXPECT_FALSE(f.page->IsSaving());

    // BuildReport now returns null, and both commands must stop before the viewer or the printer
    // is called.
    f.page->noReport = true;
    f.page->ViewReport(event);
    f.page->PrintReport(event);
    EXPECT_EQ(2, g_views);
    EXPECT_EQ(1, host.printed);
    // The openers and the working directory belong to the whole process, so they are put back for
    // the tests that follow.
    zemSetPdfOpeners(nullptr, nullptr);
    wxSetWorkingDirectory(old);
}

TEST(zemTabPageWnd, CloseView_AsksOnceUnlessForced)
{
    ZEM_REQUIRE_GUI();
    Frame f;
    zemMessageRecorder boxes(wxNO);
    // The recorder answers No, so the view stays open and Close returns false.
    EXPECT_FALSE(f.page->Close(false));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Are you sure you wish to close this view?", boxes.Boxes()[0].message);
    EXPECT_EQ("Confirm...", boxes.Boxes()[0].caption);
    EXPECT_TRUE(boxes.Boxes()[0].style & wxYES_NO);

    boxes.SetAnswer(wxYES);
    EXPECT_TRUE(f.page->Close(false));
    EXPECT_EQ(2u, boxes.Boxes().size());
    // A forced close does not ask, so the number of boxes stays at 2.
    EXPECT_TRUE(f.page->Close(true));
    EXPECT_EQ(2u, boxes.Boxes().size());
}

TEST(zemTabPageWnd, ChildFocus_Remembered)
{
    ZEM_REQUIRE_GUI();
    Frame f;
    auto* text = new wxTextCtrl(f.page, wxID_ANY);
    wxChildFocusEvent event(text);
    // Sent straight to the handler, so the test does not depend on the window system really giving
    // the control the focus.
    f.page->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(text, f.page->GetLastFocusedChild());
}

// "Save as..." of a view: the name typed and the file type chosen in the
// dialog, and what is written under which name. A format by its code:
// 0 RTF, 1 HTML, 2 text, 4 CSV, 5 Excel, 6 PDF; -1 nothing is written.
TEST(zemTabPageWnd, SaveAs_TheChosenTypeAndTheTypedNameDecideTheFile)
{
    ZEM_REQUIRE_GUI();
    zemTempDir dir;
    zemTestClock clock;
    Frame f;
    TestPage* page = f.page;
    page->askUser = true;
    // The dialog's entries: 0 PDF, 1 HTML, 2 RTF, 3 Text, 4 Excel, 5 CSV.
    const struct
    {
        // A known extension in the typed name wins over the chosen type: report.pdf with Text is
        // still a PDF. Without one the type's extension is added, and a final "." counts as none.
        // An unknown extension is refused. Only the file name is looked at, so the "." in v1.2
        // does not matter.
        const char* typed;
        int filter;
        const char* written; // the file's name, empty for none
        int format;
        bool told; // a box says why nothing was written
    } cases[] = {
        // Regression: a bare name or an unknown extension was written as
        // plain text under the name typed, without a word.
        {"report", 0, "report.pdf", 6, false},           {"report", 4, "report.xls", 5, false},
        {"report", 1, "report.htm", 1, false},           {"report", 5, "report.csv", 4, false},
        {"report.", 2, "report.rtf", 0, false},          {"notes.doc", 0, "", -1, true},
        {"report.pdf", 3, "report.pdf", 6, false},       {"REPORT.XLS", 0, "REPORT.XLS", 5, false},
        {"v1.2/report", 0, "v1.2/report.pdf", 6, false}, {"report.text", 3, "", -1, true},
    };
    const auto at = [&](const wxString& name) { return dir.Path() + "/" + name; };
    wxMkdir(dir.Path() + "/v1.2");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(c.filter));
        // Several rows write the same name, such as report.pdf. A file left by an earlier row
        // could pass for this row's result or bring up the question about replacing it.
        for (const wxString& old : {c.typed, c.written})
            if (!old.empty() && wxFileExists(at(old)))
                wxRemoveFile(at(old));
        // Answers the real dialog for this row: it fills in the name and the type and returns OK.
        // It has to exist before SaveAs opens the dialog.
        zemDialogAnswer<wxFileDialog> files([&](wxFileDialog& d) {
            zemFillFileDialog(d, at(c.typed), c.filter);
            return wxID_OK;
        });
        zemMessageRecorder boxes;
        wxCommandEvent event;
        page->SaveAs(event);
        EXPECT_EQ(c.told, !boxes.Boxes().empty());
        // For a refused name there must be no file under it and exactly one box that lists the
        // endings allowed.
        if (!*c.written)
        {
            EXPECT_FALSE(wxFileExists(at(c.typed)));
            ASSERT_EQ(1u, boxes.Boxes().size());
            EXPECT_EQ(at(c.typed) +
                          " was not saved: choose a file type, or end the name with .pdf, .htm, .html, .rtf, .txt, "
                          ".xls, .csv or .tab.",
                      boxes.Boxes()[0].message);
            EXPECT_EQ("Error", boxes.Boxes()[0].caption);
            continue;
        }
        const wxString written = at(c.written);
        ASSERT_TRUE(wxFileExists(written));
        const std::vector<unsigned char> bytes = zemReadBytes(written);
        // A PDF is checked only by its first four bytes; the other formats are compared whole
        // below.
        if (c.format == 6)
        {
            ASSERT_GE(bytes.size(), 4u);
            EXPECT_EQ("%PDF", std::string(bytes.begin(), bytes.begin() + 4));
            continue;
        }
        // This name has no extension, so the format comes from the code passed in. Equal bytes
        // then prove which format the view chose.
        const wxString same = dir.File("same");
        ASSERT_TRUE(page->report->SaveAs(c.format, same));
        EXPECT_EQ(zemReadBytes(same), bytes);
    }

    // The dialog asked about the name typed: the completed one is asked about
    // before it is replaced, and No keeps it.
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    zemWriteBytes(at("kept.pdf"), old);
    // No comes first and leaves the old file in place, so the Yes round has something to replace.
    for (int answer : {wxNO, wxYES})
    {
        zemDialogAnswer<wxFileDialog> files([&](wxFileDialog& d) {
            zemFillFileDialog(d, at("kept"), 0);
            return wxID_OK;
        });
        zemMessageRecorder boxes(answer);
        wxCommandEvent event;
        page->SaveAs(event);
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ(at("kept.pdf") + " already exists.\nDo you want to replace it?", boxes.Boxes()[0].message);
        // Covers both answers: after No the old bytes must still be there, after Yes they must
        // not.
        EXPECT_EQ(answer == wxNO, zemReadBytes(at("kept.pdf")) == old);
    }
}
