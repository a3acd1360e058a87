/*
 * Checks how the SD card header is read: module counts and addresses, chains of linked modules,
 * version and CRC, descriptors, and status records kept in two copies. The tests build a card with
 * zemCardImage, place objects, descriptors or damage in its header, and hand the raw header bytes
 * to the functions under test. Chain lookups also need the zemSDModuleInfo made from the card's
 * size, since it decides which module numbers exist. The last test compares the reader's constants
 * with those of zemCardLayout, because a mistake in some of them would not show in tests that read
 * cards.
 */
#include <gtest/gtest.h>

#include "sdcard/zemSDCardLayout.h"
#include "unit/zemDeviceBytes.h"
#include "unit/zemRecordThreads.h"
#include "zemCardImage.h"

namespace
{
constexpr uint32_t MiB = 1u << 20;

// A run of card bytes that can be read in one go. The comparison lets EXPECT_EQ compare whole
// vectors of pieces.
struct Piece
{
    uint32_t position, length;
    bool operator==(const Piece& o) const { return position == o.position && length == o.length; }
};

// Every piece the object's bytes come in, asking again after each as a reader does.
std::vector<Piece> Pieces(const zemCardImage& card, uint32_t object, uint32_t capacity)
{
    const zemSDModuleInfo info = zemMakeModuleInfo(card.Size());
    std::vector<Piece> pieces;
    // Moves on by the length just returned, so it relies on a successful request having a length
    // above 0. A refusal ends the list early, which is how a broken chain shows up as missing
    // pieces.
    for (uint32_t offset = 0; offset < capacity;)
    {
        zemSDChunkRequest request;
        request.object = object;
        request.offset = offset;
        // The cast is there because Header() is called on a non-const image; the header is only
        // handed on for reading.
        if (!ResolveModuleChain(request, const_cast<zemCardImage&>(card).Header().data(), info))
            break;
        pieces.push_back({request.position, request.length});
        offset += request.length;
    }
    return pieces;
}
} // namespace

// The header area takes 500224 bytes and a module 1048576, so 1548800 is the smallest card with
// one module. A size below that is kept as it is with a count of 0, while sizes past the link
// table's reach are cut to 500224 + 2002 MiB, or 2099749376 bytes.
TEST(zemSDCardLayout, ModuleInfo_CountsWholeModulesAndClampsHugeDrives)
{
    struct Case
    {
        // 64 bits wide, while the resulting card size has 32. Cutting 4 GiB plus a three-module
        // card to 32 bits would leave a believable card of three modules instead of 2002.
        uint64_t size;
        uint32_t cardSize, modules;
    } cases[] = {
        {0, 0, 0},
        {500223, 500223, 0},
        {1548799, 1548799, 0}, // one byte short of module 0
        {1548800, 1548800, 1},
        {zemCardImage::SizeFor(11), uint32_t(zemCardImage::SizeFor(11)), 11},
        // The link table holds 2,002 modules; a 4 GiB card must not wrap to a small one.
        {uint64_t(1) << 32, 500224 + 2002 * MiB, 2002},
        {(uint64_t(1) << 32) + zemCardImage::SizeFor(3), 500224 + 2002 * MiB, 2002},
        {uint64_t(3) << 30, 500224 + 2002 * MiB, 2002},
    };
    for (const Case& c : cases)
    {
        const zemSDModuleInfo info = zemMakeModuleInfo(c.size);
        EXPECT_EQ(c.cardSize, info.cardSize) << c.size;
        EXPECT_EQ(c.modules, info.moduleCount) << c.size;
    }
    // Modules count from 0, so 2 is the last of three and lies at 500224 + 2097152 = 2597376.
    // Number 3 yields 0, which can't be a module's address because the header area is there.
    const zemSDModuleInfo three = zemMakeModuleInfo(zemCardImage::SizeFor(3));
    EXPECT_EQ(500224u + 2 * MiB, GetModuleAddress(2, three));
    EXPECT_EQ(0u, GetModuleAddress(3, three));
}

TEST(zemSDCardLayout, ResolveModuleChain_FollowsLinksAndJoinsConsecutiveModules)
{
    const uint32_t m = MiB;
    struct Case
    {
        const char* name;
        // Numbers in chain order, which need not rise. Neighbours are joined only when the next
        // number is one higher: 5, 9, 10 gives 1 MiB at module 5 and 2 MiB at module 9, and 4, 3
        // stays two pieces.
        std::vector<uint16_t> modules;
        // Cuts the last piece. With 2 MiB + 100 bytes over modules 5, 9 and 10, the second piece
        // is 1 MiB + 100 long although two whole modules follow each other.
        uint32_t capacity;
        std::vector<Piece> pieces;
    } cases[] = {
        {"consecutive", {2, 3, 4}, 3 * m, {{zemCardImage::ModuleAddress(2), 3 * m}}},
        {"5, 9, 10", {5, 9, 10}, 3 * m, {{zemCardImage::ModuleAddress(5), m}, {zemCardImage::ModuleAddress(9), 2 * m}}},
        {"part of the last module",
         {5, 9, 10},
         2 * m + 100,
         {{zemCardImage::ModuleAddress(5), m}, {zemCardImage::ModuleAddress(9), m + 100}}},
        {"inside one module", {7}, 1000, {{zemCardImage::ModuleAddress(7), 1000}}},
        {"backwards link", {4, 3}, 2 * m, {{zemCardImage::ModuleAddress(4), m}, {zemCardImage::ModuleAddress(3), m}}},
        {"a module beyond the card", {9, 11}, 2 * m, {{zemCardImage::ModuleAddress(9), m}}},
    };
    for (const Case& c : cases)
    {
        // Eleven modules are numbered 0 to 10, so a link to 11 leads off the card. That case gets
        // its first module's 1 MiB and then a refusal, although its capacity promises 2 MiB.
        zemCardImage card(zemCardImage::SizeFor(11));
        card.SetObject(20, c.modules, c.capacity);
        EXPECT_EQ(c.pieces, Pieces(card, 20, c.capacity)) << c.name;
    }
}

TEST(zemSDCardLayout, ResolveModuleChain_StartsAnOffsetOnABoundaryAtTheLinkedModule)
{
    zemCardImage card(zemCardImage::SizeFor(11));
    card.SetObject(3, {5, 9, 10}, 3 * MiB);
    const zemSDModuleInfo info = zemMakeModuleInfo(card.Size());
    zemSDChunkRequest request;
    request.object = 3;
    // Offset 2 MiB is the first byte of the third module in the chain, so the position must come
    // from module 10 itself, with 1 MiB left.
    request.offset = 2 * MiB;
    ASSERT_TRUE(ResolveModuleChain(request, card.Header().data(), info));
    EXPECT_EQ(zemCardImage::ModuleAddress(10), request.position);
    EXPECT_EQ(MiB, request.length);
    // Falls 17 bytes into the second module, 9. Since 10 follows directly, the piece runs to the
    // capacity: 3 MiB - (1 MiB + 17) = 2097135 bytes.
    request.offset = MiB + 17;
    ASSERT_TRUE(ResolveModuleChain(request, card.Header().data(), info));
    EXPECT_EQ(zemCardImage::ModuleAddress(9) + 17, request.position);
    EXPECT_EQ(2 * MiB - 17, request.length);
}

TEST(zemSDCardLayout, ResolveModuleChain_RefusesWhatCannotBeRead)
{
    struct Case
    {
        const char* name;
        uint64_t cardSize;
        std::vector<uint16_t> modules;
        // An object needs a nonzero capacity and use, and an offset below the capacity: 1000 of
        // 1000 is already refused. In the case of the chain that ends early the capacity would
        // allow offset 2 MiB, but module 1 has no successor to reach it.
        uint32_t capacity, used, offset;
    } cases[] = {
        {"no module on the card", 1548799, {0}, 1000, 1, 0},
        {"not in use", zemCardImage::SizeFor(4), {0}, 1000, 0, 0},
        {"no capacity", zemCardImage::SizeFor(4), {0}, 0, 1, 0},
        {"offset at the capacity", zemCardImage::SizeFor(4), {0}, 1000, 1, 1000},
        {"no first module", zemCardImage::SizeFor(4), {}, 1000, 1, 0},
        {"chain ends early", zemCardImage::SizeFor(4), {1}, 3 * MiB, 1, 2 * MiB},
        {"module beyond the card", zemCardImage::SizeFor(4), {6}, 1000, 1, 0},
    };
    for (const Case& c : cases)
    {
        zemCardImage card(c.cardSize);
        card.SetObject(2, c.modules, c.capacity, c.used);
        zemSDChunkRequest request;
        request.object = 2;
        request.offset = c.offset;
        EXPECT_FALSE(ResolveModuleChain(request, card.Header().data(), zemMakeModuleInfo(c.cardSize))) << c.name;
    }
    // A first module or a link past the link table is no module, even on the largest card.
    zemCardImage card(uint64_t(1) << 32);
    card.SetObject(2, {}, 3 * MiB);
    // Written directly into the descriptor. The 2002 links are numbered 0 to 2001, so 2002 is the
    // first number past the table.
    card.Put16(zemCardImage::Object(2) + zemCardLayout::OBJECT_FIRST_MODULE, 2002);
    zemSDChunkRequest request;
    request.object = 2;
    EXPECT_FALSE(ResolveModuleChain(request, card.Header().data(), zemMakeModuleInfo(card.Size())));
    card.SetObject(2, {2001}, 3 * MiB);
    // Module 2001 is the last one there is, and its link now names 2002. Offset 1 MiB has to
    // follow that link and is refused.
    card.Put16(zemCardImage::Link(2001), 2002);
    request.offset = MiB;
    EXPECT_FALSE(ResolveModuleChain(request, card.Header().data(), zemMakeModuleInfo(card.Size())));
    request.offset = 0;
    ASSERT_TRUE(ResolveModuleChain(request, card.Header().data(), zemMakeModuleInfo(card.Size())));
    // The number 2002 is one above 2001 and would look consecutive, so joining has to check the
    // range too; otherwise this piece would run past the module's end.
    EXPECT_EQ(MiB, request.length);
}

TEST(zemSDCardLayout, HeaderChecks_VersionIgnoresTheRevisionAndTheCrcCoversTheDescriptors)
{
    struct Case
    {
        // The lowest byte is the one ignored: 07 against 00 is accepted. A difference in one of
        // the three bytes above it is refused, as with 0x02030200 against 0x02030100.
        uint32_t card, unit;
        bool accepted;
    } cases[] = {
        {0x02030107, 0x02030100, true},  {0x02030100, 0x02030100, true},  {0x02030200, 0x02030100, false},
        {0x02040100, 0x02030100, false}, {0x03030100, 0x02030100, false},
    };
    for (const Case& c : cases)
    {
        zemCardImage card(zemCardImage::SizeFor(1), c.card);
        EXPECT_EQ(c.accepted, zemCheckCardVersion(card.Header().data(), c.unit)) << std::hex << c.card;
    }

    zemCardImage card(zemCardImage::SizeFor(1));
    card.SetObject(5, {0}, 100);
    card.Seal();
    const std::vector<uint8_t>& h = card.Header();
    // The CRC covers bytes 0 to 13445 and is stored big-endian in the four bytes after them, so
    // the log descriptors begin at 13450.
    EXPECT_EQ(uint32_t(crc32(0, h.data(), 13446)), zemBe32(h.data() + 13446));
    EXPECT_TRUE(zemCheckHeaderCrc(h.data()));
    card.Header()[13445] ^= 1; // the last byte the CRC covers
    EXPECT_FALSE(zemCheckHeaderCrc(card.Header().data()));
    // Computes the CRC again over the changed byte. Without this the check below would fail
    // because of the earlier flip and say nothing about byte 13450.
    card.Seal();
    card.Header()[13450] ^= 1; // the first log descriptor is not covered
    EXPECT_TRUE(zemCheckHeaderCrc(card.Header().data()));
}

TEST(zemSDCardLayout, Descriptors_ValidEmptyOrCorrupted)
{
    zemCardImage card(zemCardImage::SizeFor(1));
    std::vector<uint8_t> definition(217, 0x11);
    card.SetLogDescriptor(0, definition);
    // Same definition as descriptor 0, with the enabled flag given and one more value. That last
    // argument is what makes the descriptor read as corrupted.
    card.SetLogDescriptor(5, definition, true, 0x12345678);
    card.SetLogDescriptor(7, definition, false);
    const uint8_t* h = card.Header().data();
    EXPECT_EQ(ZEM_SD_DESCRIPTOR_VALID, zemReadLogDescriptor(h, 0).state);
    EXPECT_TRUE(zemReadLogDescriptor(h, 0).enabled);
    // The definition is a pointer into the header, 5 bytes into the descriptor, and not a copy. It
    // is of use only while the header bytes stay in place.
    EXPECT_EQ(h + 13450 + 5, zemReadLogDescriptor(h, 0).definition);
    EXPECT_EQ(ZEM_SD_DESCRIPTOR_CORRUPTED, zemReadLogDescriptor(h, 5).state);
    // Descriptor 6 was not written. An unused slot has to be told apart from a damaged one, so
    // zeros may not count as a failed check.
    EXPECT_EQ(ZEM_SD_DESCRIPTOR_EMPTY, zemReadLogDescriptor(h, 6).state) << "all zeros";
    EXPECT_EQ(ZEM_SD_DESCRIPTOR_VALID, zemReadLogDescriptor(h, 7).state);
    // Validity and the enabled flag are separate: a disabled log still has a valid descriptor.
    EXPECT_FALSE(zemReadLogDescriptor(h, 7).enabled);

    // A name outside the BMP takes two UTF-16 units.
    const std::u16string name = u"Flow \U0001F600";
    // The name has 6 characters but 7 UTF-16 units, so a reader that took each unit for a
    // character would get the last one wrong.
    card.SetBufferDescriptor(3, zemCardImage::BufferDescriptor(3, name, 0, true, 10, 4, 164));
    const zemSDBufferDescriptor d = zemParseBufferDescriptor(zemBufferDescriptorBytes(card.Header().data(), 3));
    EXPECT_EQ(ZEM_SD_DESCRIPTOR_VALID, d.state);
    EXPECT_EQ(wxString::FromUTF8("Flow \xF0\x9F\x98\x80"), d.name);
    EXPECT_EQ(3u, d.number);
    EXPECT_TRUE(d.autoTimeIndex);
    EXPECT_EQ(10u, d.rows);
    EXPECT_EQ(4u, d.columns);
    EXPECT_EQ(164u, d.dataSize);
    // The extra last argument spoils the descriptor. The bytes are a temporary that lives to the
    // end of this statement, long enough because only the state is taken from the result.
    EXPECT_EQ(ZEM_SD_DESCRIPTOR_CORRUPTED,
              zemParseBufferDescriptor(zemCardImage::BufferDescriptor(3, name, 0, true, 10, 4, 164, 7).data()).state);
}

TEST(zemSDCardLayout, StatusCopies_ChooseTheValidCopy)
{
    struct LogCase
    {
        // Either valid copy is enough. Both are set up with the same 17 records, so these cases
        // don't tell which copy was read.
        bool a, b, found;
    } logCases[] = {{true, true, true}, {false, true, true}, {true, false, true}, {false, false, false}};
    for (const LogCase& c : logCases)
    {
        zemCardImage card(zemCardImage::SizeFor(1));
        card.SetLogStatus(4, 17, c.a, c.b);
        uint32_t records = 0;
        EXPECT_EQ(c.found, zemReadLogStatus(card.Header().data(), 4, records)) << c.a << c.b;
        // Without a valid copy the count must still be 0, the value it had before the call.
        EXPECT_EQ(c.found ? 17u : 0u, records);
    }

    struct RecordCase
    {
        // The copies differ here, so the result names its source: 300 is A and 200 is B. A valid A
        // with bytes wins. A valid but empty A yields to a valid B, and still counts as found,
        // with 0 bytes, when B is invalid.
        uint32_t bytesA;
        bool validA;
        uint32_t bytesB;
        bool validB;
        bool found;
        uint32_t bytes;
    } recordCases[] = {
        {300, true, 200, true, true, 300},  {0, true, 200, true, true, 200}, // an empty A gives way to B
        {0, true, 200, false, true, 0},                                      // nothing to read
        {300, false, 200, true, true, 200}, {300, false, 200, false, false, 0},
    };
    // Both record numbers run through the whole table, so a rule applied to just one of them would
    // show.
    for (const RecordCase& c : recordCases)
        for (uint32_t record : {60u, 61u})
        {
            zemCardImage card(zemCardImage::SizeFor(1));
            card.SetRecordLogStatus(record, c.bytesA, c.validA, c.bytesB, c.validB);
            uint32_t bytes = 0;
            EXPECT_EQ(c.found, zemReadRecordLogStatus(card.Header().data(), record, bytes)) << c.bytesA;
            EXPECT_EQ(c.bytes, bytes) << c.bytesA << " " << record;
        }
}

TEST(zemSDCardLayout, ChainBytes_CountWhatTheLinksReallyHold)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> modules;
        // The result is the smaller of this and the modules reached. 2 MiB + 5 over three modules
        // stays as it is, while 0xF0000000 over two modules comes down to 2 MiB.
        uint32_t capacity;
        uint32_t bytes;
    } cases[] = {
        {"capacity inside the chain", {5, 9, 10}, 2 * MiB + 5, 2 * MiB + 5},
        {"capacity past the chain", {5, 9}, 0xF0000000, 2 * MiB},
        {"a link back to the start", {3, 4, 3}, 0xF0000000, 2 * MiB},
        {"a module beyond the card", {9, 11}, 0xF0000000, MiB},
        {"no module", {}, 100, 0},
    };
    for (const Case& c : cases)
    {
        zemCardImage card(zemCardImage::SizeFor(11));
        // Links are written in list order, so 3, 4, 3 makes a ring. Each module may count once:
        // the answer is 2 MiB, where a walk that trusted the capacity would go round until it
        // reached 0xF0000000.
        card.SetObject(8, c.modules, c.capacity);
        EXPECT_EQ(c.bytes, zemObjectChainBytes(card.Header().data(), zemMakeModuleInfo(card.Size()), 8)) << c.name;
    }
}

// The reading tests check most of these through the cards they read; a
// header read too long, or a link table the reader thinks larger, would not
// show there.
TEST(zemSDCardLayout, Constants_AreTheCardsOwnNumbers)
{
    namespace card = zemCardLayout;
    struct Case
    {
        const char* what;
        // The row order matters: the reader's value comes first. Both have the same type, so
        // swapped values would still compile and only mislabel a failure.
        uint32_t reader, layout;
    } cases[] = {
        {"header size", zemSDCard::HEADER_SIZE, card::HEADER_SIZE},
        {"module base", zemSDCard::MODULE_BASE, card::MODULE_BASE},
        {"module size", zemSDCard::MODULE_SIZE, card::MODULE_SIZE},
        {"links", zemSDCard::MAX_MODULES, card::LINK_COUNT},
        {"last module", zemSDCard::NO_MODULE, card::LAST_MODULE},
        {"link table", zemSDCard::LINK_TABLE, card::LINK_TABLE},
        {"link size", zemSDCard::LINK_SIZE, card::LINK_SIZE},
        {"object descriptors", zemSDCard::OBJECT_DESCRIPTORS, card::OBJECT_DESCRIPTORS},
        {"object descriptor size", zemSDCard::OBJECT_DESCRIPTOR_SIZE, card::OBJECT_DESCRIPTOR_SIZE},
        {"objects", zemSDCard::OBJECT_COUNT, card::OBJECT_COUNT},
        {"header CRC", zemSDCard::HEADER_CRC, card::HEADER_CRC},
        {"log descriptors", zemSDCard::LOG_DESCRIPTORS, card::LOG_DESCRIPTORS},
        {"log descriptor size", zemSDCard::LOG_DESCRIPTOR_SIZE, card::LOG_DESCRIPTOR_SIZE},
        {"log definition", zemSDCard::LOG_DEFINITION, card::LOG_DEFINITION},
        {"log definition size", zemSDCard::LOG_DEFINITION_SIZE, card::LOG_DEFINITION_SIZE},
        {"logs", zemSDCard::LOG_COUNT, card::LOG_COUNT},
        {"R/W descriptors", zemSDCard::RW_DESCRIPTORS, card::RW_DESCRIPTORS},
        {"R/W descriptor size", zemSDCard::RW_DESCRIPTOR_SIZE, card::RW_DESCRIPTOR_SIZE},
        {"R/W buffers", zemSDCard::RW_COUNT, card::RW_COUNT},
        {"alarm details", zemSDCard::ALARM_DETAILS, card::ALARM_DETAILS},
        {"alarm-detail log size", zemSDCard::ALARM_DETAILS_LOG_SIZE, card::ALARM_DETAILS_LOG_SIZE},
        {"alarm-detail logs", zemSDCard::ALARM_DETAILS_COUNT, card::ALARM_DETAILS_COUNT},
        {"alarm-detail area", zemSDCard::ALARM_DETAILS_SIZE, card::ALARM_DETAILS_SIZE},
        {"status records", zemSDCard::STATUS_RECORDS, card::STATUS_RECORDS},
        {"status record size", zemSDCard::STATUS_RECORD_SIZE, card::STATUS_RECORD_SIZE},
        {"status copy B", zemSDCard::STATUS_COPY_B, card::STATUS_COPY_B},
        {"audit status", zemSDCard::AUDIT_STATUS, card::AUDIT_STATUS},
        {"power status", zemSDCard::POWER_STATUS, card::POWER_STATUS},
        {"audit object", zemSDCard::AUDIT_OBJECT, card::AUDIT_OBJECT},
        {"power object", zemSDCard::POWER_OBJECT, card::POWER_OBJECT},
        {"first log object", zemSDCard::FIRST_LOG_OBJECT, card::FIRST_LOG_OBJECT},
        {"first R/W object", zemSDCard::FIRST_RW_OBJECT, card::FIRST_RW_OBJECT},
        // The alarm-detail decoder the card reader shares with the unit's read.
        {"alarm-detail log size of the decoder", kAlarmDetailsLogSize, card::ALARM_DETAILS_LOG_SIZE},
        {"alarm-detail record size", kAlarmDetailsRecordSize, card::DETAILS_RECORD_SIZE},
    };
    // Expects rather than asserts, so one run reports each constant that differs, by its name.
    for (const Case& c : cases)
        EXPECT_EQ(c.layout, c.reader) << c.what;
}
