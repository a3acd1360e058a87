/*
 * Checks the layout, editing and reading of the block that holds web users and web files. A
 * payload starts with 22 bytes of fixed fields and counts, grows by 164 bytes for each user and
 * 170 for each file, and ends with the file contents; an image puts 16 bytes before it. The tests
 * build blocks from files on disk, compare the bytes with hand-made ones, and read them back
 * through images and setup file sections. Damaged input is fed in as well, to fix what the block
 * keeps and which error m_setup reports.
 */
#include "setup/zemSilverlightBlock.h"
#include "zemSetupMiscFixture.h"

namespace
{
class SilverlightTest : public zemSmallBlockFixture
{
protected:
    // A file on disk with the given bytes; its path.
    wxString DiskFile(const char* name, const Bytes& bytes)
    {
        const wxString path = m_dir.File(name);
        zemWriteBytes(path, bytes);
        return path;
    }
    // The bytes count up from `first` and wrap after 255, so Count(300) starts again at 0 at index
    // 256. A byte read at the wrong place thus usually has the wrong value.
    static Bytes Count(size_t n, uint8_t first = 0)
    {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i)
            b[i] = uint8_t(first + i);
        return b;
    }
};

// Writes a fixed field of 40 big-endian UTF-16 units, 80 bytes, padded with zeros. Two such fields
// and two 16-bit values make a user record of 164 bytes; two fields, a 32-bit size, a 16-bit flag
// and a 32-bit offset make a file record of 170.
void PutField(Bytes& b, const std::u16string& units)
{
    for (size_t i = 0; i < 40; ++i)
        zemPutBE(b, i < units.size() ? units[i] : 0, 2);
}

const wxString kForty = "0123456789012345678901234567890123456789";
} // namespace

TEST_F(SilverlightTest, Payload_LayoutOffsetsAndContents)
{
    auto block = New<zemSilverlightBlock>("SILV");
    ASSERT_TRUE(block);
    // Even with no users and files the block has its 22 bytes: a version, four 32-bit fields and
    // two 16-bit counts. The offsets of users and files are 0 when there are none.
    const Bytes empty = {0, 3, 0, 0, 0, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes image = ImageOf(*block);
    EXPECT_EQ(image.size(), 38u);
    EXPECT_EQ(PayloadOf(image), empty);

    // One user and one file, every field written by hand.
    ASSERT_TRUE(block->AddUser("admin", "s3cret", 5));
    ASSERT_TRUE(block->AddFile(DiskFile("index.htm", {'<', 'p', '>'}), "index.htm", "/"));
    block->SetDefaultHtmlFile(0);
    Bytes payload = {0, 3};
    // Offsets count from the start of the payload. The users' part begins with its count at 18, so
    // the first record is at 20; one user of 164 bytes puts the file count at 184.
    for (uint64_t v : {14, 18, 20 + 164, 0})
        zemPutBE(payload, v, 4);
    zemPutBE(payload, 1, 2);
    PutField(payload, u"admin");
    PutField(payload, u"s3cret");
    zemPutBE(payload, 5, 2);
    zemPutBE(payload, 0, 2);
    zemPutBE(payload, 1, 2);
    PutField(payload, u"index.htm");
    PutField(payload, u"/");
    zemPutBE(payload, 3, 4);
    // The 1 marks the file chosen with SetDefaultHtmlFile. The content offset that follows is 22 +
    // 164 + 170 = 356, directly behind the only file record.
    zemPutBE(payload, 1, 2);
    zemPutBE(payload, 22 + 164 + 170, 4);
    payload.insert(payload.end(), {'<', 'p', '>'});
    image = ImageOf(*block);
    EXPECT_EQ(image.size(), 16u + 22 + 164 + 170 + 3);
    EXPECT_EQ(PayloadOf(image), payload);
    // The checksum at byte 8 of the image covers the payload only, not the 16 bytes before it.
    EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(payload.data(), payload.size()));

    auto back = New<zemSilverlightBlock>("SILV");
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(back->IsEqual(block.get()));
    EXPECT_EQ(back->GetUserPassword(0), "s3cret");
    // The image holds the name and the web path but not where the file lay on disk, so the name
    // stands in.
    EXPECT_EQ(back->GetFileSourceName(0), "index.htm"); // no source path after a read
    EXPECT_TRUE(back->IsDefaultHtmlFile(0));
    ASSERT_NE(back->GetFileData(0), nullptr);
    EXPECT_EQ(back->GetFileData(0)[2], '>');
}

TEST_F(SilverlightTest, Offsets_FollowUsersAndFiles)
{
    struct Case
    {
        int users;
        std::vector<size_t> sizes;
        uint32_t userOffset, fileOffset;
        std::vector<uint32_t> dataOffsets;
    } cases[] = {
        {1, {}, 18, 0, {}},
        {0, {5}, 0, 20, {192}},
        {2, {10, 20}, 18, 20 + 328, {690, 700}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.users);
        auto block = New<zemSilverlightBlock>("SILV");
        for (int u = 0; u < c.users; ++u)
            block->AddUser(wxString::Format("u%d", u), "pw", 1);
        for (size_t f = 0; f < c.sizes.size(); ++f)
            ASSERT_TRUE(block->AddFile(DiskFile("f", Count(c.sizes[f])), "f", "/f"));
        const Bytes image = ImageOf(*block);
        EXPECT_EQ(zemGetBE32(&image[16 + 2]), 14u);
        EXPECT_EQ(zemGetBE32(&image[16 + 6]), c.userOffset);
        EXPECT_EQ(zemGetBE32(&image[16 + 10]), c.fileOffset);
        for (size_t f = 0; f < c.dataOffsets.size(); ++f)
        {
            EXPECT_EQ(block->GetFileDataOffset(int(f)), c.dataOffsets[f]);
            // The content really starts there: its first byte is 0.
            const uint32_t record = 16 + 22 + 164 * c.users + 170 * uint32_t(f);
            EXPECT_EQ(zemGetBE32(&image[record + 166]), c.dataOffsets[f]);
            EXPECT_EQ(image[16 + c.dataOffsets[f]], 0);
            // The second byte can only be checked when the content has one; Count makes it 1.
            if (c.sizes[f] > 1)
            {
                EXPECT_EQ(image[16 + c.dataOffsets[f] + 1], 1);
            }
        }
        EXPECT_FALSE(block->IsDefaultHtmlFile(0)); // added files are not the default page
    }
}

TEST_F(SilverlightTest, Users_FortyUnitFieldsAndEditing)
{
    auto block = New<zemSilverlightBlock>("SILV");
    // The name has 43 characters and the field takes 40. A name that fills the field leaves no
    // room for a terminator, so the reader has to stop at the field's end by itself.
    ASSERT_TRUE(block->AddUser(kForty + "XYZ", "pass", 3));
    ASSERT_TRUE(block->AddUser("second", "pw2", 4));
    const Bytes image = ImageOf(*block);
    auto back = New<zemSilverlightBlock>("SILV");
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_EQ(back->GetUserName(0), kForty); // exactly 40, never running into the password
    EXPECT_EQ(back->GetUserPassword(0), "pass");

    EXPECT_TRUE(block->SetUser(1, "third", "pw3", 9));
    EXPECT_EQ(block->GetUserAccessLevel(1), 9u);
    // Only indexes 0 and 1 exist here. SetUser changes an existing user and does not append one,
    // and DeleteUser refuses an index on either side of the range.
    EXPECT_FALSE(block->SetUser(2, "x", "y", 1));
    EXPECT_FALSE(block->DeleteUser(2));
    EXPECT_FALSE(block->DeleteUser(-1));
    EXPECT_TRUE(block->DeleteUser(0));
    EXPECT_EQ(block->GetUserCount(), 1u);
    // Deleting user 0 moves the later ones down, so "third" is now at index 0. Getters for an
    // index that no longer exists answer with an empty string or 0.
    EXPECT_EQ(block->GetUserName(0), "third");
    EXPECT_EQ(block->GetUserName(1), "");
    EXPECT_EQ(block->GetUserAccessLevel(5), 0u);
    // The offset stays 18 while at least one user is left and falls back to 0 with the last one.
    EXPECT_EQ(block->GetUserOffset(), 18u);
    EXPECT_TRUE(block->DeleteUser(0));
    EXPECT_EQ(block->GetUserOffset(), 0u);
    EXPECT_FALSE(block->DeleteUser(0));
}

TEST_F(SilverlightTest, Files_DefaultPageAndDiskErrors)
{
    // Records the message boxes, so that the test can tell a silently refused index from a disk
    // error that is shown to the user.
    zemMessageRecorder boxes;
    auto block = New<zemSilverlightBlock>("SILV");
    for (const char* name : {"a.htm", "b.htm", "c.htm"})
        ASSERT_TRUE(block->AddFile(DiskFile(name, {1, 2}), name, wxString("/") + name));
    block->SetDefaultHtmlFile(1);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(block->IsDefaultHtmlFile(n), n == 1);
    // An index of -1 leaves no default page at all.
    block->SetDefaultHtmlFile(-1);
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(block->IsDefaultHtmlFile(n));
    EXPECT_EQ(block->GetFileSourceName(0), m_dir.File("a.htm"));
    EXPECT_TRUE(block->SetFileWebPath(2, "/x"));
    EXPECT_FALSE(block->SetFileWebPath(3, "/y"));
    EXPECT_TRUE(block->DeleteFile(0));
    // File indexes close up after a deletion too: "b.htm" moves to 0, and "c.htm" takes its new
    // web path "/x" along to 1.
    EXPECT_EQ(block->GetFileName(0), "b.htm");
    EXPECT_EQ(block->GetFileWebPath(1), "/x");
    EXPECT_FALSE(block->DeleteFile(2));
    EXPECT_EQ(block->GetFileData(2), nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());

    const wxString missing = m_dir.File("missing.htm");
    // A file that cannot be opened must leave the list as it was and show exactly one box.
    EXPECT_FALSE(block->AddFile(missing, "missing.htm", "/m"));
    EXPECT_EQ(block->GetFileCount(), 2u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Memory error");
    EXPECT_EQ(boxes.Boxes()[0].message, "Unable to open " + missing + ".");
}

TEST_F(SilverlightTest, File_RoundTripsAndAlwaysHasLayoutThree)
{
    auto block = New<zemSilverlightBlock>("SILV");
    // The name needs a character beyond ASCII, and the password has a quote and a backslash, which
    // the written strings must carry unchanged. An empty password and an empty file follow as the
    // other extremes.
    block->AddUser(wxString::FromUTF8("J\xC3\xBCrgen"), "pa\"ss\\word", 2);
    block->AddUser("op", "", 1);
    block->AddFile(DiskFile("p.htm", Count(300)), "p.htm", "/p");
    block->AddFile(DiskFile("e.htm", {}), "e.htm", "/e");
    block->SetDefaultHtmlFile(1);

    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        auto back = New<zemSilverlightBlock>("SILV");
        back->AddUser("old", "old", 1); // a file read replaces the users
        ASSERT_TRUE(ReadSection(*back, WriteSection(*block, mode)));
        EXPECT_TRUE(back->IsEqual(block.get()));
        EXPECT_EQ(back->GetUserPassword(0), "pa\"ss\\word");
        EXPECT_EQ(back->GetFileSize(0), 300u);
        // The empty second file still gets an offset: 22 + 328 for two users + 340 for two file
        // records + 300 bytes of the first file = 990.
        EXPECT_EQ(back->GetFileDataOffset(1), 22u + 328 + 340 + 300);
    }

    // The unit's copy with another layout version differs from the file's.
    Bytes image = ImageOf(*block);
    // Byte 17 is the low byte of the 16-bit version that opens the payload. Changing it makes the
    // stored checksum wrong, so that is set to zero, which ReadImage accepts here.
    image[17] = 2;
    image[8] = image[9] = image[10] = image[11] = 0;
    auto unitCopy = New<zemSilverlightBlock>("SILV");
    ASSERT_TRUE(unitCopy->ReadImage(image.data(), image.size()));
    EXPECT_EQ(unitCopy->GetLayoutVersion(), 2u);
    auto fromFile = New<zemSilverlightBlock>("SILV");
    // The section is written from a block of version 2, yet reading it gives 3: a block read from
    // a file does not take over the version of the block that was written.
    ASSERT_TRUE(ReadSection(*fromFile, WriteSection(*unitCopy, 1)));
    EXPECT_EQ(fromFile->GetLayoutVersion(), 3u);
    EXPECT_FALSE(fromFile->IsEqual(unitCopy.get()));
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
}

TEST_F(SilverlightTest, File_SizesThatDisagreeWithTheDataAreRefused)
{
    struct Case
    {
        const char* what;
        // `declared` goes into FILE_SIZES, `length` is the count in front of the binary data, and
        // `written` is how many bytes really follow. Only when all three agree is the section
        // accepted.
        uint32_t declared;
        uint32_t length;
        size_t written;
        bool accepted;
    } cases[] = {
        {"agreeing", 4, 4, 4, true},
        {"size above the data", 10, 4, 4, false},
        {"size below the data", 2, 4, 4, false},
        {"no data for a size", 3, 0, 0, false},
        {"length beyond the file", 4, 0x7FFFFFF0, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // m_setup keeps its error between the cases, so it has to be cleared or one refusal would
        // count against the next case.
        m_setup.ClearError();
        auto block = New<zemSilverlightBlock>("SILV");
        // This user tells the outcomes apart: an accepted section with NUM_USERS 0 removes it, a
        // refused one must leave it in place.
        block->AddUser("keep", "me", 1);
        ReadHandMade(*block, [&c](zemFileOut& out) {
            out.WriteKeyUInt16("NUM_USERS", 0);
            out.WriteKeyUInt16("NUM_FILES", 1);
            out.WriteKeyString("FILENAMES", "x.htm");
            out.WriteKeyUInt32("FILE_SIZES", c.declared);
            // The value 3 occurs only in the case without data, so it also serves as the switch
            // that leaves the binary key out.
            if (c.declared != 3)
            {
                out.WriteKey("BINARY_FILE_DATA");
                out.WriteUInt32(c.length);
                const uint8_t data[4] = {1, 2, 3, 4};
                out.WriteBuffer(data, uint32_t(c.written));
            }
        });
        EXPECT_EQ(!m_setup.GetLastError(nullptr, nullptr), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(block->GetUserCount(), 0u);
            ASSERT_EQ(block->GetFileCount(), 1u);
            EXPECT_EQ(block->GetFileSize(0), 4u);
        }
        else
        {
            // Nothing of the section is taken.
            EXPECT_EQ(block->GetUserCount(), 1u);
            EXPECT_EQ(block->GetUserName(0), "keep");
            EXPECT_EQ(block->GetFileCount(), 0u);
        }
    }
}

TEST_F(SilverlightTest, Image_CountsAndSizesBeyondThePayloadAreRefused)
{
    auto block = New<zemSilverlightBlock>("SILV");
    block->AddUser("u", "p", 1);
    block->AddFile(DiskFile("a", Count(8)), "a", "/a");
    block->AddFile(DiskFile("b", Count(8)), "b", "/b");
    const Bytes good = PayloadOf(ImageOf(*block));

    // Each case overwrites one big-endian field of a good payload. `users` and `files` are what
    // the block still holds afterwards, since the parts read before the damage stay.
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
        int users, files;
        const char* detail;
    } cases[] = {
        {"user count", 18, 0x0400, 2, 0, 0, "Web users do not fit into the block"},
        {"file count", 20 + 164, 0x0200, 2, 1, 0, "Web files do not fit into the block"},
        {"second file's size", 22 + 164 + 170 + 160, 9, 4, 1, 1,
         "The content of web file 1 does not fit into the block"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes payload = good;
        // Writes the value with its highest byte first: 0x0400 in two bytes becomes 4, then 0.
        for (int i = 0; i < c.width; ++i)
            payload[c.at + i] = uint8_t(c.value >> (8 * (c.width - 1 - i)));
        const Bytes image = ImageAround("SILV", payload);
        zemMessageRecorder boxes;
        m_setup.ClearError();
        auto bad = New<zemSilverlightBlock>("SILV");
        bad->ReadImage(image.data(), image.size());
        EXPECT_EQ(bad->GetUserCount(), c.users);
        EXPECT_EQ(bad->GetFileCount(), c.files);
        // Regression: damage was told as "not enough memory", a fault of the machine.
        EXPECT_TRUE(boxes.Boxes().empty());
        wxString message, detail;
        ASSERT_TRUE(m_setup.GetLastError(&message, &detail));
        EXPECT_EQ(message, "Read failed!");
        EXPECT_EQ(detail, c.detail);
    }
    // The image as written reads without a word.
    m_setup.ClearError();
    zemMessageRecorder boxes;
    const Bytes image = ImageAround("SILV", good);
    auto read = New<zemSilverlightBlock>("SILV");
    read->ReadImage(image.data(), image.size());
    EXPECT_EQ(read->GetFileCount(), 2u);
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SilverlightTest, NameAndAuditText_AreFixed)
{
    auto block = New<zemSilverlightBlock>("SILV");
    block->AddUser("admin", "topsecret", 1);
    EXPECT_EQ(block->GetName(), "SOAP Interface");
    zemRecordingAuditFactory factory;
    // One fixed record is made whatever the block holds, so neither the user name nor the password
    // gets into the audit text.
    EXPECT_EQ(block->GetAuditRecords(factory).size(), 1u);
    EXPECT_EQ(factory.texts.at(0), "SOAP configuration changed");
}
