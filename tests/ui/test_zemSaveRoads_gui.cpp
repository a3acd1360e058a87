#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <wx/filedlg.h>
#include <wx/filename.h>

#include "common/plugin/zemRWBuffer.h"
#include "common/threads/zemProgressWindow.h"
#include "pages/general/zemLanguagePage.h"
#include "report/zemReport.h"
#include "report/zemTabPageWnd.h"
#include "ui/idwidgets/zemIDFilterDlg.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "views/zemRAWCellDialog.h"
#include "views/zemSDCardDialog.h"
#include "zemDialogAnswer.h"
#include "zemEmuConfigHostStandIn.h"
#include "zemFileDialogPath.h"
#include "zemGeneralPagesFixture.h"
#include "zemReportViewStandIn.h"

namespace
{

// A progress window's worker that is never run.
class IdleWorker : public zemProgressThread
{
public:
    ExitCode Work() override { return nullptr; }
};

// The emulation window over one emulated R/W buffer.
class EmulationHost : public zemEmuConfigHostStandIn
{
public:
    EmulationHost()
    {
        zemCustomCalcEmuRWBuffer buffer;
        buffer.bufferName = "Tank";
        buffer.bufferNumber = 3;
        buffer.referenceCount = 1;
        buffer.columns = {{"Level", 1}};
        buffer.initialValues = {{1.5, 2.25}};
        buffer.usedValues = {{0, 0}};
        testMode.EmulatedRWBuffers().push_back(buffer);
    }
};

void Press(wxWindow* window, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

class zemSaveRoadsTest : public zemGeneralPagesFixture
{
};
} // namespace

// Every road that saves under a name the user picks in a save dialog, the
// name a symbolic link: to a file, into a folder that is not there, and one
// of a loop of links. A link is written where it points and stays a link; a
// name that cannot be written there is refused with a message.
TEST_F(zemSaveRoadsTest, EveryRoadThatSavesUnderAPickedName_WritesWhereALinkPoints)
{
    zemTempDir dir;
    // Each road's window is made once, on the road's first save.
    zemFlowComputerSetupWnd* setupWindow = nullptr;
    IdleWorker worker;
    std::unique_ptr<zemProgressWindow> progress;
    zemIDFilterDlg* idWindow = nullptr;
    bool idWindowOpen = false;
    zemRWBuffer buffer(4, "Batches", 8, 1, 1, 8, 0);
    buffer.SetColumns({{"tag", "", ZEM_RW_RAW, 8}});
    const std::vector<uint8_t> raw = {'r', 'a', 'w', 0, 0, 0, 0, 0};
    buffer.SetData(raw.data());
    std::unique_ptr<zemRAWCellViewEditDlg> rawCell;
    zemLanguagePage* translation = nullptr;
    EmulationHost emulation;
    bool emulationOpen = false;
    zemCustomCalcEmuConfig* emulationWindow = nullptr;
    struct Road
    {
        const char* name;
        const char* extension;
        std::function<void()> save;   // runs the road; the save dialog is answered
        std::function<wxString()> to; // where the road will write, for a road that only keeps the name
    };
    auto* view = new zemReportViewStandIn(t->frame);
    zemSDCardDialog* card = nullptr;
    const Road roads[] = {
        {"a view's Save as",
         "htm",
         [&] {
             wxCommandEvent event;
             view->SaveAs(event);
         },
         {}},
        {"the setup window's Save as",
         "t36",
         [&] {
             if (!setupWindow)
                 setupWindow = new zemFlowComputerSetupWnd(t->unit, zemSetupTabWnd::MODE_OFFLINE, t->frame);
             wxCommandEvent event;
             setupWindow->SaveAs(event);
         },
         {}},
        {"the progress window's Save messages",
         "txt",
         [&] {
             if (!progress)
                 progress.reset(new zemProgressWindow(t->frame, wxID_ANY, "lines", &worker, 0x0F));
             wxCommandEvent event(wxEVT_MENU, ZEM_ID_PROGRESS_SAVE);
             progress->GetEventHandler()->ProcessEvent(event);
         },
         {}},
        {"the ID list's Save",
         "tsv",
         [&] {
             if (!idWindow)
                 idWindow = new zemIDFilterDlg(t->frame, wxID_ANY, "ID Information", t->unit, &idWindowOpen);
             idWindow->SaveList(idWindow->GetColumns(), true, false, false);
         },
         {}},
        {"the RAW cell's Export",
         "bin",
         [&] {
             if (!rawCell)
                 rawCell.reset(new zemRAWCellViewEditDlg(t->frame, &buffer, 0, 0));
             Press(rawCell.get(), 6003);
         },
         {}},
        {"the translation's Export",
         "csv",
         [&] {
             if (!translation)
                 translation = Host<zemLanguagePage>(6, "zemLanguagePage", "Translation");
             Press(translation, zemLanguagePage::ID_EXPORT);
         },
         {}},
        {"the emulation window's Export",
         "tsv",
         [&] {
             if (!emulationWindow)
             {
                 emulationWindow = zemCustomCalcEmuConfig::Toggle(t->frame, &emulation, &emulationOpen, nullptr);
                 Press(emulationWindow, zemCustomCalcEmuConfig::ID_RW_BUFFERS);
             }
             Press(emulationWindow, zemCustomCalcEmuConfig::ID_RW_EXPORT);
         },
         {}},
        // A dialog of its own each time: it keeps the last name chosen.
        {"the SD card's backup file", "zip",
         [&] {
             card = new zemSDCardDialog(t->frame);
             Press(card, zemSDCardDialog::ID_BACKUP_OUTPUT);
         },
         [&] {
             const wxString to = card->GetOptions().backupToWrite;
             card->Destroy();
             return to;
         }},
    };
    struct Case
    {
        const char* what;
        std::function<void(const wxString& picked, const wxString& target)> make;
        bool written;        // the target holds the road's bytes afterwards
        bool refused;        // a box says why nothing was written
        bool toldOnChoosing; // a road that keeps the name says so as it is chosen
        const char* kept;    // the name such a road keeps: "target", "gone" or ""
    };
    const Case cases[] = {
        // Regression: the link was replaced by a plain file, the file it
        // pointed to kept its old contents, and the save said it succeeded.
        {"a link to a file",
         [](const wxString& picked, const wxString& target) {
             zemWriteBytes(target, {'o', 'l', 'd'});
             ASSERT_EQ(0, ::symlink(target.fn_str(), picked.fn_str()));
         },
         true, false, false, "target"},
        {"a link into a folder that is not there",
         [](const wxString& picked, const wxString& target) {
             ASSERT_EQ(0, ::symlink((target + ".gone/target").fn_str(), picked.fn_str()));
         },
         false, true, false, "gone"},
        {"a link of a loop",
         [](const wxString& picked, const wxString&) {
             ASSERT_EQ(0, ::symlink((picked + ".other").fn_str(), picked.fn_str()));
             ASSERT_EQ(0, ::symlink(picked.fn_str(), (picked + ".other").fn_str()));
         },
         false, true, true, ""},
    };
    int n = 0;
    for (const Road& road : roads)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(road.name) + ", " + c.what);
            const wxString folder = dir.Path() + wxString::Format("/%d", ++n);
            ASSERT_TRUE(wxMkdir(folder));
            ASSERT_TRUE(wxMkdir(folder + "/real"));
            const wxString picked = folder + "/picked." + road.extension;
            const wxString target = folder + "/real/target." + road.extension;
            c.make(picked, target);
            const std::string link = zemWhatIsAt(picked), before = zemWhatIsAt(target);
            zemDialogAnswer<wxFileDialog> files([&](wxFileDialog& d) {
                zemFillFileDialog(d, picked);
                return wxID_OK;
            });
            // Yes to a question on the way (the translation's "the built-in texts?").
            zemMessageRecorder boxes(wxYES);
            road.save();
            size_t told = 0;
            for (const auto& box : boxes.Boxes())
                told += (box.style & wxYES_NO) ? 0 : 1;
            ASSERT_EQ(1u, files.titles.size()) << "the save dialog";
            if (road.to)
            {
                // The name kept is where the run writes.
                const std::string kept = c.kept;
                EXPECT_EQ(kept == "target" ? target : kept == "gone" ? target + ".gone/target" : wxString(), road.to());
                EXPECT_EQ(c.toldOnChoosing ? 1u : 0u, told);
                continue;
            }
            EXPECT_EQ(c.refused ? 1u : 0u, told);
            EXPECT_EQ(link, zemWhatIsAt(picked)) << "the link stays";
            EXPECT_EQ(c.written, zemWhatIsAt(target) != before) << zemWhatIsAt(target);
        }
    // They go while the flags they clear as they go are there.
    for (wxWindow* window : std::vector<wxWindow*>{setupWindow, idWindow, emulationWindow})
        if (window)
            window->Destroy();
    wxTheApp->ProcessIdle();
}
