/*
 * Fills one setup with seven blocks of six kinds and checks that they survive being written and
 * read back. Fill builds the setup in the fixture's m_setup, which both tests use as the original.
 * One test goes through the image that BuildImage returns, the other through a file in each of the
 * two modes. In both, Blocks lists the original blocks in slot order, and IsEqual compares each
 * with the block read at the same position, so order matters as well as content.
 */
#include <algorithm>
// The alarm log, buffer, additional data, statistics and web blocks together
// in one setup: through the device image and through both setup file forms.
#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemAlarmLogBlocks.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemCustomStatsBlock.h"
#include "setup/zemSilverlightBlock.h"
#include "zemSetupMiscFixture.h"

namespace
{
class SetupMiscBlocksTest : public zemSmallBlockFixture
{
protected:
    // The tag is taken as an array of five characters, four plus the terminator, so a tag of
    // another length does not compile. If CreateBlock makes a block of another class, the cast
    // gives null and the expectation fails, but the test runs on and the null is returned.
    template <class T> T* Add(const char (&tag)[5])
    {
        T* block = dynamic_cast<T*>(m_setup.CreateBlock(zemMakeTag(tag)));
        EXPECT_TRUE(block && m_setup.AddBlock(block));
        return block;
    }

    // Two ADDD blocks are added on purpose: the first carries a file, the second is switched to
    // TYPE_FAT and carries check values. Both have the same tag, so only their order tells them
    // apart when they are compared.
    void Fill()
    {
        auto* list = Add<zemAlarmListBlock>("ALIS");
        list->SetIdCount(1);
        list->SetId(0, 20);
        auto* details = Add<zemAlarmDetailsBlock>("ADET");
        details->SetAlarms({new zemAlarmTrigger{zemIdReference(30, 1), 6u}});
        auto* buffer = Add<zemBuffersBlock>("RWBF");
        buffer->SetBufferName("Batch");
        buffer->SetColumnUnits(1, "m3");
        auto* files = Add<zemAdditionalDataBlock>("ADDD");
        std::unique_ptr<zemAdditionalDataBlock::zemFile> file(new zemAdditionalDataBlock::zemFile);
        file->name = "cfg.bin";
        file->data = {9, 8, 7};
        files->GetFiles().push_back(std::move(file));
        auto* fat = Add<zemAdditionalDataBlock>("ADDD");
        fat->SetDataType(zemAdditionalDataBlock::TYPE_FAT);
        fat->GetFatItems().emplace_back(new zemFatCheckItem);
        std::unique_ptr<zemIdValuePair> pair(new zemIdValuePair);
        // The id is looked up by name in the unit, so the reference belongs to the same unit that
        // the reading setups are built on.
        pair->id = zemIdReference(m_unit.Ids().FindByName("id_temp", false));
        pair->value.SetDouble(12.5);
        fat->GetFatItems()[0]->values.push_back(std::move(pair));
        auto* stats = Add<zemCustomStatsBlock>("STAT");
        zemCustomStatItem item;
        item.input = zemIdReference(20, 0);
        item.outputs[5] = zemIdReference(21, 0);
        stats->SetItems({item});
        auto* web = Add<zemSilverlightBlock>("SILV");
        web->AddUser("admin", "pw", 10);
        const wxString page = m_dir.File("index.htm");
        zemWriteBytes(page, Bytes{'h', 'i'});
        web->AddFile(page, "index.htm", "/");
    }

    // The blocks of `read` in slot order, without the text block a file read adds.
    static std::vector<zemSetupBlock*> Blocks(const zemSetupData& read)
    {
        std::vector<zemSetupBlock*> blocks;
        for (int i = 0; i < read.GetSlotCount(); ++i)
            if (read.GetBlock(i) && read.GetBlock(i)->GetType() != zemMakeTag("TEXT"))
                blocks.push_back(read.GetBlock(i));
        return blocks;
    }
};
} // namespace

TEST_F(SetupMiscBlocksTest, Image_ReadsBackEveryBlockUnchanged)
{
    Fill();
    uint32_t size = 0;
    uint8_t* image = m_setup.BuildImage(&size);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));

    zemSetupData read(&m_unit);
    read.ReadTheSetup(image, size, false);
    // The image is released before any comparison, so the blocks read must hold their own copies
    // of names, file data and values.
    free(image);
    EXPECT_FALSE(read.GetLastError(nullptr, nullptr));
    const std::vector<zemSetupBlock*> original = Blocks(m_setup);
    // The loop below uses one index for both sides, so the setup read must have exactly as many
    // slots as there are original blocks.
    ASSERT_EQ(read.GetSlotCount(), int(original.size()));
    for (int i = 0; i < read.GetSlotCount(); ++i)
    {
        EXPECT_TRUE(read.GetBlock(i)->IsEqual(original[i])) << zemTagText(original[i]->GetType());
        // After reading from an image, the reference block in each slot must equal the current
        // one, which is why no slot counts as changed below.
        EXPECT_TRUE(read.GetReferenceBlock(i)->IsEqual(read.GetBlock(i))) << i;
    }
    for (bool changed : read.GetChangedSlots())
        EXPECT_FALSE(changed);

    // The setup filled by hand was not read from an image; RefreshReference must bring it to the
    // same unchanged state.
    m_setup.RefreshReference();
    for (bool changed : m_setup.GetChangedSlots())
        EXPECT_FALSE(changed);
}

TEST_F(SetupMiscBlocksTest, File_ReadsBackEveryBlockInBothForms)
{
    Fill();
    const std::vector<zemSetupBlock*> original = Blocks(m_setup);
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        const wxString path = m_dir.File(mode ? "setup.zem" : "setup.t36");
        {
            zemFileOutPtr out(CFileOut::Create());
            // Typed output goes with mode 1 only, so the two passes cover the untyped and the
            // typed form.
            out->SetTyped(mode == 1);
            ASSERT_TRUE(out->Open(path, mode));
            EXPECT_TRUE(m_setup.WriteFile(*out));
            // The writer is closed, and its scope ends, before the same path is opened for
            // reading.
            ASSERT_TRUE(out->Close(false));
        }
        zemSetupData read(&m_unit);
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        ASSERT_TRUE(read.ReadFile(*in));
        // The reader also puts the blocks every setup has (custom texts and
        // ids) in their fixed places; only the blocks written are compared.
        std::vector<zemSetupBlock*> back;
        // A block is kept if its type occurs among the originals. An unexpected extra block of
        // such a type therefore still shows up in the size check below.
        for (zemSetupBlock* b : Blocks(read))
            if (std::any_of(original.begin(), original.end(),
                            [b](zemSetupBlock* o) { return o->GetType() == b->GetType(); }))
                back.push_back(b);
        ASSERT_EQ(back.size(), original.size());
        for (size_t i = 0; i < back.size(); ++i)
            EXPECT_TRUE(back[i]->IsEqual(original[i])) << zemTagText(original[i]->GetType());
    }
}
