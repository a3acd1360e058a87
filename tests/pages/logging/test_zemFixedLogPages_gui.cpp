/*
 * Checks four logging pages that each edit one setup block: audit log, power log, alarm list and
 * alarm details. Hosting a page loads its controls from the block, Validate checks the access
 * texts and the room in the setup, and Store writes the block; the alarm pages also remove a block
 * that has nothing to hold. Most tests prepare the current setup before hosting, then compare
 * controls, block, printed rows and recorded messages. Import is tried between two separate
 * setups, with one page bound to each.
 */
#include <functional>

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "ids/zemFCIdManager.h"
#include "pages/logging/zemFixedLogPages.h"
#include "pages/logging/zemLogSlots.h"
#include "setup/zemAlarmLogBlocks.h"
#include "setup/zemAuditBlock.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/statusbits/zemStatusBitTree.h"
#include "zemLoggingPagesFixture.h"
#include "zemTriggerBits.h"

namespace
{
class zemFixedLogPagesTest : public zemLoggingPagesFixture
{
protected:
    template <class Page> Page* HostPage(const char* className, const char* title)
    {
        return Host<Page>(7, className, title);
    }
    // Asks for count loggable ids in sequence, so Ids(9001, 3) covers 9001, 9002 and 9003.
    std::vector<zemIdType*> Ids(uint32_t first, int count)
    {
        std::vector<zemIdType*> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(Loggable(first + uint32_t(i)));
        return ids;
    }
    // The parameter type accepts only literals of four characters plus the terminator, which is
    // why short tags are padded, as in "POW ". The setup owns the block once it is added; the
    // returned pointer is just for the test's use.
    template <class Block> Block* Add(const char (&tag)[5])
    {
        auto* block = dynamic_cast<Block*>(Current().CreateBlock(zemMakeTag(tag)));
        EXPECT_TRUE(Current().AddBlock(block));
        return block;
    }
    // RemoveBlock only takes the block out, so it is deleted here. A missing tag is no error, so a
    // test can call this whether or not the setup starts with the block.
    template <class Block> void Remove(const char (&tag)[5])
    {
        if (zemSetupBlock* block = Current().FindBlock(zemMakeTag(tag)))
        {
            Current().RemoveBlock(block);
            delete block;
        }
    }
};

// Hosting the page is enough to add the block, with mask 0 and the levels 100 and 0. The four
// boxes stand for bits 0 to 3 of the mask.
TEST_F(zemFixedLogPagesTest, AuditLog_AddsItsBlockAndStoresTheFourClassesOnly)
{
    Remove<zemAuditBlock>("AUD ");
    zemMessageRecorder boxes;
    auto* page = HostPage<zemAuditLogPage>("zemAuditLogPage", "Audit Log");
    auto* block = Find<zemAuditBlock>("AUD ");
    ASSERT_NE(nullptr, block) << "Extract adds the block";
    EXPECT_EQ(0u, block->m_mask);
    EXPECT_EQ("100", page->GetReadField()->GetValue());
    EXPECT_EQ("0", page->GetWriteField()->GetValue());
    EXPECT_TRUE(page->GetIdList()->IsEmpty());

    // Eight bits go in to show that the upper four have no box and are not kept: 0xFF is loaded
    // and 0x0F is stored.
    block->m_mask = 0xFF;
    page->Extract();
    for (int bit = 0; bit < 4; ++bit)
        EXPECT_TRUE(page->GetBox(bit)->GetValue()) << bit;
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(0xFu, block->m_mask);

    for (int bit = 1; bit < 4; ++bit)
        page->GetBox(bit)->SetValue(false);
    EXPECT_EQ("Faults", page->GetBox(0)->GetLabel());
    page->Store();
    EXPECT_EQ(0x1u, block->m_mask);

    // Print with only "Warnings" ticked.
    page->GetBox(0)->SetValue(false);
    page->GetBox(3)->SetValue(true);
    // The print does not follow the bit order: Warnings is bit 3 but the third row, and Faults is
    // bit 0 but the fourth.
    const auto rows = PrintedRows(page);
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ((std::vector<wxString>{"Accountable Alarms:", "[ ]"}), rows[0]);
    EXPECT_EQ((std::vector<wxString>{"Non-Accountable Alarms:", "[ ]"}), rows[1]);
    EXPECT_EQ((std::vector<wxString>{"Warnings:", "[X]"}), rows[2]);
    EXPECT_EQ((std::vector<wxString>{"Faults:", "[ ]"}), rows[3]);
    EXPECT_EQ((std::vector<wxString>{"IDs:"}), rows[5]);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(zemFixedLogPagesTest, IdLists_RefuseTheIdPastTheirLimit)
{
    // One more than the largest limit, 55, so that ids[c.limit] exists for the alarm details page
    // too.
    const std::vector<zemIdType*> ids = Ids(9001, 56);
    struct Case
    {
        const char* className;
        size_t limit;
    };
    for (const Case& c : {Case{"zemAuditLogPage", 10}, Case{"zemPowerLogPage", 10}, Case{"zemAlarmListPage", 20},
                          Case{"zemAlarmDetailsPage", 55}})
    {
        zemMessageRecorder boxes;
        zemFixedLogPage* page = nullptr;
        const wxString name = c.className;
        if (name == "zemAuditLogPage")
            page = HostPage<zemAuditLogPage>(c.className, "Audit Log");
        else if (name == "zemPowerLogPage")
            page = HostPage<zemPowerLogPage>(c.className, "Power Log");
        else if (name == "zemAlarmListPage")
            page = HostPage<zemAlarmListPage>(c.className, "Alarm List");
        else
            page = HostPage<zemAlarmDetailsPage>(c.className, "Alarm Details");
        if (name == "zemAuditLogPage")
        {
            EXPECT_TRUE(page->GetTree()->FindItem(ids[0]).IsOk()) << "the tree offers the loggable ids";
        }
        // A list filled to exactly its limit is accepted; the refusal belongs to the single id
        // after it, ids[10] for a limit of 10.
        page->GetIdList()->ReceiveIds(std::vector<zemIdType*>(ids.begin(), ids.begin() + long(c.limit)));
        EXPECT_EQ(c.limit, page->GetIdList()->GetIdTypes().size()) << c.className;
        page->GetIdList()->ReceiveIds({ids[c.limit]});
        EXPECT_EQ(c.limit, page->GetIdList()->GetIdTypes().size()) << c.className;
        EXPECT_FALSE(boxes.Boxes().empty()) << c.className << ": the list says why";
        // The rounds share one frame, so this page is destroyed before the next one is hosted.
        t->frame->DestroyChildren();
    }
}

// Store has to keep an array element's index and an id missing from the dictionary. A shorter list
// must clear the old tail, and an empty one removes the block.
TEST_F(zemFixedLogPagesTest, AlarmList_EntriesAfterStore)
{
    const std::vector<zemIdType*> ids = Ids(9001, 5);
    // A built-in id with a fourth element.
    zemIdType* element = nullptr;
    // The dictionary is searched for the first id with an element 3, so the test depends on no
    // particular number. The index is compared again so that an answer with another element does
    // not count.
    for (uint16_t n = 1; n < 6102 && !element; ++n)
    {
        zemIdType* id = t->Ids().FindById(n, 3);
        if (!zemIdType::IsEmptyId(id) && id->GetElementIndex() == 3)
            element = id;
    }
    ASSERT_NE(nullptr, element);
    auto* block = Add<zemAlarmListBlock>("ALIS");
    block->SetIdCount(5);
    for (uint32_t i = 0; i < 5; ++i)
        block->SetId(i, ids[i]->GetIdNumber());
    // Entry 1 becomes the array element and entry 2 the unknown id, with ordinary ids around them,
    // so a lost or shifted entry shows up at entry 3.
    block->SetId(1, element->GetIdNumber());
    block->SetIdElement(1, 3); // an array element's index stays
    block->SetId(2, 7777);     // an id the dictionary does not know (a deleted custom id)
    block->SetReadAccess(300);
    zemMessageRecorder boxes;
    auto* page = HostPage<zemAlarmListPage>("zemAlarmListPage", "Alarm List");
    EXPECT_EQ("300", page->GetReadField()->GetValue());
    ASSERT_EQ(5u, page->GetIdList()->GetIdTypes().size());
    ASSERT_TRUE(page->Validate());
    page->Store();
    // Regression: the unknown id was written as 0 and ended the list there.
    EXPECT_EQ(5, block->GetIdCount());
    EXPECT_EQ(7777, block->GetId(2));
    EXPECT_EQ(ids[3]->GetIdNumber(), block->GetId(3));
    EXPECT_EQ(3, block->GetIdElement(1));
    EXPECT_EQ(300, block->GetReadAccess());

    // Two ids after five: the later entries are 0.
    page->GetIdList()->SetIds({zemIdReference(ids[4]), zemIdReference(ids[0])}, t->Ids());
    page->Store();
    EXPECT_EQ(2, block->GetIdCount());
    EXPECT_EQ(ids[4]->GetIdNumber(), block->GetId(0));
    for (uint32_t i = 2; i < zemAlarmListBlock::SLOTS; ++i)
        EXPECT_EQ(0, block->GetId(i)) << i;
    page->Extract();
    EXPECT_EQ(2u, page->GetIdList()->GetIdTypes().size());

    // With no ids left, Store takes the block out of the setup, so the block pointer must not be
    // used from here on.
    page->GetIdList()->Clear();
    page->Store();
    EXPECT_EQ(nullptr, Find<zemAlarmListBlock>("ALIS"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A level is plain decimal digits with a value from 0 to 65535. A refused text leaves the focus in
// its field, so the user lands on what has to be corrected.
TEST_F(zemFixedLogPagesTest, AccessTexts_RefusedUnlessUnsignedDecimal)
{
    zemMessageRecorder boxes;
    auto* page = HostPage<zemAlarmListPage>("zemAlarmListPage", "Alarm List");
    EXPECT_EQ("100", page->GetReadField()->GetValue());
    EXPECT_EQ("0", page->GetWriteField()->GetValue());
    // 70000 used to be taken as 4464; an integer out of range says the range.
    for (const char* text : {"abc", "1.5", "", "+5", "-1", " 5", "0x10", "70000"})
    {
        // Wrapping the literals in std::string compares characters, not pointers. -1 and 70000 are
        // read as integers and get the range message, while +5, a leading blank, 0x10 and the
        // empty text do not count as integers at all.
        const bool integer = text == std::string("-1") || text == std::string("70000");
        page->GetReadField()->ChangeValue(text);
        EXPECT_FALSE(page->Validate()) << text;
        // back() is the newest box; the recorder still holds those of the earlier rounds.
        EXPECT_EQ(integer ? "Read access is not between 0 and 65535." : "Read access is not an integer.",
                  boxes.Boxes().back().message);
        EXPECT_EQ(integer ? "Read access out of range" : "Non-integral read access", boxes.Boxes().back().caption);
        EXPECT_EQ(wxWindow::FindFocus(), page->GetReadField()) << text;
    }
    // 65535 is the largest level accepted. With a valid read text the check goes on to the write
    // text, and the message names the field at fault.
    page->GetReadField()->ChangeValue("65535");
    page->GetWriteField()->ChangeValue("w");
    EXPECT_FALSE(page->Validate());
    EXPECT_EQ("Write access is not an integer.", boxes.Boxes().back().message);
    EXPECT_EQ("Non-integral write access", boxes.Boxes().back().caption);
    EXPECT_EQ(wxWindow::FindFocus(), page->GetWriteField());
    page->GetWriteField()->ChangeValue("2");
    EXPECT_TRUE(page->Validate());
    EXPECT_EQ(65535, page->GetReadLevel());
    EXPECT_EQ(2, page->GetWriteLevel());
}

// Store keeps this block only while there are both ids and ticked bits. Ids without bits add none,
// and clearing the ids removes it even though bits are still ticked.
TEST_F(zemFixedLogPagesTest, AlarmDetails_KeepsItsBlockOnlyWithIdsAndTickedBits)
{
    const std::vector<zemIdType*> ids = Ids(9001, 2);
    Remove<zemAlarmDetailsBlock>("ADET");
    zemMessageRecorder boxes;
    auto* page = HostPage<zemAlarmDetailsPage>("zemAlarmDetailsPage", "Alarm Details");
    EXPECT_EQ("100", page->GetReadField()->GetValue());
    EXPECT_EQ("0", page->GetWriteField()->GetValue());
    EXPECT_TRUE(PrintedRows(page).empty()) << "nothing without the block";

    // Ids but no ticked bit: no block.
    page->GetIdList()->ReceiveIds(ids);
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(nullptr, Find<zemAlarmDetailsBlock>("ADET"));

    // Two bits of one status id and one of another, as the tree shows them.
    const zemStatusBitModel& model = page->GetTriggerTree()->GetModel();
    // a and b belong to one status id and c to another, so the three bits fold into two triggers.
    const zemStatusBit *a, *b, *c;
    ASSERT_TRUE(zemPickTriggerBits(model, a, b, c));
    auto* block = Add<zemAlarmDetailsBlock>("ADET");
    block->SetIdCount(1);
    block->SetId(0, ids[0]->GetIdNumber());
    const zemIdReference hidden(9999, 0); // a status id the tree does not show
    // The first trigger joins a and b with OR. No tick can stand for the third, whose id is
    // outside the tree, so Store has to carry it over by itself.
    block->SetAlarms({new zemAlarmTrigger{a->GetReference(), a->GetMask() | b->GetMask()},
                      new zemAlarmTrigger{c->GetReference(), c->GetMask()}, new zemAlarmTrigger{hidden, 0x40}});
    page->Extract();
    ASSERT_EQ(1u, page->GetIdList()->GetIdTypes().size());
    ASSERT_TRUE(page->Validate());
    page->Store();
    // Looked up again after Store instead of relying on the earlier pointer.
    block = Find<zemAlarmDetailsBlock>("ADET");
    ASSERT_NE(nullptr, block);
    // In the tree's order, then the entry of the id the tree does not show.
    const std::vector<zemAlarmTrigger*> alarms = block->GetAlarms();
    ASSERT_EQ(3u, alarms.size());
    // Searches by id because the order of the first two entries depends on the tree. A result of 0
    // means that no entry was found; it is written 0u because both returns of the lambda must have
    // the same type.
    auto maskOf = [&](const zemIdReference& ref) {
        for (const zemAlarmTrigger* entry : alarms)
            if (entry->reference == ref)
                return entry->mask;
        return 0u;
    };
    EXPECT_EQ(a->GetMask() | b->GetMask(), maskOf(a->GetReference()));
    EXPECT_EQ(c->GetMask(), maskOf(c->GetReference()));
    EXPECT_EQ(hidden, alarms[2]->reference);
    EXPECT_EQ(0x40u, alarms[2]->mask);

    // The print: the ids, then the alarm table, the name on the first row of an entry only.
    const auto rows = PrintedRows(page);
    // At least seven rows: the ids heading, one id, the table heading, and one row each for a, b,
    // c and the unknown bit.
    ASSERT_GE(rows.size(), 2u + 2 + 3);
    EXPECT_EQ((std::vector<wxString>{"IDs:"}), rows[0]);
    EXPECT_EQ((std::vector<wxString>{"Alarm Group:", "Alarm Name:"}), rows[2]);
    const wxString name = a->GetReference().GetId(t->Ids())->GetFullName();
    const auto first = std::find_if(rows.begin(), rows.end(),
                                    [&](const std::vector<wxString>& row) { return !row.empty() && row[0] == name; });
    ASSERT_NE(rows.end(), first);
    ASSERT_NE(rows.end(), first + 1);
    EXPECT_EQ(" ", (*(first + 1))[0]);
    // No bit in the tree describes 0x40, so the print falls back to the mask in eight hex digits,
    // Unknown: 0x00000040. The row is last because its entry is.
    EXPECT_EQ(wxString::Format("Unknown: 0x%08X", 0x40u), rows.back()[1]);

    // An empty id list removes the block whatever is ticked.
    page->GetIdList()->Clear();
    page->Store();
    EXPECT_EQ(nullptr, Find<zemAlarmDetailsBlock>("ADET"));
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Import takes over the ids with their element indexes and both access levels, and leaves the
// triggers behind.
TEST_F(zemFixedLogPagesTest, Import_CopiesIdsAndLevelsButNotTheAlarms)
{
    const std::vector<zemIdType*> ids = Ids(9001, 3);
    // Two separate setups keep the test away from the current one: page writes to target, and
    // other supplies source.
    std::unique_ptr<zemSetupData> source(new zemSetupData(t->unit));
    std::unique_ptr<zemSetupData> target(new zemSetupData(t->unit));
    zemMessageRecorder boxes;
    auto* page = HostPage<zemAlarmDetailsPage>("zemAlarmDetailsPage", "Alarm Details");
    auto* other = HostPage<zemAlarmDetailsPage>("zemAlarmDetailsPage", "Alarm Details");
    page->SetTargetSetup(target.get());
    other->SetTargetSetup(source.get());
    EXPECT_FALSE(page->HasSource());
    ASSERT_TRUE(page->IsSameAs(other));
    ASSERT_TRUE(page->AttachSource(other, nullptr));
    EXPECT_TRUE(page->HasSource());
    // Without a source block Import returns false, and it must not leave an empty block in the
    // target either.
    EXPECT_FALSE(page->Import()) << "the source has no block";
    EXPECT_EQ(nullptr, target->FindBlock(zemMakeTag("ADET")));

    auto* from = dynamic_cast<zemAlarmDetailsBlock*>(source->CreateBlock(zemMakeTag("ADET")));
    ASSERT_TRUE(source->AddBlock(from));
    from->SetIdCount(2);
    from->SetId(0, ids[1]->GetIdNumber());
    from->SetId(1, ids[2]->GetIdNumber());
    from->SetIdElement(1, 4);
    from->SetReadAccess(55);
    from->SetWriteAccess(66);
    // A trigger is set in the source so that the empty alarm list below proves it was left out,
    // not that there was none to copy.
    from->SetAlarms({new zemAlarmTrigger{zemIdReference(300, 0), 0x1}});
    EXPECT_TRUE(page->Import());
    auto* to = dynamic_cast<zemAlarmDetailsBlock*>(target->FindBlock(zemMakeTag("ADET")));
    ASSERT_NE(nullptr, to);
    EXPECT_EQ(2, to->GetIdCount());
    EXPECT_EQ(ids[2]->GetIdNumber(), to->GetId(1));
    EXPECT_EQ(4, to->GetIdElement(1));
    EXPECT_EQ(55, to->GetReadAccess());
    EXPECT_EQ(66, to->GetWriteAccess());
    EXPECT_TRUE(to->GetAlarms().empty());
    EXPECT_EQ(100, page->GetPriority());
}

// A file may hold more ids than the page lets a user add. Such a list is shown whole and stored
// unchanged, but it cannot grow.
TEST_F(zemFixedLogPagesTest, PowerLog_KeepsALongerListFromAFileWhenUnchanged)
{
    const std::vector<zemIdType*> ids = Ids(9001, 12);
    // The setup may already contain this block; reusing it avoids a second one with the same tag.
    auto* block = Find<zemPowerBlock>("POW ");
    if (!block)
        block = Add<zemPowerBlock>("POW ");
    block->m_ids.clear();
    for (zemIdType* id : ids)
        block->m_ids.push_back(zemIdReference(id));
    // This makes 12 + 1 = 13 entries, over the page's limit of 10. Number 7777 and element 2 must
    // both survive Store although the dictionary cannot supply them.
    block->m_ids.push_back(zemIdReference(7777, 2)); // unknown to the dictionary
    zemMessageRecorder boxes;
    auto* page = HostPage<zemPowerLogPage>("zemPowerLogPage", "Power Log");
    EXPECT_EQ(13u, page->GetIdList()->GetIdTypes().size());
    const std::vector<zemIdReference> before = block->m_ids;
    page->Store();
    EXPECT_EQ(before, block->m_ids);
    // Adding is refused all the same.
    page->GetIdList()->ReceiveIds({Loggable(9100)});
    EXPECT_EQ(13u, page->GetIdList()->GetIdTypes().size());
    const auto rows = PrintedRows(page);
    EXPECT_EQ((std::vector<wxString>{"IDs:"}), rows[0]);
    // One heading row and 13 ids.
    EXPECT_EQ(14u, rows.size());
}
} // namespace

namespace
{
// Runs the same import for the audit log, power log and alarm list pages. Alarm details has a test
// of its own because part of its block is not copied.
TEST_F(zemFixedLogPagesTest, Import_EachPageCopiesItsOwnBlock)
{
    const std::vector<zemIdType*> ids = Ids(9001, 2);
    std::unique_ptr<zemSetupData> source(new zemSetupData(t->unit));
    std::unique_ptr<zemSetupData> target(new zemSetupData(t->unit));
    zemMessageRecorder boxes;
    // Fills the block according to its real type. The casts are tried one after another and not as
    // a chain, so a block that matches two of the types gets both sets of values.
    auto fill = [&](zemSetupBlock* block) {
        if (auto* audit = dynamic_cast<zemAuditBlock*>(block))
            audit->m_mask = 0x9;
        if (auto* fixed = dynamic_cast<zemFixedLogBlock*>(block))
        {
            fixed->m_ids = {zemIdReference(ids[0]), zemIdReference(ids[1])};
            fixed->m_readAccess = 11;
            fixed->m_writeAccess = 12;
        }
        if (auto* list = dynamic_cast<zemAlarmListBlock*>(block))
        {
            list->SetIdCount(2);
            list->SetId(0, ids[0]->GetIdNumber());
            list->SetId(1, ids[1]->GetIdNumber());
            list->SetReadAccess(11);
            list->SetWriteAccess(12);
        }
    };
    // Uses the same casts as fill, so a value added there needs its check here. ASSERT_NE leaves
    // only the lambda, which is enough to keep a null block from being read.
    auto check = [&](zemSetupBlock* block) {
        ASSERT_NE(nullptr, block);
        if (auto* audit = dynamic_cast<zemAuditBlock*>(block))
        {
            EXPECT_EQ(0x9u, audit->m_mask);
        }
        if (auto* fixed = dynamic_cast<zemFixedLogBlock*>(block))
        {
            EXPECT_EQ(2u, fixed->m_ids.size());
            EXPECT_EQ(11, fixed->m_readAccess);
            EXPECT_EQ(12, fixed->m_writeAccess);
        }
        if (auto* list = dynamic_cast<zemAlarmListBlock*>(block))
        {
            EXPECT_EQ(2, list->GetIdCount());
            EXPECT_EQ(ids[1]->GetIdNumber(), list->GetId(1));
            EXPECT_EQ(11, list->GetReadAccess());
            EXPECT_EQ(12, list->GetWriteAccess());
        }
    };
    struct Case
    {
        const char* className;
        uint32_t tag;
    };
    for (const Case& c : {Case{"zemAuditLogPage", zemMakeTag("AUD ")}, Case{"zemPowerLogPage", zemMakeTag("POW ")},
                          Case{"zemAlarmListPage", zemMakeTag("ALIS")}})
    {
        SCOPED_TRACE(c.className);
        const wxString name = c.className;
        // Called twice per round, because both ends of an import are pages of the same class.
        auto make = [&]() -> zemFixedLogPage* {
            if (name == "zemAuditLogPage")
                return HostPage<zemAuditLogPage>(c.className, "Audit Log");
            if (name == "zemPowerLogPage")
                return HostPage<zemPowerLogPage>(c.className, "Power Log");
            return HostPage<zemAlarmListPage>(c.className, "Alarm List");
        };
        zemFixedLogPage* page = make();
        zemFixedLogPage* other = make();
        page->SetTargetSetup(target.get());
        other->SetTargetSetup(source.get());
        ASSERT_TRUE(page->AttachSource(other, nullptr));
        const uint32_t tag = c.tag;
        // The rounds share both setups but not their tags, so neither has this block yet, and the
        // import must fail without adding one.
        EXPECT_FALSE(page->Import());
        EXPECT_EQ(nullptr, target->FindBlock(tag));
        zemSetupBlock* from = source->CreateBlock(tag);
        ASSERT_TRUE(source->AddBlock(from));
        fill(from);
        EXPECT_TRUE(page->Import());
        check(target->FindBlock(tag));
        t->frame->DestroyChildren();
    }
}

// Regression: a new block the setup had no room for was dropped without a word at Store.
TEST_F(zemFixedLogPagesTest, Validate_RefusesANewBlockTheSetupHasNoRoomFor)
{
    const std::vector<zemIdType*> ids = Ids(9001, 1);
    // An alarm list already present could be stored without a free slot. It has to go before the
    // filling starts, or its removal would open a slot again.
    Remove<zemAlarmListBlock>("ALIS");
    // A refused AddBlock ends the test, so the loop cannot go on without using up slots.
    while (zemFreeBlockCount(Current()) > 0)
    {
        zemSetupBlock* block = Current().CreateBlock(zemMakeTag("LOGS"));
        dynamic_cast<zemLogBlock*>(block)->reference = 100;
        ASSERT_TRUE(Current().AddBlock(block));
    }
    zemMessageRecorder boxes;
    auto* page = HostPage<zemAlarmListPage>("zemAlarmListPage", "Alarm List");
    EXPECT_TRUE(page->Validate()) << "nothing to add yet";
    // A single id means that Store would have to add a block, so Validate must refuse now, while
    // the user can still make room.
    page->GetIdList()->ReceiveIds(ids);
    EXPECT_FALSE(page->Validate());
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ("Setup full", boxes.Boxes().back().caption);
}

// Regression: on a full setup the audit and power log pages could not add
// their block, and Store dropped the ticks, ids and levels without a word.
TEST_F(zemFixedLogPagesTest, Validate_AuditAndPowerLogsRefuseSettingsTheSetupHasNoRoomFor)
{
    const std::vector<zemIdType*> ids = Ids(9001, 1);
    // Each case makes one change that needs a block: a tick, an id, or a level other than the
    // defaults 100 and 0. One such change is enough to make Validate refuse.
    const struct
    {
        uint32_t tag;
        const char* className;
        const char* title;
        std::function<void(zemFixedLogPage&)> edit;
    } cases[] = {
        {zemMakeTag("AUD "), "zemAuditLogPage", "Audit Log",
         [](zemFixedLogPage& p) { static_cast<zemAuditLogPage&>(p).GetBox(3)->SetValue(true); }},
        {zemMakeTag("AUD "), "zemAuditLogPage", "Audit Log",
         [&](zemFixedLogPage& p) { p.GetIdList()->ReceiveIds(ids); }},
        {zemMakeTag("AUD "), "zemAuditLogPage", "Audit Log",
         [](zemFixedLogPage& p) { p.GetWriteField()->ChangeValue("5"); }},
        {zemMakeTag("POW "), "zemPowerLogPage", "Power Log",
         [&](zemFixedLogPage& p) { p.GetIdList()->ReceiveIds(ids); }},
        {zemMakeTag("POW "), "zemPowerLogPage", "Power Log",
         [](zemFixedLogPage& p) { p.GetReadField()->ChangeValue("7"); }},
    };
    Remove<zemAuditBlock>("AUD ");
    Remove<zemPowerBlock>("POW ");
    // The last argument makes the pages read-only. The setup has not been filled yet, so the
    // missing blocks show that such a page holds back, not that there was no room.
    Host<zemAuditLogPage>(7, "zemAuditLogPage", "Audit Log", true);
    Host<zemPowerLogPage>(8, "zemPowerLogPage", "Power Log", true);
    EXPECT_EQ(nullptr, Current().FindBlock(zemMakeTag("AUD "))) << "a read-only page adds nothing";
    EXPECT_EQ(nullptr, Current().FindBlock(zemMakeTag("POW "))) << "a read-only page adds nothing";
    for (const auto& c : cases)
    {
        // The order matters: first the old pages go, then the block, and only then are the slots
        // filled. With a slot left free, hosting the page would add its block and nothing would be
        // refused.
        t->frame->DestroyChildren();
        if (zemSetupBlock* block = Current().FindBlock(c.tag))
        {
            Current().RemoveBlock(block);
            delete block;
        }
        while (zemFreeBlockCount(Current()) > 0)
        {
            zemSetupBlock* block = Current().CreateBlock(zemMakeTag("LOGS"));
            dynamic_cast<zemLogBlock*>(block)->reference = 100;
            ASSERT_TRUE(Current().AddBlock(block));
        }
        zemMessageRecorder boxes;
        // The two page classes do not convert to each other, so one branch is cast to the base to
        // give the conditional a common type.
        zemFixedLogPage* page = c.tag == zemMakeTag("AUD ")
                                    ? static_cast<zemFixedLogPage*>(HostPage<zemAuditLogPage>(c.className, c.title))
                                    : HostPage<zemPowerLogPage>(c.className, c.title);
        EXPECT_EQ(nullptr, Current().FindBlock(c.tag)) << c.title;
        EXPECT_EQ("100", page->GetReadField()->GetValue()) << "a new block's levels";
        EXPECT_TRUE(page->Validate()) << c.title << ": nothing to store yet";
        c.edit(*page);
        EXPECT_FALSE(page->Validate()) << c.title;
        // The single box comes from the second Validate; the first one passed without a message.
        ASSERT_EQ(1u, boxes.Boxes().size()) << c.title;
        EXPECT_EQ("Setup full", boxes.Boxes()[0].caption);
        EXPECT_EQ(wxString("The setup has no room for the ") + c.title + " settings. Remove other setup items first.",
                  boxes.Boxes()[0].message);
    }
}
} // namespace

// Measures the alarm list's tree only; the trees of the other three pages are not covered by this
// test.
TEST_F(zemFixedLogPagesTest, Tree_ItsRowsSpanTheWholeTree)
{
    // Regression: the one column kept its 100 pixels, "Pressure" read "Pres".
    auto* page = HostPage<zemAlarmListPage>("zemAlarmListPage", "Alarm List");
    ExpectRowsSpanTheTree(page, page->GetTree());
}
