#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ids/zemIdKey.h"
#include "ids/zemIdType.h"
#include "setup/zemSetupBlock.h"

class zemStatusMask;

// The attributes of one user-defined id as the block keeps them: the fields
// of an editable id plus the display words the unit's record carries.
class zemCustomIdRecord : public zemIdEditType
{
public:
    void SetDisplayWords(uint32_t displayFormat, uint32_t displayWord2, uint32_t fieldWidth, uint32_t decimals)
    {
        zemDisplayWords& display = OwnFields().display;
        display.displayFormat = displayFormat;
        display.displayWord2 = displayWord2;
        display.fieldWidth = fieldWidth;
        display.decimals = decimals;
    }
    void SetEditWord(int index, uint32_t value) { OwnFields().edit.word[index & 3] = value; }
    // The fields the block's lists name. A list that sets the element count
    // through them calls SetElementCount afterwards, for the element flag.
    zemIdFields& Settings() { return OwnFields(); }
    const zemIdFields& Settings() const { return *m_fields; }
};

// One group start, group end or custom id of the "IDS " block, in tree order.
struct zemCustomIdEntry
{
    static constexpr uint32_t BATTERY_BACKED = 0x1;
    static constexpr uint32_t GROUP_START = 0x2;
    static constexpr uint32_t GROUP_END = 0x4;
    static constexpr uint32_t ALARM = 0x8;

    uint32_t flags = 0;
    std::array<char16_t, zemDataBlock::ID_STRING_UNITS> uniqueName{};
    zemCustomIdRecord id;

    bool IsGroupStart() const { return (flags & GROUP_START) != 0; }
    bool IsGroupEnd() const { return (flags & GROUP_END) != 0; }
    bool IsPlain() const { return (flags & (GROUP_START | GROUP_END)) == 0; }
    wxString GetUniqueName() const;
    void SetUniqueName(const wxString& name);
};

struct zemCustomAlarmBit
{
    uint32_t mask = 0;
    uint32_t textId = 0;
    uint32_t alarmType = 0; // 0 Fault, 1 Accountable, 2 Non Accountable, 3 Warning, 4 None
};

struct zemCustomAlarm
{
    std::array<char16_t, zemDataBlock::ID_STRING_UNITS> uniqueName{};
    uint16_t idNumber = 0; // only while a payload is read
    std::vector<zemCustomAlarmBit> bits;

    wxString GetUniqueName() const;
    void SetUniqueName(const wxString& name);
};

// The "IDS " block: the user's ids in nested groups and the custom alarms.
// Every read registers its ids in the unit's dictionary under "Custom IDs",
// replacing the custom ids registered before.
class zemCustomIdsBlock : public zemSetupBlock
{
public:
    static constexpr uint16_t FIRST_CUSTOM_ID = 6102;
    // Custom id numbers stop below the dictionary keys' limit (32767).
    static constexpr uint32_t MAX_CUSTOM_IDS = zemIdKey::NUMBER_LIMIT - FIRST_CUSTOM_ID;
    // Ids and array elements together: what one registration may add to
    // the dictionary, whatever element counts a setup claims.
    static constexpr uint32_t MAX_CUSTOM_ELEMENTS = 0x10000u;
    static constexpr uint32_t FIRST_FREE_TEXT_ID = 6718;
    static constexpr uint32_t ENTRY_SIZE = 154;

    explicit zemCustomIdsBlock(zemSetupData* owner) : zemSetupBlock(owner) {}

    // The display format a custom id of this type code gets.
    static uint32_t DisplayFormatOf(uint16_t type);

    uint32_t GetType() const override;
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;

    // Registers the groups and ids of this block (after UnregisterCustomIds).
    // Nothing without an index list or without the setup's text block.
    void RegisterCustomIds();
    // Removes whichever custom ids the dictionary holds.
    void UnregisterCustomIds();
    // The two above as one change of the dictionary's ids: its listeners let
    // go of the ids before they go and find them again once the new ones
    // are in, so an id that stays is found by its name.
    void RegisterAnew();
    // The described bits of a custom alarm id; the caller owns them.
    std::vector<zemStatusMask*> GetAlarmBits(zemIdType* id);

    void RebaseTextIds();
    void RebuildIndexList();

    // The custom id page reads and replaces the lists directly.
    std::vector<zemCustomIdEntry>& Entries() { return m_entries; }
    std::vector<zemCustomAlarm>& Alarms() { return m_alarms; }
    std::vector<uint16_t>& IndexList() { return m_indexList; }

private:
    friend struct zemSetupFieldAccess;
    // The payload's lists; the alarms' id numbers come from `ids`.
    template <class Io, class B> static void Fields(Io& io, B& b, zemFCIdManager* ids);

    zemFCIdManager* GetIdManager() const;
    // True, with the error reported, when the entries hold more ids than can
    // be numbered: a read then keeps the lists and the registered ids of
    // before.
    bool HoldsTooManyIds();

    std::vector<zemCustomIdEntry> m_entries;
    std::vector<zemCustomAlarm> m_alarms;
    std::vector<uint16_t> m_indexList;
};
