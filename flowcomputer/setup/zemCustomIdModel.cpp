/*
 * Turns the setup's flat custom id records and their texts into a tree of nodes, and writes an
 * edited tree back. Extract follows the group start and end records with a stack to find each
 * node's parent, and restarts the working index from the block. Store builds a complete text block
 * and ids block, compares them with those in the setup, and adds, replaces or keeps each one. Only
 * then do the page's items take their new text ids, are the ids registered, and do references
 * follow the changed numbers. Text ids of page items name texts in the model's own copy, which
 * Extract and Store renew.
 */
#include "setup/zemCustomIdModel.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "common/files/zemTextCodec.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdChangeListener.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemListMove.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_TEXT = zemMakeTag("TEXT");
constexpr uint32_t TAG_IDS = zemMakeTag("IDS ");
constexpr uint32_t BATTERY = zemCustomIdEntry::BATTERY_BACKED;
constexpr uint32_t ALARM = zemCustomIdEntry::ALARM;
} // namespace

// Missing blocks are added before CopyTexts runs, so that the copy is taken from the added text
// block. Without a setup the model has neither texts nor an ids block, and Store returns false.
zemCustomIdModel::zemCustomIdModel(zemSetupData* setup, zemFCIdManager* manager, bool addMissing)
    : m_setup(setup), m_manager(manager)
{
    if (addMissing)
        AddMissingBlocks();
    if (m_setup)
        m_ownIds.reset(static_cast<zemCustomIdsBlock*>(m_setup->CreateBlock(TAG_IDS)));
    CopyTexts();
}

// Defined here because the header only declares zemCustomIdTextBlock, and the unique_ptr needs the
// complete type to delete it.
zemCustomIdModel::~zemCustomIdModel() = default;

void zemCustomIdModel::CopyTexts()
{
    // Frees the former copy, so a pointer obtained from Texts() does not outlive a call of Extract
    // or a completed Store.
    m_texts.reset();
    if (!m_setup)
        return;
    zemSetupBlock* texts = m_setup->FindBlock(TAG_TEXT);
    zemSetupBlock* copy = texts ? texts->Clone() : m_setup->CreateBlock(TAG_TEXT);
    // A block of another class under this tag leaves m_texts null; it is then freed here, since no
    // one else owns it.
    m_texts.reset(dynamic_cast<zemCustomIdTextBlock*>(copy));
    if (!m_texts)
        delete copy;
}

zemCustomIdsBlock* zemCustomIdModel::Ids() const
{
    auto* ids = m_setup ? dynamic_cast<zemCustomIdsBlock*>(m_setup->FindBlock(TAG_IDS)) : nullptr;
    return ids ? ids : m_ownIds.get();
}

bool zemCustomIdModel::IsAddedIds(zemSetupBlock* ids) const
{
    auto* block = dynamic_cast<zemCustomIdsBlock*>(ids);
    // Once the block holds an entry or an alarm it counts as an ordinary one, whose index is
    // rebuilt at Store and whose old numbers are followed.
    return block && block == m_addedIds && block->Entries().empty() && block->Alarms().empty();
}

void zemCustomIdModel::AddMissingBlocks()
{
    if (!m_setup)
        return;
    if (!m_setup->FindBlock(TAG_TEXT))
        if (auto* texts = static_cast<zemCustomIdTextBlock*>(m_setup->CreateBlock(TAG_TEXT)))
        {
            texts->AddText("dummy");
            // The setup owns the block only when AddBlock succeeds; otherwise it is still ours to
            // delete.
            if (!m_setup->AddBlock(texts))
                delete texts;
        }
    if (!m_setup->FindBlock(TAG_IDS))
        if (zemSetupBlock* ids = m_setup->CreateBlock(TAG_IDS))
        {
            if (m_setup->AddBlock(ids))
                m_addedIds = ids;
            else
                delete ids;
        }
}

// Fills a definition from the source and lets the manager initialise the new object from it.
// Without a manager only the number, names, type, text id, element count and the two flags are
// set, and the display and edit settings of the definition are not applied.
std::unique_ptr<zemIdEditType> zemCustomIdModel::CreateItemFromId(const zemIdType& source, bool newText,
                                                                  uint32_t firstEditWord)
{
    const wxString label = source.GetName();
    const uint32_t textId = newText && m_texts ? m_texts->AddText(label) : source.GetTextId();
    // The definition holds bare pointers into this string and the empty one, so both must live
    // until InitIdType has returned.
    const std::u16string uniqueName = zemToUtf16(source.GetUniqueName());
    const std::u16string empty;
    zemIdDefinition def{};
    def.type = source.GetType();
    def.elementCount = source.GetElementCount();
    def.streamStride = 0;
    def.idNumber = m_nextNumber;
    def.uniqueName = uniqueName.c_str();
    def.labelTextId = textId;
    def.offset = 0;
    def.displayFormat = zemCustomIdsBlock::DisplayFormatOf(uint16_t(def.type));
    def.displayWord2 = 20;
    def.fieldWidth = 10;
    def.decimals = 5;
    def.editWord1 = firstEditWord;
    // Carries the battery and alarm flags over from the source; Store later reads them back from
    // the same word.
    def.editWord4 = source.GetEditWords().word[3];
    def.flagsLow = 1u << 28;
    def.flagsHigh = 1u << 31;
    def.dimensionName = empty.c_str();
    def.displayName = empty.c_str();
    def.dataArea = empty.c_str();
    def.elementSize = zemFCIdManager::SizeOfType(uint16_t(def.type));

    auto id = std::make_unique<zemIdEditType>(m_manager);
    if (m_manager)
        m_manager->InitIdType(*id, def);
    else
    {
        id->SetIdNumber(m_nextNumber);
        id->SetUniqueName(source.GetUniqueName());
        id->SetType(uint16_t(def.type));
        id->SetTextId(textId);
        id->SetElementCount(def.elementCount);
        id->SetFlagBit0((def.editWord4 & BATTERY) != 0);
        id->SetFlagBit3((def.editWord4 & ALARM) != 0);
    }
    id->SetLabel(label);
    // Objects loaded by Extract use up numbers too, and a second Extract goes on from here instead
    // of starting over.
    ++m_nextNumber;
    return id;
}

std::unique_ptr<zemIdEditType> zemCustomIdModel::NewCustomId()
{
    zemIdEditType source;
    // The name is formed before CreateItemFromId advances the number, so both agree: at 6102 the
    // id is "cust_id_6102" and the next one gets 6103.
    source.SetUniqueName(wxString::Format("cust_id_%04d", int(m_nextNumber)));
    source.SetType(1);
    source.SetElementCount(1);
    source.SetTextId(0);
    source.SetLabel(zemTranslate("New ID"));
    return CreateItemFromId(source, false);
}

zemCustomAlarmBit zemCustomIdModel::NewAlarmBit()
{
    zemCustomAlarmBit bit;
    // The mask is left alone here, because Store sets it from the bit's position in its alarm.
    bit.textId = m_texts ? m_texts->AddText(zemTranslate("Alarm Bit")) : 0;
    bit.alarmType = 2;
    return bit;
}

zemCustomIdModel::Tree zemCustomIdModel::Extract()
{
    Tree tree;
    zemCustomIdsBlock* block = Ids();
    if (!block)
        return tree;
    CopyTexts();
    // Starts again from the stored index, which drops edits made to the working copy since the
    // last Extract or Store.
    m_workingCopy.Assign(block->IndexList());
    std::vector<int> open; // node positions of the open groups; empty is the top folder
    for (const zemCustomIdEntry& entry : block->Entries())
    {
        const int parent = open.empty() ? -1 : open.back();
        if (entry.IsGroupStart())
        {
            zemCustomIdNode node;
            node.parent = parent;
            node.group = true;
            node.groupName = m_texts ? m_texts->GetText(entry.id.GetTextId()) : wxString();
            // Taken before the push, so the size is the position this group's node is about to
            // get.
            open.push_back(int(tree.nodes.size()));
            tree.nodes.push_back(node);
            continue;
        }
        if (entry.IsGroupEnd())
        {
            // A group end without an open group is ignored, and what follows it stays in the top
            // folder.
            if (!open.empty())
                open.pop_back();
            continue;
        }
        zemIdEditType source = entry.id;
        source.SetUniqueName(entry.GetUniqueName());
        source.SetLabel(m_texts ? m_texts->GetText(entry.id.GetTextId()) : wxString());
        // The record's own flags decide, not those in its id object; CreateItemFromId takes them
        // from the source.
        source.SetFlagBit0((entry.flags & BATTERY) != 0);
        source.SetFlagBit3((entry.flags & ALARM) != 0);
        // Each id node gets an alarm object, empty when the id is no alarm or when no stored alarm
        // has its unique name.
        auto alarm = std::make_unique<zemCustomAlarm>();
        if (entry.flags & ALARM)
        {
            auto match = std::find_if(block->Alarms().begin(), block->Alarms().end(),
                                      [&](const zemCustomAlarm& a) { return a.uniqueName == entry.uniqueName; });
            if (match != block->Alarms().end())
                *alarm = *match;
        }
        zemCustomIdNode node;
        node.parent = parent;
        // A stored id keeps the first edit word it has; new ones get the page's.
        tree.ids.push_back(CreateItemFromId(source, false, entry.id.GetEditWords().word[0]));
        // The objects are held by unique_ptr, so these pointers stay valid while the vectors grow
        // and when the tree is moved.
        node.id = tree.ids.back().get();
        tree.alarms.push_back(std::move(alarm));
        node.alarm = tree.alarms.back().get();
        tree.nodes.push_back(node);
    }
    return tree;
}

// Builds both blocks first, then changes the setup. False comes without a message when the setup,
// the texts or an ids block is missing or a block cannot be created.
bool zemCustomIdModel::Store(const std::vector<zemCustomIdNode>& nodes, wxString* message)
{
    if (!m_setup || !m_texts || !Ids())
        return false;
    std::unique_ptr<zemCustomIdTextBlock> texts(static_cast<zemCustomIdTextBlock*>(m_setup->CreateBlock(TAG_TEXT)));
    std::unique_ptr<zemCustomIdsBlock> ids(static_cast<zemCustomIdsBlock*>(m_setup->CreateBlock(TAG_IDS)));
    if (!texts || !ids)
        return false;
    // The same first text as AddMissingBlocks writes, so an empty tree gives the text block that
    // was added for it.
    texts->AddText("dummy");

    // Items take their new text ids only once the blocks are in the setup.
    struct TextUpdate
    {
        zemIdEditType* id;
        uint32_t textId;
    };
    std::vector<TextUpdate> labels;
    std::vector<std::pair<zemCustomAlarm*, std::vector<zemCustomAlarmBit>>> bitUpdates;

    std::vector<int> open;
    for (size_t n = 0; n < nodes.size(); ++n)
    {
        const zemCustomIdNode& node = nodes[n];
        // A node whose parent is not the innermost open group closes groups until it is: after
        // group 0 with child 1, a node with parent -1 first writes one end record.
        while (!open.empty() && open.back() != node.parent)
        {
            zemCustomIdEntry end;
            end.flags = zemCustomIdEntry::GROUP_END;
            ids->Entries().push_back(end);
            open.pop_back();
        }
        if (node.group)
        {
            zemCustomIdEntry start;
            start.flags = zemCustomIdEntry::GROUP_START;
            start.id.SetTextId(texts->AddText(node.groupName));
            ids->Entries().push_back(start);
            // Node positions, not record positions, because node.parent counts nodes; end records
            // make the two drift apart.
            open.push_back(int(n));
            continue;
        }
        if (!node.id)
            continue;
        // An alarm id is never battery backed, in the setup nor in the page.
        if (node.id->GetFlagBit3())
            node.id->SetFlagBit0(false);
        zemCustomIdEntry record;
        static_cast<zemIdEditType&>(record.id) = *node.id;
        // The group bits are stripped, as Extract would otherwise take the id's record for a group
        // start or end.
        record.flags = node.id->GetEditWords().word[3] & ~(zemCustomIdEntry::GROUP_START | zemCustomIdEntry::GROUP_END);
        record.SetUniqueName(node.id->GetUniqueName());
        const uint32_t textId = texts->AddText(node.id->GetLabel());
        record.id.SetTextId(textId);
        labels.push_back({node.id, textId});
        ids->Entries().push_back(record);
        if (node.id->GetFlagBit3() && node.alarm)
        {
            zemCustomAlarm alarm;
            // The unique name is the link between an alarm and its record; Extract and the report
            // both match on it.
            alarm.uniqueName = record.uniqueName;
            alarm.idNumber = node.id->GetIdNumber();
            for (size_t i = 0; i < node.alarm->bits.size(); ++i)
            {
                zemCustomAlarmBit bit = node.alarm->bits[i];
                // The position decides the mask: bit 0 gets 0x1 and bit 4 gets 0x10. From 32 on it
                // is 0, since shifting a 32-bit value that far is undefined.
                bit.mask = i < 32 ? 1u << i : 0;
                // The text is read from the page's copy and added to the new block, so the bit
                // gets a new text id.
                bit.textId = texts->AddText(m_texts->GetText(bit.textId));
                alarm.bits.push_back(bit);
            }
            bitUpdates.emplace_back(node.alarm, alarm.bits);
            ids->Alarms().push_back(alarm);
        }
    }

    zemSetupBlock* oldTexts = m_setup->FindBlock(TAG_TEXT);
    zemSetupBlock* oldIds = m_setup->FindBlock(TAG_IDS);
    const bool addedIds = IsAddedIds(oldIds);
    // The numbers the ids had, and where the page's edits put each of them.
    auto* registered = dynamic_cast<zemCustomIdsBlock*>(oldIds);
    // Both index lists are copied because the old block may be deleted and the working copy is
    // reassigned before FollowNumbers needs them. Without an earlier index the list is empty and
    // no number has to be followed.
    const std::vector<uint16_t> oldIndex = registered && !addedIds ? registered->IndexList() : std::vector<uint16_t>();
    const std::vector<uint16_t> edited = m_workingCopy.Entries();
    const bool textsEqual = oldTexts && oldTexts->IsEqual(texts.get());
    const bool idsEqual = oldIds && oldIds->IsEqual(ids.get());

    // New blocks first, so a full setup is left as it was.
    bool addedTexts = false;
    if (!oldTexts)
    {
        if (!m_setup->AddBlock(texts.get()))
        {
            // An empty tree loses nothing when the setup has no room for it.
            if (nodes.empty())
                return true;
            if (message)
                *message =
                    zemTranslate("The setup has no room for the custom id texts. Remove other setup items first.");
            return false;
        }
        addedTexts = true;
    }
    if (!oldIds)
    {
        ids->IndexList() = m_workingCopy.Entries();
        if (!m_setup->AddBlock(ids.get()))
        {
            // The unique_ptr still owns the text block and frees it on return, so the setup must
            // let go of it first.
            if (addedTexts)
                m_setup->RemoveBlock(texts.get());
            if (nodes.empty())
                return true;
            if (message)
                *message = zemTranslate("The setup has no room for the custom ids. Remove other setup items first.");
            return false;
        }
    }

    bool textsChanged = addedTexts;
    if (addedTexts)
        texts.release();
    else if (!textsEqual)
    {
        m_setup->ReplaceBlock(oldTexts, texts.release());
        delete oldTexts;
        textsChanged = true;
    }
    // The page's items read their texts from a copy of the setup's block
    // from now on, which holds the new texts (when kept, it is equal to the
    // new one).
    for (const TextUpdate& u : labels)
        u.id->SetTextId(u.textId);
    // Replaces the page's bits as a whole, which brings them the new masks along with the new text
    // ids.
    for (auto& [alarm, bits] : bitUpdates)
        alarm->bits = bits;

    zemCustomIdsBlock* current = nullptr;
    // One change of the dictionary's ids: what stays is found again by name.
    std::optional<zemIdChangeScope> change;
    change.emplace(m_manager);
    if (!oldIds)
    {
        current = ids.release();
        current->RegisterAnew();
    }
    else if (!idsEqual)
    {
        auto* old = static_cast<zemCustomIdsBlock*>(oldIds);
        // The old ids are unregistered before the new block registers its own, and the old block
        // is deleted only after it has been replaced.
        old->UnregisterCustomIds();
        current = ids.release();
        m_setup->ReplaceBlock(old, current);
        // An ids block the model added itself takes the working copy as its index, just as a setup
        // without one does above; any other gets its index rebuilt.
        if (addedIds)
            current->IndexList() = m_workingCopy.Entries();
        else
            current->RebuildIndexList();
        current->RegisterCustomIds();
        delete old;
    }
    else if (textsChanged)
    {
        auto* old = static_cast<zemCustomIdsBlock*>(oldIds);
        old->IndexList() = m_workingCopy.Entries();
        old->RegisterAnew();
        current = old;
    }
    else
    {
        current = static_cast<zemCustomIdsBlock*>(oldIds);
    }
    // Ends the change of ids here, before the references in the setup are moved to the new
    // numbers.
    change.reset();
    m_addedIds = nullptr;
    CopyTexts();
    m_workingCopy.Assign(current->IndexList());
    FollowNumbers(oldIndex, edited, current->IndexList());
    return true;
}

void zemCustomIdModel::FollowNumbers(const std::vector<uint16_t>& oldIndex, const std::vector<uint16_t>& edited,
                                     const std::vector<uint16_t>& newIndex)
{
    // Custom id k had number 6102 + k at the record the old index names; the
    // edits moved that record to edited[k], which has the new number whose
    // index entry names it.
    std::unordered_map<uint16_t, int> numberAt;
    for (size_t k = 0; k < newIndex.size(); ++k)
        if (newIndex[k] != zemCustomIdIndexCopy::NONE)
            numberAt.emplace(newIndex[k], int(k));
    // -1 stands for an id that no longer exists.
    std::vector<int> to(oldIndex.size(), -1);
    for (size_t k = 0; k < oldIndex.size() && k < edited.size(); ++k)
    {
        // With old index {0, 1} and the first id deleted, edited is {NONE, 0} and the new index
        // {0}: slot 0 finds nothing and stays -1, slot 1 finds position 0 and becomes slot 0.
        const auto found = oldIndex[k] == zemCustomIdIndexCopy::NONE ? numberAt.end() : numberAt.find(edited[k]);
        if (found != numberAt.end())
            to[k] = found->second;
    }
    zemListChange change;
    change.list = zemListChange::List::CustomIds;
    change.move = zemListMove::FromTargets(to, newIndex.size());
    zemFollowListChanges(*m_setup, {change});
}
