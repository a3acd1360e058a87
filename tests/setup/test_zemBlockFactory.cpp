/*
 * Creates each listed block type from its four-character tag and checks that its size, its written
 * image and its clone agree. Each block is measured new, then Fill gives it content and the size
 * is measured again, so parts of variable length are covered too. The clone must then be equal in
 * both directions and write the same image.
 */
#include <memory>

#include <gtest/gtest.h>

#include "setup/zemAuditBlock.h"
#include "setup/zemHardwareBlock.h"
#include "setup/zemTextBlock.h"
#include "setup/zemUnitNameBlock.h"
#include "setup/zemWindowsSecuityBlock.h"
#include "zemBlockTestHelpers.h"

using namespace zemBlockTest;

namespace
{
// Content that makes every variable part of a block non-empty.
void Fill(zemSetupBlock& block)
{
    // The last character lies outside the BMP and takes two UTF-16 units, so counting characters
    // would give a wrong size.
    if (auto* name = dynamic_cast<zemUnitNameBlock*>(&block))
        name->m_unitName = wxString::FromUTF8("Z\xC3\xBCrich \xF0\x9F\x98\x80");
    if (auto* hardware = dynamic_cast<zemHardwareBlock*>(&block))
    {
        zemDigitalOutput* dop = hardware->GetStage()->GetDigitalOutput();
        dop->SetMode(1);
        dop->SetAlarms({new zemDigitalOutputAlarm(zemIdReference(62, 0), 1),
                        new zemDigitalOutputAlarm(zemIdReference(100, 0), 2)});
    }
    // Matches the audit log and the power log, as both derive from this class.
    if (auto* log = dynamic_cast<zemFixedLogBlock*>(&block))
        log->m_ids.assign(zemFixedLogBlock::IMAGE_IDS, zemIdReference(62, 0));
    if (auto* security = dynamic_cast<zemWindowsSecuityBlock*>(&block))
    {
        security->SetPageAccess(1, 2);
        // A page number above 65535 does not fit in 16 bits.
        security->SetPageAccess(70000, 1);
    }
    if (auto* language = dynamic_cast<zemTextBlock*>(&block))
    {
        language->SetLanguageName(wxString::FromUTF8("\xF0\x9F\x98\x80 emoji"));
        language->SetText(1, "a");
        language->SetText(40, wxString('x', 300));
    }
}
} // namespace

TEST(zemBlockFactory, EveryTag_MakesItsBlockWhoseSizeMatchesWhatItWrites)
{
    // Declared before the setup, which holds a pointer to it, so that it is destroyed after it.
    DictionaryUnit unit;
    zemSetupData setup(&unit);
    struct Case
    {
        const char* tag;
        uint32_t newSize; // 0: variable
        // Bytes the block's own DoGetSize counts beyond those the base class measures.
        uint32_t unwritten;
    };
    const Case cases[] = {{"NAME", 80, 0}, {"WDOG", 18, 0}, {"TIME", 26, 0}, {"HARD", 93, 1},
                          {"AUD ", 64, 0}, {"POW ", 60, 0}, {"SECU", 20, 0}, {"LANG", 29, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        const uint32_t tag = zemTagFromBytes(reinterpret_cast<const uint8_t*>(c.tag));
        std::unique_ptr<zemSetupBlock> block(setup.CreateBlock(tag));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetType(), tag);
        EXPECT_EQ(block->DoGetSize(), c.newSize);
        Fill(*block);
        // The base measures the bytes the payload writer really writes.
        EXPECT_EQ(block->DoGetSize(), block->zemSetupBlock::DoGetSize() + c.unwritten);

        std::unique_ptr<zemSetupBlock> copy(block->Clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->IsEqual(block.get()));
        EXPECT_TRUE(block->IsEqual(copy.get()));
        EXPECT_EQ(WriteBlockImage(setup, *copy), WriteBlockImage(setup, *block));
        EXPECT_TRUE(block->IsValid());
        EXPECT_FALSE(setup.GetLastError(nullptr, nullptr));
    }
}
