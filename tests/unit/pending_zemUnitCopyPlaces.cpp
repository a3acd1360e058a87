// Reproductions, not yet in the build: what the record tools take for the
// unit's logs and buffers while the setup window holds edits not uploaded.
// Every tool reads the setup first; that read keeps each block whose checksum
// the unit still has, edited or not.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemLogDataReader.h"
#include "unit/zemRWBufferAccess.h"

namespace
{
struct Releaser
{
    void operator()(zemFlowComputer* unit) const { unit->Release(); }
};
} // namespace

// Used to go wrong: after the Data Logs page stored new ids for "Hourly" and
// before an Upload, Read Log Data decoded the unit's records with the new ids
// (and record size), and Write R/W Buffer judged the buffer's level as edited.
TEST(UnitCopyPlaces, RecordTools_TakeTheDefinitionsTheUnitHolds)
{
    std::unique_ptr<zemFlowComputer, Releaser> unit(new zemFlowComputer());
    zemSetupData& setup = *unit->GetSetupData();
    zemFCIdManager& ids = *unit->GetIdManager();

    // What the unit holds: "Hourly" logs ids 1 and 2; buffer 3 is written from level 50.
    {
        zemSetupData onUnit(unit.get());
        auto* log = dynamic_cast<zemLogBlock*>(onUnit.CreateBlock(zemMakeTag("LOGS")));
        ASSERT_TRUE(log && onUnit.AddBlock(log));
        log->setupName = "Hourly";
        log->reference = 0;
        log->ids = {zemIdReference(1, 0), zemIdReference(2, 0)};
        auto* buffer = dynamic_cast<zemBuffersBlock*>(onUnit.CreateBlock(zemMakeTag("RWBF")));
        ASSERT_TRUE(buffer && onUnit.AddBlock(buffer));
        buffer->SetBufferName("Gains");
        buffer->SetBufferNumber(3);
        buffer->SetWriteAccess(50);
        uint32_t size = 0;
        std::unique_ptr<uint8_t, void (*)(void*)> image(onUnit.BuildImage(&size), free);
        ASSERT_TRUE(image);
        setup.ReadTheSetup(image.get(), size, false);
        ASSERT_TRUE(setup.FindBlock(zemMakeTag("LOGS")));

        // The pages store edits; the tool's read of the unknown-changed unit keeps them.
        dynamic_cast<zemLogBlock*>(setup.FindBlock(zemMakeTag("LOGS")))->ids = {zemIdReference(3, 0)};
        dynamic_cast<zemBuffersBlock*>(setup.FindBlock(zemMakeTag("RWBF")))->SetWriteAccess(0);
        setup.ReadTheSetup(image.get(), size, false);
    }

    const std::vector<zemLogDefinition> logs = unit->GetLogDefinitions();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].ids, (std::vector<zemIdType*>{ids.FindById(1, 0), ids.FindById(2, 0)}))
        << "the records the unit holds carry ids 1 and 2";
    const std::vector<zemRWBufferDefinition> buffers = unit->GetRWBufferDefinitions();
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0].writeAccess, 50u) << "the unit refuses writes below level 50";
}
