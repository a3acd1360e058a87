/*
 * Checks how the audit log and power log blocks carry their settings in the unit image and in the
 * setup file. Both hold a list of ids and two access values, and the audit log puts a 4-byte mask
 * in front of them. The tests compare written images with payloads built by hand, read images and
 * file sections into new blocks, and compare blocks with IsEqual. The image has room for ten ids
 * while the file takes the whole list, so a long list survives only the file.
 */
#include <memory>

#include <gtest/gtest.h>

#include "setup/zemAuditBlock.h"
#include "zemBlockTestHelpers.h"

using namespace zemBlockTest;

namespace
{
class AuditTest : public SetupTestOf<DictionaryUnit>
{
protected:
    // Takes ids 1 to count, element 0, from the unit's dictionary. Each of these numbers must
    // exist there, because the result of FindById is used at once.
    std::vector<zemIdReference> FirstIds(size_t count)
    {
        std::vector<zemIdReference> ids;
        for (uint16_t n = 1; ids.size() < count; ++n)
            ids.push_back(m_unit.ids.FindById(n, 0)->GetReference());
        return ids;
    }
};

// A slot is 4 bytes, number then element, high byte first. Short lists are padded with default
// references and long ones cut, so with upTo 10 both 3 and 12 ids give 40 bytes.
Bytes IdBytes(const std::vector<zemIdReference>& ids, size_t upTo)
{
    Bytes bytes;
    for (size_t i = 0; i < upTo; ++i)
    {
        const zemIdReference id = i < ids.size() ? ids[i] : zemIdReference();
        zemPutBE(bytes, id.GetIdNumber(), 2);
        zemPutBE(bytes, id.GetElementIndex(), 2);
    }
    return bytes;
}
} // namespace

TEST_F(AuditTest, NewBlocks_HaveTheirPayloads)
{
    auto audit = NewOf<zemAuditBlock>("AUD ");
    auto power = NewOf<zemPowerBlock>("POW ");
    // Four mask bytes for the audit log only, then ten empty id slots. The bytes appended below
    // are read access 100 (0x0064) and write access 0.
    Bytes auditPayload(4 + 40, 0), powerPayload(40, 0);
    for (Bytes* p : {&auditPayload, &powerPayload})
        p->insert(p->end(), {0x00, 0x64, 0x00, 0x00});
    struct Case
    {
        zemSetupBlock* block;
        const Bytes& payload;
        const char* name;
        const char* change;
    };
    const Case cases[] = {{audit.get(), auditPayload, "Audit Log", "Audit log configuration changed."},
                          {power.get(), powerPayload, "Power Log", "Power log configuration changed."}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes image = WriteBlockImage(m_setup, *c.block);
        // A 16-byte header precedes the payload, which makes 64 and 60 bytes. The checksum at
        // offset 8 covers the payload alone.
        EXPECT_EQ(image.size(), 16 + c.payload.size());
        EXPECT_EQ(Payload(image), c.payload);
        EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(c.payload.data(), c.payload.size()));
        EXPECT_EQ(c.block->GetName(), c.name);
        RecordingAuditFactory factory;
        EXPECT_EQ(c.block->GetAuditRecords(factory).size(), 1u);
        EXPECT_EQ(factory.texts, std::vector<wxString>{c.change});
        EXPECT_EQ(factory.users, std::vector<wxString>{""});
        struct Code
        {
            uint32_t code;
            std::vector<wxString> lines;
        };
        // Bits 0x100 and 0x200 each add their own line, so 0x300 gives both. 0xFC00 has neither
        // bit and leaves just the code line.
        for (const Code& code :
             {Code{0x300, {"Error code 0x00000300", " -> Structure size differs", " -> Unknown ID"}},
              Code{0x200, {"Error code 0x00000200", " -> Unknown ID"}}, Code{0xFC00, {"Error code 0x0000FC00"}}})
            EXPECT_EQ(ErrorLines(*c.block, code.code), code.lines);
    }
}

TEST_F(AuditTest, Image_CarriesTheFirstTenIdsTheFileAll)
{
    auto audit = NewOf<zemAuditBlock>("AUD ");
    audit->m_mask = zemAuditBlock::MASK_FAULTS | zemAuditBlock::MASK_WARNINGS;
    audit->m_readAccess = 0x1234;
    audit->m_writeAccess = 7;
    // Three ids leave seven slots to pad; twelve are two more than the image can hold.
    for (size_t count : {size_t(3), size_t(12)})
    {
        SCOPED_TRACE(count);
        audit->m_ids = FirstIds(count);
        Bytes expected = {0, 0, 0, 9};
        const Bytes ids = IdBytes(audit->m_ids, 10);
        expected.insert(expected.end(), ids.begin(), ids.end());
        expected.insert(expected.end(), {0x12, 0x34, 0x00, 0x07});
        const Bytes image = WriteBlockImage(m_setup, *audit);
        EXPECT_EQ(Payload(image), expected);

        auto back = NewOf<zemAuditBlock>("AUD ");
        ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
        EXPECT_EQ(back->m_ids, FirstIds(std::min<size_t>(count, 10)));
        EXPECT_EQ(back->m_mask, 9u);
        EXPECT_EQ(back->m_readAccess, 0x1234);
        // With twelve ids the image lost the last two, so the block read back must differ.
        EXPECT_EQ(back->IsEqual(audit.get()), count <= 10);

        for (int mode : {0, 1})
        {
            auto fromFile = NewOf<zemAuditBlock>("AUD ");
            // An id already in the target shows that reading a file replaces the list: appending
            // would give count + 1.
            fromFile->m_ids = FirstIds(1);
            ASSERT_TRUE(SectionRoundTrip(m_dir.File("aud"), mode, *audit, *fromFile)) << mode;
            EXPECT_TRUE(fromFile->IsEqual(audit.get())) << mode;
            EXPECT_EQ(fromFile->m_ids.size(), count);
        }
    }

    // The unit's ids stay as read, even those the dictionary lacks.
    Bytes payload = IdBytes({zemIdReference(60000, 2), zemIdReference(0, 0), zemIdReference(0, 1)}, 10);
    payload.insert(payload.end(), {0, 1, 0, 2});
    auto power = NewOf<zemPowerBlock>("POW ");
    ASSERT_TRUE(power->ReadImage(ImageOf("POW ", m_unit.version, payload).data(), 16 + payload.size()));
    EXPECT_EQ(power->m_ids, std::vector<zemIdReference>({zemIdReference(60000, 2), zemIdReference(0, 1)}));
    EXPECT_EQ(power->m_writeAccess, 2);
}

TEST_F(AuditTest, Equality_ComparesTheMaskOfTheAuditLogOnly)
{
    auto a = NewOf<zemAuditBlock>("AUD ");
    auto b = NewOf<zemAuditBlock>("AUD ");
    auto p = NewOf<zemPowerBlock>("POW ");
    auto q = NewOf<zemPowerBlock>("POW ");
    EXPECT_TRUE(a->IsEqual(b.get()));
    EXPECT_FALSE(a->IsEqual(p.get()));
    EXPECT_FALSE(p->IsEqual(a.get()));
    b->m_mask = 2;
    EXPECT_FALSE(a->IsEqual(b.get()));
    // Back to the mask of a new block, since b serves as the equal partner of a below.
    b->m_mask = 0;

    struct Change
    {
        const char* what;
        void (*apply)(zemFixedLogBlock&);
    };
    // The changes build on each other, so their order matters: the id added third is altered by
    // the fourth and removed by the fifth.
    const Change changes[] = {
        {"read", [](zemFixedLogBlock& x) { x.m_readAccess = 99; }},
        {"write", [](zemFixedLogBlock& x) { x.m_writeAccess = 1; }},
        {"added id", [](zemFixedLogBlock& x) { x.m_ids.emplace_back(5, 0); }},
        {"element", [](zemFixedLogBlock& x) { x.m_ids.back() = zemIdReference(5, 1); }},
        {"removed id", [](zemFixedLogBlock& x) { x.m_ids.pop_back(); }},
    };
    for (zemFixedLogBlock* x : {static_cast<zemFixedLogBlock*>(a.get()), static_cast<zemFixedLogBlock*>(p.get())})
    {
        zemFixedLogBlock* same = x == a.get() ? static_cast<zemFixedLogBlock*>(b.get()) : q.get();
        x->m_ids.emplace_back(5, 0);
        same->m_ids.emplace_back(5, 0);
        for (const Change& c : changes)
        {
            // Changing one side must break equality in both directions, and the same change on the
            // other side must restore it for the next step.
            c.apply(*x);
            EXPECT_FALSE(x->IsEqual(same)) << c.what;
            EXPECT_FALSE(same->IsEqual(x)) << c.what;
            c.apply(*same);
            EXPECT_TRUE(x->IsEqual(same)) << c.what;
        }
    }
}

TEST_F(AuditTest, File_DropsUnknownIdsAndStopsAtItsEnd)
{
    auto audit = NewOf<zemAuditBlock>("AUD ");
    audit->m_mask = 4;
    const wxString known = m_unit.ids.FindById(62, 0)->GetUniqueName();
    ReadSectionBody(m_dir.File("ids"), *audit, [&](zemFileOut& out) {
        out.WriteKeyString("ID", "id_no_such_thing");
        out.WriteKeyString("ID", known);
        out.WriteKeyString("ID", "");
        out.WriteKeyUInt16("READACCESS", 3);
    });
    EXPECT_EQ(audit->m_ids, std::vector<zemIdReference>{zemIdReference(62, 0)});
    // The section has no MASK key, so the value set before the read stays.
    EXPECT_EQ(audit->m_mask, 4u);
    EXPECT_EQ(audit->m_readAccess, 3);

    // The power log has no mask, in files neither.
    auto power = NewOf<zemPowerBlock>("POW ");
    ReadSectionBody(m_dir.File("pow"), *power, [](zemFileOut& out) {
        // The key must be passed over with its value, or WRITEACCESS after it would not be found.
        out.WriteKeyUInt32("MASK", 5);
        out.WriteKeyUInt16("WRITEACCESS", 8);
    });
    EXPECT_EQ(power->m_writeAccess, 8);
    auto otherPower = NewOf<zemPowerBlock>("POW ");
    otherPower->m_writeAccess = 8;
    EXPECT_TRUE(power->IsEqual(otherPower.get()));

    // What was read before the section broke off is kept, and the error names the class of the
    // block being read.
    EXPECT_EQ(ReadCutSection(m_dir.File("cut"), *power, [](zemFileOut& out) { out.WriteKeyUInt16("READACCESS", 1); }),
              "pFile->Switch returned -2 (zemPowerBlock::DoReadFile)");
    EXPECT_EQ(power->m_readAccess, 1);
    m_setup.ClearError();
    EXPECT_EQ(ReadCutSection(m_dir.File("cut2"), *audit, [](zemFileOut& out) { out.WriteKeyUInt32("MASK", 15); }),
              "pFile->Switch returned -2 (zemAuditBlock::DoReadFile)");
    EXPECT_EQ(audit->m_mask, 15u);
}
