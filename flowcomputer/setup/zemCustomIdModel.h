#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "ids/zemIdType.h"
#include "setup/zemCustomIdIndexCopy.h"
#include "setup/zemCustomIdsBlock.h"

class zemCustomIdTextBlock;
class zemFCIdManager;
class zemSetupData;

// One group or custom id of the page's tree, in display order. Groups nest
// by parent: the position in the list of the enclosing group, -1 for the
// top folder.
struct zemCustomIdNode
{
    int parent = -1;
    bool group = false;
    wxString groupName;
    zemIdEditType* id = nullptr;     // id nodes; not owned, takes its new text id at Store
    zemCustomAlarm* alarm = nullptr; // id nodes; not owned
};

// What the custom id page edits, apart from its windows: the setup's "TEXT"
// and "IDS " blocks, the index working copy, the numbering of new id
// objects, Extract and Store. The texts the page's items name are a copy of
// the model's own, and the ids block is looked up when used: a read of the
// setup that replaces the blocks frees nothing the page holds.
class zemCustomIdModel
{
public:
    static constexpr uint16_t ALARM_TYPE = 5; // alarm ids hold a UINT32 word

    // With addMissing, blocks the setup lacks are added at once as storing an
    // empty tree would add them, as far as the setup has room.
    zemCustomIdModel(zemSetupData* setup, zemFCIdManager* manager, bool addMissing = false);
    ~zemCustomIdModel();
    zemCustomIdModel(const zemCustomIdModel&) = delete;
    zemCustomIdModel& operator=(const zemCustomIdModel&) = delete;

    // The texts the page's items and alarm bits name.
    zemCustomIdTextBlock* Texts() const { return m_texts.get(); }
    // The setup's ids block, or one of the model's own while it has none;
    // valid until the setup changes.
    zemCustomIdsBlock* Ids() const;
    zemCustomIdIndexCopy& WorkingCopy() { return m_workingCopy; }
    uint16_t GetNextNumber() const { return m_nextNumber; }

    // The first edit word of the ids the page makes.
    static constexpr uint32_t NEW_EDIT_WORD = 28;
    // A page id object copied from a stored or copied id; with newText its
    // label becomes a new text of the page's text block. A stored id passes
    // the first edit word its record holds. The caller owns it.
    std::unique_ptr<zemIdEditType> CreateItemFromId(const zemIdType& source, bool newText,
                                                    uint32_t firstEditWord = NEW_EDIT_WORD);
    // A fresh Double id "cust_id_%04d" labelled "New ID".
    std::unique_ptr<zemIdEditType> NewCustomId();
    // A new alarm bit of the page's text block, Non Accountable.
    zemCustomAlarmBit NewAlarmBit();

    // Loads the tree from the blocks; the result's nodes point into its
    // own ids and alarms.
    struct Tree
    {
        std::vector<zemCustomIdNode> nodes;
        std::vector<std::unique_ptr<zemIdEditType>> ids;
        std::vector<std::unique_ptr<zemCustomAlarm>> alarms;
    };
    Tree Extract();

    // Writes the tree into new blocks and puts them into the setup where
    // they differ, registering the ids again. The numbers then follow the
    // tree's order; every block that holds a custom id's number follows its
    // id (the list move), and a reference to an id deleted names none. False,
    // with a message, when the setup had no room for a new block: nothing is
    // changed then.
    bool Store(const std::vector<zemCustomIdNode>& nodes, wxString* message);

private:
    void AddMissingBlocks();
    // Every block of the setup follows the ids from the numbers of `oldIndex`
    // to those of `newIndex`; `edited` is the working copy the store used.
    void FollowNumbers(const std::vector<uint16_t>& oldIndex, const std::vector<uint16_t>& edited,
                       const std::vector<uint16_t>& newIndex);
    // A copy of the setup's text block, or an empty one.
    void CopyTexts();
    // The empty ids block the model added, while the setup still holds it
    // empty.
    bool IsAddedIds(zemSetupBlock* ids) const;

    zemSetupData* m_setup;
    zemFCIdManager* m_manager;
    std::unique_ptr<zemCustomIdTextBlock> m_texts;
    std::unique_ptr<zemCustomIdsBlock> m_ownIds;
    // The empty ids block added for a setup that had none: the first store
    // numbers the ids as it would into a setup without one. Only compared.
    zemSetupBlock* m_addedIds = nullptr;
    uint16_t m_nextNumber = zemCustomIdsBlock::FIRST_CUSTOM_ID;
    zemCustomIdIndexCopy m_workingCopy;
};
