/*
 * Covers reading, writing, listing and choosing the unit's R/W buffers, again on a simulated unit.
 * ServeBuffer prepares a description and contents in the unit's big-endian order, a read turns
 * them into a zemRWBuffer in PC order, and the write tests send a changed copy back and inspect
 * the simulator's bytes. The remaining tests cover sizes that do not agree, aborts, user rights
 * and security switches, mostly through the request codes sent and the messages shown. Write tests
 * read the buffer first, because a write needs both the changes and the current buffer.
 */
#include "zemRecordFixture.h"

#include "common/files/zemTextCodec.h"
#include "common/plugin/zemRWBuffer.h"
#include "common/plugin/zemUserRights.h"
#include "unit/zemRWBufferAccess.h"
#include "zemAllocationWatch.h"
#include "zemWindowDoubles.h"

namespace
{
// 40 big-endian UTF-16 units at `at`, with no terminator when the text fills them.
void PutName(std::vector<uint8_t>& v, size_t at, const std::u16string& text)
{
    for (size_t i = 0; i < text.size() && i < 40; ++i)
        PutBe16(v, at + 2 * i, uint16_t(text[i]));
}

// Stands in for the setup's buffer list. It returns the vector as it is at the time of the call,
// so a test can change the buffers between two calls.
class FixedBuffers : public zemRWBufferDefinitionSource
{
public:
    std::vector<zemRWBufferDefinition> GetRWBufferDefinitions() override { return buffers; }
    std::vector<zemRWBufferDefinition> buffers;
};

class RWBufferTest : public zemRecordFixture
{
protected:
    // A user who may write and clear buffers, and the setup's buffer 2.
    RWBufferTest()
    {
        host.rights = ZEM_ROLE_SUPER_USER;
        // Buffers count from 0 here and from 1 for the user, so this one appears in messages as
        // number 3.
        setup.buffers = {{2, "Batches"}};
    }

    // Buffer 2: columns UINT16 "count" and UINT32 "ident", and a RAW "data"
    // column of the rest of a row longer than 6 bytes, so that the column
    // sizes add up to the row size.
    void ServeBuffer(uint16_t type, uint32_t rows, uint32_t contentsSize, const std::u16string& name = u"Batches")
    {
        // A type 1 buffer has 4 bytes that belong to no row. With 1004 bytes and 10 rows, 1000
        // remain and a row is 100 bytes. Contents shorter than 4 give 0 instead of wrapping
        // around.
        const uint32_t rowBytes = type == 1 ? (contentsSize >= 4 ? contentsSize - 4 : 0) : contentsSize;
        // Zero rows is a valid request from a test, so the division is avoided.
        const uint32_t rowSize = rows ? rowBytes / rows : 0;
        const uint32_t columns = rowSize > 6 ? 3 : 2;
        std::vector<uint8_t> d(kRWDescriptionHeader + columns * kRWColumnDescriptor, 0);
        // The description has the name at 2, the type at 84 and the columns from 98, 168 bytes
        // apart. Within a column the name is at 0, the units at 80, the type at 160 and the size
        // at 164.
        PutName(d, 2, name);
        PutBe16(d, 84, type);
        PutName(d, 98, u"count");
        PutName(d, 98 + 80, u"pcs");
        PutBe32(d, 98 + 160, ZEM_RW_UINT16);
        PutBe32(d, 98 + 164, 2);
        PutName(d, 98 + 168, u"ident");
        PutBe32(d, 98 + 168 + 160, ZEM_RW_UINT32);
        PutBe32(d, 98 + 168 + 164, 4);
        if (columns == 3)
        {
            PutName(d, 98 + 2 * 168, u"data");
            PutBe32(d, 98 + 2 * 168 + 160, ZEM_RW_RAW);
            PutBe32(d, 98 + 2 * 168 + 164, rowSize - 6);
        }
        std::vector<uint8_t> contents(contentsSize, 0);
        // Each pair of bytes holds 0x0100 plus its offset, so the contents begin 01 00 01 02. An
        // odd last byte stays 0.
        for (uint32_t i = 0; i + 1 < contentsSize; i += 2)
            PutBe16(contents, i, uint16_t(0x0100 + i));
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        zemSimUnit::State& s = sim.GetState();
        // The second number is the size of the contents, the third the rows and the fourth the
        // columns. Some tests overwrite one of them afterwards to make the unit's claims disagree.
        s.rwBufferSize[2] = {{0, contentsSize, rows, columns}};
        s.rwDescription[2] = d;
        s.rwContents[2] = contents;
    }

    // Reads buffer 2 and passes ownership to the caller. The pointer is null after a failure, so
    // callers check it before use.
    std::unique_ptr<zemRWBuffer> ReadBuffer()
    {
        zemRWBuffer* raw = nullptr;
        EXPECT_TRUE(zemReadRWBuffer(*unit, 2, raw));
        return std::unique_ptr<zemRWBuffer>(raw);
    }

    std::vector<uint8_t> UnitContents()
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        // Returns a copy made under the lock, so the caller can examine it while the simulator
        // goes on.
        return sim.GetState().rwContents[2];
    }

    FixedBuffers setup;
};
} // namespace

TEST_F(RWBufferTest, ReadsDescriptionAndContentsInPcOrder)
{
    // 40 units of name without a terminator; type 1 keeps 4 bytes out of the rows.
    const std::u16string longName(40, u'N');
    ServeBuffer(1, 10, 1004, longName);
    auto b = ReadBuffer();
    ASSERT_TRUE(b);
    EXPECT_EQ(wxString(40, 'N'), b->GetName());
    EXPECT_EQ(2u, b->GetNumber());
    EXPECT_EQ(100u, b->GetRowSize());
    EXPECT_EQ(1u, b->GetKind());
    EXPECT_EQ(10u, b->GetRowCount());
    ASSERT_EQ(3u, b->GetColumns().size());
    EXPECT_EQ("count", b->GetColumns()[0].name);
    EXPECT_EQ("pcs", b->GetColumns()[0].units);
    EXPECT_EQ(4u, b->GetColumnSize(1));
    // The RAW column takes what the first two leave of the row: 100 - 2 - 4 = 94.
    EXPECT_EQ(94u, b->GetColumnSize(2));
    uint16_t first;
    // The unit's first bytes are 01 00. They read as 0x0100 on the PC once the column has been put
    // into its byte order.
    std::memcpy(&first, b->GetData(), 2);
    EXPECT_EQ(0x0100, first);

    // Two transfers of the same shape: KM fetches the description and KG the contents, each with
    // its own block that is allocated, awaited, read and given back.
    const std::vector<std::string> expected = {"Ki", "MA", "KM", "MQ", "MR", "MD", "MA", "KG", "MQ", "MR", "MD"};
    EXPECT_EQ(expected, CodesFrom("Ki"));
    EXPECT_EQ(0u, sim.BlockCount());
    EXPECT_EQ("Reading R/W Buffers...", host.titles.at(0));
}

TEST_F(RWBufferTest, ReadFailuresAreReportedAndBounded)
{
    struct Case
    {
        const char* code;
        // Number of matching requests that pass before the fault. MR is used for both transfers,
        // so 0 fails the description and 1 the contents.
        int skip;
        const char* message;
    } cases[] = {{"Ki", 0, "Error reading buffer information!"},
                 {"MA", 0, "Error allocating memory in the flow computer!"},
                 {"KM", 0, "Error copying buffer!"},
                 {"MQ", 0, "Error waiting for memory ready!"},
                 {"MR", 0, "Error reading buffer!"},
                 {"KG", 0, "Error copying buffer!"},
                 {"MR", 1, "Error reading buffer!"}};
    for (const Case& c : cases)
    {
        // Four rows of 6 bytes, the two fixed columns alone, make up the 24 bytes.
        ServeBuffer(0, 4, 24);
        sim.InjectFault({c.code, zemSimUnit::FaultKind::ErrorByte, 3, 1, c.skip});
        zemRWBuffer* raw = nullptr;
        EXPECT_FALSE(zemReadRWBuffer(*unit, 2, raw)) << c.code;
        EXPECT_EQ(nullptr, raw);
        EXPECT_EQ(c.message, host.errors.back()) << c.code;
        sim.ClearFaults();
    }
    // A column count no unit can have is refused before anything is allocated.
    ServeBuffer(0, 4, 24);
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().rwBufferSize[2][3] = 0x7FFFFFFF;
    }
    zemRWBuffer* raw = nullptr;
    EXPECT_FALSE(zemReadRWBuffer(*unit, 2, raw));
    EXPECT_EQ("Error reading buffer information!", host.errors.back());

    // Regression: the PC made room for the contents the unit claimed before
    // the unit had room for them: 200 MB the unit then refused to allocate.
    if (zemAllocationWatch::Available())
    {
        ServeBuffer(0, 0, 24);
        {
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            // The claim is raised to 200 MB after the buffer was prepared. The unit refuses that
            // allocation, and until then no single allocation on the PC may reach 1 MB.
            sim.GetState().rwBufferSize[2][1] = 200u << 20;
        }
        const size_t largest = zemAllocationWatch::Largest([&] { EXPECT_FALSE(zemReadRWBuffer(*unit, 2, raw)); });
        EXPECT_EQ("Error allocating memory in the flow computer!", host.errors.back());
        EXPECT_LT(largest, size_t(1) << 20);
    }
}

TEST_F(RWBufferTest, RowCountsTheContentsCannotHoldAreRefused)
{
    // Regression: 0xFFFFFFFF rows over 0xFFFF bytes spun in the byte swap.
    struct Case
    {
        uint16_t type;
        uint32_t rows, contents;
        // The first two cases fail on the sizes alone: 25 rows cannot share 24 bytes. The third
        // looks possible with 8 rows in 10 bytes, until the description reveals type 1, which
        // leaves 6 bytes for the rows.
        bool described; // refused only once the description is read
    } cases[] = {{0, 0xFFFFFFFFu, 0xFFFF, false}, {0, 25, 24, false}, {1, 8, 10, true}};
    for (const Case& c : cases)
    {
        ServeBuffer(c.type, c.rows, c.contents);
        sim.ClearRequests();
        const wxLongLong start = zemGetClock().MonotonicMs();
        zemRWBuffer* raw = nullptr;
        EXPECT_FALSE(zemReadRWBuffer(*unit, 2, raw)) << c.rows;
        EXPECT_EQ(nullptr, raw);
        EXPECT_EQ("Error reading buffer information!", host.errors.back()) << c.rows;
        // A wide limit that an ordinary refusal stays well below, while a loop over 0xFFFFFFFF
        // rows would not.
        EXPECT_LT((zemGetClock().MonotonicMs() - start).ToLong(), 5000);
        const std::vector<std::string> codes = Codes();
        EXPECT_EQ(c.described, std::find(codes.begin(), codes.end(), "KM") != codes.end()) << c.rows;
        // The contents are not requested in any of these cases, since the sizes are judged first.
        EXPECT_EQ(codes.end(), std::find(codes.begin(), codes.end(), "KG")) << c.rows;
        EXPECT_EQ(0u, sim.BlockCount());
    }
}

TEST_F(RWBufferTest, ColumnsOfNoBytesOrNotMakingTheRowAreRefused)
{
    // Regression: a unit could claim columns of no bytes, or rows whose size
    // was not that of their columns, and the view then laid out cells the
    // buffer does not hold.
    struct Case
    {
        uint32_t secondSize; // the "ident" column; the row is 6 bytes
        bool read;
    } cases[] = {{4, true}, {0, false}, {3, false}, {5, false}};
    for (const Case& c : cases)
    {
        ServeBuffer(0, 4, 24);
        {
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            // Patches the size of the second column in the description already served: one header
            // of 98, one column of 168, then 164. With the 2 bytes of count, 4 makes the row's 6
            // bytes, whereas 3 makes 5 and 5 makes 7.
            PutBe32(sim.GetState().rwDescription[2], 98 + 168 + 164, c.secondSize);
        }
        zemRWBuffer* raw = nullptr;
        EXPECT_EQ(c.read, zemReadRWBuffer(*unit, 2, raw)) << c.secondSize;
        EXPECT_EQ(c.read, raw != nullptr);
        // The one successful case hands over a buffer the test owns; for the others this deletes
        // null, which does nothing.
        delete raw;
        if (!c.read)
        {
            EXPECT_EQ("Error reading buffer information!", host.errors.back()) << c.secondSize;
        }
        EXPECT_EQ(0u, sim.BlockCount());
    }
}

TEST_F(RWBufferTest, CancelWhileTheDescriptionArrivesEndsTheRead)
{
    ServeBuffer(0, 4, 24);
    // The description's data arrive, and with them the user's cancel.
    sim.SetHandler("MR", [this](zemSimUnit& u, const std::vector<uint8_t>& q, std::vector<uint8_t>& reply) {
        // The request carries the block's address at 2, the offset at 6 and the length at 10.
        const uint32_t offset = zemSimUnit::Get32(q.data() + 6), length = zemSimUnit::Get32(q.data() + 10);
        reply = {'M', 'S', 0};
        if (zemSimUnit::Block* b = u.FindBlock(zemSimUnit::Get32(q.data() + 2)))
            reply.insert(reply.end(), b->data.begin() + offset, b->data.begin() + offset + length);
        // Keeps the reply at its full length, three header bytes plus the data, even if the block
        // was not found.
        reply.resize(3 + length);
        // Cancelling inside the handler places the abort after the description was requested and
        // before the contents are.
        host.current->Cancel();
    });
    zemRWBuffer* raw = nullptr;
    EXPECT_FALSE(zemReadRWBuffer(*unit, 2, raw));
    EXPECT_EQ(nullptr, raw);
    EXPECT_TRUE(host.AbortedOnce()) << host.Dump();
    const std::vector<std::string> codes = Codes();
    // The reply was complete, yet the read must not go on to request the contents.
    EXPECT_EQ(codes.end(), std::find(codes.begin(), codes.end(), "KG"));
    EXPECT_EQ(0u, sim.BlockCount()) << "the description block is given back";
}

TEST_F(RWBufferTest, PerRowWriteStampsHeadersAndCountsIdents)
{
    ServeBuffer(2, 10, 160); // rows of 16 bytes
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        // The last ident the unit gave out, so the two rows written below receive 42 and 43.
        sim.GetState().rwBufferIdent[2] = 41;
        // Seconds come first, then minutes, hours, weekday, day, month and year. The weekday given
        // is 2, but the header written for this date has 1, so it is worked out from the date and
        // not copied.
        sim.GetState().dateTime = {{5, 4, 3, 2, 9, 11, 26, 0}}; // 03:04:05, 9 Nov 2026
    }
    auto current = ReadBuffer();
    ASSERT_TRUE(current);
    zemRWBuffer changes(2, "Batches", current->GetTotalSize(), 10, 2, 16, 2);
    changes.SetColumns(current->GetColumns());
    changes.SetData(current->GetData());
    // The rows are marked in descending order on purpose: idents follow the row number, so row 2
    // gets 42 and row 7 gets 43.
    changes.AddChangedRow(7);
    changes.AddChangedRow(2);
    sim.ClearRequests();
    ASSERT_TRUE(zemWriteRWBuffer(*unit, setup, changes, *current));

    const std::vector<uint8_t> written = UnitContents();
    // Monday 9 November 2026: weekday 1.
    const std::vector<uint8_t> header2 = {5, 4, 3, 1, 9, 11, 26, 0, 0, 0, 0, 42};
    const std::vector<uint8_t> header7 = {5, 4, 3, 1, 9, 11, 26, 0, 0, 0, 0, 43};
    // With 16 bytes to a row, row 2 starts at 32 and row 7 at 112. The header fills the first 12
    // bytes, 8 of date and time and 4 of big-endian ident.
    EXPECT_EQ(header2, std::vector<uint8_t>(written.begin() + 32, written.begin() + 44));
    EXPECT_EQ(header7, std::vector<uint8_t>(written.begin() + 112, written.begin() + 124));
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        EXPECT_EQ(43u, sim.GetState().rwBufferIdent[2]);
    }
    uint32_t shownIdent;
    // The buffer on display is updated as well, and holds the ident in PC order behind the 8 bytes
    // of date and time.
    std::memcpy(&shownIdent, current->GetData() + 112 + 8, 4);
    EXPECT_EQ(43u, shownIdent);
    EXPECT_EQ(0x01, written[0]) << "rows not written keep their bytes";
    EXPECT_EQ(0x00, written[1]);
    const std::vector<std::string> codes = CodesFrom("Kd");
    // One KP for each changed row, and a final KD that stores the new ident in the unit.
    EXPECT_EQ(2, std::count(codes.begin(), codes.end(), "KP"));
    EXPECT_EQ("KD", codes.back());
}

// An Abort after rows had gone to the unit ended with "Aborted!" alone. The
// end names the rows sent (counted from 1), or the whole contents.
TEST_F(RWBufferTest, AnAbortedWriteNamesWhatHadGone)
{
    // The number shown is 3 for buffer 2, and rows 2 and 7 are named as 3 and 8.
    const std::string rows = "These rows of R/W buffer 3 : Batches were sent to the unit before the abort, and the "
                             "unit may hold them: ";
    const std::string whole =
        "The contents of R/W buffer 3 : Batches were sent to the unit before the abort, and the unit may hold them.";
    struct Case
    {
        // Rows are sent one at a time, so an abort at the first KP names row 3 alone, since the
        // unit was already taking it. A whole write first fills a block with MW, which leaves the
        // buffer untouched, and reaches it with KP; that is why the same abort is silent at MW and
        // told at KP.
        bool perRow;
        const char* code; // the user aborts as the unit takes this request
        int skip;         // after this many of them
        std::string told; // empty: nothing but "Aborted!"
    } const cases[] = {
        {true, "Kd", 0, ""},
        {true, "KP", 0, rows + "3"},
        {true, "KP", 1, rows + "3, 8"},
        {true, "KD", 0, rows + "3, 8"},
        {false, "MW", 0, ""},
        {false, "KP", 0, whole},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.perRow ? "rows, " : "whole, ") + c.code + " after " + std::to_string(c.skip));
        if (c.perRow)
            ServeBuffer(2, 10, 160); // rows of 16 bytes
        else
            ServeBuffer(0, 4, 24);
        auto current = ReadBuffer();
        ASSERT_TRUE(current);
        // The copy must match the buffer served for the case: 10 rows of 16 bytes and type 2 for
        // single rows, 4 rows of 6 bytes and type 0 for the whole contents.
        zemRWBuffer changes(2, "Batches", current->GetTotalSize(), c.perRow ? 10 : 4, 2, c.perRow ? 16 : 6,
                            c.perRow ? 2 : 0);
        changes.SetColumns(current->GetColumns());
        changes.SetData(current->GetData());
        changes.AddChangedRow(7);
        changes.AddChangedRow(2);
        // The counter is shared because the handler keeps a copy of its captures. With a skip of
        // 1, the first request sees 1 and passes, the second sees 0 and cancels.
        auto left = std::make_shared<int>(c.skip);
        sim.SetHandler(c.code, [this, left](zemSimUnit&, const std::vector<uint8_t>&, std::vector<uint8_t>&) {
            if ((*left)-- == 0 && host.current)
                host.current->Cancel();
        });
        EXPECT_FALSE(zemWriteRWBuffer(*unit, setup, changes, *current));
        // Removes the handler so that the next case's read and write are not counted by this one.
        sim.SetHandler(c.code, nullptr);
        EXPECT_TRUE(host.AbortedOnce()) << host.Dump();
        // Collects the warnings alone, so the comparison shows both that the text is right and
        // that it was given once.
        std::vector<std::string> warned;
        for (const auto& m : host.messages)
            if (m.first == ZEM_MSG_WARN)
                warned.push_back(m.second.utf8_string());
        EXPECT_EQ(c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told}, warned)
            << host.Dump();
        if (!c.told.empty())
            EXPECT_EQ(c.told, host.messages.back().second.utf8_string()) << "the last word";
        // An abort gives back the block as well, whichever request it met.
        EXPECT_EQ(0u, sim.BlockCount());
    }
}

TEST_F(RWBufferTest, WholeWriteLeavesTheHostsValuesInPcOrder)
{
    ServeBuffer(0, 4, 24);
    auto current = ReadBuffer();
    ASSERT_TRUE(current);
    // Type 0 is written as a whole, so no changed row has to be marked.
    zemRWBuffer changes(2, "Batches", current->ComputeTotalSize(), 4, 2, 6, 0);
    changes.SetColumns(current->GetColumns());
    changes.SetData(current->GetData());
    const uint16_t value = 0xBEEF;
    std::memcpy(changes.GetData(), &value, 2);
    ASSERT_TRUE(zemWriteRWBuffer(*unit, setup, changes, *current));
    uint16_t after;
    std::memcpy(&after, changes.GetData(), 2);
    // The contents go out big-endian, BE EF, yet the caller's buffer must read as the same number
    // afterwards, since it may go on being shown or edited.
    EXPECT_EQ(0xBEEF, after);
    const std::vector<uint8_t> written = UnitContents();
    EXPECT_EQ(0xBE, written[0]);
    EXPECT_EQ(0xEF, written[1]);
    EXPECT_EQ(0u, sim.BlockCount());
}

TEST_F(RWBufferTest, FailedWritesEndInOneMessage)
{
    ServeBuffer(2, 10, 160);
    auto current = ReadBuffer();
    ASSERT_TRUE(current);
    struct Case
    {
        const char* code;
        // The specific text goes to the progress window, while the box that follows carries one
        // general message for each of these failures.
        const char* error;
    } cases[] = {{"Kd", "Error reading RW Buffer Data."},
                 {"TR", "Error reading Time/Date from the flow computer"},
                 {"KP", "Error copying buffer!"},
                 {"KD", "Error Writing RW Buffer Data."}};
    for (const Case& c : cases)
    {
        zemRWBuffer changes(2, "Batches", 160, 10, 2, 16, 2);
        changes.SetColumns(current->GetColumns());
        changes.SetData(current->GetData());
        // Marks one row, so the write has a reason to pass through all four requests in the table.
        changes.AddChangedRow(1);
        sim.InjectFault({c.code, zemSimUnit::FaultKind::ErrorByte, 3, 1});
        EXPECT_FALSE(zemWriteRWBuffer(*unit, setup, changes, *current)) << c.code;
        EXPECT_EQ(c.error, host.errors.back());
        EXPECT_EQ("Unknown error in zemWriteRWBuffersThread.", boxes.Boxes().back().message);
        sim.ClearFaults();
    }
    // A row too small for its header is refused before anything is written.
    zemRWBuffer tiny(2, "Batches", 80, 10, 2, 8, 2);
    tiny.SetColumns(current->GetColumns());
    tiny.SetData(current->GetData());
    tiny.AddChangedRow(0);
    sim.ClearRequests();
    EXPECT_FALSE(zemWriteRWBuffer(*unit, setup, tiny, *current));
    const std::vector<std::string> codes = Codes();
    EXPECT_EQ(codes.end(), std::find(codes.begin(), codes.end(), "KP"));
}

TEST_F(RWBufferTest, ListsBuffersOrFailsWithABox)
{
    setup.buffers = {{5, "Fifth"}, {0, "First"}};
    wxArrayString names;
    std::vector<uint16_t> numbers;
    zemGetRWBufferList(*unit, setup, names, numbers);
    ASSERT_EQ(2u, names.size());
    // The list keeps the setup's order and does not sort. The text shows the number plus 1, while
    // the numbers vector holds the plain values 5 and 0.
    EXPECT_EQ("6 : Fifth", names[0]);
    EXPECT_EQ("1 : First", names[1]);
    EXPECT_EQ((std::vector<uint16_t>{5, 0}), numbers);

    setup.buffers.clear();
    zemGetRWBufferList(*unit, setup, names, numbers);
    EXPECT_EQ(2u, names.size()) << "a failure leaves the lists as they are";
    // A starting value other than 0 shows that a failed selection resets the number.
    int number = 9;
    wxString name;
    EXPECT_FALSE(zemSelectRWBuffer(*unit, setup, number, name, nullptr));
    EXPECT_EQ(0, number);
    // One box from the list call and one from the selection, since each finds the setup empty.
    ASSERT_EQ(2u, boxes.Boxes().size());
    EXPECT_EQ("No RW Buffers setup!", boxes.Boxes()[0].message);
}

// Regression: the buffer choice was a toolkit dialog opened here, which a
// test could answer only through a dialog hook on a display.
TEST_F(RWBufferTest, ABufferIsChosenByNumberThroughTheQuestionSeam)
{
    setup.buffers = {{5, "Fifth"}, {0, "First"}, {5, "Again"}};
    zemQuestionRecorder questions;
    // The reply is a position in the sorted choice, not a buffer number. Sorted by number, the
    // rows are First, Fifth and Again, so position 2 is Again.
    questions.Reply(2);
    int number = -1;
    wxString name;
    ASSERT_TRUE(zemSelectRWBuffer(*unit, setup, number, name, nullptr));
    EXPECT_EQ(5, number);
    EXPECT_EQ("Again", name) << "equal numbers keep their setup order";
    EXPECT_FALSE(zemSelectRWBuffer(*unit, setup, number, name, nullptr)) << "no reply left: Cancel";

    // Numbers are padded to two digits and count from 1. The question is shown both times,
    // including the time it was cancelled.
    const wxString shown = "Select buffer...|Choose a buffer to read:|01: First,06: Fifth,06: Again|0";
    EXPECT_EQ((std::vector<wxString>{shown, shown}), questions.Shown());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(RWBufferTest, ChoosingBuffersToClearKeepsOnlyTheTickedOnes)
{
    zemTickingChooser chooser;
    // Ticks are buffer numbers, not positions, and are given in reverse to show that the result
    // follows the list.
    chooser.tick = {7, 2};
    wxArrayString names;
    for (const char* n : {"1 : First", "3 : Third", "8 : Eighth"})
        names.Add(n);
    std::vector<uint16_t> numbers = {0, 2, 7};
    ASSERT_TRUE(zemSelectRWBuffersToClear(chooser, nullptr, names, numbers, 0));
    EXPECT_EQ("Select RW Buffers to Clear...", chooser.title);
    EXPECT_EQ(3u, chooser.offered.size());
    // Names and numbers are cut down together, so entry i of one still belongs to entry i of the
    // other.
    EXPECT_EQ((std::vector<uint16_t>{2, 7}), numbers) << "ticked rows in list order";
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("3 : Third", names[0]);
    EXPECT_EQ("8 : Eighth", names[1]);

    // Cancel: false, and the names are left empty.
    chooser.confirm = false;
    names.Clear();
    names.Add("1 : First");
    numbers = {0};
    EXPECT_FALSE(zemSelectRWBuffersToClear(chooser, nullptr, names, numbers, 0));
    EXPECT_TRUE(names.empty());

    // A name without a number is not offered.
    chooser.confirm = true;
    chooser.tick = {0};
    names.Clear();
    names.Add("1 : First");
    names.Add("2 : Second");
    // Two names but one number: the second name has no partner and is left out of the choice.
    numbers = {0};
    ASSERT_TRUE(zemSelectRWBuffersToClear(chooser, nullptr, names, numbers, 0));
    EXPECT_EQ(1u, chooser.offered.size());
    EXPECT_EQ(1u, names.size());
}

// The switches were those the setup read found before the writing channel
// was opened: they are read on the writing channel, before its first write.
TEST_F(RWBufferTest, WriteNeedsTheRightAndASwitchStateThatLeavesTheBuffer)
{
    ServeBuffer(0, 4, 24);
    auto current = ReadBuffer();
    ASSERT_TRUE(current);
    // The switches read on the writing channel decide. With 0x0C found there the write is refused
    // even if the setup read found 0, and with 0 there it goes through even if the setup read
    // found 0x0C. Under 0x04, a buffer with a write access of 100 is protected.
    struct Case
    {
        unsigned rights;
        int switches;     // as the writing channel reads them
        int readSwitches; // as the setup read found them
        uint16_t writeAccess;
        const char* refusal; // null: written
    } cases[] = {
        {ZEM_ROLE_SUPER_USER & ~ZEM_RIGHT_EDIT_SETUPS, 0, 0, 0,
         "You are not allowed to write R/W buffers to the unit: the right \"Edit Setups\" is missing."},
        {ZEM_RIGHT_EDIT_SETUPS, 0x0C, 0x0C, 0, "Unit is fully secure. R/W buffer update disabled."},
        {ZEM_RIGHT_EDIT_SETUPS, 0x04, 0x04, 100, "Unit is partially secure. This R/W buffer is write protected."},
        {ZEM_RIGHT_EDIT_SETUPS, 0x0C, 0x00, 0, "Unit is fully secure. R/W buffer update disabled."},
        {ZEM_RIGHT_EDIT_SETUPS, 0x04, 0x00, 100, "Unit is partially secure. This R/W buffer is write protected."},
        {ZEM_RIGHT_EDIT_SETUPS, 0x08, 0x08, 0, nullptr},
        {ZEM_RIGHT_EDIT_SETUPS, 0x00, 0x0C, 100, nullptr},
        {ZEM_RIGHT_EDIT_SETUPS, 0x00, 0x00, 100, nullptr},
    };
    uint16_t value = 0x1000;
    for (const Case& c : cases)
    {
        host.rights = c.rights;
        unit->switches = c.readSwitches;
        {
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            sim.GetState().securitySwitches = uint8_t(c.switches);
        }
        setup.buffers = {{2, "Batches", c.writeAccess}};
        zemRWBuffer changes(2, "Batches", current->ComputeTotalSize(), 4, 2, 6, 0);
        changes.SetColumns(current->GetColumns());
        changes.SetData(current->GetData());
        // A new value for every case, so bytes left by an earlier write cannot pass for this
        // one's.
        ++value;
        std::memcpy(changes.GetData(), &value, 2);
        const size_t shown = boxes.Boxes().size();
        // Drops the requests of the earlier cases, since the codes below must belong to this
        // write.
        sim.ClearRequests();
        const bool written = zemWriteRWBuffer(*unit, setup, changes, *current);
        EXPECT_EQ(c.refusal == nullptr, written) << c.switches;
        const std::vector<uint8_t> contents = UnitContents();
        const std::vector<std::string> codes = Codes();
        if (c.refusal)
        {
            ASSERT_EQ(shown + 1, boxes.Boxes().size());
            EXPECT_EQ(c.refusal, boxes.Boxes().back().message);
            // The writing channel asks the unit for its switches; nothing is written.
            for (const char* code : {"MA", "MW", "KP", "Kd", "KD"})
                EXPECT_EQ(codes.end(), std::find(codes.begin(), codes.end(), code)) << code;
            // The low byte is compared with the unit's second byte, its place in big-endian order;
            // after a refusal it must differ.
            EXPECT_NE(value & 0xFF, contents[1]);
        }
        else
        {
            EXPECT_EQ(value & 0xFF, contents[1]);
        }
    }
}

// Whether the ticked buffers may go is judged where they are cleared, on the
// switches the clearing channel reads; the choice offers nothing a user
// without the right, or a unit found fully secure, could clear.
TEST_F(RWBufferTest, ChoosingBuffersToClearNeedsTheRightAndAUnitNotFullySecure)
{
    struct Case
    {
        unsigned rights;
        uint8_t switches;
        // Given in ascending order, because the kept numbers come back in list order and are
        // compared with this directly.
        std::vector<uint16_t> tick;
        bool asked;          // the choice is shown
        const char* refusal; // null: the ticked buffers are kept for clearing
    } cases[] = {
        {ZEM_RIGHT_CONNECT,
         0,
         {0},
         false,
         "You are not allowed to clear R/W buffers: the right \"Clear Data\" is missing."},
        {ZEM_RIGHT_CLEAR_DATA, 0x0C, {0}, false, "Flow computer is in full security mode. Nothing can be cleared!"},
        // A write protected buffer of a partially secure unit is kept by the clearing itself.
        {ZEM_RIGHT_CLEAR_DATA, 0x08, {0, 2}, true, nullptr},
        {ZEM_RIGHT_CLEAR_DATA, 0x08, {0}, true, nullptr},
        {ZEM_RIGHT_CLEAR_DATA, 0x00, {0, 2}, true, nullptr},
    };
    for (const Case& c : cases)
    {
        host.rights = c.rights;
        // A fresh chooser for each case, so its call count shows whether this case asked the user.
        zemTickingChooser chooser;
        chooser.tick = c.tick;
        wxArrayString names;
        names.Add("1 : First");
        names.Add("3 : Third");
        std::vector<uint16_t> numbers = {0, 2};
        const size_t shown = boxes.Boxes().size();
        const bool kept = zemSelectRWBuffersToClear(chooser, nullptr, names, numbers, c.switches);
        EXPECT_EQ(c.refusal == nullptr, kept) << c.switches;
        // A refusal comes before the question: a user who cannot clear anything is not shown a
        // choice.
        EXPECT_EQ(c.asked ? 1 : 0, chooser.calls) << c.switches;
        if (c.refusal)
        {
            ASSERT_EQ(shown + 1, boxes.Boxes().size());
            EXPECT_EQ(c.refusal, boxes.Boxes().back().message);
            EXPECT_TRUE(names.empty()) << "nothing is left to clear";
        }
        else
        {
            // No box when the choice is accepted, even with 0x08 set.
            EXPECT_EQ(shown, boxes.Boxes().size());
            EXPECT_EQ(c.tick, numbers);
        }
    }
}
