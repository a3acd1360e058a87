#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <wx/string.h>
#include <wx/treebase.h>

#include "ids/zemStatusBits.h"

class zemFCIdManager;
struct zemCustomIdEntry;
struct zemStatusGroup;

// One described bit as the status-bit trees hold it: the dictionary's record
// plus its row and tick. The status group field names its zemStatusGroup.
class zemStatusBit : public zemStatusMask
{
public:
    zemStatusBit(zemIdType* id, uint16_t element, const zemStatusMask& from);

    zemStatusGroup* GetGroup() const { return static_cast<zemStatusGroup*>(GetStatusGroup()); }

    wxTreeItemId row; // none: the bit has no row
    int ticked = 0;   // 0 or 1
};

// One folder of the model: a plain folder (display name) or the folder of one
// status id. A per-stream status id is registered once in the dictionary, so
// the folder of stream n holds that id with element n - 1.
struct zemStatusGroup
{
    enum Tick
    {
        UNTICKED,
        TICKED,
        PARTLY_TICKED,
    };

    zemStatusGroup() = default;
    virtual ~zemStatusGroup();
    zemStatusGroup(const zemStatusGroup&) = delete;
    zemStatusGroup& operator=(const zemStatusGroup&) = delete;

    // True for an element of an array id and for streams after the first.
    bool IsElement() const;
    // The packed {id number, element} the folder shows; 0 for a plain folder.
    uint32_t GetKey() const;

    wxString key;         // unique name of the status id ("[n]" on copies)
    wxString displayName; // plain folders; copies add ".n"
    zemIdType* statusId = nullptr;
    uint16_t element = 0;
    wxTreeItemId item;
    int depth = 0;
    int tickState = UNTICKED;
    zemStatusGroup* parent = nullptr;
    std::vector<zemStatusGroup*> subGroups; // owned
    std::vector<zemStatusBit*> bits;        // owned
};

// One status id reference with the OR of its chosen bit masks, as pages store
// them. Made by GetCheckedBits; the caller owns the records.
struct zemStatusBitSelection
{
    zemStatusBitSelection() = default;
    zemStatusBitSelection(const zemIdReference& reference, uint32_t bits) : id(reference), mask(bits) {}

    zemIdReference id;
    uint32_t mask = 0;
};

// Where the model puts its rows: the tree control, or a test's record.
class zemStatusRowSink
{
public:
    virtual ~zemStatusRowSink() = default;
    virtual wxTreeItemId AppendGroupRow(const wxTreeItemId& parent, zemStatusGroup& group, const wxString& text) = 0;
    virtual wxTreeItemId AppendBitRow(const wxTreeItemId& parent, zemStatusBit& bit, const wxString& text,
                                      int image) = 0;
    virtual bool HasChildRows(const wxTreeItemId& row) = 0;
    virtual void DeleteRow(const wxTreeItemId& row) = 0;
    // A row's tick box now shows `state` (an image of the state image list).
    virtual void ShowTick(const wxTreeItemId& row, int state) = 0;
};

// The groups and bits of a status-bit tree, and its ticks, without a window.
// Built in two passes: the groups first, then the rows through a sink.
class zemStatusBitModel
{
public:
    // High-word bits of an id's flags that make it subject to the unit masks.
    static constexpr uint32_t UNIT_GATE_BITS = 0x2FF10000;
    enum Image
    {
        IMAGE_ACCOUNTABLE,
        IMAGE_FAULT,
        IMAGE_FOLDER,
        IMAGE_FOLDER_OPEN,
        IMAGE_NON_ACCOUNTABLE,
        IMAGE_WARNING,
        IMAGE_NONE,
    };

    zemStatusBitModel() { m_byId.reserve(101); }
    ~zemStatusBitModel();
    zemStatusBitModel(const zemStatusBitModel&) = delete;
    zemStatusBitModel& operator=(const zemStatusBitModel&) = delete;

    // What the unit tells a build.
    void SetDictionary(zemFCIdManager* ids) { m_ids = ids; }
    zemFCIdManager* GetDictionary() const { return m_ids; }
    void SetStreamCount(int count) { m_streamCount = count; }
    void SetUnitMasks(uint64_t include, uint64_t exclude);
    void SetRowSink(zemStatusRowSink* rows) { m_rows = rows; }

    // Deletes every group and bit (their rows are the sink's business).
    void Clear();

    // Building blocks.
    void BeginGroup(const wxString& displayName);
    void AddStatusId(const wxString& uniqueName);
    void EndGroup();
    // Turns the open group into `count` elements ("MAX_STREAMS": one per
    // stream of the unit), then leaves it open.
    void RepeatGroup(int count, const wxString& dimension);

    // "Port Alarms", "SD Card Alarms", "Station", a "Stream" per stream.
    void BuildOutline();
    // "Custom Alarms": the folders and alarm ids of the custom-id block.
    void AddCustomAlarms(const std::vector<zemCustomIdEntry>& entries);
    // Rows of every group under `root`; `hide` leaves out bits without an
    // alarm type.
    void MakeRows(const wxTreeItemId& root, bool hide);

    const std::vector<zemStatusGroup*>& GetGroups() const { return m_groups; }
    const std::vector<zemStatusBit*>& GetAllBits() const { return m_allBits; }
    zemStatusGroup* FindGroup(const zemIdReference& reference) const;

    wxString GetGroupText(const zemStatusGroup& group) const;
    wxString GetBitText(const zemStatusBit& bit) const;
    // The image of a bit of this alarm type; -1: the bit gets no row.
    static int BitImage(int alarmType, bool hide);

    // Ticks.
    void SetGroupTickState(zemStatusGroup* group, int state);
    void UpdateGroupStates(std::vector<zemStatusGroup*> groups);
    // A click on a row's tick box.
    void ClickGroup(zemStatusGroup* group);
    void ClickBit(zemStatusBit* bit);
    std::vector<zemStatusBitSelection*> GetCheckedBits() const;
    // Unticks everything, then ticks the bits of each record's status id that
    // share a bit with its mask.
    void SetStatusIds(const std::vector<zemStatusBitSelection*>& records);

private:
    zemStatusGroup* CloneGroupForElement(const zemStatusGroup& source, uint16_t element, zemIdType* inheritedId,
                                         uint16_t inheritedElement);
    void SetFirstElement(zemStatusGroup& group);
    void AddGroupRows(zemStatusGroup& group, const wxTreeItemId& parent, bool hide);
    void AddBit(zemStatusGroup& group, zemStatusBit* bit);
    void RemoveFromParent(zemStatusGroup* group);
    void ShowTick(const wxTreeItemId& row, int state);
    static void CollectUpwards(zemStatusGroup* group, std::vector<zemStatusGroup*>& out);

    zemFCIdManager* m_ids = nullptr;
    zemStatusRowSink* m_rows = nullptr;
    int m_streamCount = 0;
    uint64_t m_unitInclude = 0;
    uint64_t m_unitExclude = 0;
    int m_depth = 0;
    std::vector<zemStatusGroup*> m_open;
    std::vector<zemStatusGroup*> m_groups; // owned
    std::vector<zemStatusBit*> m_allBits;
    std::unordered_map<uint32_t, zemStatusGroup*> m_byId;
};
