#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "ids/zemIdValue.h"

class zemFCIdManager;
class zemIdReference;
struct id_group_item;

// One {kind, value} pair of an id's unit rules; a list ends with kind 0.
struct zemUnitRule
{
    int32_t kind;
    int32_t value;
};

// The eight display words. The last three point to constant tables: unit
// table rows (each a 0-terminated list of text ids, the rows ended by null),
// the 0-terminated choice texts and the unit rules.
struct zemDisplayWords
{
    uint32_t displayFormat = 0;
    uint32_t displayWord2 = 0;
    uint32_t fieldWidth = 0;
    uint32_t decimals = 0;
    uint32_t unitTextId = 0;
    const uint32_t* const* unitTable = nullptr;
    const uint32_t* choiceTexts = nullptr;
    const zemUnitRule* unitRules = nullptr;
};

struct zemEditWords
{
    uint32_t word[4] = {0, 0, 0, 0};
};

// One row of an id table: the 25 values that registration takes, in order.
// Texts are UTF-16 (null for empty); tables are constant data.
struct zemIdDefinition
{
    uint32_t type;
    uint32_t elementCount;
    uint32_t streamStride;
    uint32_t idNumber;
    const char16_t* uniqueName;
    uint32_t labelTextId;
    uint32_t offset;
    uint32_t displayFormat;
    uint32_t displayWord2;
    uint32_t fieldWidth;
    uint32_t decimals;
    uint32_t editWord1;
    uint32_t editWord2;
    uint32_t editWord3;
    uint32_t editWord4;
    uint32_t unitTextId;
    const uint32_t* const* unitTable;
    const uint32_t* choiceTexts;
    const zemUnitRule* unitRules;
    uint32_t flagsLow;
    uint32_t flagsHigh;
    const char16_t* dimensionName;
    const char16_t* displayName;
    const char16_t* dataArea;
    uint32_t elementSize;
};

class zemIdType;

// A text of an id or group in eight bytes: a constant text kept by pointer
// (the built-in table's, or a row's text or element name its dictionary
// keeps in its store), a copy of its own, or the name of an element that shares its
// array's description, put together when read. Copies copy the text.
class zemIdText
{
public:
    zemIdText() = default;
    // A kept text as SetPlainTable takes it.
    explicit zemIdText(const char16_t* plainTableText) : m_bits(reinterpret_cast<uintptr_t>(plainTableText)) {}
    zemIdText(const zemIdText& other) { CopyFrom(other); }
    zemIdText(zemIdText&& other) noexcept;
    zemIdText& operator=(const zemIdText& other);
    zemIdText& operator=(zemIdText&& other) noexcept;
    zemIdText& operator=(const wxString& text)
    {
        Set(text);
        return *this;
    }
    ~zemIdText()
    {
        if ((m_bits & kKind) == kOwn)
            Clear();
    }

    void Set(const wxString& text);
    // A text that lasts as long as the program. One holding surrogates is
    // copied instead, so the units of a kept text are its characters.
    void SetTable(const char16_t* text);
    // The same for a text already known to hold no surrogate and to be null
    // when empty: the text itself is not read.
    void SetPlainTable(const char16_t* text)
    {
        if (m_bits)
            Clear();
        m_bits = reinterpret_cast<uintptr_t>(text);
    }
    void Clear();
    bool empty() const { return m_bits == 0; }
    wxString Get() const;
    bool Equals(const wxString& text) const;
    // The constant text, the own (or borrowed) copy, or the element it
    // names; each null when the text is not of its kind.
    const char16_t* TableText() const { return (m_bits & 1) ? nullptr : reinterpret_cast<const char16_t*>(m_bits); }
    const wxString* OwnText() const
    {
        const uintptr_t kind = m_bits & kKind;
        return kind == kOwn || kind == kBorrowed ? reinterpret_cast<const wxString*>(m_bits & ~kKind) : nullptr;
    }
    const zemIdType* NamedElement() const
    {
        return (m_bits & kKind) == kElement ? reinterpret_cast<const zemIdType*>(m_bits & ~kKind) : nullptr;
    }
    // A key for a look-up that refers to `text` without copying it; it must
    // not outlive `text`.
    static zemIdText Borrow(const wxString& text);
    // The unique name of `element`, an element sharing its array's
    // description; it must not outlive the element.
    static zemIdText NameOf(const zemIdType* element);

private:
    void CopyFrom(const zemIdText& other);
    // 0: empty; bit 0 clear: a table text (two-byte aligned); else the low
    // three bits of an eight-byte aligned pointer tell what it points to.
    static constexpr uintptr_t kKind = 7;
    static constexpr uintptr_t kOwn = 1;      // a wxString of its own
    static constexpr uintptr_t kBorrowed = 3; // someone else's wxString
    static constexpr uintptr_t kElement = 5;  // an element whose name this is
    uintptr_t m_bits = 0;
};

// "[n]", the suffix of element n's name, into `out`; gives its length.
size_t zemElementSuffix(uint16_t element, char16_t out[8]);

// The hashes zemIdTextHash gives the names "name[n]" of one array's
// elements, the array's name read once.
class zemElementNameHashes
{
public:
    explicit zemElementNameHashes(const zemIdText& arrayName);
    size_t operator()(uint16_t element) const;

private:
    uint64_t m_state;    // after the whole triples of the name
    uint32_t m_carry[2]; // the units after them
    size_t m_carried;
    size_t m_length; // the name's
};

// Hash and equality of texts by their characters, whatever holds them.
struct zemIdTextHash
{
    size_t operator()(const zemIdText& text) const;
};
struct zemIdTextEqual
{
    bool operator()(const zemIdText& a, const zemIdText& b) const noexcept;
};

// The value of an id, made at its first use: most ids of a dictionary never
// hold one. Copies copy the value.
class zemIdValueSlot
{
public:
    zemIdValueSlot() = default;
    zemIdValueSlot(const zemIdValueSlot& other);
    zemIdValueSlot& operator=(const zemIdValueSlot& other);
    zemIdValueSlot(zemIdValueSlot&& other) noexcept : m_value(other.m_value.exchange(nullptr)) {}
    zemIdValueSlot& operator=(zemIdValueSlot&& other) noexcept;
    ~zemIdValueSlot();
    // Never null; two threads asking at once get the same value.
    zemIdValue* Get();

private:
    std::atomic<zemIdValue*> m_value{nullptr};
};

// Display words kept only when they are not all zero (ids registered from a
// table have none until copied).
class zemDisplayWordsSlot
{
public:
    zemDisplayWordsSlot() = default;
    zemDisplayWordsSlot(const zemDisplayWordsSlot& other) { *this = other.Get(); }
    zemDisplayWordsSlot& operator=(const zemDisplayWordsSlot& other)
    {
        if (this != &other)
            *this = other.Get();
        return *this;
    }
    zemDisplayWordsSlot(zemDisplayWordsSlot&& other) noexcept = default;
    zemDisplayWordsSlot& operator=(zemDisplayWordsSlot&& other) noexcept = default;
    zemDisplayWordsSlot& operator=(const zemDisplayWords& words);
    zemDisplayWords Get() const { return m_words ? *m_words : zemDisplayWords(); }

private:
    std::unique_ptr<zemDisplayWords> m_words;
};

// What an id is apart from its place in the tree, its label and its value:
// the fields a row gives it. The elements of one array share all of them
// but their names and offsets; a copy of an id takes them at once. The
// description an array's elements share holds the array's name, which their
// names extend with "[n]", and its offset, from which theirs step by the
// stride.
struct zemIdFields
{
    // A dictionary holds thousands of ids: the fields are laid out small.
    uint16_t idNumber = 0;
    uint16_t type = 0;
    uint32_t textId = 0;
    uint32_t elementCount = 0;
    uint32_t stride = 0;
    uint32_t offset = 0;
    zemIdText displayName;
    zemIdText uniqueName;
    zemIdText baseName;
    zemIdText dataArea;
    zemIdText dimensionName;
    zemDisplayWords display;
    zemEditWords edit;
    uint64_t flags = 0;
};

// An entry of the dictionary tree: a group or an id.
class zemBaseIdType
{
public:
    virtual ~zemBaseIdType() = default;
    virtual zemBaseIdType* Clone() const = 0;
    virtual bool IsGroup() const = 0;
    // The name, or "name.n" with n counted from 1 for an element.
    virtual wxString GetFullName() const;
    virtual wxString GetName() const { return m_name.Get(); }

    bool IsElementEntry() const { return m_elementFlag != 0; }

protected:
    friend class zemFCIdManager;
    zemIdText m_name;
    uint8_t m_elementFlag = 0;
    // The dictionary's mark of an id being taken out, in a byte the layout
    // leaves free.
    uint8_t m_leaving = 0;
    uint16_t m_elementIndex = 0;
    // Where an id's description lives (zemIdType::Held), in bytes the
    // layout leaves free too.
    uint8_t m_held = 0;
    zemFCIdManager* m_manager = nullptr;
};

// One parameter of the unit. Ids registered in a dictionary live in its
// pool; clones of such ids come from the same pool. An id holds its
// description by pointer: its own, or, for an element of an array entered
// as one, the description all elements of the array share, from which its
// name and offset follow by its index.
class zemIdType : public zemBaseIdType
{
public:
    zemIdType();
    explicit zemIdType(zemFCIdManager* manager);
    // A copy has a description of its own, with the name and offset its
    // original shows.
    zemIdType(const zemIdType& other);
    zemIdType& operator=(const zemIdType& other);
    ~zemIdType() override;

    zemBaseIdType* Clone() const override;
    bool IsGroup() const override { return false; }
    // The label: the one set for the id (pseudo and custom ids), else the
    // text of its text id, ".n" added for an element.
    wxString GetFullName() const override;
    // The same label without element suffix.
    wxString GetName() const override;
    // A new empty id: from the manager's pool, or a separate one (then the
    // caller owns it) when this id has no manager.
    virtual zemIdType* CreateInstance() const;
    virtual uint32_t GetTextId() const { return m_fields->textId; }
    virtual uint32_t GetSize() const;
    virtual zemIdValue* GetValue() { return m_value.Get(); }
    virtual zemIdReference GetReference() const;
    virtual uint16_t GetType() const { return m_fields->type; }
    virtual zemEditWords GetEditWords() const { return m_fields->edit; }
    virtual uint32_t GetOffset() const
    {
        return SharesArrayFields() ? m_fields->offset + uint32_t(m_elementIndex) * m_fields->stride : m_fields->offset;
    }
    virtual uint64_t GetFlags() const { return m_fields->flags; }
    virtual uint16_t GetIdNumber() const { return m_fields->idNumber; }
    virtual uint16_t GetElementIndex() const { return m_elementIndex; }
    virtual bool IsElement() const { return m_elementFlag != 0; }
    virtual uint32_t GetElementCount() const { return m_fields->elementCount; }
    virtual wxString GetTypeName() const;
    virtual wxString GetUniqueName() const;
    virtual wxString GetDimensionName() const { return m_fields->dimensionName.Get(); }
    // An element of an array entered as one has its unique name as base.
    virtual wxString GetBaseName() const { return SharesArrayFields() ? GetUniqueName() : m_fields->baseName.Get(); }
    virtual wxString GetDisplayName() const { return m_fields->displayName.Get(); }
    virtual wxString GetDataArea() const { return m_fields->dataArea.Get(); }
    virtual const zemDisplayWords* GetDisplayWords() const { return &m_fields->display; }
    virtual zemDisplayWords GetDefaultDisplayWords() const { return m_defaultDisplay.Get(); }

    uint32_t GetStride() const { return m_fields->stride; }
    zemFCIdManager* GetManager() const { return m_manager; }
    id_group_item* GetParentGroupItem() const { return m_parentGroupItem; }
    void SetParentGroupItem(id_group_item* item) { m_parentGroupItem = item; }

    // True for null and for the none and null ids (number 0).
    static bool IsEmptyId(const zemIdType* id) { return !id || id->m_fields->idNumber == 0; }
    // The entry of `element` of the same id, or `id` when there is none.
    static zemIdType* SelectElement(zemIdType* id, uint16_t element);

protected:
    friend class zemFCIdManager;
    friend class zemIdStore;
    friend struct zemIdTextUnits;

    // Where the description lives.
    enum Held : uint8_t
    {
        OWN,   // on the heap, given back with the id
        KEPT,  // in the store, beside the pool entry
        ARRAY, // the array's, in the store: the name and offset follow from the index
    };
    // An id of the store: a pool entry's with the description beside it, or
    // an element sharing its array's.
    zemIdType(zemIdFields* fields, Held held) : m_fields(fields) { m_held = held; }

    bool SharesArrayFields() const { return m_held == ARRAY; }
    // The description to change: an element sharing its array's gets one of
    // its own first.
    zemIdFields& OwnFields();
    // The description as this id shows it, into `out`.
    void CopyFieldsTo(zemIdFields& out) const;
    void CopyDescriptionFrom(const zemIdType& other);

    zemIdFields* m_fields;
    zemDisplayWordsSlot m_defaultDisplay;
    zemIdValueSlot m_value;
    id_group_item* m_parentGroupItem = nullptr;
};

// A user-defined id whose fields its editor may change.
class zemIdEditType : public zemIdType
{
public:
    zemIdEditType() = default;
    explicit zemIdEditType(zemFCIdManager* manager) : zemIdType(manager) {}

    void SetLabel(const wxString& label) { m_name = label; }
    wxString GetLabel() const { return m_name.Get(); }
    void SetTextId(uint32_t textId) { OwnFields().textId = textId; }
    void SetUniqueName(const wxString& name) { OwnFields().uniqueName = name; }
    void SetIdNumber(uint16_t number) { OwnFields().idNumber = number; }
    void SetType(uint16_t type) { OwnFields().type = type; }
    void SetElementCount(uint32_t count);
    void SetFlagBit0(bool on) { SetEditBit(0x1, on); }
    bool GetFlagBit0() const { return (m_fields->edit.word[3] & 0x1) != 0; }
    void SetFlagBit3(bool on) { SetEditBit(0x8, on); }
    bool GetFlagBit3() const { return (m_fields->edit.word[3] & 0x8) != 0; }

private:
    void SetEditBit(uint32_t bit, bool on);
};

// A folder of ids and sub-groups. It owns the children marked owned (its
// sub-groups and group copies); ids belong to the dictionary's pool.
class zemGroupId : public zemBaseIdType
{
public:
    zemGroupId() = default;
    zemGroupId(const wxString& name, zemFCIdManager* manager);
    ~zemGroupId() override;
    zemGroupId(const zemGroupId&) = delete;
    zemGroupId& operator=(const zemGroupId&) = delete;

    // A deep copy: every child is copied through its own Clone.
    zemBaseIdType* Clone() const override;
    bool IsGroup() const override { return true; }
    std::vector<zemBaseIdType*> GetChildren() const { return m_children; }
    const std::vector<zemBaseIdType*>& Children() const { return m_children; }
    // Whether the group deletes its child at `index` when it goes.
    bool OwnsChild(size_t index) const { return index < m_owned.size() && m_owned[index]; }
    void AddChild(zemBaseIdType* child, bool owned);
    // Appends the ids first .. first + count - 1 of one array, not owned.
    void AddIds(zemIdType* first, size_t count);
    // Room for `count` children, so a copy filled child by child allocates once.
    void ReserveChildren(size_t count);
    // Gives back room a filtered copy did not use.
    void ShrinkChildren();
    // Takes the child out and deletes it when it is owned. False when it is
    // not a child of this group.
    bool RemoveChild(zemBaseIdType* child);

private:
    std::vector<zemBaseIdType*> m_children;
    // Whether each child is owned; empty while none is (groups of ids only).
    std::vector<bool> m_owned;
};

// An id kept outside the dictionary: {id number, element index}, {0, 0} for
// none. Stored in setup blocks as two big-endian 16-bit values.
class zemIdReference
{
public:
    zemIdReference() = default;
    zemIdReference(uint16_t idNumber, uint16_t element) : m_idNumber(idNumber), m_element(element) {}
    explicit zemIdReference(const zemIdType* id);
    zemIdReference(const zemIdReference&) = default;
    zemIdReference& operator=(const zemIdReference&) = default;
    virtual ~zemIdReference() = default;

    bool operator==(const zemIdReference& o) const { return m_idNumber == o.m_idNumber && m_element == o.m_element; }
    bool operator!=(const zemIdReference& o) const { return !(*this == o); }
    void Clear() { m_idNumber = m_element = 0; }

    uint16_t GetIdNumber() const { return m_idNumber; }
    uint16_t GetElementIndex() const { return m_element; }
    // The id, or the manager's none id.
    zemIdType* GetId(zemFCIdManager& manager) const;

    static constexpr size_t GetStoredSize() { return 4; }
    // The stored form, for setup blocks: 4 bytes at `out`.
    void Store(uint8_t out[4]) const;
    // Keeps the numbers read even when they name no id.
    zemIdType* Load(const uint8_t in[4], zemFCIdManager& manager);

    static zemIdReference ForElement(const zemIdReference& ref, uint16_t element, zemFCIdManager& manager);

private:
    uint16_t m_idNumber = 0;
    uint16_t m_element = 0;
};
