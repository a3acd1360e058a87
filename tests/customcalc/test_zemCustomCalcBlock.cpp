/*
 * Tests how a calculation sheet's block is written to and read from the unit's image and the setup
 * file, and what becomes of older, damaged or oversized input. The fixture ties one test unit to
 * one setup: blocks come from the setup, report read errors to it and mark repairs on the unit, so
 * the tests look at all three. Writing is not passive: it recounts what the formulas read and
 * prunes or extends the emulated lists of the block being written. Several tests build expected
 * bytes field by field or alter a written image at computed offsets, which hold only while the
 * record sizes stay as they are.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <wx/filename.h>

#include "../setup/zemBlockTestHelpers.h"
#include "../setup/zemTypedForms.h"
#include "common/files/zemMD5.h"
#include "common/files/zemTextCodec.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "ids/zemStatusBits.h"
#include "setup/zemKeptBlock.h"
#include "unit/zemSetupTransfer.h"
#include "zemAllocationWatch.h"
#include "zemDictionaryTestUnit.h"
#include "zemFakeMainCallback.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

namespace
{
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");

// Status-bit names are "bit <text id>".
class BitTexts : public zemIdTextSource
{
public:
    // Gives different text ids different names, so text id 12 reads as "bit 12". A bit name put
    // into a formula therefore leads back to one mask, provided the masks of that id have
    // different text ids, which FindStatusId checks.
    wxString GetTranslatedText(uint32_t textId) override { return wxString::Format("bit %u", textId); }
    bool GetCustomText(uint32_t, wxString&) override { return false; }
};

// A unit with the built-in ids that also takes the repair mark.
class SheetUnit : public zemDictionaryTestUnit, public zemSetupTransferUnit
{
public:
    SheetUnit() : zemDictionaryTestUnit(true, &texts) {}
    // The transfer interface is filled in just far enough for blocks to be made, written and read.
    // There is no connection, system information or cached setup here, so code that asks this unit
    // for one of them gets null.
    zemComms* CloneComms() override { return nullptr; }
    zemSystemInfoBlock* GetSystemInfo(bool, zemComms*) override { return nullptr; }
    zemSetupData* GetSetupData() override { return nullptr; }
    zemCachedSetup* GetCachedSetup() override { return nullptr; }
    bool IsOffline() const override { return false; }
    void SetUsbFlag(bool) override {}
    uint8_t GetSecuritySwitches() const override { return 0; }
    void SetSecuritySwitches(uint8_t) override {}
    bool IsCalcRepaired() const override { return repaired; }
    void SetCalcRepaired(bool value) override { repaired = value; }
    void SetSetupSizes(uint32_t, uint32_t, uint32_t) override {}

    BitTexts texts;
    // Set through SetCalcRepaired when a read had to mend a sheet. The unit lives as long as the
    // test, so a test that does several reads must put it back to false before each one whose
    // result it checks.
    bool repaired = false;
};

// Writes four bytes, high byte first, over what is there: 0x01020304 gives 01 02 03 04 through the
// shifts 24, 16, 8 and 0. The caller must have four bytes left at the pointer.
void zemPutBE32(uint8_t* p, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        p[k] = uint8_t(v >> (24 - 8 * k));
}

// The counterpart of zemPutBE32, addressed by an offset. It checks no bounds, so tests first make
// sure of the image size or use offsets inside the fixed part of the layout.
uint32_t BE32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// One unit and one setup for a test, with helpers that take a sheet through its image or a file.
// The unit is declared before the setup because the setup is built with its address and must be
// destroyed before it.
class CustomCalcBlockTest : public testing::Test
{
protected:
    // The counters belong to the class and not to a block, so ids handed out by one test would
    // otherwise shift those of the next. Resetting them on both sides keeps the tests independent
    // of the order they run in.
    CustomCalcBlockTest() : setup(&unit) { zemCustomCalcBlock::ResetCountersForTest(); }
    ~CustomCalcBlockTest() override { zemCustomCalcBlock::ResetCountersForTest(); }

    // Makes a sheet that belongs to the fixture's setup for its unit and its errors but is not
    // added to its list of blocks, so the returned pointer owns it. Tests that save a whole setup
    // call CreateBlock and AddBlock themselves and leave the block to that setup.
    std::unique_ptr<zemCustomCalcBlock> Make(const wxString& name = "S")
    {
        auto* block = dynamic_cast<zemCustomCalcBlock*>(setup.CreateBlock(TAG_CCAL));
        EXPECT_NE(block, nullptr);
        block->name = name;
        return std::unique_ptr<zemCustomCalcBlock>(block);
    }

    // The whole block image (header and payload) as the setup sends it.
    static Bytes ImageOf(zemCustomCalcBlock& block)
    {
        // The size must be measured anew before the buffer is allocated, since a test may have
        // changed the sheet after an earlier image and WriteImage fills a buffer of the cached
        // size. The write also changes the block: emulated records that nothing uses go, missing
        // ones come, and forcedChanged is cleared.
        block.ResetCachedSize();
        Bytes image(block.GetCachedSize());
        block.WriteImage(image.data());
        return image;
    }

    std::unique_ptr<zemCustomCalcBlock> ReadBack(const Bytes& image)
    {
        // The new block starts with the name "S" and an id of its own, so a name or id the read
        // failed to take over would show in a comparison. Images that are expected to be refused
        // go straight to ReadImage, as this helper demands success.
        auto block = Make();
        EXPECT_TRUE(block->ReadImage(image.data(), image.size()));
        return block;
    }

    // An input formula in row 1 at the given column. As the row is fixed, two formulas of one
    // sheet need different columns: at the same place the reader would keep the later one and
    // count the sheet as repaired.
    static zemCustomCalcCell Formula(uint16_t column, const wxString& text)
    {
        zemCustomCalcCell cell;
        cell.kind = zemCustomCalcCell::KIND_INPUT_FORMULA;
        cell.column = column;
        cell.row = 1;
        cell.text = text;
        return cell;
    }

    // Formulas and the setup file name ids by their unique name while the image holds their
    // numbers. The tests start from a number and get the name here, so both forms speak of the
    // same id. The id must exist in the built-in dictionary.
    wxString NameOf(uint16_t idNumber) { return unit.manager->FindById(idNumber, 0)->GetUniqueName(); }
    // The setup saved in the text (0) or binary (1) form, and read from a file.
    static bool SaveSetup(zemSetupData& setup, const wxString& path, int mode)
    {
        // Typed output has to be chosen before the file is opened. The result is true only if
        // opening, writing and closing all succeed, so a failure that shows first on closing is
        // not missed.
        zemFileOutPtr out(CFileOut::Create());
        out->SetTyped(mode == 1);
        return out->Open(path, mode) && setup.WriteFile(*out) && out->Close(false);
    }
    static bool LoadSetup(zemSetupData& setup, const wxString& path)
    {
        zemFileInPtr in(CFileIn::Create());
        return in->OpenFile(path) && setup.ReadFile(*in);
    }
    // A text setup file of one sheet block whose data `write` writes.
    static bool WriteSheetFile(const wxString& path, const std::function<void(zemFileOut&)>& write)
    {
        // Writes the frame around a single block by hand, so that a test can give the reader
        // sections the block's own writer would not produce: older ones, ones cut short, or ones
        // with counts that no data follows. The order of the keys is the one the setup reader
        // expects, with the tag between the block's number and its data.
        zemFileOutPtr out(CFileOut::Create());
        if (!out->Open(path, 0))
            return false;
        uint8_t tag[4];
        zemTagToBytes(TAG_CCAL, tag);
        out->WriteKeyUInt32("_BLOCK", 0);
        out->WriteKeyBuffer("_BLOCK_TYPE", tag, 4);
        out->WriteKey("_BLOCK_DATA_BEGIN");
        write(*out);
        out->WriteKey("_BLOCK_DATA_END");
        out->WriteKey("_END_BLOCK");
        out->WriteKey("_END_SETUP");
        return out->Close(false);
    }

    // A status id of the built-in tables and the name and mask of two bits.
    struct StatusId
    {
        wxString name;
        uint16_t number;
        wxString bit[2];
        uint32_t mask[2];
    };
    // Looks through the built-in status tables for the first id the dictionary knows that has at
    // least two bits with different names and masks that are not zero. The tests thereby depend on
    // no particular id. If there is none, the failure is recorded and an empty result returned.
    StatusId FindStatusId()
    {
        size_t count = 0;
        const zemStatusBitTable* tables = zemStatusMask::GetBuiltInTables(count);
        for (size_t t = 0; t < count; ++t)
        {
            zemIdType* id = unit.manager->FindById(tables[t].idNumber, 0);
            if (zemIdType::IsEmptyId(id))
                continue;
            // The masks are handed over as plain pointers, so they are deleted below, after the
            // names and values have been copied out and before either way out of this turn of the
            // loop.
            std::vector<zemStatusMask*> masks = zemStatusMask::GetStatusMasks(id);
            StatusId found{id->GetUniqueName(), id->GetIdNumber(), {}, {0, 0}};
            if (masks.size() >= 2 && masks[0]->GetTextId() != masks[1]->GetTextId())
                for (int i = 0; i < 2; ++i)
                {
                    found.bit[i] = unit.texts.GetTranslatedText(masks[i]->GetTextId());
                    found.mask[i] = masks[i]->GetMask();
                }
            for (zemStatusMask* m : masks)
                delete m;
            // The masks stay 0 when the id has fewer than two bits or its first two share a name,
            // and the search then goes on with the next table.
            if (found.mask[0] && found.mask[1])
                return found;
        }
        ADD_FAILURE() << "no status id with two bits";
        return {};
    }

    SheetUnit unit;
    zemSetupData setup;
    zemTempDir dir;
};
} // namespace

TEST_F(CustomCalcBlockTest, EmptySheet_ImageHasTheFixedLayout)
{
    // The smallest image is 137 bytes: a header of 16 and a payload of 121. The payload is 39
    // bytes of run settings, seven empty counts (28), 12 bytes of emulation clock, two more empty
    // counts (8), the marker and digest (20), the used cell count (4), the script length (4) and
    // the name's text (6).
    auto block = Make("S");
    EXPECT_EQ(block->DoGetSize(), 137u);
    const Bytes image = ImageOf(*block);
    ASSERT_EQ(image.size(), 137u);
    // From here on offsets count from the start of the payload, as do the offsets the image itself
    // stores. Tests that alter the whole image add the 16 header bytes to the same numbers.
    const Bytes p(image.begin() + 16, image.end());
    EXPECT_EQ(BE32(p, 4), 115u);  // name
    EXPECT_EQ(BE32(p, 8), 107u);  // used cells
    EXPECT_EQ(BE32(p, 12), 111u); // script
    EXPECT_EQ(p[23], 1);          // logic selection
    // These two settings are the ones whose default is 1. The counts and the emulated time listed
    // next are zero on a new sheet.
    EXPECT_EQ(p[38], 1);          // check invalid values
    for (size_t at : {39, 43, 47, 51, 55, 59, 63, 67, 79, 83})
        EXPECT_EQ(BE32(p, at), 0u) << at;
    // The marker tells that 16 digest bytes follow. An image without it is of the older form,
    // which goes straight on with the used cells.
    EXPECT_EQ(BE32(p, 87), 0xFF59A6B3u);

    // MD5 of salt and name as UTF-16LE, worked out here.
    Bytes text;
    for (wchar_t c : wxString(zemCustomCalcBlock::DEFAULT_SALT) + "S")
        text.insert(text.end(), {uint8_t(c), uint8_t(c >> 8)});
    // The salt has 24 characters and the name one, so 25 UTF-16 units of two bytes each, low byte
    // first. The texts stored in the image have the high byte first, so those bytes could not be
    // hashed as they stand.
    ASSERT_EQ(text.size(), 50u);
    unsigned char digest[16];
    zemMD5Digest(text.data(), text.size(), digest);
    EXPECT_EQ(Bytes(p.begin() + 91, p.begin() + 107), Bytes(digest, digest + 16));
    // The name as the image stores it: the byte length 4, counting the terminator, then the unit
    // 0x0053 and a zero unit. The length is 2 * units + 2.
    EXPECT_EQ(Bytes(p.begin() + 115, p.end()), (Bytes{0, 4, 0, 0x53, 0, 0}));
    // The digest of salt and name alone stands for a sheet without a password. The reader works it
    // out for the name it has read and sets passwordEnabled only when the stored digest differs.
    EXPECT_FALSE(ReadBack(image)->passwordEnabled);
}

TEST_F(CustomCalcBlockTest, FullSheet_RoundTripsThroughTheImage)
{
    // The name ends in a character outside the basic plane, which takes two UTF-16 units. Sizes
    // and lengths must therefore count units and not characters.
    auto block = Make(wxString::FromUTF8("Sheet \xF0\x9F\x98\x80"));
    block->sheetId = 7;
    block->runType = 1;
    block->eventId = zemIdReference(5, 0);
    block->comparisonValue = 2.5;
    // This formula is the one reader of an emulated id in the sheet. No record is listed for id 5,
    // so the writer has to add it, while the record for id 6 added below has no reader.
    block->cells.push_back(Formula(0, "=GETIDVAL(" + NameOf(5) + ")"));
    zemCustomCalcCell label;
    label.text = wxString::FromUTF8("caf\xC3\xA9");
    label.textColour[0] = 200;
    label.blockIndex = 3;
    block->cells.push_back(label);
    zemCustomCalcLogBlock log;
    log.name = "Log A";
    log.ids = {5, 6};
    log.periodOption2 = 9;
    block->logBlocks.push_back(log);
    zemCustomCalcRWBufBlock buffer;
    buffer.name = "Buf";
    buffer.columnList = {1, 2, 3};
    buffer.layout = zemCustomCalcRWBufBlock::LAYOUT_VERTICAL;
    block->rwBufBlocks.push_back(buffer);
    zemCustomCalcEmuLog emuLog;
    emuLog.logSetupName = "Log A";
    emuLog.columnSettings.resize(2);
    emuLog.columnSettings[1].upperLimit = 5;
    // Emulated logs and buffers are kept by the reference count they carry, unlike ids and alarms,
    // which are counted again from the formulas. That is why a count of 1 keeps this log but does
    // not save the stale id and alarm below.
    emuLog.referenceCount = 1;
    block->emuLogs.push_back(emuLog);
    zemCustomCalcEmuRWBuffer emuBuffer;
    emuBuffer.bufferNumber = 2;
    emuBuffer.initialValues = {{1, 2}, {3, 4}};
    emuBuffer.referenceCount = 1;
    block->emuRWBuffers.push_back(emuBuffer);
    block->emuRWBuffers.push_back(emuBuffer);
    block->emuRWBuffers.back().referenceCount = 0; // dropped by the writer
    // So are an id and an alarm no formula reads and a log no block uses.
    zemCustomCalcEmuId stale;
    stale.idNumber = 6;
    stale.referenceCount = 1;
    block->emuIds.push_back(stale);
    zemCustomCalcEmuAlarm staleAlarm;
    staleAlarm.idNumber = 6;
    staleAlarm.mask = 1;
    staleAlarm.referenceCount = 1;
    block->emuAlarms.push_back(staleAlarm);
    block->emuLogs.push_back(emuLog);
    block->emuLogs.back().referenceCount = 0;
    block->columnWidths = {{2, 90}};
    block->usedCells = {0};
    block->script = "x = 1\n";
    block->emuTimeDate.day = 29;
    block->emuTimeDate.month = 2;
    block->emuTimeDate.year = 24;
    block->emuTimeDate.hours = 13;
    block->emuTimeDate.minutes = 7;

    // DoGetSize must already allow for what the write will add and drop. A prediction taken from
    // the lists as they stand would give a buffer of the wrong size, as one emulated id is still
    // missing and four records are still to go.
    const uint32_t predicted = block->DoGetSize(); // the emulated id is still to be added
    const Bytes image = ImageOf(*block);
    EXPECT_EQ(image.size(), predicted);
    ASSERT_EQ(block->emuIds.size(), 1u);
    EXPECT_EQ(block->emuIds[0].idNumber, 5);
    EXPECT_TRUE(block->emuAlarms.empty());
    EXPECT_EQ(block->emuLogs.size(), 1u);
    EXPECT_EQ(block->emuRWBuffers.size(), 1u);

    // Nothing was missing from the written image, so the read repairs nothing: neither the sheet
    // nor the unit is marked. Comparing the second image byte for byte then also covers fields
    // that IsEqual leaves out.
    auto read = ReadBack(image);
    EXPECT_FALSE(read->forcedChanged);
    EXPECT_FALSE(unit.repaired);
    EXPECT_TRUE(read->IsEqual(block.get()));
    EXPECT_EQ(read->name, block->name);
    EXPECT_EQ(read->cells, block->cells);
    EXPECT_EQ(read->script, block->script);
    EXPECT_EQ(read->usedCells, block->usedCells);
    EXPECT_EQ(read->emuTimeDate.day, 29);
    EXPECT_EQ(read->emuTimeDate.month, 2);
    EXPECT_EQ(read->emuTimeDate.minutes, 7);
    // The record the writer added for id 5 carries the default seed, the same one a scan of a
    // formula gives a new record.
    EXPECT_EQ(read->emuIds[0].settings.seed, 83354906u);
    // Reading a sheet with id 7 moves the counter past it, to 8 or more, so that a sheet made
    // afterwards does not get an id already in use.
    EXPECT_GE(zemCustomCalcBlock::GetSheetIdCounter(), 8u);
    EXPECT_EQ(ImageOf(*read), image);

    // A script of another length shows through the size; same length does not.
    read->script = "x = 2\n";
    // IsEqual takes scripts of equal length as equal: "x = 1" against "x = 2" passes, while "x =
    // 22" is one character longer and is noticed.
    EXPECT_TRUE(read->IsEqual(block.get()));
    read->script = "x = 22\n";
    EXPECT_FALSE(read->IsEqual(block.get()));
}

namespace
{
// Block records with a value of their own in every field.
zemCustomCalcLogBlock DistinctLogBlock(const wxString& name)
{
    // Values of two bytes have two different halves and the small fields differ from their
    // neighbours wherever the field allows it. Fields that were swapped, or bytes written in the
    // wrong order, would therefore change the image the tests search for.
    zemCustomCalcLogBlock log;
    log.name = name;
    log.anchorColumn = 0x0102;
    log.anchorRow = 0x0304;
    log.columns = 0x11;
    log.rows = 0x12;
    log.recordCount = 0x0506;
    log.addIdentifierColumn = 1;
    log.retrievalMode = 3;
    log.recordOrder = 1;
    log.periodsBack = 0x21;
    log.periodOption1 = 0x22;
    log.periodOption2 = 0x23;
    log.ids = {0x0708};
    return log;
}

zemCustomCalcRWBufBlock DistinctBufferBlock(const wxString& name)
{
    // Note the order of the anchor: a buffer block stores its row before its column, a log block
    // its column before its row. The values 0x0C0D and 0x0E0F make the difference visible in the
    // image.
    zemCustomCalcRWBufBlock buffer;
    buffer.name = name;
    buffer.bufferNumber = 0x0A0B;
    buffer.anchorRow = 0x0C0D;
    buffer.anchorColumn = 0x0E0F;
    buffer.firstRow = 0x31;
    buffer.rowCount = 0x32;
    buffer.addAllRows = 1;
    buffer.rowIndexColumn = 1;
    buffer.layout = zemCustomCalcRWBufBlock::LAYOUT_VERTICAL;
    buffer.columnList = {9};
    return buffer;
}
} // namespace

// The block settings the sheet editor sets land where the unit reads them:
// identifier column, retrieval mode, record order, then the three period
// bytes; and come back into the same fields.
TEST_F(CustomCalcBlockTest, BlockRecords_FieldsAtTheirImagePlaces)
{
    auto block = Make();
    const zemCustomCalcLogBlock log = DistinctLogBlock("L");
    block->logBlocks.push_back(log);
    const zemCustomCalcRWBufBlock buffer = DistinctBufferBlock("B");
    block->rwBufBlocks.push_back(buffer);

    const Bytes image = ImageOf(*block);
    // The name's placeholder is left out of both patterns, because it holds an offset that depends
    // on the rest of the sheet. What follows it has a fixed form: 32 bytes for a log block with
    // one id and 24 for a buffer block with one column.
    const struct
    {
        const char* what;
        Bytes bytes;
    } records[] = {
        {"log block", {0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0x11, 0,    0,    0, 0x12, 0x05, 0x06, 1,    0,
                       0,    0,    3,    0,    0, 0, 1, 0x21, 0x22, 0x23, 0, 0,    0,    1,    0x07, 0x08}},
        {"buffer block",
         {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0, 0, 0, 0x31, 0, 0, 0, 0x32, 1, 0, 1, 32, 0, 0, 0, 1, 0, 9}},
    };
    // A search is enough here since the patterns are long and made of unusual values. The exact
    // position of the records within the payload is checked by the test of the whole sheet.
    for (const auto& r : records)
        EXPECT_NE(std::search(image.begin(), image.end(), r.bytes.begin(), r.bytes.end()), image.end()) << r.what;

    auto read = ReadBack(image);
    ASSERT_EQ(read->logBlocks.size(), 1u);
    EXPECT_TRUE(read->logBlocks[0] == log);
    ASSERT_EQ(read->rwBufBlocks.size(), 1u);
    EXPECT_TRUE(read->rwBufBlocks[0] == buffer);
}

// Scans formulas one by one without writing the block, so the entries and counts seen are the
// scanner's own. An id gets one entry however often it is read, and an alarm gets one for each
// pair of id and mask.
TEST_F(CustomCalcBlockTest, Scan_CountsReferencesIntoTheEmulatedLists)
{
    const StatusId status = FindStatusId();
    const wxString id = NameOf(5);
    struct Case
    {
        const char* what;
        std::vector<wxString> formulas;
        size_t ids;
        uint32_t firstIdCount;
        std::vector<uint32_t> alarmMasks;
        std::vector<uint32_t> alarmCounts;
    };
    // The scanner looks at the text and not at its meaning: a call inside quotes counts as a
    // reference. An id or a bit the dictionary does not know adds no entry at all.
    const std::vector<Case> cases = {
        {"two reads of one id", {"=GETIDVAL(" + id + ")", "=GETIDVAL( " + id + " )*2"}, 1, 2, {}, {}},
        {"inside quotes", {"=\"GETIDVAL(" + id + ")\""}, 1, 1, {}, {}},
        {"unknown id", {"=GETIDVAL(no_such_id)"}, 0, 0, {}, {}},
        {"two bits by name",
         {"=ISALARMSET(" + status.name + ", \"" + status.bit[0] + "\")",
          "=ISALARMSET(" + status.name + ",\"" + status.bit[1] + "\")"},
         0,
         0,
         {status.mask[0], status.mask[1]},
         {1, 1}},
        {"bit by number and set alarm on the same bit",
         {wxString::Format("=ISALARMSET(%s, 0x%X)", status.name, status.mask[0]),
          "=SETALARM(" + status.name + ", \"" + status.bit[0] + "\", 1)"},
         0,
         0,
         {status.mask[0]},
         {2}},
        {"unknown bit", {"=ISALARMSET(" + status.name + ", \"no such bit\")"}, 0, 0, {}, {}},
        // Regression: blanks beside the id or the bit left the alarm uncounted,
        // so the written block lost the entry its program reads.
        {"blanks beside the id and the bit",
         {"=ISALARMSET( " + status.name + " , \"" + status.bit[0] + "\" )",
          wxString::Format("=SETALARM( %s ,  0x%X , 1)", status.name, status.mask[1])},
         0,
         0,
         {status.mask[0], status.mask[1]},
         {1, 1}},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a new block, as the scan adds to the lists it finds. Two reads of
        // id 5, one with blanks and a factor behind it, must end as one record with a count of 2.
        SCOPED_TRACE(c.what);
        zemCustomCalcBlock::ResetCountersForTest();
        auto block = Make();
        for (const wxString& f : c.formulas)
            block->ScanFormulaIds(Formula(0, f));
        ASSERT_EQ(block->emuIds.size(), c.ids);
        if (c.ids)
        {
            EXPECT_EQ(block->emuIds[0].referenceCount, c.firstIdCount);
            EXPECT_EQ(block->emuIds[0].settings.seed, 83354906u);
            EXPECT_EQ(block->emuIds[0].settings.upperLimit, 99999999.0);
        }
        // The entries come in the order in which the formulas first name the bits. A bit named by
        // its text in one formula and by its number in another has the same mask, so both count
        // into one entry.
        ASSERT_EQ(block->emuAlarms.size(), c.alarmMasks.size());
        for (size_t i = 0; i < c.alarmMasks.size(); ++i)
        {
            EXPECT_EQ(block->emuAlarms[i].mask, c.alarmMasks[i]);
            EXPECT_EQ(block->emuAlarms[i].referenceCount, c.alarmCounts[i]);
        }
    }
}

// Takes the emulated id record out of a good image, as if the writer had not listed it. The reader
// must add it from the formula, mark both sheet and unit, and let the sheet count as changed until
// it has been written again.
TEST_F(CustomCalcBlockTest, Image_LackingEmulatedIdsIsRepairedAndCountsAsChanged)
{
    auto block = Make();
    block->cells.push_back(Formula(0, "=GETIDVAL(" + NameOf(5) + ")"));
    Bytes image = ImageOf(*block);
    // Cut the one emulated id record out: count 0, 60 bytes fewer, offsets moved.
    auto smaller = Make();
    smaller->cells = block->cells;
    smaller->emuIds.clear();
    {
        // The emulated id count sits right after the two empty block lists.
        const size_t countAt = 16 + 39 + 4 + 4;
        // The count is at image offset 63: 16 header bytes, 39 of run settings and two empty
        // counts of four. The record of 60 bytes starts right behind it, at 67.
        ASSERT_EQ(BE32(image, countAt), 1u);
        image.erase(image.begin() + countAt + 4, image.begin() + countAt + 4 + 60);
        image[countAt + 3] = 0;
        // These are the payload's offsets 4, 8 and 12, where the places of the name, the used
        // cells and the script are stored. All three lie behind the removed record and so move
        // down by 60 bytes.
        for (size_t at : {20, 24, 28})
        {
            const uint32_t v = BE32(image, at) - 60;
            for (int k = 0; k < 4; ++k)
                image[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
        }
        // After the cut the alarm count is at 67, the cell count at 71 and the first cell at 75. A
        // cell starts with the offset of its text, which has moved by 60 as well.
        const size_t cellTextAt = countAt + 4 + 4 + 4;
        const uint32_t v = BE32(image, cellTextAt) - 60;
        for (int k = 0; k < 4; ++k)
            image[cellTextAt + size_t(k)] = uint8_t(v >> (24 - 8 * k));
        // The header word at 4 holds the size of the whole image and must match the shortened
        // buffer. The word at 8 is cleared, as in the other images altered by hand here.
        zemPutBE32(image.data() + 4, uint32_t(image.size()));
        zemPutBE32(image.data() + 8, 0);
    }
    auto read = ReadBack(image);
    EXPECT_TRUE(read->forcedChanged);
    EXPECT_TRUE(unit.repaired);
    EXPECT_EQ(read->emuIds.size(), 1u);
    // The sheet now holds the same records as the original, yet it must not compare equal: the
    // unit still has the image without the record, so the repaired sheet has to be sent. Writing
    // the image clears the mark.
    EXPECT_FALSE(read->IsEqual(block.get()));
    ImageOf(*read);
    EXPECT_FALSE(read->forcedChanged);
}

TEST_F(CustomCalcBlockTest, Image_OlderFormWithoutMarkerHasNoPassword)
{
    // Used cells and a script are set because they lie right behind the part that is cut out. A
    // reader that took them for the marker and the digest would get both wrong.
    auto block = Make();
    block->usedCells = {4, 9};
    block->script = "y";
    Bytes image = ImageOf(*block);
    // The marker is at payload offset 87 and takes 4 bytes, the digest 16 more. With both gone the
    // used cell count stands at 87, and the three stored offsets go down by 20. There are no cells
    // or blocks whose text offsets would need moving too.
    const size_t marker = 16 + 87;
    image.erase(image.begin() + marker, image.begin() + marker + 20);
    for (size_t at : {20, 24, 28})
        zemPutBE32(image.data() + at, BE32(image, at) - 20);
    zemPutBE32(image.data() + 4, uint32_t(image.size()));
    zemPutBE32(image.data() + 8, 0);
    auto read = ReadBack(image);
    EXPECT_FALSE(read->IsKeptImage());
    EXPECT_FALSE(read->passwordEnabled);
    // Numbers that name no cell of the sheet are left as they are here, because no cell was left
    // out in reading. The list is rewritten only when that happens.
    EXPECT_EQ(read->usedCells, (std::vector<uint16_t>{4, 9}));
    EXPECT_EQ(read->script, "y");
    EXPECT_EQ(read->name, "S");
}

// An image the reader cannot take apart is not thrown away: the block holds its bytes, reports an
// error and writes the same payload back, so that sending the setup again does not change the
// unit's sheet.
TEST_F(CustomCalcBlockTest, Image_WhoseCountsExceedItIsKeptByteForByte)
{
    auto block = Make();
    Bytes image = ImageOf(*block);
    zemPutBE32(image.data() + 16 + 39, 0x10000000u); // Log Data blocks beyond the image
    zemPutBE32(image.data() + 8, 0);
    // ReadImage is called directly and its result left aside, since what matters is the kept state
    // and the error on the setup. The comparison starts behind the 16 header bytes because the
    // header word at 8 was cleared in the altered image.
    auto read = Make();
    read->ReadImage(image.data(), image.size());
    EXPECT_TRUE(read->IsKeptImage());
    wxString message;
    EXPECT_TRUE(setup.GetLastError(&message, nullptr));
    Bytes back = ImageOf(*read);
    EXPECT_EQ(Bytes(back.begin() + 16, back.end()), Bytes(image.begin() + 16, image.end()));
}

// Saves a setup in both forms and loads it into a second one. Saving prunes like the image does,
// and does so in the source block itself, which is why the source can be compared with the loaded
// sheet afterwards.
TEST_F(CustomCalcBlockTest, File_RoundTripsInEveryFormAndPrunesWhatNoFormulaUses)
{
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        zemCustomCalcBlock::ResetCountersForTest();
        zemSetupData source(&unit);
        auto* block = dynamic_cast<zemCustomCalcBlock*>(source.CreateBlock(TAG_CCAL));
        block->name = "Sheet";
        // Id 6 is used in the run condition but by no formula. That does not keep the emulated
        // record for it: the record added below, although it says it is referenced, must be gone
        // after saving.
        block->comparisonId = unit.manager->FindByName(NameOf(6), true)->GetReference();
        block->cells.push_back(Formula(3, "=GETIDVAL(" + NameOf(5) + ")+1.5"));
        zemCustomCalcEmuId stale;
        stale.idNumber = 6;
        stale.referenceCount = 1;
        block->emuIds.push_back(stale);
        zemCustomCalcRWBufBlock buffer;
        buffer.name = "B";
        buffer.columnList = {7};
        block->rwBufBlocks.push_back(buffer);
        block->script = "s = 1\n";
        // From here the setup owns the block. The plain pointer stays good for the comparisons
        // below as long as the source setup lives.
        ASSERT_TRUE(source.AddBlock(block));

        const wxString path = dir.File(wxString::Format("sheet%d", mode));
        ASSERT_TRUE(SaveSetup(source, path, mode));
        ASSERT_EQ(block->emuIds.size(), 1u); // the stale one went, the used one came
        EXPECT_EQ(block->emuIds[0].idNumber, 5);
        if (mode == 0)
        {
            // The order of the keys can be looked at in the text form only. A list without records
            // gets no key, so the sheet without alarms must not mention EMUALARMS. The run
            // settings come before the emulation section and the cells' digest before the script.
            const Bytes bytes = zemReadBytes(path);
            const std::string text(bytes.begin(), bytes.end());
            EXPECT_NE(text.find("EMUIDS"), std::string::npos);
            EXPECT_EQ(text.find("EMUALARMS"), std::string::npos);
            EXPECT_LT(text.find("CALC_SETUP_END"), text.find("EMU_SETUP"));
            EXPECT_LT(text.find("CELLDATA"), text.find("SCRIPT"));
        }
        zemSetupData loaded(&unit);
        ASSERT_TRUE(LoadSetup(loaded, path));
        std::vector<zemSetupBlock*> sheets = loaded.FindBlocks({TAG_CCAL});
        ASSERT_EQ(sheets.size(), 1u);
        auto* read = dynamic_cast<zemCustomCalcBlock*>(sheets[0]);
        ASSERT_NE(read, nullptr);
        EXPECT_FALSE(read->forcedChanged);
        EXPECT_FALSE(read->passwordEnabled);
        EXPECT_EQ(read->comparisonId, block->comparisonId);
        EXPECT_EQ(read->rwBufBlocks, block->rwBufBlocks);
        EXPECT_EQ(read->script, block->script);
        EXPECT_TRUE(read->IsEqual(block));
    }
}

TEST_F(CustomCalcBlockTest, File_TextsEndAtAZeroAsTheImageEndsThem)
{
    // Regression: a zero inside a text of the file stayed in the sheet; the
    // image carried the text past it and read back shorter, so the sheet
    // changed with every send and read.
    auto zero = [](const char* before, const char* after) { return wxString(before) + wxUniChar(0) + after; };
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        zemSetupData source(&unit);
        auto* block = dynamic_cast<zemCustomCalcBlock*>(source.CreateBlock(TAG_CCAL));
        // The text is "Flows", a zero and "old". The reader must give back "Flows" in both forms,
        // as a text in the image ends at its first zero.
        block->name = zero("Flows", "old");
        block->cells.push_back(Formula(3, zero("=1+2", "junk")));
        zemCustomCalcLogBlock log;
        log.name = zero("Hourly", "x");
        block->logBlocks.push_back(log);
        zemCustomCalcRWBufBlock buffer;
        buffer.name = zero("B", "y");
        block->rwBufBlocks.push_back(buffer);
        ASSERT_TRUE(source.AddBlock(block));
        const wxString path = dir.File(wxString::Format("zero%d", mode));
        ASSERT_TRUE(SaveSetup(source, path, mode));
        zemSetupData loaded(&unit);
        ASSERT_TRUE(LoadSetup(loaded, path));
        auto* read = dynamic_cast<zemCustomCalcBlock*>(loaded.FindBlock(TAG_CCAL));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->name, "Flows");
        ASSERT_EQ(read->cells.size(), 1u);
        EXPECT_EQ(read->cells[0].text, "=1+2");
        ASSERT_EQ(read->logBlocks.size(), 1u);
        EXPECT_EQ(read->logBlocks[0].name, "Hourly");
        ASSERT_EQ(read->rwBufBlocks.size(), 1u);
        EXPECT_EQ(read->rwBufBlocks[0].name, "B");

        // Image, read, and image again must agree. If anything behind a zero had stayed in the
        // loaded sheet, the second image would be shorter than the first.
        const Bytes image = ImageOf(*read);
        auto again = ReadBack(image);
        EXPECT_TRUE(again->IsEqual(read));
        EXPECT_EQ(ImageOf(*again), image);
    }
}

TEST_F(CustomCalcBlockTest, File_OlderAndBrokenSections)
{
    struct Case
    {
        const char* what;
        std::function<void(zemFileOut&)> write;
        const char* error; // null: read without error
    };
    const std::vector<Case> cases = {
        {"no layout, no digest",
         [](zemFileOut& f) {
             // A block as an older program wrote it: the buffer record goes from its three flags
             // straight to the column list without RWBUF_LAYOUT, and there is no CELLDATA key. The
             // reader must then fall back to layout 16 and to no password.
             f.WriteKey("SETUPNAME");
             f.WriteString("Old");
             f.WriteKey("RWBUFBLOCKS");
             f.WriteUInt32(1);
             f.WriteString("B");
             for (int i = 0; i < 3; ++i)
                 f.WriteUInt16(1);
             f.WriteUInt32(0);
             f.WriteUInt32(2);
             for (int i = 0; i < 3; ++i)
                 f.WriteBool(false);
             f.WriteKey("COLMN_INDX");
             f.WriteUInt32(1);
             f.WriteUInt16(4);
         },
         nullptr},
        {"count beyond the file",
         [](zemFileOut& f) {
             // The count promises over two billion cells and nothing follows. The reader has to
             // hold it against the bytes left in the file before it makes room for the cells.
             f.WriteKey("CELLS");
             f.WriteUInt32(0x7FFFFFFF);
         },
         "Internal File Error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const wxString path = dir.File("old");
        ASSERT_TRUE(WriteSheetFile(path, c.write));
        zemSetupData loaded(&unit);
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        const bool ok = loaded.ReadFile(*in);
        wxString message;
        // Fetched in both cases, so that a case that should have been read names its error in the
        // failure message.
        loaded.GetLastError(&message, nullptr);
        if (c.error)
        {
            EXPECT_EQ(message, c.error);
            continue;
        }
        ASSERT_TRUE(ok) << message;
        auto* read = dynamic_cast<zemCustomCalcBlock*>(loaded.FindBlocks({TAG_CCAL}).at(0));
        ASSERT_NE(read, nullptr);
        EXPECT_FALSE(read->passwordEnabled);
        ASSERT_EQ(read->rwBufBlocks.size(), 1u);
        EXPECT_EQ(read->rwBufBlocks[0].layout, 16);
        EXPECT_EQ(read->rwBufBlocks[0].columnList, std::vector<uint16_t>{4});
    }
}

TEST_F(CustomCalcBlockTest, File_SectionOfTheByteKeeperIsReadAsItsImage)
{
    // Setups saved while sheets were only kept hold the unit's image.
    auto block = Make("Kept");
    // The payload is taken without the 16 header bytes, which is what a kept block stores in a
    // file: a key, the length and the bytes.
    block->script = "k";
    const Bytes image = ImageOf(*block);
    const Bytes payload(image.begin() + 16, image.end());
    auto read = Make();
    const wxString path = dir.File("kept");
    {
        zemFileOutPtr out(CFileOut::Create());
        ASSERT_TRUE(out->Open(path, 0));
        out->WriteKey(zemKeptBlock::PAYLOAD_KEY);
        out->WriteUInt32(uint32_t(payload.size()));
        out->WriteBuffer(payload.data(), uint32_t(payload.size()));
        out->WriteKey("_BLOCK_DATA_END");
        ASSERT_TRUE(out->Close(false));
    }
    // DoReadFile reads the inside of one block, so the file starts with the section itself and
    // stops at _BLOCK_DATA_END, without the frame a setup file has around it. The block starts
    // with the name "S", so "Kept" can only come from the stored payload.
    zemFileInPtr in(CFileIn::Create());
    ASSERT_TRUE(in->OpenFile(path));
    read->DoReadFile(*in);
    EXPECT_EQ(read->name, "Kept");
    EXPECT_EQ(read->script, "k");
    EXPECT_TRUE(read->IsEqual(block.get()));
}

TEST_F(CustomCalcBlockTest, File_TheBlocksEndInsideASectionEndsTheReadAtOnce)
{
    // Only a block read to its own end takes the file's word on the
    // password: one ending inside a section leaves the sheet as it was.
    const struct
    {
        const char* what;
        const char* section; // null: none
        bool passwordStays;
    } cases[] = {{"the block's own end", nullptr, false},
                 {"inside the run settings", "CALC_SETUP", true},
                 {"inside the emulation section", "EMU_SETUP", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const wxString path = dir.File("ended");
        {
            zemFileOutPtr out(CFileOut::Create());
            ASSERT_TRUE(out->Open(path, 0));
            out->WriteKey("SETUPNAME");
            out->WriteString("Ended");
            // With a section opened and no end key for it, _BLOCK_DATA_END is met by the section's
            // reader and not by the block's own loop. Both must stop there without an error.
            if (c.section)
                out->WriteKey(c.section);
            out->WriteKey("_BLOCK_DATA_END");
            ASSERT_TRUE(out->Close(false));
        }
        auto read = Make();
        // Set beforehand because none of the files holds a digest. A block read to its proper end
        // takes that as no password and clears the flag, while one that stops inside a section
        // leaves it set.
        read->passwordEnabled = true;
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        read->DoReadFile(*in);
        EXPECT_FALSE(setup.GetLastError(nullptr, nullptr));
        EXPECT_EQ(read->name, "Ended");
        EXPECT_EQ(read->passwordEnabled, c.passwordStays);
    }
}

TEST_F(CustomCalcBlockTest, FileOfAnotherFirmwareVersionIsRefusedForSending)
{
    struct Case
    {
        uint32_t file, firmware;
        // What counts are the upper two bytes of the version. 3.1 against 3.1 with other lower
        // bytes (0x0000 and 0x0203) is accepted, while 3.1 against 3.2 and 2.1 against 3.1 are
        // refused.
        bool refused;
    } cases[] = {{0x03010000, 0x03010203, false}, {0x03010000, 0x03020000, true}, {0x02010000, 0x03010000, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        auto block = Make("Old");
        block->SetFileVersion(zemVersionNumber(c.file), zemVersionNumber(c.firmware));
        // The copy must carry both versions along, or a refused sheet could be sent by way of its
        // clone. IsValid is asked on both, and the refusal it reports names the sheet.
        std::unique_ptr<zemSetupBlock> copy(block->Clone());
        ASSERT_NE(copy, nullptr);
        for (zemSetupBlock* b : {static_cast<zemSetupBlock*>(block.get()), copy.get()})
            EXPECT_EQ(b->IsValid(), !c.refused);
        wxString message, detail;
        setup.GetLastError(&message, &detail);
        if (c.refused)
        {
            EXPECT_EQ(message, "Calculations cannot be sent to the unit");
            EXPECT_NE(detail.Find("Custom Calc Sheet: \"Old\""), wxNOT_FOUND) << detail;
        }
    }
}

TEST_F(CustomCalcBlockTest, Clone_OfASheetChangedSinceItsImageWasBuiltIsTheSameSheet)
{
    // Regression: a copy was written at the size measured for the last
    // image, so a sheet that had grown since read back as damaged bytes
    // under a new unique id and without its name.
    struct Case
    {
        const char* what;
        std::function<void(zemCustomCalcBlock&)> change;
    } cases[] = {
        {"cells added",
         [](zemCustomCalcBlock& b) {
             b.cells = {Formula(0, "=1+2"), Formula(1, "=A2*2")};
         }},
        {"longer name", [](zemCustomCalcBlock& b) { b.name = "A much longer name than before"; }},
        {"script grown", [](zemCustomCalcBlock& b) { b.script = wxString('x', 500); }},
        {"cells dropped", [](zemCustomCalcBlock& b) { b.cells.clear(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto block = Make("Sheet");
        block->cells = {Formula(2, "=3")};
        // The returned bytes are of no interest. The call leaves a cached size in the block, and
        // the change that follows makes it wrong, upward in the cases that grow and downward when
        // the cells are dropped.
        const Bytes before = ImageOf(*block); // measures the block
        c.change(*block);
        std::unique_ptr<zemSetupBlock> copy(block->Clone());
        auto* sheet = dynamic_cast<zemCustomCalcBlock*>(copy.get());
        ASSERT_NE(sheet, nullptr);
        // A copy made at a wrong size would not parse and end as kept bytes, so this is checked
        // before the single fields. The id must be the original's and not one newly handed out.
        EXPECT_FALSE(sheet->IsKeptImage());
        EXPECT_EQ(sheet->sheetId, block->sheetId);
        EXPECT_EQ(sheet->name, block->name);
        EXPECT_EQ(sheet->cells.size(), block->cells.size());
        EXPECT_TRUE(sheet->IsEqual(block.get()));
    }
}

TEST_F(CustomCalcBlockTest, Clone_OfKeptBytesKeepsTheSheetsUniqueId)
{
    auto block = Make("Kept");
    Bytes image = ImageOf(*block);
    // The sheet's id in the first four payload bytes stays intact. Only the name's offset is
    // spoiled, which is enough for the image to be kept as bytes.
    zemPutBE32(image.data() + 16 + 4, 0xFFFFFF00u); // the name's offset beyond the image
    zemPutBE32(image.data() + 8, 0);
    auto read = Make();
    read->ReadImage(image.data(), image.size());
    ASSERT_TRUE(read->IsKeptImage());
    std::unique_ptr<zemSetupBlock> copy(read->Clone());
    auto* sheet = dynamic_cast<zemCustomCalcBlock*>(copy.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->IsKeptImage());
    // A copy of a kept block is made from its bytes and is kept as well. Without the same id it
    // would stand for another sheet of the setup.
    EXPECT_EQ(sheet->sheetId, read->sheetId);
    EXPECT_TRUE(sheet->IsEqual(read.get()));
}

TEST_F(CustomCalcBlockTest, Image_EmptyRowsBeyondItAreNoBuffer)
{
    // Regression: rows of no values passed the size check, so a count of
    // four billion rows was allocated.
    auto block = Make();
    // The buffer needs a reference count, or the writer would drop it and leave no record to
    // alter.
    zemCustomCalcEmuRWBuffer buffer;
    buffer.bufferNumber = 1;
    buffer.initialValues = {{}}; // one column without rows: no values at all
    buffer.referenceCount = 1;
    block->emuRWBuffers.push_back(buffer);
    Bytes image = ImageOf(*block);
    // The buffer record follows the emulated log count: u16 number, u32 rows,
    // u32 values per row.
    const size_t rowsAt = 16 + 39 + 4 * 7 + 12 + 4 + 4 + 2;
    // The place is image offset 105: 16 + 39, seven counts (28), 12 bytes of emulation clock, the
    // log count, the buffer count and the buffer's number. Checking that rows and values are both
    // 0 there makes sure the right record is hit.
    ASSERT_EQ(BE32(image, rowsAt), 0u);
    ASSERT_EQ(BE32(image, rowsAt + 4), 0u);
    // Rows times values per row is still 0, so a check of the product alone would let about four
    // billion rows through. The reader must limit the rows by themselves.
    zemPutBE32(image.data() + rowsAt, 0xFFFFFFF0u);
    zemPutBE32(image.data() + 8, 0);
    auto read = Make();
    read->ReadImage(image.data(), image.size());
    EXPECT_TRUE(read->IsKeptImage());
    EXPECT_TRUE(read->emuRWBuffers.empty());
}

TEST_F(CustomCalcBlockTest, Image_MoreEmulatedLogsThanItCouldHoldAreRefused)
{
    // An emulated log takes 8 bytes of the table and is held in some 200:
    // a count that the bytes left allow would still hold 25 times the image.
    auto block = Make();
    // The long script is there only to make the image big. Its 4000 bytes stand behind the count
    // and could pass for the records the count announces.
    block->script = wxString('x', 4000);
    Bytes image = ImageOf(*block);
    const size_t countAt = 16 + 39 + 4 * 7 + 12;
    ASSERT_EQ(BE32(image, countAt), 0u);
    // The largest count for which 8 bytes a record are still there. The image has 137 + 4000 =
    // 4137 bytes and the count is at 95, so (4137 - 95 - 4) / 8 = 504 logs. Held in some 200 bytes
    // each they would need about 100,000.
    const uint32_t count = uint32_t((image.size() - countAt - 4) / 8);
    zemPutBE32(image.data() + countAt, count);
    zemPutBE32(image.data() + 8, 0);
    auto read = Make();
    // The largest single allocation is measured, so reserving the list before refusing it would
    // show even if it were freed at once. Where the watch is not available that one limit is
    // skipped and the refusal is still checked.
    const size_t largest = zemAllocationWatch::Largest([&] { read->ReadImage(image.data(), image.size()); });
    if (zemAllocationWatch::Available())
        EXPECT_LT(largest, 2 * image.size());
    EXPECT_TRUE(read->IsKeptImage());
    EXPECT_TRUE(read->emuLogs.empty());
    wxString message, detail;
    ASSERT_TRUE(setup.GetLastError(&message, &detail));
    EXPECT_NE(detail.Find(wxString::Format("%u emulated logs are too many for the image", count)), wxNOT_FOUND)
        << detail;
}

TEST_F(CustomCalcBlockTest, Image_ATextNamedTwiceOrOverlappedIsRefusedAndKept)
{
    // Regression: every placeholder could name one long text, which was
    // copied per mention: a 145 KB image held 1.29 GB.
    auto block = Make("S");
    // Two cells at different columns, so that neither is left out for sharing a place. The texts
    // follow one another in the image: the first takes six bytes, 00 04 00 02 00 00, and the
    // second starts right behind it.
    for (uint16_t column : {0, 1})
    {
        zemCustomCalcCell cell;
        cell.column = column;
        // The first text's one unit, 00 02, reads as the length of a text too.
        cell.text = column ? wxString("bb") : wxString(wxUniChar(2));
        block->cells.push_back(cell);
    }
    const Bytes image = ImageOf(*block);
    // Payload offsets: 4 the name's text; 39 five u32 counts, the cells'
    // count last; then the cells of 28 bytes, each starting with its text's.
    const size_t nameAt = 16 + 4, cellAt = 16 + 39 + 5 * 4, secondAt = cellAt + 28;
    // Makes sure that the computed place of the first cell is right: the word before it must be
    // the count of two cells.
    ASSERT_EQ(BE32(image, cellAt - 4), 2u);
    const uint32_t first = BE32(image, cellAt);
    struct Case
    {
        const char* what;
        size_t place;
        uint32_t offset;
        wxString detail;
    } cases[] = {
        {"two cells, one text", secondAt, first, wxString::Format("the text at offset %u is named twice", first)},
        {"the name's text for a cell", cellAt, BE32(image, nameAt),
         wxString::Format("the text at offset %u is named twice", BE32(image, nameAt))},
        {"a cell's text inside another's", secondAt, first + 2,
         wxString::Format("the text at offset %u overlaps the text at offset %u", first + 2, first)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bad = image;
        zemPutBE32(bad.data() + c.place, c.offset);
        zemPutBE32(bad.data() + 8, 0);
        // The setup keeps its last error. Without clearing it, a case that reports nothing would
        // pass on the message of the one before.
        setup.ClearError();
        auto read = Make();
        read->ReadImage(bad.data(), bad.size());
        EXPECT_TRUE(read->IsKeptImage());
        EXPECT_TRUE(read->cells.empty());
        wxString message, detail;
        ASSERT_TRUE(setup.GetLastError(&message, &detail));
        EXPECT_EQ(message, "Corrupted setup!");
        EXPECT_NE(detail.Find(c.detail), wxNOT_FOUND) << detail;
        // As with other images that are refused, the sheet shows no cells but still writes the
        // payload it was given, bad offset included.
        const Bytes back = ImageOf(*read);
        EXPECT_EQ(Bytes(back.begin() + 16, back.end()), Bytes(bad.begin() + 16, bad.end()));
    }
    // Texts side by side, each named once, are read.
    auto read = ReadBack(image);
    ASSERT_EQ(read->cells.size(), 2u);
    EXPECT_EQ(read->cells[1].text, "bb");
}

TEST(CustomCalcSaltTest, TheSaltIsASettingWhoseDefaultIsTheBuiltInValue)
{
    // The setting is read through the main callback, so a host with an empty configuration stands
    // in for the program's. The first load finds no value and must succeed with the default.
    zemFakeMainCallback host;
    zemScopedMainCallback scope(&host);
    EXPECT_TRUE(zemCustomCalcBlock::LoadSaltSetting());
    EXPECT_EQ(wxString(zemCustomCalcBlock::DEFAULT_SALT), zemCustomCalcBlock::GetSalt());

    host.config[zemCustomCalcBlock::SALT_SETTING] = "abcdefghijklmnopqrstuvwx";
    // A value of 24 characters, the length of the default, is taken as it is.
    EXPECT_TRUE(zemCustomCalcBlock::LoadSaltSetting());
    EXPECT_EQ("abcdefghijklmnopqrstuvwx", zemCustomCalcBlock::GetSalt());

    // A salt of another length would give digests no unit accepts.
    host.config[zemCustomCalcBlock::SALT_SETTING] = "short";
    // A refused setting returns false and puts the default back; the value loaded before it does
    // not stay in force. This also leaves the shared salt at its default for the tests that
    // follow, whose digests depend on it.
    EXPECT_FALSE(zemCustomCalcBlock::LoadSaltSetting());
    EXPECT_EQ(wxString(zemCustomCalcBlock::DEFAULT_SALT), zemCustomCalcBlock::GetSalt());
}

namespace
{
// Big-endian fields as the image layout writes them.
struct BigEndian
{
    Bytes bytes;
    // Appends the lowest bytes of the value, as many as the width says, high byte first: U(5, 2)
    // gives 00 05. It returns the object so that a record can be written as one chain in the order
    // of the layout.
    BigEndian& U(uint64_t v, int width)
    {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(v >> shift));
        return *this;
    }
    BigEndian& F(double v)
    {
        // The bits of the double are copied and not converted, then written like an integer of
        // eight bytes.
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return U(bits, 8);
    }
};

// Settings of an emulated value with a value of its own in every field.
void SetStepping(zemCustomCalcEmuValueSettings& s)
{
    // The values differ from their neighbours and the limits and steps have opposite signs, so an
    // upper value stored as a lower one would be noticed.
    s.isStatic = false;
    s.startValue = 1.25;
    s.integer = true;
    s.stepMode = 1;
    s.limitMode = 1;
    s.seed = 12345;
    s.upperLimit = 10;
    s.lowerLimit = -10;
    s.stepHigh = 2;
    s.stepLow = -2;
}
} // namespace

TEST_F(CustomCalcBlockTest, EmulatedIdsAndAlarms_RecordsAtTheirImagePlacesAndANewGeneratorOnRead)
{
    const StatusId status = FindStatusId();
    auto block = Make();
    block->cells.push_back(Formula(0, "=GETIDVAL(" + NameOf(5) + ")"));
    block->cells.push_back(Formula(1, "=ISALARMSET(" + status.name + ", \"" + status.bit[0] + "\")"));
    // An output formula is written without the leading equals sign. It has to be scanned as well,
    // or the second alarm record would count as unused and be dropped from the image.
    zemCustomCalcCell set = Formula(2, "SETALARM(" + status.name + ", \"" + status.bit[1] + "\", 1)");
    set.kind = zemCustomCalcCell::KIND_OUTPUT_FORMULA;
    block->cells.push_back(set);
    zemCustomCalcEmuId id;
    id.idNumber = 5;
    id.value = 2.5;
    SetStepping(id.settings);
    // The generator is moved on from its seed to show that its state is not stored. The reader
    // brings back the seed as a setting and starts a generator of its own.
    id.settings.generator.Seed(12345);
    id.settings.generator.Next();
    block->emuIds.push_back(id);
    // SETALARM counts into the entry of the bit it sets, which the program
    // reads; ISALARMSET on the other bit has its own.
    for (int i : {0, 1})
    {
        zemCustomCalcEmuAlarm alarm;
        alarm.idNumber = status.number;
        alarm.mask = status.mask[i];
        alarm.alarmWord = 0x01020304u + uint32_t(i);
        // The two records get states 1 and 0 and neighbouring alarm words, so records that were
        // swapped or merged would not match.
        alarm.state = uint8_t(1 - i);
        block->emuAlarms.push_back(alarm);
    }

    const Bytes image = ImageOf(*block);
    BigEndian expected;
    // The id record takes 60 bytes: number and element (4), value (8), then the settings: static
    // flag (1), start value (8), integer flag, step mode and limit mode (3), seed (4), and the two
    // limits and two steps (32). An alarm record takes 13: number and element (4), mask (4), alarm
    // word (4) and state (1).
    expected.U(1, 4).U(5, 2).U(0, 2).F(2.5);
    expected.U(0, 1).F(1.25).U(1, 1).U(1, 1).U(1, 1).U(12345, 4).F(10).F(-10).F(2).F(-2);
    expected.U(2, 4);
    for (int i : {0, 1})
        expected.U(status.number, 2).U(0, 2).U(status.mask[i], 4).U(0x01020304u + uint32_t(i), 4).U(1 - i, 1);
    ASSERT_EQ(expected.bytes.size(), 4 + 60 + 4 + 2 * 13u);
    EXPECT_NE(std::search(image.begin(), image.end(), expected.bytes.begin(), expected.bytes.end()), image.end());

    auto read = ReadBack(image);
    ASSERT_EQ(read->emuIds.size(), 1u);
    EXPECT_TRUE(read->emuIds[0] == id);
    EXPECT_EQ(read->emuIds[0].settings.seed, 12345u);
    EXPECT_EQ(read->emuIds[0].settings.generator.GetSeed(), 1u) << "a new generator; the seed waits for a reset";
    ASSERT_EQ(read->emuAlarms.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(read->emuAlarms[i].idNumber, status.number);
        EXPECT_EQ(read->emuAlarms[i].element, 0);
        EXPECT_EQ(read->emuAlarms[i].mask, status.mask[i]);
        EXPECT_EQ(read->emuAlarms[i].alarmWord, 0x01020304u + uint32_t(i));
        EXPECT_EQ(read->emuAlarms[i].state, 1 - i);
    }
}

TEST_F(CustomCalcBlockTest, Read_EveryFormStartsNewGeneratorsAndKeepsTheStoredSeeds)
{
    // The stored seed waits for "Reset All ID's": a sheet read back steps
    // its ids and log columns from a fresh generator (state 1).
    zemCustomCalcEmuValueSettings settings;
    settings.isStatic = false;
    settings.seed = 12345;
    // Seed and generator are deliberately set to different things, so a reader that started the
    // generator from the stored seed, or a writer that stored the generator's state as the seed,
    // would both be caught.
    settings.generator.Seed(54321);
    settings.generator.Next();
    const struct
    {
        const char* what;
        int mode; // -1 the device image, else the setup file form
    } forms[] = {{"device image", -1}, {"text file", 0}, {"binary file", 1}};
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.what);
        zemSetupData source(&unit), loaded(&unit);
        auto* block = dynamic_cast<zemCustomCalcBlock*>(source.CreateBlock(TAG_CCAL));
        ASSERT_TRUE(block && source.AddBlock(block));
        block->name = "Seeds";
        block->cells.push_back(Formula(0, "=GETIDVAL(" + NameOf(5) + ")"));
        zemCustomCalcEmuId id;
        id.idNumber = 5;
        id.settings = settings;
        block->emuIds.push_back(id);
        zemCustomCalcEmuLog log;
        log.logSetupName = "L";
        log.columnSettings = {settings, settings};
        // A seed of 0 must come back as 0. The reader may not take it for a missing value and put
        // the default in its place.
        log.columnSettings[1].seed = 0;
        log.referenceCount = 1;
        block->emuLogs.push_back(log);

        // The sheet that was read belongs either to this pointer or to the loaded setup, depending
        // on the form. Both outlive the branches below, so the plain pointer can be used for
        // either.
        std::unique_ptr<zemCustomCalcBlock> fromImage;
        const zemCustomCalcBlock* read = nullptr;
        if (form.mode < 0)
        {
            fromImage = ReadBack(ImageOf(*block));
            read = fromImage.get();
        }
        else
        {
            const wxString path = dir.File(wxString::Format("seeds%d", form.mode));
            ASSERT_TRUE(SaveSetup(source, path, form.mode));
            ASSERT_TRUE(LoadSetup(loaded, path));
            const std::vector<zemSetupBlock*> sheets = loaded.FindBlocks({TAG_CCAL});
            ASSERT_EQ(sheets.size(), 1u);
            read = dynamic_cast<zemCustomCalcBlock*>(sheets[0]);
        }
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->emuIds.size(), 1u);
        EXPECT_EQ(read->emuIds[0].settings.seed, 12345u);
        EXPECT_EQ(read->emuIds[0].settings.generator.GetSeed(), 1u);
        ASSERT_EQ(read->emuLogs.size(), 1u);
        ASSERT_EQ(read->emuLogs[0].columnSettings.size(), 2u);
        for (size_t c = 0; c < 2; ++c)
        {
            EXPECT_EQ(read->emuLogs[0].columnSettings[c].seed, c == 0 ? 12345u : 0u) << c;
            EXPECT_EQ(read->emuLogs[0].columnSettings[c].generator.GetSeed(), 1u) << c;
        }
    }
}

TEST_F(CustomCalcBlockTest, File_EmulatedListsAreHeldWithinTheBudgetOfTheFile)
{
    // What this test checks is the memory used in reading, so it does not run where allocations
    // cannot be watched.
    ZEM_REQUIRE_ALLOCATION_WATCH();
    // Regression: an emulated buffer or log takes a dozen bytes of a text
    // file and is held in well over a hundred, and the list grew by doubling:
    // a 3.6 MB file of empty buffers held 27 times its size.
    const uint32_t many = 300000;
    struct Case
    {
        const char* what;
        std::function<void(zemFileOut&)> write;
        size_t read;         // the records read; 0: refused
        const char* refusal; // a piece of the detail when refused
    };
    const std::vector<Case> cases = {
        {"buffers without rows",
         [&](zemFileOut& f) {
             // A record without values is the smallest the file can hold: the number, no rows and
             // no values per row. 300,000 of them are valid and must be read in full, which forces
             // the reader to grow the list with care instead of refusing.
             f.WriteKey("EMURWBUFS");
             f.WriteUInt32(many);
             for (uint32_t i = 0; i < many; ++i)
             {
                 f.WriteUInt16(1);
                 f.WriteUInt32(0);
                 f.WriteUInt32(0);
             }
         },
         many, nullptr},
        {"logs without columns",
         [&](zemFileOut& f) {
             f.WriteKey("EMULOGS");
             f.WriteUInt32(many);
             for (uint32_t i = 0; i < many; ++i)
             {
                 f.WriteString("L");
                 f.WriteKey("NUM_EMU_RECS");
                 f.WriteUInt32(0);
             }
         },
         many, nullptr},
        {"a count of buffers the bytes left allow at a value a buffer",
         [&](zemFileOut& f) {
             // The count is matched by one value a buffer, but a buffer takes at least three. A
             // check that asks for a single value a record would let it pass, so the reader must
             // use the smallest size of a whole record.
             f.WriteKey("EMURWBUFS");
             f.WriteUInt32(many);
             for (uint32_t i = 0; i < many; ++i)
                 f.WriteUInt16(1);
         },
         0, "300000 emulated R/W buffers are too many for the file"},
        {"the buffers listed twice",
         [&](zemFileOut& f) {
             // A second list would have to be held beside the first or replace it, and the budget
             // is worked out for one. The reader therefore refuses a repeated key even when both
             // lists are tiny.
             for (int twice = 0; twice < 2; ++twice)
             {
                 f.WriteKey("EMURWBUFS");
                 f.WriteUInt32(1);
                 f.WriteUInt16(1);
                 f.WriteUInt32(0);
                 f.WriteUInt32(0);
             }
         },
         0, "the emulated R/W buffers are listed twice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const wxString path = dir.File("emulated");
        ASSERT_TRUE(WriteSheetFile(path, [&](zemFileOut& f) {
            f.WriteKey("EMU_SETUP");
            c.write(f);
            f.WriteKey("EMU_SETUP_END");
        }));
        const uint64_t fileBytes = wxFileName::GetSize(path).GetValue();
        zemSetupData loaded(&unit);
        bool ok = false;
        // Opening the file is measured too, as what the file object itself holds counts against
        // the budget. The limit is taken from the size on disk and applies to the refused files as
        // well.
        const size_t peak = zemAllocationWatch::Peak([&] {
            zemFileInPtr in(CFileIn::Create());
            ok = in->OpenFile(path) && loaded.ReadFile(*in);
        });
        EXPECT_LE(peak, zemAllocationWatch::Budget(fileBytes)) << fileBytes << " bytes of file";
        wxString message, detail;
        loaded.GetLastError(&message, &detail);
        if (!c.read)
        {
            EXPECT_FALSE(ok);
            EXPECT_NE(detail.Find(c.refusal), wxNOT_FOUND) << message << ": " << detail;
            continue;
        }
        ASSERT_TRUE(ok) << message << ": " << detail;
        auto* read = dynamic_cast<zemCustomCalcBlock*>(loaded.FindBlocks({TAG_CCAL}).at(0));
        ASSERT_NE(read, nullptr);
        // A case fills one of the two lists and leaves the other empty, so the sum is the number
        // of records read. They stay although no formula or block uses them: reading does not
        // prune, writing does.
        EXPECT_EQ(c.read, read->emuRWBuffers.size() + read->emuLogs.size());
    }
}

TEST_F(CustomCalcBlockTest, File_EmulationSectionTakesItsListsAndRefusesWhatTheFileCannotHold)
{
    const StatusId status = FindStatusId();
    // Writes the ten values of one set of settings in the order of the file. Step mode 1 and limit
    // mode 2 differ, so reading them in the wrong order would show in the check of limitMode
    // below.
    const auto settings = [](zemFileOut& f, uint32_t seed) {
        f.WriteBool(false);
        f.WriteDouble(1.5);
        f.WriteBool(true);
        f.WriteUInt8(1);
        f.WriteUInt8(2);
        f.WriteUInt32(seed);
        for (double v : {9.0, -9.0, 1.0, -1.0})
            f.WriteDouble(v);
    };
    // A whole list of one log with one column. It is a lambda of its own because the case of the
    // repeated list writes it twice.
    const auto log = [&](zemFileOut& f) {
        f.WriteKey("EMULOGS");
        f.WriteUInt32(1);
        f.WriteString("L");
        f.WriteKey("NUM_EMU_RECS");
        f.WriteUInt32(1);
        settings(f, 3);
    };
    struct Case
    {
        const char* what;
        std::function<void(zemFileOut&)> write;
        const char* detail; // a piece of the refusal; null: read
    };
    const std::vector<Case> cases = {
        {"every list, a key of no list among them, and the block going on after the section",
         [&](zemFileOut& f) {
             f.WriteKey("EMUIDS");
             f.WriteUInt32(2);
             f.WriteString(NameOf(5));
             f.WriteDouble(2.5);
             settings(f, 1);
             f.WriteString("no such id");
             f.WriteDouble(3.5);
             settings(f, 2);
             // A key the reader does not know, with a value behind it, stands between two lists.
             // The reader must pass over both and still find the alarms that follow.
             f.WriteKey("LATER_SETTING");
             f.WriteUInt32(4);
             f.WriteKey("EMUALARMS");
             f.WriteUInt32(1);
             f.WriteString(status.name);
             f.WriteUInt32(status.mask[1]);
             f.WriteUInt32(7);
             f.WriteUInt8(1);
             log(f);
             f.WriteKey("EMURWBUFS");
             f.WriteUInt32(1);
             f.WriteUInt16(4);
             // Two rows of one value each, 6 and 8. The file goes row by row while the sheet holds
             // columns, so they are read as one column {6, 8}.
             f.WriteUInt32(2);
             f.WriteUInt32(1);
             f.WriteDouble(6);
             f.WriteDouble(8);
         },
         nullptr},
        {"ids counted beyond the file",
         [](zemFileOut& f) {
             f.WriteKey("EMUIDS");
             f.WriteUInt32(0x7FFFFFFF);
         },
         "pFile->Switch"},
        {"logs counted beyond the file",
         [](zemFileOut& f) {
             f.WriteKey("EMULOGS");
             f.WriteUInt32(0x7FFFFFFF);
         },
         "pFile->Switch"},
        {"the logs listed twice",
         [&](zemFileOut& f) {
             log(f);
             log(f);
         },
         "the emulated logs are listed twice"},
        {"an alarm cut short",
         [&](zemFileOut& f) {
             f.WriteKey("EMUALARMS");
             f.WriteUInt32(1);
             f.WriteString(status.name);
             f.WriteUInt32(status.mask[1]);
             f.WriteString("not a number");
         },
         "pFile->Switch"},
        {"a buffer of more values than the file holds",
         [](zemFileOut& f) {
             f.WriteKey("EMURWBUFS");
             f.WriteUInt32(1);
             f.WriteUInt16(4);
             // 1000 rows of 1000 values make a million numbers, none of which is in the file. Each
             // count by itself looks harmless, so it is their product that has to be held against
             // the bytes left.
             f.WriteUInt32(1000);
             f.WriteUInt32(1000);
         },
         "pFile->Switch"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const wxString path = dir.File("emulation");
        ASSERT_TRUE(WriteSheetFile(path, [&](zemFileOut& f) {
            f.WriteKey("EMU_SETUP");
            c.write(f);
            f.WriteKey("EMU_SETUP_END");
            // The name comes after the emulation section. Finding "After" in the sheet shows that
            // the block's reader took over again at the right place.
            f.WriteKey("SETUPNAME");
            f.WriteString("After");
        }));
        zemSetupData loaded(&unit);
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        const bool ok = loaded.ReadFile(*in);
        wxString message, detail;
        loaded.GetLastError(&message, &detail);
        if (c.detail)
        {
            EXPECT_FALSE(ok);
            EXPECT_EQ(message, "Internal File Error");
            EXPECT_NE(detail.Find(c.detail), wxNOT_FOUND) << detail;
            continue;
        }
        ASSERT_TRUE(ok) << message << ": " << detail;
        auto* read = dynamic_cast<zemCustomCalcBlock*>(loaded.FindBlock(TAG_CCAL));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->name, "After");
        ASSERT_EQ(read->emuIds.size(), 2u);
        EXPECT_EQ(read->emuIds[0].idNumber, 5);
        EXPECT_EQ(read->emuIds[0].value, 2.5);
        EXPECT_EQ(read->emuIds[0].settings.seed, 1u);
        EXPECT_EQ(read->emuIds[0].settings.limitMode, 2);
        // The file does not hold reference counts. The records start with 1, so they are not taken
        // for unused before the sheet is next written and counted.
        EXPECT_EQ(read->emuIds[0].referenceCount, 1u);
        // A name the dictionary lacks: the none id.
        EXPECT_EQ(read->emuIds[1].idNumber, zemIdReference().GetIdNumber());
        EXPECT_EQ(read->emuIds[1].element, zemIdReference().GetElementIndex());
        EXPECT_EQ(read->emuIds[1].value, 3.5);
        ASSERT_EQ(read->emuAlarms.size(), 1u);
        EXPECT_EQ(read->emuAlarms[0].idNumber, status.number);
        EXPECT_EQ(read->emuAlarms[0].mask, status.mask[1]);
        EXPECT_EQ(read->emuAlarms[0].alarmWord, 7u);
        EXPECT_EQ(read->emuAlarms[0].state, 1);
        ASSERT_EQ(read->emuLogs.size(), 1u);
        EXPECT_EQ(read->emuLogs[0].logSetupName, "L");
        ASSERT_EQ(read->emuLogs[0].columnSettings.size(), 1u);
        EXPECT_EQ(read->emuLogs[0].columnSettings[0].seed, 3u);
        EXPECT_EQ(read->emuLogs[0].referenceCount, 1u);
        ASSERT_EQ(read->emuRWBuffers.size(), 1u);
        EXPECT_EQ(read->emuRWBuffers[0].bufferNumber, 4);
        EXPECT_EQ(read->emuRWBuffers[0].initialValues, (std::vector<std::vector<double>>{{6, 8}}));
        // The values in use start as a copy of the initial ones, since the file stores the initial
        // ones only.
        EXPECT_EQ(read->emuRWBuffers[0].usedValues, read->emuRWBuffers[0].initialValues);
    }
}

TEST_F(CustomCalcBlockTest, File_ABrokenSettingInASectionIsReported)
{
    // Regression: a setting of the wrong type inside the calculation or
    // emulation section ended the block's read and the setup read said it
    // succeeded.
    const struct
    {
        const char* section;
        const char* key;
        const char* end;
    } cases[] = {{"CALC_SETUP", "RUNTYPE", "CALC_SETUP_END"}, {"EMU_SETUP", "EMU_FREQ", "EMU_SETUP_END"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        const wxString path = dir.File("broken");
        // The broken value is followed by the proper end key, so the section looks complete from
        // outside. The error has to travel from the section's reader through the block to the
        // result of the setup's read.
        ASSERT_TRUE(WriteSheetFile(path, [&](zemFileOut& f) {
            f.WriteKey(c.section);
            f.WriteKey(c.key);
            f.WriteString("not a number");
            f.WriteKey(c.end);
        }));
        zemSetupData loaded(&unit);
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        EXPECT_FALSE(loaded.ReadFile(*in));
        wxString message, detail;
        EXPECT_TRUE(loaded.GetLastError(&message, &detail));
        EXPECT_EQ(message, "Internal File Error") << detail;
    }
}

TEST_F(CustomCalcBlockTest, EmulationSettingsAndRecords_ComparedAllButTheDateAndAllTakenByARead)
{
    // Each emulation setting or emulated record changed alone: all but the
    // emulated date make the sheets differ.
    const StatusId status = FindStatusId();
    auto block = Make();
    block->cells.push_back(Formula(0, "=GETIDVAL(" + NameOf(5) + ")"));
    block->cells.push_back(Formula(1, "=ISALARMSET(" + status.name + ", \"" + status.bit[0] + "\")"));
    // The id and the alarm are read by the two formulas, and the log and the buffer carry a
    // reference count. Without that the writer would drop them, and the changes below would have
    // no record to work on.
    zemCustomCalcEmuId id;
    id.idNumber = 5;
    id.value = 2.5;
    block->emuIds.push_back(id);
    zemCustomCalcEmuAlarm alarm;
    alarm.idNumber = status.number;
    alarm.mask = status.mask[0];
    block->emuAlarms.push_back(alarm);
    zemCustomCalcEmuLog log;
    log.logSetupName = "L";
    log.columnSettings.resize(1);
    log.referenceCount = 1;
    block->emuLogs.push_back(log);
    zemCustomCalcEmuRWBuffer buffer;
    buffer.bufferNumber = 2;
    buffer.initialValues = {{1, 2}};
    buffer.referenceCount = 1;
    block->emuRWBuffers.push_back(buffer);
    block->emuTimeDate = zemCustomCalcTimeDateOf(1000000);
    // The clock settings are set away from what the single cases change them to, so that each
    // change is a real one.
    block->stepTimeAfterRun = true;
    block->useSpecificFrequency = true;
    block->specificFrequency = 0x01020304;
    block->specificFrequencyUnit = 3;
    block->generateLogRecords = true;
    const Bytes image = ImageOf(*block);
    const struct
    {
        const char* what;
        std::function<void(zemCustomCalcBlock&)> change;
        bool compared;
    } cases[] = {
        {"date", [](zemCustomCalcBlock& b) { b.emuTimeDate = zemCustomCalcTimeDateOf(7); }, false},
        {"step time", [](zemCustomCalcBlock& b) { b.stepTimeAfterRun = false; }, true},
        {"use frequency", [](zemCustomCalcBlock& b) { b.useSpecificFrequency = false; }, true},
        {"frequency", [](zemCustomCalcBlock& b) { b.specificFrequency = 0x01020305; }, true},
        {"frequency unit", [](zemCustomCalcBlock& b) { b.specificFrequencyUnit = 1; }, true},
        {"log records", [](zemCustomCalcBlock& b) { b.generateLogRecords = false; }, true},
        {"emulated id", [](zemCustomCalcBlock& b) { b.emuIds.at(0).value = 3.5; }, true},
        {"emulated alarm", [](zemCustomCalcBlock& b) { b.emuAlarms.at(0).alarmWord = 9; }, true},
        {"emulated log", [](zemCustomCalcBlock& b) { b.emuLogs.at(0).columnSettings.at(0).upperLimit = 7; }, true},
        {"emulated buffer",
         [](zemCustomCalcBlock& b) {
             b.emuRWBuffers.at(0).initialValues = {{1, 3}};
         },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh copy is read for each case, so one change is looked at alone. It is compared
        // before the change as well, or a difference would prove nothing.
        auto changed = ReadBack(image);
        ASSERT_TRUE(changed->IsEqual(block.get()));
        c.change(*changed);
        EXPECT_EQ(changed->IsEqual(block.get()), !c.compared);
        // Compared from both sides, as a comparison that looks at the lists of one sheet only
        // could miss a difference the other way round.
        EXPECT_EQ(block->IsEqual(changed.get()), !c.compared);

        // A read takes every one of them over what the block held.
        const Bytes other = ImageOf(*changed);
        // The block is read from the first image and then from the changed one. A setting that the
        // reader skipped would still have its first value. The date is checked here too, although
        // IsEqual leaves it out.
        auto read = ReadBack(image);
        ASSERT_TRUE(read->ReadImage(other.data(), other.size()));
        EXPECT_EQ(zemCustomCalcMinutesOf(read->emuTimeDate), zemCustomCalcMinutesOf(changed->emuTimeDate));
        EXPECT_EQ(read->stepTimeAfterRun, changed->stepTimeAfterRun);
        EXPECT_EQ(read->useSpecificFrequency, changed->useSpecificFrequency);
        EXPECT_EQ(read->specificFrequency, changed->specificFrequency);
        EXPECT_EQ(read->specificFrequencyUnit, changed->specificFrequencyUnit);
        EXPECT_EQ(read->generateLogRecords, changed->generateLogRecords);
    }
}

// --- the whole sheet against its layouts, written out by hand ---

namespace
{
// A payload built in the layout's order; texts written by reference get a
// placeholder that Finish patches with the offset of the text's own copy,
// the copies following in the order the placeholders were met.
struct SheetPayload
{
    Bytes bytes;
    std::vector<std::pair<size_t, std::u16string>> refs;
    // Appends through a BigEndian of its own, so field widths are written the same way as in the
    // tests of single records.
    SheetPayload& U(uint64_t v, int width)
    {
        BigEndian be;
        be.U(v, width);
        bytes.insert(bytes.end(), be.bytes.begin(), be.bytes.end());
        return *this;
    }
    SheetPayload& F(double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return U(bits, 8);
    }
    SheetPayload& Ref(const std::u16string& text)
    {
        // The position is noted before the four zero bytes are appended, because it must be that
        // of the placeholder itself.
        refs.push_back({bytes.size(), text});
        return U(0, 4);
    }
    // Also used directly for the used cells and the script, which are reached by an offset but are
    // not texts and so do not go through Ref.
    void Patch(size_t at, uint64_t value)
    {
        for (int k = 0; k < 4; ++k)
            bytes[at + k] = uint8_t(value >> (24 - 8 * k));
    }
    // Must come last, as the texts stand behind everything else in the payload. For "Buf" it
    // patches the placeholder with the current end and appends the length 8, three units and a
    // zero unit, ten bytes together. The length counts the terminator but not itself.
    Bytes Finish()
    {
        for (const auto& [at, text] : refs)
        {
            Patch(at, bytes.size());
            U(2 * text.size() + 2, 2);
            for (char16_t unit : text)
                U(unit, 2);
            U(0, 2);
        }
        return bytes;
    }
};

// Every setting of a sheet with a value of its own, and every record kind once.
struct WholeSheet
{
    std::u16string name = u"Sh\u00E9et \U0001F600";
    wxString id5, id6, alarmFormula, idFormula;
    uint16_t statusNumber = 0;
    uint32_t statusMask = 0;
    uint8_t digest[16];
};
} // namespace

// The expected bytes are put together from the layout alone, without help from the block's writer,
// so a mistake made alike in writing and reading cannot hide. When a field is added to the layout,
// the image part and the file part here both need it at its place.
TEST_F(CustomCalcBlockTest, WholeSheet_IsTheLayoutsImageAndFileSectionInEveryFormBothWays)
{
    const StatusId status = FindStatusId();
    WholeSheet w;
    w.id5 = NameOf(5);
    w.id6 = NameOf(6);
    w.idFormula = "=GETIDVAL(" + w.id5 + ")";
    w.alarmFormula = "=ISALARMSET(" + status.name + ", \"" + status.bit[0] + "\")";
    for (int i = 0; i < 16; ++i)
        w.digest[i] = uint8_t(0xA0 + i);
    const auto wide = [](const std::u16string& text) { return zemFromUtf16(text); };

    auto block = Make(wide(w.name));
    block->sheetId = 0x01020304;
    block->runType = 1;
    block->intervalType = 2;
    block->intervalOption = 3;
    block->eventId = zemIdReference(5, 0);
    block->logicSelection = 4;
    block->valueOrIdSelection = 5;
    block->comparisonValue = 6.5;
    block->comparisonId = zemIdReference(6, 0);
    block->runMode = 7;
    // Set against its default of 1, so that the value in the image can only come from the block.
    block->checkInvalids = 0;
    zemCustomCalcLogBlock log = DistinctLogBlock("Log A");
    // The retrieval mode is 3 and the record order 4. Both take four bytes and stand side by side
    // in the image, so they need different values to be told apart.
    log.recordOrder = 4;
    log.ids.push_back(0x0709);
    block->logBlocks.push_back(log);
    zemCustomCalcRWBufBlock buffer = DistinctBufferBlock("Buf");
    buffer.columnList.push_back(10);
    block->rwBufBlocks.push_back(buffer);
    zemCustomCalcCell formatted = Formula(0x41, w.idFormula);
    formatted.row = 0x42;
    formatted.formatFlags = 0x51;
    const uint8_t colours[9] = {1, 2, 3, 4, 5, 6, 9, 10, 11};
    std::copy(colours, colours + 3, formatted.textColour);
    std::copy(colours + 3, colours + 6, formatted.cellColour);
    std::copy(colours + 6, colours + 9, formatted.borderColour);
    formatted.borderEdges = 7;
    formatted.borderWidth = 8;
    formatted.blockIndex = 0x0C0D0E0F;
    block->cells.push_back(formatted);
    block->cells.push_back(Formula(1, w.alarmFormula));
    zemCustomCalcEmuId id;
    id.idNumber = 5;
    id.value = 2.5;
    id.referenceCount = 1;
    SetStepping(id.settings);
    block->emuIds.push_back(id);
    zemCustomCalcEmuAlarm alarm;
    alarm.idNumber = status.number;
    alarm.mask = status.mask[0];
    alarm.alarmWord = 0x01020304;
    alarm.state = 1;
    alarm.referenceCount = 1;
    block->emuAlarms.push_back(alarm);
    block->columnWidths = {{2, 90}};
    block->rowHeights = {{3, 40}};
    // 2001-03-02 02:05: 366 days of 2000, 59 of January and February, one more.
    block->emuTimeDate.year = 1;
    block->emuTimeDate.month = 3;
    block->emuTimeDate.day = 2;
    block->emuTimeDate.hours = 2;
    block->emuTimeDate.minutes = 5;
    // This makes 426 days * 1440 + 125 = 613,565 minutes, counted from the start of 2000. The same
    // number goes into the image and the file.
    const uint32_t minutes = (366 + 59 + 1) * 1440 + 2 * 60 + 5;
    block->stepTimeAfterRun = true;
    // False between two flags that are true, so that a flag stored at the place of the next would
    // be noticed.
    block->useSpecificFrequency = false;
    block->specificFrequency = 0x11223344;
    block->specificFrequencyUnit = 2;
    block->generateLogRecords = true;
    zemCustomCalcEmuLog emuLog;
    emuLog.logSetupName = "Log A";
    emuLog.referenceCount = 1;
    emuLog.columnSettings.resize(1);
    zemCustomCalcEmuValueSettings& column = emuLog.columnSettings[0];
    column.isStatic = false;
    column.startValue = 3.5;
    column.stepMode = 0;
    column.limitMode = 1;
    column.seed = 777;
    column.upperLimit = 20;
    column.lowerLimit = -20;
    column.stepHigh = 3;
    column.stepLow = -3;
    block->emuLogs.push_back(emuLog);
    zemCustomCalcEmuRWBuffer emuBuffer;
    emuBuffer.bufferNumber = 9;
    emuBuffer.initialValues = {{1, 2}, {3, 4}}; // column by column
    emuBuffer.referenceCount = 1;
    block->emuRWBuffers.push_back(emuBuffer);
    block->usedCells = {0x0102, 0x0304};
    block->script = "run()\n";
    block->passwordEnabled = true;
    std::copy(w.digest, w.digest + 16, block->digest);

    // The image, in the layout's order.
    const auto settings = [](SheetPayload& p, const zemCustomCalcEmuValueSettings& s) {
        p.U(s.isStatic, 1).F(s.startValue).U(s.integer, 1).U(s.stepMode, 1).U(s.limitMode, 1).U(s.seed, 4);
        p.F(s.upperLimit).F(s.lowerLimit).F(s.stepHigh).F(s.stepLow);
    };
    // Turns each character into one unit, which holds for the formulas here, as they are made of
    // id names, bit names and plain signs. The sheet's name has a character of two units and is
    // given as UTF-16 from the start.
    const auto u16of = [](const wxString& text) {
        std::u16string units;
        for (wxUniChar c : text)
            units.push_back(char16_t(c.GetValue()));
        return units;
    };
    SheetPayload p;
    p.U(0x01020304, 4).Ref(w.name);
    // The places of the used cells and the script are not known yet. Zeros keep the room, and the
    // real offsets are patched in when the payload has grown that far.
    const size_t usedAt = p.bytes.size();
    p.U(0, 4);
    const size_t scriptAt = p.bytes.size();
    p.U(0, 4);
    p.U(1, 1).U(2, 1).U(3, 1).U(5, 2).U(0, 2).U(4, 1).U(5, 1).F(6.5).U(6, 2).U(0, 2).U(7, 1).U(0, 1);
    // The run settings end here. Other tests add 39 to the header size to reach the first count,
    // so a change in this part moves their offsets too.
    ASSERT_EQ(p.bytes.size(), 39u);
    p.U(1, 4).Ref(u"Log A").U(0x0102, 2).U(0x0304, 2).U(0x11, 4).U(0x12, 4).U(0x0506, 2).U(1, 1).U(3, 4).U(4, 4);
    p.U(0x21, 1).U(0x22, 1).U(0x23, 1).U(2, 4).U(0x0708, 2).U(0x0709, 2);
    p.U(1, 4).Ref(u"Buf").U(0x0A0B, 2).U(0x0C0D, 2).U(0x0E0F, 2).U(0x31, 4).U(0x32, 4).U(1, 1).U(0, 1).U(1, 1);
    p.U(32, 1).U(2, 4).U(9, 2).U(10, 2);
    p.U(1, 4).U(5, 2).U(0, 2).F(2.5);
    settings(p, id.settings);
    p.U(1, 4).U(status.number, 2).U(0, 2).U(status.mask[0], 4).U(0x01020304, 4).U(1, 1);
    // A cell takes 28 bytes: text offset (4), column and row (4), kind (4), format (1), text and
    // cell colour (6), border edges and width (2), border colour (3) and block index (4). Here the
    // column comes before the row.
    p.U(2, 4).Ref(u16of(w.idFormula)).U(0x41, 2).U(0x42, 2).U(2, 4).U(0x51, 1);
    for (uint8_t c : {1, 2, 3, 4, 5, 6})
        p.U(c, 1);
    p.U(7, 1).U(8, 1).U(9, 1).U(10, 1).U(11, 1).U(0x0C0D0E0F, 4);
    // The second cell was given no format, so its bytes are taken from a new cell. The test thus
    // does not depend on what the default colours are.
    const zemCustomCalcCell plain;
    p.Ref(u16of(w.alarmFormula)).U(1, 2).U(1, 2).U(2, 4).U(plain.formatFlags, 1);
    for (const uint8_t* rgb : {plain.textColour, plain.cellColour})
        p.U(rgb[0], 1).U(rgb[1], 1).U(rgb[2], 1);
    p.U(plain.borderEdges, 1).U(plain.borderWidth, 1);
    p.U(plain.borderColour[0], 1).U(plain.borderColour[1], 1).U(plain.borderColour[2], 1).U(0, 4);
    p.U(1, 4).U(2, 2).U(90, 2).U(1, 4).U(3, 2).U(40, 2);
    p.U(minutes, 4).U(1, 1).U(0, 1).U(0x11223344, 4).U(2, 1).U(1, 1);
    // The emulated log has the same name as the log block and still gets a copy of its own. The
    // reader refuses a text named by two placeholders, so the writer may not share it.
    p.U(1, 4).Ref(u"Log A").U(1, 4);
    settings(p, column);
    // The sheet holds the columns {1, 2} and {3, 4}. The image holds two rows of two values, which
    // gives 1, 3, 2, 4.
    p.U(1, 4).U(9, 2).U(2, 4).U(2, 4).F(1).F(3).F(2).F(4); // row by row
    p.U(0xFF59A6B3u, 4);
    for (uint8_t b : w.digest)
        p.U(b, 1);
    p.Patch(usedAt, p.bytes.size());
    p.U(2, 4).U(0x0102, 2).U(0x0304, 2);
    // The script is stored as a length of four bytes and one byte a character, without a
    // terminator. It is unlike the texts, which have a length of two bytes and two bytes a unit.
    p.Patch(scriptAt, p.bytes.size());
    p.U(6, 4);
    for (char c : std::string("run()\n"))
        p.U(uint8_t(c), 1);
    const Bytes payload = p.Finish();

    const Bytes image = ImageOf(*block);
    ASSERT_GE(image.size(), 16u);
    // The header is left out, since only the payload was built by hand. The same payload is
    // expected again from the sheet that was read.
    EXPECT_EQ(Bytes(image.begin() + 16, image.end()), payload);
    auto read = ReadBack(image);
    EXPECT_TRUE(read->IsEqual(block.get()));
    EXPECT_TRUE(read->passwordEnabled);
    const Bytes again = ImageOf(*read);
    EXPECT_EQ(Bytes(again.begin() + 16, again.end()), payload);

    // The file section, key by key in the table's order, in every typed form.
    // The text form holds a name in one byte a character: one that fits.
    w.name = u"Sh\u00E9et \u20AC";
    // The name is changed after the image part is done. The digest was set by hand and does not
    // follow the name, so the password stays enabled.
    block->name = wide(w.name);
    const auto fileSettings = [](zemFileOut& f, const zemCustomCalcEmuValueSettings& s) {
        f.WriteBool(s.isStatic);
        f.WriteDouble(s.startValue);
        f.WriteBool(s.integer);
        f.WriteUInt8(s.stepMode);
        f.WriteUInt8(s.limitMode);
        f.WriteUInt32(s.seed);
        f.WriteDouble(s.upperLimit);
        f.WriteDouble(s.lowerLimit);
        f.WriteDouble(s.stepHigh);
        f.WriteDouble(s.stepLow);
    };
    // The file names ids by text where the image has numbers, except in a log block's list of ids.
    // It also orders the parts differently: the emulation section comes before the cells, and the
    // buffer blocks come before the log blocks.
    const auto section = [&](zemFileOut& f) {
        f.WriteKey("UNIQUEID");
        f.WriteUInt32(0x01020304);
        f.WriteKey("SETUPNAME");
        f.WriteString(wide(w.name));
        f.WriteKey("CALC_SETUP");
        const std::pair<const char*, uint8_t> head[] = {{"RUNTYPE", 1}, {"INTRVLTYPE", 2}, {"INTRVLOPT", 3}};
        for (const auto& [key, v] : head)
        {
            f.WriteKey(key);
            f.WriteUInt8(v);
        }
        f.WriteKey("EVT_ID");
        f.WriteString(w.id5);
        f.WriteKey("LOGIC_SEL");
        f.WriteUInt8(4);
        f.WriteKey("VALORID_SEL");
        f.WriteUInt8(5);
        f.WriteKey("COMP_VAL");
        f.WriteDouble(6.5);
        f.WriteKey("COMP_ID");
        f.WriteString(w.id6);
        f.WriteKey("RUNMODE");
        f.WriteUInt8(7);
        f.WriteKey("CHECKINVALIDS");
        f.WriteUInt8(0);
        f.WriteKey("CALC_SETUP_END");
        f.WriteKey("EMU_SETUP");
        f.WriteKey("EMU_TIMEDATE");
        f.WriteUInt32(minutes);
        f.WriteKey("AUTOUPDATE_TD");
        f.WriteBool(true);
        f.WriteKey("USESPEC_FREQ");
        f.WriteBool(false);
        f.WriteKey("EMU_FREQ");
        f.WriteUInt32(0x11223344);
        f.WriteKey("EMU_FREQ_TYPE");
        f.WriteUInt8(2);
        f.WriteKey("AUTOGENLOGRECS");
        f.WriteBool(true);
        f.WriteKey("EMUIDS");
        f.WriteUInt32(1);
        f.WriteString(w.id5);
        f.WriteDouble(2.5);
        fileSettings(f, id.settings);
        f.WriteKey("EMUALARMS");
        f.WriteUInt32(1);
        f.WriteString(status.name);
        f.WriteUInt32(status.mask[0]);
        f.WriteUInt32(0x01020304);
        f.WriteUInt8(1);
        f.WriteKey("EMULOGS");
        f.WriteUInt32(1);
        f.WriteString("Log A");
        f.WriteKey("NUM_EMU_RECS");
        f.WriteUInt32(1);
        fileSettings(f, column);
        f.WriteKey("EMURWBUFS");
        f.WriteUInt32(1);
        f.WriteUInt16(9);
        f.WriteUInt32(2);
        f.WriteUInt32(2);
        for (double v : {1.0, 3.0, 2.0, 4.0})
            f.WriteDouble(v);
        f.WriteKey("EMU_SETUP_END");
        f.WriteKey("NUMCOLWIDTHS");
        f.WriteUInt32(1);
        f.WriteUInt16(2);
        f.WriteUInt16(90);
        f.WriteKey("NUMROWHEIGHTS");
        f.WriteUInt32(1);
        f.WriteUInt16(3);
        f.WriteUInt16(40);
        f.WriteKey("RWBUFBLOCKS");
        f.WriteUInt32(1);
        f.WriteString("Buf");
        f.WriteUInt16(0x0A0B);
        f.WriteUInt16(0x0C0D);
        f.WriteUInt16(0x0E0F);
        f.WriteUInt32(0x31);
        f.WriteUInt32(0x32);
        f.WriteBool(true);
        f.WriteBool(false);
        f.WriteBool(true);
        f.WriteKey("RWBUF_LAYOUT");
        f.WriteUInt8(32);
        f.WriteKey("COLMN_INDX");
        f.WriteUInt32(2);
        f.WriteUInt16(9);
        f.WriteUInt16(10);
        f.WriteKey("LOGBLOCKS");
        f.WriteUInt32(1);
        f.WriteString("Log A");
        f.WriteUInt16(0x0102);
        f.WriteUInt16(0x0304);
        f.WriteUInt32(0x11);
        f.WriteUInt32(0x12);
        f.WriteUInt16(0x0506);
        f.WriteBool(true);
        f.WriteUInt32(3);
        f.WriteUInt32(4);
        for (uint8_t v : {0x21, 0x22, 0x23})
            f.WriteUInt8(v);
        f.WriteKey("LOG_IDS");
        f.WriteUInt32(2);
        f.WriteUInt16(0x0708);
        f.WriteUInt16(0x0709);
        f.WriteKey("CELLS");
        f.WriteUInt32(2);
        f.WriteString(w.idFormula);
        f.WriteUInt16(0x41);
        f.WriteUInt16(0x42);
        f.WriteUInt32(2);
        // Twelve bytes of the formatted cell in one go: the format, text colour 1 to 3, cell
        // colour 4 to 6, border edges 7, border width 8 and border colour 9 to 11.
        for (uint8_t v : {0x51, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})
            f.WriteUInt8(v);
        f.WriteUInt32(0x0C0D0E0F);
        f.WriteString(w.alarmFormula);
        f.WriteUInt16(1);
        f.WriteUInt16(1);
        f.WriteUInt32(2);
        f.WriteUInt8(plain.formatFlags);
        for (const uint8_t* rgb : {plain.textColour, plain.cellColour})
            for (int k = 0; k < 3; ++k)
                f.WriteUInt8(rgb[k]);
        f.WriteUInt8(plain.borderEdges);
        f.WriteUInt8(plain.borderWidth);
        for (int k = 0; k < 3; ++k)
            f.WriteUInt8(plain.borderColour[k]);
        f.WriteUInt32(0);
        f.WriteKey("USEDCELLS");
        f.WriteUInt32(2);
        f.WriteUInt16(0x0102);
        f.WriteUInt16(0x0304);
        f.WriteKey("CELLDATA");
        f.WriteBuffer(w.digest, 16);
        f.WriteKey("SCRIPT");
        f.WriteUInt32(6);
        for (char c : std::string("run()\n"))
            f.WriteUInt8(uint8_t(c));
    };
    // The hand-written section is put through the same file forms as the block's own output, so
    // both sides share the way values are encoded and the comparison is about keys, order and
    // values.
    const std::vector<Bytes> expected = zemTypedForms(dir, section);
    EXPECT_EQ(zemTypedForms(dir, [&](zemFileOut& f) { block->DoWriteFile(f); }), expected);
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        // Starts without a name, so the name must come from the section. After the read the block
        // has to write the same bytes again, which also covers what IsEqual does not look at.
        auto back = Make("");
        zemBlockTest::ReadSectionBody(dir.File("section"), *back, section, mode);
        EXPECT_FALSE(setup.GetLastError(nullptr, nullptr));
        EXPECT_TRUE(back->IsEqual(block.get()));
        EXPECT_TRUE(back->passwordEnabled);
        EXPECT_EQ(zemTypedForms(dir, [&](zemFileOut& f) { back->DoWriteFile(f); }), expected);
    }
}

// A sheet holds one cell at a place, each on the sheet (rows and columns 0
// to 999). A cell the image or file holds off the sheet, or at a place an
// earlier cell took, is left out when the sheet is read (of two at one place
// the later stays, as the sheet editor and the program take it), the covered
// cells follow the cells that stay, and the sheet counts as repaired, which
// the unit tells the user. Regression: they were kept and merged without a
// word, and the covered cells named cells no program computed.
TEST_F(CustomCalcBlockTest, Read_CellsOffTheSheetOrAtATakenPlaceAreLeftOutAndTheSheetRepaired)
{
    // The row comes first here, while the image and the file store the column first.
    struct Place
    {
        uint16_t row, column;
        const char* text;
    };
    const struct
    {
        const char* what;
        std::vector<Place> cells;
        std::vector<uint16_t> used;
        std::vector<std::string> kept;
        std::vector<uint16_t> usedAfter;
    } cases[] = {
        {"every cell on the sheet once",
         {{0, 0, "a"}, {1, 0, "b"}, {999, 999, "z"}},
         {2, 0, 1},
         {"a", "b", "z"},
         {2, 0, 1}},
        {"column 1000, whose place would be row 1's", {{0, 1000, "x"}, {1, 0, "b"}}, {0, 1}, {"b"}, {0}},
        {"row 1000", {{1000, 5, "x"}, {0, 0, "a"}}, {1, 0}, {"a"}, {0}},
        {"two at one place", {{2, 2, "c"}, {0, 0, "a"}, {2, 2, "d"}}, {0, 1, 2}, {"a", "d"}, {1, 0}},
        {"three at one place, one off the sheet",
         {{5, 5, "p"}, {5, 5, "q"}, {0, 65535, "x"}, {5, 5, "r"}, {1, 1, "s"}},
         {4, 1, 2, 3, 9},
         {"r", "s"},
         {1, 0}},
    };
    for (int form : {0, 1, 2}) // the unit's image, a text and a binary setup file
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << ", form " << form);
            zemSetupData source(&unit);
            auto* block = dynamic_cast<zemCustomCalcBlock*>(source.CreateBlock(TAG_CCAL));
            ASSERT_NE(block, nullptr);
            block->name = "Places";
            for (const Place& p : c.cells)
            {
                zemCustomCalcCell cell;
                cell.row = p.row;
                cell.column = p.column;
                cell.text = p.text;
                block->cells.push_back(cell);
            }
            block->usedCells = c.used;
            ASSERT_TRUE(source.AddBlock(block));
            // The fixture's unit serves all cases and forms, so a mark left by the case before
            // must not be taken for this one's.
            unit.repaired = false;

            zemSetupData loaded(&unit);
            std::unique_ptr<zemCustomCalcBlock> fromImage;
            zemCustomCalcBlock* read = nullptr;
            if (form == 0)
            {
                fromImage = ReadBack(ImageOf(*block));
                read = fromImage.get();
            }
            else
            {
                const wxString path = dir.File(wxString::Format("places%d", form));
                // Forms 1 and 2 are the file modes 0 and 1. The saved file holds the bad cells as
                // they are, since it is the read that leaves them out.
                ASSERT_TRUE(SaveSetup(source, path, form - 1));
                ASSERT_TRUE(LoadSetup(loaded, path));
                const std::vector<zemSetupBlock*> sheets = loaded.FindBlocks({TAG_CCAL});
                ASSERT_EQ(sheets.size(), 1u);
                read = dynamic_cast<zemCustomCalcBlock*>(sheets[0]);
            }
            ASSERT_NE(read, nullptr);
            std::vector<std::string> kept;
            for (const zemCustomCalcCell& cell : read->cells)
                kept.push_back(cell.text.utf8_string());
            EXPECT_EQ(c.kept, kept);
            EXPECT_EQ(c.usedAfter, read->usedCells);
            // A cell was left out exactly when fewer are kept than were given. Unit, sheet and
            // comparison must agree on that, so a sheet with nothing to mend is not sent again
            // without need.
            const bool repaired = c.kept.size() != c.cells.size();
            EXPECT_EQ(repaired, unit.repaired);
            EXPECT_EQ(repaired, read->forcedChanged);
            EXPECT_EQ(!repaired, read->IsEqual(block)) << "a repaired sheet is sent again";
        }
}

// A block whose file section ends inside its run settings is left as far as
// it was read: its cells are one a place too, so that its image reads back
// as it was written. Regression: the two cells at one place stayed, and the
// image read back held one cell fewer than the one written.
TEST_F(CustomCalcBlockTest, Read_ASectionEndedEarlyLeavesOneCellAPlaceToo)
{
    const wxString path = dir.File("ended early");
    {
        zemFileOutPtr out(CFileOut::Create());
        ASSERT_TRUE(out->Open(path, 0));
        // Both cells stand at row 4, column 3, and the later one, "b", has to stay. The run
        // settings opened next have no end key, so the block ends inside them.
        out->WriteKey("CELLS");
        out->WriteUInt32(2);
        for (const char* text : {"a", "b"})
        {
            out->WriteString(text);
            out->WriteUInt16(3); // column
            out->WriteUInt16(4); // row
            out->WriteUInt32(0); // kind
            for (int byte = 0; byte < 12; ++byte)
                out->WriteUInt8(0); // format, three colours, border flags and width
            out->WriteUInt32(0);    // block index
        }
        out->WriteKey("CALC_SETUP");
        out->WriteKey("_BLOCK_DATA_END");
        ASSERT_TRUE(out->Close(false));
    }
    unit.repaired = false;
    auto read = Make();
    zemFileInPtr in(CFileIn::Create());
    ASSERT_TRUE(in->OpenFile(path));
    read->DoReadFile(*in);
    // The cells were read before the early end. The step that leaves out cells must therefore run
    // on this way out of the reader too, and mark the unit as it does after a full read.
    ASSERT_EQ(1u, read->cells.size());
    EXPECT_EQ("b", read->cells[0].text);
    EXPECT_TRUE(unit.repaired);
    const Bytes image = ImageOf(*read);
    // If both cells had stayed, the first image would list two and the one read back only one.
    EXPECT_EQ(image, ImageOf(*ReadBack(image)));
}

// The image holds a text of at most 32,766 UTF-16 units: a longer formula is
// sent cut there, and its image lists what the cut formula reads, so that
// the image reads back as it was written; the file holds the whole formula
// and lists what it reads. Regression: the image listed an id read only past
// the cut, which its reader then dropped.
TEST_F(CustomCalcBlockTest, Image_OfAFormulaLongerThanItHoldsListsWhatItHolds)
{
    const wxString early = "=GETIDVAL(" + NameOf(5) + ")+", late = "+GETIDVAL(" + NameOf(6) + ")";
    // Plain characters, and a character of two units wholly before the cut.
    const size_t before = zemDataBlock::MAX_WIDE_STRING_UNITS - 2 - early.length();
    // The length of a text is stored in two bytes and counts the terminator: 32,766 units give 2 *
    // 32,766 + 2 = 65,534, and one unit more would give 65,536, which no longer fits. In the
    // second filler the character of two units ends exactly at the cut, so it must be kept whole.
    for (const wxString& filler :
         {wxString('1', 40000), wxString('1', before) + wxString::FromUTF8("\xF0\x9F\x98\x80") + wxString('1', 9000)})
    {
        auto block = Make();
        block->cells.push_back(Formula(0, early + filler + late));
        const Bytes image = ImageOf(*block);
        // Id 6 is read only behind the cut, so the image must not list it. Were it listed, the
        // reader would find no formula for it, drop it, and write a different image.
        ASSERT_EQ(block->emuIds.size(), 1u);
        EXPECT_EQ(block->emuIds[0].idNumber, 5);
        auto read = ReadBack(image);
        EXPECT_FALSE(read->forcedChanged);
        EXPECT_TRUE(read->cells[0].text.StartsWith(early));
        // The sheet in memory keeps its whole formula; writing the image shortens what is sent and
        // not the cell.
        EXPECT_LT(read->cells[0].text.length(), block->cells[0].text.length());
        EXPECT_EQ(image, ImageOf(*read));

        // The same cells in a second setup, saved as text. The file has no such limit on a text,
        // so the scan covers the whole formula and both ids are listed.
        zemSetupData source(&unit);
        auto* whole = dynamic_cast<zemCustomCalcBlock*>(source.CreateBlock(TAG_CCAL));
        whole->cells = block->cells;
        ASSERT_TRUE(source.AddBlock(whole));
        ASSERT_TRUE(SaveSetup(source, dir.File("long"), 0));
        EXPECT_EQ(whole->emuIds.size(), 2u) << "the file holds the whole formula";
    }
}
