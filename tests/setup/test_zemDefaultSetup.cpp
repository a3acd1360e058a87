/*
 * Checks what zemNewSetup puts into a setup and whether that setup survives being stored. Tags
 * turns a setup into a list of block types for comparison with DEFAULT_TAGS, and a fake host plus
 * two importer functions play the part of the translation file. The later tests take the binary
 * image apart by hand, send the setup through both file forms, and check which changes alter its
 * content digest. Image and file tests apply the id values first, because the preset block
 * compares working values.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemDateTimeBlock.h"
#include "setup/zemDefaultSetup.h"
#include "setup/zemEthernetBlock.h"
#include "setup/zemEthernetTcpIpBlocks.h"
#include "setup/zemTextBlock.h"
#include "setup/zemUnitNameBlock.h"
#include "setup/zemWindowsSecuityBlock.h"
#include "zemBlockTestHelpers.h"
#include "zemDictionaryTestUnit.h"
#include "zemFakeMainCallback.h"

using namespace zemBlockTest;

namespace
{
constexpr uint32_t TAG_CALC = zemMakeTag("CALC");
constexpr uint32_t TAG_NET1 = zemMakeTag("NET1");
constexpr uint32_t TAG_LANG = zemMakeTag("LANG");

// The order is part of the check, since later tests use fixed slots: 4 for the texts, 6 and 7 for
// the two network ports and 12 for the default language.
const std::vector<uint32_t> DEFAULT_TAGS = {zemMakeTag("NAME"),
                                            zemMakeTag("HARD"),
                                            zemMakeTag("TIME"),
                                            zemMakeTag("PRST"),
                                            zemMakeTag("TEXT"),
                                            zemMakeTag("IDS "),
                                            TAG_NET1,
                                            TAG_NET1,
                                            zemMakeTag("AUD "),
                                            zemMakeTag("POW "),
                                            TAG_CALC,
                                            zemMakeTag("SECU"),
                                            TAG_LANG};

// The host's answer for the translation file, and what the importer was asked.
class TranslationHost : public zemFakeMainCallback
{
public:
    wxString GetLocalizedPath(wxString fileName, bool) override
    {
        // Recorded so that a test can check the file name and that it was asked for just once.
        asked.push_back(fileName);
        return path;
    }
    // Empty unless a test sets it, which means that the host has no translation file.
    wxString path;
    std::vector<wxString> asked;
};

// The importers are free functions without an object to keep state in, so they report through
// these globals. SetUp clears them.
wxString g_importedPath;
int g_imports = 0;

zemTextBlock* ImportGerman(zemSetupData& setup, const wxString& path)
{
    ++g_imports;
    g_importedPath = path;
    // The block is created but not added here. zemNewSetup puts the returned block into a slot.
    auto* block = static_cast<zemTextBlock*>(setup.CreateBlock(TAG_LANG));
    block->SetLanguageName("Deutsch");
    block->SetText(1, "Durchfluss");
    return block;
}

zemTextBlock* ImportNothing(zemSetupData&, const wxString& path)
{
    ++g_imports;
    g_importedPath = path;
    return nullptr;
}

// An empty slot gives 0, so positions stay aligned with the slot numbers.
std::vector<uint32_t> Tags(const zemSetupData& setup)
{
    std::vector<uint32_t> tags;
    for (int i = 0; i < setup.GetSlotCount(); ++i)
        tags.push_back(setup.GetBlock(i) ? setup.GetBlock(i)->GetType() : 0u);
    return tags;
}

class DefaultSetupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_imports = 0;
        g_importedPath.clear();
    }
    TranslationHost m_host;
    // Declared after m_host, whose address it takes; in the same way m_unit stands before m_setup.
    zemScopedMainCallback m_hostScope{&m_host};
    zemDictionaryTestUnit m_unit;
    zemSetupData m_setup{&m_unit};
};
} // namespace

TEST_F(DefaultSetupTest, NewSetup_HoldsTheDefaultBlocksInOrderWithTheirStartValues)
{
    // Whatever the setup held before is replaced.
    m_setup.AddBlock(m_setup.CreateBlock(zemMakeTag("LOGS")));
    // An empty slot is added too, so the replacement is tested for blocks and gaps alike.
    m_setup.AddBlock(nullptr);
    zemNewSetup(m_setup, &ImportGerman);

    // Regression: without a "CALC" class in the factory the setup had 12 slots.
    ASSERT_EQ(Tags(m_setup), DEFAULT_TAGS);
    EXPECT_EQ(g_imports, 0); // the host has no translation file
    EXPECT_EQ(m_host.asked, std::vector<wxString>{"flowcomputer_translation.csv"});

    const std::vector<zemSetupBlock*> ports = m_setup.FindBlocks({TAG_NET1});
    ASSERT_EQ(ports.size(), 2u);
    const uint32_t addresses[] = {0xC0A80065u, 0xC0A80066u};
    for (uint8_t n = 0; n < 2; ++n)
    {
        // The two ports share a tag and are told apart by their order: the first found has number
        // 0 and the lower address.
        auto* port = dynamic_cast<zemEthernetBlock*>(ports[n]);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->GetPortNumber(), n);
        auto* tcp = dynamic_cast<zemEthernetBlock::zemTCPIPBlock*>(port->FindInnerBlock("TCP", 0));
        ASSERT_NE(tcp, nullptr);
        EXPECT_EQ(tcp->GetIpAddress(), addresses[n]);
    }

    auto* text = dynamic_cast<zemCustomIdTextBlock*>(m_setup.GetBlock(4));
    ASSERT_NE(text, nullptr);
    // A single placeholder text, so the text block of a new setup is not empty.
    EXPECT_EQ(text->GetTextCount(), 1u);
    EXPECT_EQ(text->GetText(6717), "dummy");

    auto* language = dynamic_cast<zemTextBlock*>(m_setup.GetBlock(12));
    ASSERT_NE(language, nullptr);
    // The built-in language is present but hidden and unused, even when no translation is
    // imported.
    EXPECT_EQ(language->m_hidden, 1);
    EXPECT_EQ(language->m_used, 0);
    EXPECT_EQ(language->GetLanguageName(), "Default");
    // A new setup has no earlier state to be compared with, so no slot has a reference block.
    for (int i = 0; i < m_setup.GetSlotCount(); ++i)
        EXPECT_EQ(m_setup.GetReferenceBlock(i), nullptr) << i;
}

TEST_F(DefaultSetupTest, NewSetup_AddsAnImportedTranslationAsTheUsedLastLanguage)
{
    struct Case
    {
        const char* path;
        // May be null, and then even an existing translation file is ignored.
        zemTranslationImporter importer;
        int imports;
        int slots;
    };
    const Case cases[] = {
        {"", &ImportGerman, 0, 13},                // no file: nothing is imported
        {"/lang/de/x.csv", &ImportNothing, 1, 13}, // a file that gives no language
        {"/lang/de/x.csv", &ImportGerman, 1, 14},  // a language
        {"/lang/de/x.csv", nullptr, 0, 13},        // no importer at hand
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slots);
        // Called by hand because the cases share one fixture, and the import count would otherwise
        // carry over. The setup itself needs no reset, as zemNewSetup replaces its blocks.
        SetUp();
        m_host.path = c.path;
        zemNewSetup(m_setup, c.importer);
        EXPECT_EQ(g_imports, c.imports);
        // Without an import the recorded path is empty and would not match a case that has a path.
        if (c.imports)
        {
            EXPECT_EQ(g_importedPath, c.path);
        }
        // Must stop the test on failure: the comparison below reads 13 tags without checking the
        // length.
        ASSERT_EQ(m_setup.GetSlotCount(), c.slots);
        const std::vector<uint32_t> tags = Tags(m_setup);
        EXPECT_TRUE(std::equal(DEFAULT_TAGS.begin(), DEFAULT_TAGS.end(), tags.begin()));
        if (c.slots == 14)
        {
            auto* imported = dynamic_cast<zemTextBlock*>(m_setup.GetBlock(13));
            ASSERT_NE(imported, nullptr);
            EXPECT_EQ(imported->m_used, 1);
            EXPECT_EQ(imported->m_hidden, 0);
            EXPECT_EQ(imported->GetLanguageName(), "Deutsch");
            EXPECT_EQ(imported->GetText(1), "Durchfluss");
            // The import does not switch the default language on; only the new one is marked as
            // used.
            EXPECT_EQ(dynamic_cast<zemTextBlock*>(m_setup.GetBlock(12))->m_used, 0);
        }
    }
}

TEST_F(DefaultSetupTest, Image_IsWellFormedAndReadsBackUnchanged)
{
    m_host.path = "/lang/de/x.csv";
    zemNewSetup(m_setup, &ImportGerman);
    m_setup.ApplyIdValues(); // as the unit does: the preset defaults become the working values
    const std::vector<uint32_t> tags = Tags(m_setup);
    ASSERT_EQ(tags.size(), 14u);

    uint32_t size = 0;
    // The image is a raw allocation that the caller owns and releases with free.
    std::unique_ptr<uint8_t, decltype(&free)> image(m_setup.BuildImage(&size), &free);
    ASSERT_NE(image, nullptr);
    const uint8_t* p = image.get();

    // The frame, checked by hand: header, directory with consecutive blocks,
    // each block's CRC over its payload, footer CRC over the rest.
    EXPECT_EQ(zemTagFromBytes(p), zemMakeTag("SETP"));
    EXPECT_EQ(zemGetBE32(p + 4), size);
    // The blocks start behind a 20-byte header and a directory with room for 200 entries of 8
    // bytes, at 1620, however few entries are in use.
    uint32_t expected = 20 + 8 * 200, offsetSum = 0;
    for (size_t k = 0; k < tags.size(); ++k)
    {
        SCOPED_TRACE(k);
        // An entry is a 4-byte tag followed by the 4-byte offset of its block from the start of
        // the image.
        const uint8_t* entry = p + 20 + 8 * k;
        EXPECT_EQ(zemTagFromBytes(entry), tags[k]);
        const uint32_t offset = zemGetBE32(entry + 4);
        // Each block must begin where the one before it ended, with no gap.
        ASSERT_EQ(offset, expected);
        offsetSum += offset;
        const uint8_t* block = p + offset;
        EXPECT_EQ(zemTagFromBytes(block), tags[k]);
        const uint32_t blockSize = zemGetBE32(block + 4);
        // The size includes the 16-byte block header. A smaller value would make the unsigned
        // subtraction in the CRC check wrap round, so the test stops here.
        ASSERT_GE(blockSize, 16u);
        // Keeps the block clear of the 8-byte footer before its bytes are read.
        ASSERT_LE(offset + blockSize, size - 8);
        EXPECT_EQ(zemGetBE32(block + 8), zemZlibCrc(block + 16, blockSize - 16));
        EXPECT_EQ(zemGetBE32(block + 12), 0x00090000u);
        expected += blockSize;
    }
    // The end tag follows the last used entry, here at 20 + 8 * 14 = 132.
    EXPECT_EQ(zemTagFromBytes(p + 20 + 8 * tags.size()), ZEM_TAG_END);
    // The header word at 16 is the sum of the block offsets, a check on the directory.
    EXPECT_EQ(zemGetBE32(p + 16), offsetSum);
    EXPECT_EQ(expected + 8, size);
    EXPECT_EQ(zemTagFromBytes(p + size - 8), zemMakeTag("FOOT"));
    // The footer CRC is stored least significant byte first, unlike the big-endian numbers in the
    // rest of the frame.
    const uint32_t footer =
        uint32_t(p[size - 4]) | uint32_t(p[size - 3]) << 8 | uint32_t(p[size - 2]) << 16 | uint32_t(p[size - 1]) << 24;
    // Covers everything in front of the footer, so the FOOT tag itself is not included.
    EXPECT_EQ(footer, zemZlibCrc(p, size - 8));

    // Each port's TCP address lies in its own block, most significant byte first.
    const uint8_t firstAddress[] = {0xC0, 0xA8, 0x00, 0x65};
    const uint8_t secondAddress[] = {0xC0, 0xA8, 0x00, 0x66};
    for (int k : {6, 7})
    {
        const uint8_t* block = p + zemGetBE32(p + 20 + 8 * k + 4);
        const uint8_t* end = block + zemGetBE32(block + 4);
        const uint8_t* address = k == 6 ? firstAddress : secondAddress;
        // The search is limited to the port's own block, so swapped addresses would fail.
        EXPECT_NE(std::search(block, end, address, address + 4), end) << k;
    }

    zemSetupData back(&m_unit);
    back.ReadTheSetup(p, size, false);
    wxString message, detail;
    EXPECT_FALSE(back.GetLastError(&message, &detail)) << message << ": " << detail;
    ASSERT_EQ(Tags(back), tags);
    for (int i = 0; i < back.GetSlotCount(); ++i)
    {
        // The preset block compares the working values with the other block's.
        EXPECT_TRUE(back.GetBlock(i)->IsEqual(m_setup.GetBlock(i))) << i;
        // Asked in both directions because a block's comparison need not be symmetric.
        EXPECT_TRUE(m_setup.GetBlock(i)->IsEqual(back.GetBlock(i))) << i;
    }
    // Reading sets the state that later changes are measured against, so no slot counts as changed
    // yet.
    const std::vector<bool> changed = back.GetChangedSlots();
    EXPECT_EQ(std::count(changed.begin(), changed.end(), true), 0);

    // The same setup builds the same image again.
    uint32_t againSize = 0;
    // Built from the setup that was read back, so equal bytes also show that the reading lost
    // nothing the image holds.
    std::unique_ptr<uint8_t, decltype(&free)> again(back.BuildImage(&againSize), &free);
    ASSERT_EQ(againSize, size);
    EXPECT_TRUE(std::equal(p, p + size, again.get()));
}

TEST_F(DefaultSetupTest, File_BothFormsReadBackEqualInTheSameOrder)
{
    m_host.path = "/lang/de/x.csv";
    zemNewSetup(m_setup, &ImportGerman);
    m_setup.ApplyIdValues(); // as the unit does: the preset defaults become the working values
    zemTempDir dir;
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        const wxString path = dir.File(mode ? "new.zem" : "new.t36");
        {
            // The inner scope ends the writer before the same file is opened for reading.
            FileOut out(CFileOut::Create());
            out->SetTyped(mode == 1);
            ASSERT_TRUE(out->Open(path, mode));
            EXPECT_TRUE(m_setup.WriteFile(*out));
            // Closing must succeed before the result is read, so a failure here ends the test.
            ASSERT_TRUE(out->Close(false));
        }
        // A new setup on the same unit, so its blocks can come only from the file.
        zemSetupData back(&m_unit);
        FileIn in = OpenTypedFile(path);
        ASSERT_TRUE(back.ReadFile(*in));
        wxString message, detail;
        EXPECT_FALSE(back.GetLastError(&message, &detail)) << message << ": " << detail;
        ASSERT_EQ(Tags(back), Tags(m_setup));
        for (int i = 0; i < back.GetSlotCount(); ++i)
        {
            // The preset block compares the working values with the other block's.
            EXPECT_TRUE(back.GetBlock(i)->IsEqual(m_setup.GetBlock(i))) << i;
            EXPECT_TRUE(m_setup.GetBlock(i)->IsEqual(back.GetBlock(i))) << i;
        }
    }
}

TEST_F(DefaultSetupTest, ContentDigest_ChangesWithASettingButNotWithWhatShowingAPageAdds)
{
    struct Case
    {
        const char* what;
        std::function<void(zemSetupData&)> act;
        bool changes;
    };
    // Used with both sources below, so the two cases differ in the source alone.
    const wxDateTime later(1, wxDateTime::Jan, 2031, 1, 2, 3);
    auto time = [](zemSetupData& setup) {
        return dynamic_cast<zemDateTimeBlock*>(setup.FindBlock(zemMakeTag("TIME")));
    };
    auto security = [](zemSetupData& setup) {
        return dynamic_cast<zemWindowsSecuityBlock*>(setup.FindBlock(zemMakeTag("SECU")));
    };
    // The default setup has no such block. The pointer returned is still usable after adding,
    // which lets a case change the block in its slot.
    auto addWatchdog = [](zemSetupData& setup) {
        auto* dog = dynamic_cast<zemWatchDogBlock*>(setup.CreateBlock(zemMakeTag("WDOG")));
        setup.AddBlock(dog);
        return dog;
    };
    // Most cases come in pairs around one setting: access level 0 or 1 for page 27, the PC's time
    // or a custom date, an untouched watchdog or an enabled one. Adding a block is no change by
    // itself when it holds what a new watchdog holds, but a data log counts as soon as it is
    // added.
    const Case cases[] = {
        {"nothing", [](zemSetupData&) {}, false},
        {"the PC's time kept", [&](zemSetupData& s) { time(s)->SetDateTime(later, zemDateTimeBlock::SOURCE_PC); },
         false},
        {"every page at level 0", [&](zemSetupData& s) { security(s)->SetPageAccess(27, 0); }, false},
        {"a watchdog as a new one is", [&](zemSetupData& s) { addWatchdog(s); }, false},
        {"a page made read-only", [&](zemSetupData& s) { security(s)->SetPageAccess(27, 1); }, true},
        {"a custom date", [&](zemSetupData& s) { time(s)->SetDateTime(later, zemDateTimeBlock::SOURCE_CUSTOM); }, true},
        {"the date format", [&](zemSetupData& s) { time(s)->SetDateTimeFormat(130); }, true},
        {"a watchdog switched on", [&](zemSetupData& s) { addWatchdog(s)->SetEnabled(1); }, true},
        {"a data log added", [](zemSetupData& s) { s.AddBlock(s.CreateBlock(zemMakeTag("LOGS"))); }, true},
    };
    for (const Case& c : cases)
    {
        // A setup of its own for each case, so the digest before the change is that of the plain
        // defaults.
        zemSetupData setup(&m_unit);
        zemNewSetup(setup, nullptr);
        const wxString before = setup.GetContentDigest();
        ASSERT_FALSE(before.empty());
        // Asking twice must give the same digest, or the comparison after the change would prove
        // nothing.
        EXPECT_EQ(before, setup.GetContentDigest()) << c.what;
        c.act(setup);
        EXPECT_EQ(c.changes, setup.GetContentDigest() != before) << c.what;
    }
}
