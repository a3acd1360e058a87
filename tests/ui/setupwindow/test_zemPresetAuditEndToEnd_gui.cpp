// The real program with the real plug-in against the simulated unit: a preset
// edit reaches the unit with its id-change audit record, whatever the user
// does between the edit and the Upload that sends it.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/threads/zemProgressWindow.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "pages/logging/zemPresetCounterPage.h"
#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/page/zemPageList.h"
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
        setup->transferLists.clear();
    }
    // How often the unit's counter was set (the id transfer lists' writes).
    int CounterSets(zemIdType* counter)
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        int sets = 0;
        for (const std::vector<uint8_t>& list : setup->transferLists)
            for (size_t at = 8; at + 87 <= list.size(); at += 87)
                sets += list[at] == 'W' && (uint16_t(list[at + 1] << 8) | list[at + 2]) == counter->GetIdNumber();
        return sets;
    }
    // The counter preset page of Stream 1, shown as the user opens it; null
    // when it cannot be.
    zemPresetCounterPage* ShowPresetCounters(zemSetupTabWnd* setupWnd)
    {
        auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
        if (!book || !ClickTab(book, "Stream 1"))
            return nullptr;
        Settle();
        for (zemPageClassInfo* info : setupWnd->GetPageInfos())
            if (info->GetTitle() == "Preset Counters")
            {
                setupWnd->SelectPage(info);
                Settle();
            }
        return ShownPresetCounters(setupWnd);
    }
    static zemPresetCounterPage* ShownPresetCounters(zemSetupTabWnd* setupWnd)
    {
        auto* folder = dynamic_cast<zemPageWithList*>(setupWnd->GetCurrentPage());
        return folder ? dynamic_cast<zemPresetCounterPage*>(folder->GetChildPage()) : nullptr;
    }
    static const zemPresetCounterPage::Row* RowOf(zemPresetCounterPage* page, zemIdType* counter)
    {
        if (!page)
            return nullptr;
        for (const zemPresetCounterPage::Row& row : page->GetPageRows())
            if (row.counter.id == counter)
                return &row;
        return nullptr;
    }
    // Whether the setup's counter preset table marks the counter's preset.
    static bool PresetMarked(zemFlowComputer* unit, zemIdType* counter)
    {
        for (zemSetupBlock* block : unit->GetSetupData()->FindBlocks({zemMakeTag("ADDD")}))
        {
            auto* table = dynamic_cast<zemAdditionalDataBlock*>(block);
            if (!table || !table->IsCounterPresetTable())
                continue;
            for (size_t i = 0; i < table->GetPresetCount(); ++i)
                if (table->GetPresetId(i) == counter)
                    return table->IsPresetPending(i);
        }
        return false;
    }
};
} // namespace

// Every road that builds an image of the setup, or may, between a preset edit
// and the Upload after it, taken from Stream 1's counter preset page with a
// counter's preset ticked there: the edit's records the unit takes on the
// road and at that next Upload, how often the unit sets the counter, and
// whether the page shows the tick the setup holds.
TEST_F(zemPresetAuditEndToEnd, EveryRoadThatBuildsAnImage_LeavesTheEditsRecordToTheUploadThatSendsIt)
{
    enum Road
    {
        UPLOAD,
        UPLOAD_FAILS,        // the unit cannot store the image
        ABORT_SENDING,       // the user aborts while the image goes
        ABORT_STORING,       // ... while the unit has not stored it yet
        ABORT_ACTIVATING,    // ... once the unit has stored it
        SAVE_FILE,           // Save as, a setup file
        SAVE_REPORT,         // Save as, a report: what print and preview build
        IMPORT_CANCELLED,    // the import dialog opened and cancelled
        IMPORT_NOTHING_OK,   // ... and OK with nothing chosen
        LOST_ACTIVATING,     // the unit lost once it has stored the image
        ABORT_PRESETTING,    // the user aborts while the counters are preset
        LOST_PRESETTING,     // the unit lost while the counters are preset
        ABORT_AUDITING,      // the user aborts as the audit entries go
        LOST_AUDITING,       // the unit lost as the audit entries go
        LOST_AFTER_AUDITING, // ... once it took them
    };
    // Regression: every image built made the edit the stored value, so the
    // Upload after a failed or aborted one, or after the import dialog, sent
    // the edit without its record; an Upload stopped once the unit stored the
    // image never sent the records of what the unit then held.
    // A counter preset is ticked beside the edit: how often the unit's counter
    // was set, and its records, on the road and at the next Upload, which
    // runs with the window kept or after Close Tab discarded the edits and
    // Read Setup read the unit again.
    const struct
    {
        Road road;
        bool discard;
        const char* what;
        int atRoad, atNextUpload;
        int counterSetAtRoad, counterSetNext;
        int counterRecordsAtRoad, counterRecordsNext;
        bool ticked; // the page shows the preset ticked after the road
        bool marked; // the setup marks it
    } cases[] = {
        {UPLOAD, false, "Upload", 1, 0, 1, 0, 1, 0, false, false},
        // Once the image's last part has gone the unit may store it: the
        // records of the change are owed until the unit takes them. Stopped
        // before the unit's store was confirmed, the slots stay changed, and
        // a kept window's next Upload sends their records beside.
        {UPLOAD_FAILS, false, "an Upload the unit fails", 0, 2, 0, 1, 0, 1, true, true},
        {ABORT_SENDING, false, "an Upload aborted while sending", 0, 2, 0, 1, 0, 1, true, true},
        {ABORT_STORING, false, "an Upload aborted before the unit stored it", 0, 2, 0, 1, 0, 1, true, true},
        // The unit holds the edit; the discard took the tick.
        {ABORT_STORING, true, "an Upload aborted before the unit stored it, then discarded", 0, 1, 0, 0, 0, 0, true,
         true},
        // Confirmed, the store makes the sent setup the reference.
        {ABORT_ACTIVATING, false, "an Upload aborted once the unit stored it", 0, 1, 0, 1, 0, 1, true, true},
        // Saved without the tool, the tick is the page's own yet: the setup
        // takes it as the page is left (the tool's Save leaves it first).
        {SAVE_FILE, false, "Save as a setup file", 0, 1, 0, 1, 0, 1, true, false},
        {SAVE_REPORT, false, "Save as a report", 0, 1, 0, 1, 0, 1, true, true},
        {IMPORT_CANCELLED, false, "Import, cancelled", 0, 1, 0, 1, 0, 1, true, true},
        {IMPORT_NOTHING_OK, false, "Import, OK with nothing chosen", 0, 1, 0, 1, 0, 1, true, true},
        {LOST_ACTIVATING, false, "an Upload that loses the unit once it stored it", 0, 1, 0, 1, 0, 1, true, true},
        {ABORT_PRESETTING, false, "an Upload aborted while presetting", 0, 1, 0, 1, 0, 1, true, true},
        // Once the presets' list went the unit may have set the counter: its
        // mark goes, on the page shown too, and its record is owed; the
        // audit entries after it go over a new connection and take it.
        {LOST_PRESETTING, false, "an Upload that loses the unit while presetting", 1, 0, 0, 0, 1, 0, false, false},
        {ABORT_AUDITING, false, "an Upload aborted as the audit entries go", 0, 1, 1, 0, 0, 1, false, false},
        {LOST_AUDITING, false, "an Upload that loses the unit as the audit entries go", 0, 1, 1, 0, 0, 1, false, false},
        // The unit took the entries before it was lost: none goes twice.
        {LOST_AFTER_AUDITING, false, "an Upload that loses the unit once it took the entries", 1, 0, 1, 0, 1, 0, false,
         false},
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
        // The counter's preset, ticked on its page, which stays shown.
        zemIdType* counter = unit->GetIdManager()->FindByName("id_sbv_metric_ctr_pos_nV_line", false);
        ASSERT_NE(nullptr, counter);
        const zemPresetCounterPage::Row* row = RowOf(ShowPresetCounters(setupWnd), counter);
        ASSERT_TRUE(row && row->value && row->set);
        row->value->ChangeValue("4321");
        row->set->SetValue(true);
        {
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            setup->counters[std::make_pair(counter->GetIdNumber(), uint16_t(0))] = 1000.0;
        }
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
        case LOST_ACTIVATING:
            sim.InjectFault({"RA", zemSimUnit::FaultKind::CloseSocket, 0, 1});
            break;
        case ABORT_PRESETTING:
            sim.InjectFault({"XC", zemSimUnit::FaultKind::Stall, 0, 1});
            abortAt = "Presetting Counters...";
            break;
        case LOST_PRESETTING:
            sim.InjectFault({"XC", zemSimUnit::FaultKind::CloseSocket, 0, 1, 1});
            break;
        case ABORT_AUDITING:
            sim.InjectFault({"Ap", zemSimUnit::FaultKind::Stall, 0, 1});
            abortAt = "Making Audit Entries...";
            break;
        case LOST_AUDITING:
            sim.InjectFault({"Ap", zemSimUnit::FaultKind::CloseSocket, 0, 1});
            break;
        case LOST_AFTER_AUDITING:
            sim.InjectFault({"MQ", zemSimUnit::FaultKind::CloseSocket, 0, 1, 0, "Ap"});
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
        EXPECT_EQ(c.counterSetAtRoad, CounterSets(counter)) << "on the road";
        EXPECT_EQ(c.counterRecordsAtRoad, RecordsOf(counter->GetIdNumber())) << "on the road";
        setupWnd = SetupWindow(window);
        ASSERT_NE(nullptr, setupWnd);
        // The import builds the tabs again: the user opens the page anew.
        zemPresetCounterPage* shown = ShownPresetCounters(setupWnd);
        row = RowOf(shown ? shown : ShowPresetCounters(setupWnd), counter);
        ASSERT_TRUE(row && row->set);
        EXPECT_EQ(c.ticked, row->set->GetValue()) << "the page shown";
        EXPECT_EQ(c.marked, PresetMarked(unit, counter)) << "the setup";

        ForgetRecords();
        answers.messagesShown.clear();
        if (c.discard)
        {
            answers.messageAnswer = wxID_YES;
            setupWnd = CloseAndReadAgain();
            answers.messageAnswer = wxID_OK;
            ASSERT_NE(nullptr, setupWnd);
            ForgetRecords();
        }
        Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
        Settle();
        EXPECT_EQ(c.atNextUpload, RecordsOf(number)) << "at the next Upload";
        EXPECT_EQ(c.counterSetNext, CounterSets(counter)) << "at the next Upload";
        EXPECT_EQ(c.counterRecordsNext, RecordsOf(counter->GetIdNumber())) << "at the next Upload";

        // The next case reads the unit afresh.
        answers.messageAnswer = wxID_YES;
        Tool(window, zemID_TOOL_CLOSE_TAB);
        ASSERT_EQ(nullptr, SetupWindow(window));
        answers.messageAnswer = wxID_OK;
        answers.messagesShown.clear();
    }
    roads.Unregister();
}
