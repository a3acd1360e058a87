/*
 * Checks a setup block's 16-byte header (tag, size, CRC, version), the refusal of damaged images,
 * cloning, naming and error text. WrittenBlock supplies one finished image: the block writes
 * itself into a zeroed buffer, and the setup then puts the CRC in through ResolveFixups. The tests
 * compare that image with bytes encoded separately, or alter it and read it into another block,
 * and look for the reason of a refusal in the setup's last error rather than in the block.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "common/threads/zemProgressMonitor.h"
#include "zemSetupDictionary.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

namespace
{
constexpr uint32_t TAG_TIME = zemMakeTag("TIME");

// One TIME test block written into a buffer, its CRC resolved by the owner.
struct WrittenBlock
{
    // Declared before setup because setup is built from its address and members are constructed in
    // declaration order.
    zemTestSetupUnit unit{0x00090007u};
    zemSetupData setup{&unit};
    zemScopedTestBlocks blocks = zemScopedTestBlocks::Make<TAG_TIME>();
    Bytes image;

    WrittenBlock()
    {
        zemTestBlock block(&setup, TAG_TIME);
        block.value = 0x01020304;
        block.label = "AB";
        // The buffer must have its full size before WriteImage fills it, 28 bytes here: 16 of
        // header, 4 for value and 8 for the label's byte count, two units and zero unit.
        image.assign(block.GetCachedSize(), 0);
        block.WriteImage(image.data());
        setup.ResolveFixups();
    }
};
} // namespace

TEST(zemSetupBlock, WriteImage_HeaderMatchesAnIndependentEncoding)
{
    WrittenBlock w;
    // The value, then the label as a counted string: 0x0006 is the byte count of A, B and the zero
    // unit.
    Bytes payload = {0x01, 0x02, 0x03, 0x04, 0x00, 0x06, 0x00, 0x41, 0x00, 0x42, 0x00, 0x00};
    Bytes expected = {'T', 'I', 'M', 'E'};
    zemPutBE(expected, 16 + payload.size(), 4);
    zemPutBE(expected, zemZlibCrc(payload.data(), payload.size()), 4);
    zemPutBE(expected, 0x00090007u, 4);
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(w.image, expected);

    zemTestBlock back(&w.setup, TAG_TIME);
    EXPECT_TRUE(back.ReadImage(w.image.data(), w.image.size()));
    EXPECT_EQ(back.value, 0x01020304u);
    EXPECT_EQ(back.label, "AB");
    EXPECT_EQ(back.GetStoredCrc(), zemGetBE32(&w.image[8]));
    EXPECT_FALSE(w.setup.GetLastError(nullptr, nullptr));
}

TEST(zemSetupBlock, ReadImage_RefusesBadHeadersAndKeepsItsContent)
{
    struct Case
    {
        const char* what;
        std::function<void(Bytes&)> change;
        uint32_t unitVersion;
        bool reads;
        const char* message;
        const char* detail; // empty: not checked
    };
    const std::vector<Case> cases = {
        {"intact", [](Bytes&) {}, 0x00090007u, true, "", ""},
        {"flipped payload byte", [](Bytes& b) { b[23] ^= 0x01; }, 0x00090007u, false, "CRC Check Failed!", nullptr},
        {"flipped byte, CRC field 0",
         [](Bytes& b) {
             // Byte 23 is the low byte of the label's first unit, so A becomes @ and value stays
             // as it was. With 0 in the CRC field the read accepts the changed payload.
             b[23] ^= 0x01;
             zemSetBE32(&b[8], 0);
         },
         0x00090007u, true, "", ""},
        {"other tag", [](Bytes& b) { b[3] = 'X'; }, 0x00090007u, false, "Type mismatch!",
         "Read: \"TIMX\", Required: \"TIME\""},
        {"non-printable tag byte", [](Bytes& b) { b[1] = 0x07; }, 0x00090007u, false, "Type mismatch!",
         "Read: \"T ME\", Required: \"TIME\""},
        {"older revision",
         [](Bytes& b) {
             // 0x00090003 and 0x00090007 differ in the lowest byte alone, which reading tolerates.
             // The next row's 0x00090100 differs one byte higher and is refused.
             zemSetBE32(&b[12], 0x00090003u);
             b[15] = 3;
         },
         0x00090007u, true, "", ""},
        {"other build", [](Bytes& b) { zemSetBE32(&b[12], 0x00090100u); }, 0x00090007u, false,
         "Incompatible versions! Setup must be recreated!", "Read: 0.9.1.0, Required: 0.9.0.7"},
        {"size field beyond the bytes", [](Bytes& b) { zemSetBE32(&b[4], 29); }, 0x00090007u, false, "Corrupted setup!",
         nullptr},
        {"size field below the header", [](Bytes& b) { zemSetBE32(&b[4], 15); }, 0x00090007u, false, "Corrupted setup!",
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WrittenBlock w;
        w.unit.version = c.unitVersion;
        c.change(w.image);
        zemTestBlock back(&w.setup, TAG_TIME);
        // A marker that shows whether a refused read touched the block.
        back.value = 99;
        EXPECT_EQ(back.ReadImage(w.image.data(), w.image.size()), c.reads);
        wxString message, detail;
        EXPECT_EQ(w.setup.GetLastError(&message, &detail), !c.reads);
        EXPECT_EQ(message, c.message);
        if (c.detail && *c.detail)
        {
            EXPECT_EQ(detail, c.detail);
        }
        EXPECT_EQ(back.value, c.reads ? 0x01020304u : 99u);
    }

    WrittenBlock w;
    // The detail of a CRC error contains computed numbers, so it is checked here and not in the
    // table. The calculated CRC covers the bytes behind the 16-byte header.
    const uint32_t stored = zemGetBE32(&w.image[8]);
    w.image[23] ^= 0x01;
    const uint32_t computed = zemZlibCrc(w.image.data() + 16, w.image.size() - 16);
    zemTestBlock back(&w.setup, TAG_TIME);
    back.ReadImage(w.image.data(), w.image.size());
    wxString detail;
    w.setup.GetLastError(nullptr, &detail);
    EXPECT_EQ(detail, wxString::Format("Read: %08X, Calculated: %08X", stored, computed));
}

TEST(zemSetupBlock, BaseSizeIsMeasuredAndCloneCopiesThroughTheImage)
{
    WrittenBlock w;
    zemSetupBlock empty(&w.setup);
    EXPECT_EQ(empty.GetCachedSize(), 16u);

    zemTestBlock source(&w.setup, TAG_TIME);
    source.value = 42;
    source.label = wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F");
    // Four UTF-16 units make the label 12 bytes, so the block takes 32.
    EXPECT_EQ(source.GetCachedSize(), 16u + 4 + 2 + 2 * 4 + 2);
    std::unique_ptr<zemSetupBlock> copy(source.Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetType(), TAG_TIME);
    EXPECT_TRUE(copy->IsEqual(&source));
    EXPECT_EQ(copy->GetStoredCrc(), 0u);
    EXPECT_EQ(w.setup.GetCrcFixupCount(), 0u) << "the scratch CRC request must not stay queued";
    EXPECT_EQ(source.value, 42u);

    zemScopedTestBlocks none;
    // Clone needs the tag's registered creator to make the copy; with a null creator it returns
    // null.
    zemRegisterSetupBlock(TAG_TIME, nullptr);
    EXPECT_EQ(source.Clone(), nullptr);
    zemRegisterSetupBlock(TAG_TIME, &zemCreateTestBlock<TAG_TIME>);
}

TEST(zemSetupBlock, Name_ShowsTheTagAndTheBaseKeepsItsDefaults)
{
    WrittenBlock w;
    zemTestBlock block(&w.setup, TAG_TIME);
    EXPECT_EQ(block.GetName(), "Block type \"TIME\"");
    zemSetupBlock base(&w.setup);
    EXPECT_EQ(base.GetType(), ZEM_TAG_NULL);
    EXPECT_FALSE(base.IsEqual(&block));
    EXPECT_TRUE(base.IsValid());
}

TEST(zemSetupBlock, ErrorText_IsOneInformationLine)
{
    WrittenBlock w;
    zemTestBlock block(&w.setup, TAG_TIME);
    zemRecordingMonitor monitor;
    block.GetErrorText(&monitor, 0x300);
    ASSERT_EQ(monitor.lines.size(), 1u);
    EXPECT_EQ(monitor.lines[0].first, ZEM_MSG_INFO);
    EXPECT_EQ(monitor.lines[0].second, "Error code 0x00000300");
}
