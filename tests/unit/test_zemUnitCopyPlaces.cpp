// What the record tools take for the unit's logs, buffers and id reports
// while the setup window holds edits not uploaded. Every tool reads the
// setup first; that read keeps each block whose checksum the unit still
// has, edited or not.
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "unit/zemDataReports.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemLogDataReader.h"
#include "unit/zemRWBufferAccess.h"

namespace zemUnitCopyPlacesTest
{
struct Releaser
{
    void operator()(zemFlowComputer* unit) const { unit->Release(); }
};

constexpr uint32_t TAG_LOGS = zemMakeTag("LOGS");
constexpr uint32_t TAG_RWBF = zemMakeTag("RWBF");
constexpr uint32_t TAG_ACTD = zemMakeTag("ACTD");

// A unit whose setup holds the log "Hourly" (log 0, ids 1 and 2), the
// buffer "Gains" (buffer 3, written from level 50) and the id report
// "Flows" (id 1), as read from it.
class UnitCopy
{
public:
    UnitCopy()
    {
        zemSetupData onUnit(unit.get());
        auto* log = dynamic_cast<zemLogBlock*>(onUnit.CreateBlock(TAG_LOGS));
        EXPECT_TRUE(log && onUnit.AddBlock(log));
        log->setupName = "Hourly";
        log->reference = 0;
        log->ids = {zemIdReference(1, 0), zemIdReference(2, 0)};
        auto* buffer = dynamic_cast<zemBuffersBlock*>(onUnit.CreateBlock(TAG_RWBF));
        EXPECT_TRUE(buffer && onUnit.AddBlock(buffer));
        buffer->SetBufferName("Gains");
        buffer->SetBufferNumber(3);
        buffer->SetWriteAccess(50);
        auto* report = dynamic_cast<zemActiveDataReportBlock*>(onUnit.CreateBlock(TAG_ACTD));
        EXPECT_TRUE(report && onUnit.AddBlock(report));
        report->setupName = "Flows";
        report->ids = {zemIdReference(1, 0)};
        uint32_t size = 0;
        uint8_t* built = onUnit.BuildImage(&size);
        EXPECT_TRUE(built);
        image.assign(built, built + size);
        free(built);
        ReadFromUnit();
        EXPECT_TRUE(Setup().FindBlock(TAG_LOGS));
    }
    zemSetupData& Setup() { return *unit->GetSetupData(); }
    // A tool's read of the unit, which holds the image it was last sent.
    void ReadFromUnit() { Setup().ReadTheSetup(image.data(), image.size(), false); }
    // The setup sent and stored.
    void Upload()
    {
        uint32_t size = 0;
        uint8_t* built = Setup().BuildImage(&size);
        ASSERT_TRUE(built);
        image.assign(built, built + size);
        free(built);
        Setup().RefreshAfterStore();
    }
    template <class B> B* First(uint32_t tag) { return dynamic_cast<B*>(Setup().FindBlock(tag)); }
    template <class B> B* Add(uint32_t tag)
    {
        auto* block = dynamic_cast<B*>(Setup().CreateBlock(tag));
        EXPECT_TRUE(block && Setup().AddBlock(block));
        return block;
    }
    void Remove(uint32_t tag)
    {
        zemSetupBlock* block = Setup().FindBlock(tag);
        Setup().RemoveBlock(block);
        delete block;
    }

    // What each tool takes, as text.
    std::string Logs()
    {
        std::string text;
        for (const zemLogDefinition& d : unit->GetLogDefinitions())
        {
            text += wxString::Format("%s %u:", d.name, unsigned(d.logNumber)).utf8_string();
            for (zemIdType* id : d.ids)
                text += " " + std::to_string(id->GetIdNumber());
            text += ";";
        }
        return text;
    }
    std::string Buffers()
    {
        std::string text;
        for (const zemRWBufferDefinition& d : unit->GetRWBufferDefinitions())
            text += wxString::Format("%s %u from %u;", d.name, unsigned(d.number), d.writeAccess).utf8_string();
        return text;
    }
    std::string Reports()
    {
        std::string text;
        for (const zemDataReportDefinition& d : unit->GetDataReports())
        {
            text += d.name.utf8_string() + ":";
            for (zemIdType* id : d.ids)
                text += " " + std::to_string(id->GetIdNumber());
            text += ";";
        }
        return text;
    }

    std::unique_ptr<zemFlowComputer, Releaser> unit{new zemFlowComputer()};
    std::vector<uint8_t> image;
};

// One road from the pages to the record tools, and what each tool takes.
struct CopyRoad
{
    const char* name;
    std::function<void(UnitCopy&)> edit;
    const char* logs;
    const char* buffers;
    const char* reports;
};

const char* const UNIT_LOGS = "Hourly 0: 1 2;";
const char* const UNIT_BUFFERS = "Gains 3 from 50;";
const char* const UNIT_REPORTS = "Flows: 1;";
} // namespace zemUnitCopyPlacesTest

using namespace zemUnitCopyPlacesTest;

// Used to go wrong: after the Data Logs page stored new ids for "Hourly" and
// before an Upload, Read Log Data decoded the unit's records with the new ids
// (and record size), and Write R/W Buffer judged the buffer's level as edited.
TEST(UnitCopyPlaces, Table_TheRecordToolsTakeTheDefinitionsTheUnitHolds)
{
    const CopyRoad roads[] = {
        {"as read", [](UnitCopy&) {}, UNIT_LOGS, UNIT_BUFFERS, UNIT_REPORTS},
        // The edits stored on the pages, kept by the read, are not yet the unit's.
        {"edited on the pages",
         [](UnitCopy& u) {
             u.First<zemLogBlock>(TAG_LOGS)->ids = {zemIdReference(3, 0)};
             u.First<zemBuffersBlock>(TAG_RWBF)->SetWriteAccess(0);
             u.First<zemActiveDataReportBlock>(TAG_ACTD)->ids = {zemIdReference(2, 0)};
         },
         UNIT_LOGS, UNIT_BUFFERS, UNIT_REPORTS},
        // Nor what they made.
        {"made on the pages",
         [](UnitCopy& u) {
             auto* log = u.Add<zemLogBlock>(TAG_LOGS);
             log->setupName = "Daily";
             log->reference = 1;
             log->ids = {zemIdReference(2, 0)};
             auto* buffer = u.Add<zemBuffersBlock>(TAG_RWBF);
             buffer->SetBufferName("Trims");
             buffer->SetBufferNumber(4);
             auto* report = u.Add<zemActiveDataReportBlock>(TAG_ACTD);
             report->setupName = "Temps";
             report->ids = {zemIdReference(2, 0)};
         },
         UNIT_LOGS, UNIT_BUFFERS, UNIT_REPORTS},
        // What they deleted the unit still holds.
        {"deleted on the pages",
         [](UnitCopy& u) {
             u.Remove(TAG_LOGS);
             u.Remove(TAG_RWBF);
             u.Remove(TAG_ACTD);
         },
         UNIT_LOGS, UNIT_BUFFERS, UNIT_REPORTS},
        {"edited and uploaded",
         [](UnitCopy& u) {
             u.First<zemLogBlock>(TAG_LOGS)->ids = {zemIdReference(3, 0)};
             u.First<zemBuffersBlock>(TAG_RWBF)->SetWriteAccess(0);
             u.Upload();
         },
         "Hourly 0: 3;", "Gains 3 from 0;", UNIT_REPORTS},
    };
    for (const CopyRoad& road : roads)
    {
        SCOPED_TRACE(road.name);
        UnitCopy u;
        road.edit(u);
        u.ReadFromUnit();
        EXPECT_EQ(u.Logs(), road.logs) << "Read Log Data, Clear Data";
        EXPECT_EQ(u.Buffers(), road.buffers) << "the R/W buffer tools";
        EXPECT_EQ(u.Reports(), road.reports) << "Read Data Reports";
    }
}

// Every definition the record tools take, across a seeded run of the pages'
// edits, additions and deletions, tools' reads and Uploads: each is what a
// setup read afresh from the unit's image defines, whatever the pages hold.
TEST(UnitCopyPlaces, Sweep_EveryDefinitionIsTheUnitsAcrossEditsReadsAndUploads)
{
    UnitCopy u;
    std::mt19937 random(20260612);
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    // What a unit of the image defines, read afresh by a setup of a unit of its own.
    std::unique_ptr<zemFlowComputer, Releaser> other(new zemFlowComputer());
    auto onUnit = [&](auto&& define) {
        other->GetSetupData()->DeleteAllBlocks();
        other->GetSetupData()->ReadTheSetup(u.image.data(), u.image.size(), false);
        return define(*other);
    };
    auto text = [](zemFlowComputer& unit) {
        std::string all;
        for (const zemLogDefinition& d : unit.GetLogDefinitions())
        {
            all += wxString::Format("log %s %u:", d.name, unsigned(d.logNumber)).utf8_string();
            for (zemIdType* id : d.ids)
                all += " " + std::to_string(id->GetIdNumber());
        }
        for (const zemRWBufferDefinition& d : unit.GetRWBufferDefinitions())
            all += wxString::Format(" buffer %s %u from %u (%u)", d.name, unsigned(d.number), d.writeAccess,
                                    unit.GetRWBufferWriteAccess(d.number))
                       .utf8_string();
        for (const zemDataReportDefinition& d : unit.GetDataReports())
        {
            all += " report " + d.name.utf8_string() + ":";
            for (zemIdType* id : d.ids)
                all += " " + std::to_string(id->GetIdNumber());
        }
        return all;
    };
    int made = 0;
    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE(round);
        for (int edit = int(pick(4)); edit >= 0; --edit)
        {
            const uint32_t tag = std::vector<uint32_t>{TAG_LOGS, TAG_RWBF, TAG_ACTD}[pick(3)];
            std::vector<zemSetupBlock*> blocks = u.Setup().FindBlocks({tag});
            zemSetupBlock* block = blocks.empty() ? nullptr : blocks[pick(blocks.size())];
            switch (pick(4))
            {
            case 0: // a page makes one
                if (tag == TAG_LOGS)
                {
                    auto* log = u.Add<zemLogBlock>(TAG_LOGS);
                    log->setupName = wxString::Format("Log%d", made++);
                    log->reference = uint16_t(pick(60));
                    log->ids = {zemIdReference(uint16_t(1 + pick(5)), 0)};
                }
                else if (tag == TAG_RWBF)
                {
                    auto* buffer = u.Add<zemBuffersBlock>(TAG_RWBF);
                    buffer->SetBufferName(wxString::Format("Buffer%d", made++));
                    buffer->SetBufferNumber(uint16_t(pick(20)));
                    buffer->SetWriteAccess(uint16_t(pick(100)));
                }
                else
                {
                    auto* report = u.Add<zemActiveDataReportBlock>(TAG_ACTD);
                    report->setupName = wxString::Format("Report%d", made++);
                    report->ids = {zemIdReference(uint16_t(1 + pick(5)), 0)};
                }
                break;
            case 1: // a page deletes one
                if (block)
                {
                    u.Setup().RemoveBlock(block);
                    delete block;
                }
                break;
            default: // a page edits one
                if (auto* log = dynamic_cast<zemLogBlock*>(block))
                    log->ids.push_back(zemIdReference(uint16_t(1 + pick(5)), 0));
                else if (auto* buffer = dynamic_cast<zemBuffersBlock*>(block))
                    buffer->SetWriteAccess(uint16_t(pick(100)));
                else if (auto* report = dynamic_cast<zemActiveDataReportBlock*>(block))
                    report->ids.push_back(zemIdReference(uint16_t(1 + pick(5)), 0));
                break;
            }
        }
        if (pick(3) == 0)
            u.Upload();
        // The tool reads the setup, then takes its definitions.
        u.ReadFromUnit();
        EXPECT_EQ(text(*u.unit), onUnit(text));
    }
}
