// The real program with the real plug-in against the simulated unit: a preset
// edit reaches the unit with its id-change audit record, whatever the user
// does between the edit and the Upload that sends it.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <wx/modalhook.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/threads/zemProgressWindow.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "zemProgressWindowDriver.h"
#include "zemReadSetupEndToEnd.h"

namespace
{
using namespace zemSetupWindowDriver;

uint32_t PresetAuditBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The id-change records (code 4) of the id in the audit entries the unit took.
int IdChangeRecordsOf(const std::vector<std::vector<uint8_t>>& batches, uint16_t idNumber)
{
    int count = 0;
    for (const std::vector<uint8_t>& batch : batches)
        for (size_t at = 0; at + 8 <= batch.size();)
        {
            const uint32_t code = PresetAuditBE32(&batch[at]), size = PresetAuditBE32(&batch[at + 4]);
            if (code == 4 && size >= 4 && at + 12 <= batch.size() &&
                (uint16_t(batch[at + 8] << 8) | batch[at + 9]) == idNumber)
                ++count;
            at += 8 + size;
        }
    return count;
}

// Answers the import dialog with Cancel or OK, and the print selection with
// every part it offers. The plug-in's dialogs are known by their titles.
class PresetRoadAnswers : public wxModalDialogHook
{
public:
    int importAnswer = wxID_CANCEL;
    int imports = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dialog->GetTitle() == "Import...")
        {
            ++imports;
            return importAnswer;
        }
        if (dialog->GetTitle() == "Select parts to save...")
            return wxID_OK;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class zemPresetAuditEndToEnd : public zemReadSetupEndToEnd
{
protected:
    int RecordsOf(uint16_t idNumber)
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        return IdChangeRecordsOf(setup->auditBatches, idNumber);
    }
    void ForgetRecords()
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        setup->auditBatches.clear();
    }
};
} // namespace

// Every road that builds an image of the setup, or may, between a preset edit
// and the Upload after it: the edit's records the unit takes on the road and
// at that next Upload.
TEST_F(zemPresetAuditEndToEnd, EveryRoadThatBuildsAnImage_LeavesTheEditsRecordToTheUploadThatSendsIt)
{
    enum Road
    {
        UPLOAD,
        UPLOAD_FAILS,      // the unit cannot store the image
        ABORT_SENDING,     // the user aborts while the image goes
        ABORT_STORING,     // ... while the unit has not stored it yet
        ABORT_ACTIVATING,  // ... once the unit has stored it
        SAVE_FILE,         // Save as, a setup file
        SAVE_REPORT,       // Save as, a report: what print and preview build
        IMPORT_CANCELLED,  // the import dialog opened and cancelled
        IMPORT_NOTHING_OK, // ... and OK with nothing chosen
    };
    // Regression: every image built made the edit the stored value, so the
    // Upload after a failed or aborted one, or after the import dialog, sent
    // the edit without its record.
    const struct
    {
        Road road;
        const char* what;
        int atRoad, atNextUpload;
    } cases[] = {
        {UPLOAD, "Upload", 1, 0},
        {UPLOAD_FAILS, "an Upload the unit fails", 0, 1},
        {ABORT_SENDING, "an Upload aborted while sending", 0, 1},
        {ABORT_STORING, "an Upload aborted before the unit stored it", 0, 1},
        // The unit holds the edit; the run sends no audit entries after an
        // abort, and the next Upload finds nothing to send.
        {ABORT_ACTIVATING, "an Upload aborted once the unit stored it", 0, 0},
        {SAVE_FILE, "Save as a setup file", 0, 1},
        {SAVE_REPORT, "Save as a report", 0, 1},
        {IMPORT_CANCELLED, "Import, cancelled", 0, 1},
        {IMPORT_NOTHING_OK, "Import, OK with nothing chosen", 0, 1},
    };
    PresetRoadAnswers roads;
    roads.Register();
    bool abortNow = false;
    wxString abortAt;
    zemProgressWindowDriver progress([&](zemProgressWindow& w) {
        if (zemProgressEnded(w))
        {
            zemPressProgressButton(w);
            return false;
        }
        if (w.GetAbortButton() &&
            (abortNow || (!abortAt.empty() && w.GetStatusLabel()->GetLabel().StartsWith(abortAt))))
        {
            abortNow = false;
            abortAt.clear();
            zemPressProgressButton(w);
        }
        return true;
    });
    zemTempDir dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        setup->StoreImage(DefaultSetupImage());
        zemSetupTabWnd* setupWnd = ReadSetup();
        ASSERT_NE(nullptr, setupWnd) << LastText();
        zemFlowComputer* unit = setupWnd->GetUnit();
        zemIdType* id = unit->GetIdManager()->FindByName("id_spv_pressure_keypad", false);
        ASSERT_NE(nullptr, id);
        const uint16_t number = id->GetIdNumber();
        id->GetValue()->SetDouble(id->GetValue()->GetDouble() + 1.5);
        ForgetRecords();
        answers.messagesShown.clear();

        switch (c.road)
        {
        case UPLOAD:
            break;
        case UPLOAD_FAILS:
            setup->writeStatus = 7;
            break;
        case ABORT_SENDING:
            sim.InjectFault({"Mw", zemSimUnit::FaultKind::Stall, 0, 1});
            setup->onRequest = [&](const std::string& code, const std::vector<uint8_t>&) {
                if (code == "MW")
                    abortNow = true;
            };
            break;
        case ABORT_STORING:
            setup->writeNeverEnds = true;
            abortAt = "Waiting for write to complete...";
            break;
        case ABORT_ACTIVATING:
            setup->activationNeverEnds = true;
            abortAt = "Activating Modules...";
            break;
        default:
            break;
        }
        switch (c.road)
        {
        case SAVE_FILE:
            EXPECT_TRUE(setupWnd->SaveTo(dir.File("setup.t36")));
            break;
        case SAVE_REPORT:
            EXPECT_TRUE(setupWnd->SaveTo(dir.File("setup.rtf")));
            break;
        case IMPORT_CANCELLED:
        case IMPORT_NOTHING_OK:
            roads.importAnswer = c.road == IMPORT_CANCELLED ? wxID_CANCEL : wxID_OK;
            Tool(window, zemSetupTabWnd::ID_TOOL_IMPORT);
            EXPECT_EQ(1, roads.imports);
            roads.imports = 0;
            break;
        default:
            Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
            break;
        }
        Settle();
        setup->onRequest = nullptr;
        sim.ClearFaults();
        setup->writeStatus = 5;
        setup->writeNeverEnds = false;
        setup->activationNeverEnds = false;
        abortNow = false;
        abortAt.clear();
        EXPECT_EQ(c.atRoad, RecordsOf(number)) << "on the road";

        ForgetRecords();
        answers.messagesShown.clear();
        setupWnd = SetupWindow(window);
        ASSERT_NE(nullptr, setupWnd);
        Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
        Settle();
        EXPECT_EQ(c.atNextUpload, RecordsOf(number)) << "at the next Upload";

        // The next case reads the unit afresh.
        answers.messageAnswer = wxID_YES;
        Tool(window, zemID_TOOL_CLOSE_TAB);
        ASSERT_EQ(nullptr, SetupWindow(window));
        answers.messageAnswer = wxID_OK;
        answers.messagesShown.clear();
    }
    roads.Unregister();
}
