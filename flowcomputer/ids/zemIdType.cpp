/*
 * Implements ids, their groups and compact references to them, sharing and delaying storage where
 * it can. A text is one marked word that stands for its own string, a table's text, a borrowed
 * string or the name of an array element; hashing and equality read these forms as the same
 * characters, so texts of different form can match. Elements share their array's description until
 * OwnFields gives the one being written its own. Values and display words are allocated on demand.
 * Groups delete only children marked as owned, and references become ids again through the
 * manager.
 */
#include "ids/zemIdType.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"

#include "common/files/zemTextCodec.h"

namespace
{
bool HasSurrogate(const char16_t* text, size_t& length)
{
    // The loop runs to the terminator even after a hit, because the caller needs the full length
    // for the conversion.
    bool found = false;
    for (length = 0; text[length]; ++length)
        found = found || (text[length] >= 0xD800 && text[length] <= 0xDFFF);
    return found;
}
} // namespace

// The characters of a text, one at a time. An element's name is spelled out
// into the units' own room.
struct zemIdTextUnits
{
    // Holds pointers into the text, which must outlive this object. For an element, `spelled` may
    // point into this object's own `room`, so a copy would still point at the original.
    explicit zemIdTextUnits(const zemIdText& text)
    {
        if (const zemIdType* element = text.NamedElement())
            Spell(*element);
        else
            Point(text);
    }
    // Valid only for i < length: an empty text leaves the three pointers null.
    uint32_t operator[](size_t i) const
    {
        return spelled ? spelled[i] : wide ? uint32_t(wide[i]) : uint32_t(narrow[i]);
    }

    const wchar_t* wide = nullptr;
    const char16_t* narrow = nullptr;
    const uint32_t* spelled = nullptr;
    size_t length = 0;

private:
    void Point(const zemIdText& text)
    {
        if (const wxString* own = text.OwnText())
        {
            wide = own->wx_str();
            length = own->length();
        }
        else if (const char16_t* table = text.TableText())
        {
            narrow = table;
            length = std::char_traits<char16_t>::length(table);
        }
    }
    // The array's name, then "[n]".
    void Spell(const zemIdType& element)
    {
        // The shared description holds the array's name without an index, so the suffix has to be
        // added here.
        zemIdTextUnits base(element.m_fields->uniqueName);
        char16_t suffix[8];
        const size_t suffixLength = zemElementSuffix(element.m_elementIndex, suffix);
        length = base.length + suffixLength;
        uint32_t* out = room;
        if (length > kRoom)
        {
            more.resize(length);
            out = more.data();
        }
        for (size_t i = 0; i < base.length; ++i)
            out[i] = base[i];
        for (size_t i = 0; i < suffixLength; ++i)
            out[base.length + i] = suffix[i];
        spelled = out;
    }
    // The longest custom name and its suffix fit.
    static constexpr size_t kRoom = 64;
    uint32_t room[kRoom];
    std::vector<uint32_t> more;
};

// Writes no terminator; the returned length counts the brackets. Element 120 gives "[120]" and 5,
// and the largest, 65535, takes 7 of the 8 units.
size_t zemElementSuffix(uint16_t element, char16_t out[8])
{
    size_t digits = 1;
    for (uint32_t n = element; n >= 10; n /= 10)
        ++digits;
    out[0] = u'[';
    // Digits are produced from the last to the first, so they are written backwards from
    // out[digits].
    for (size_t i = digits, n = element; i > 0; --i, n /= 10)
        out[i] = char16_t(u'0' + n % 10);
    out[digits + 1] = u']';
    return digits + 2;
}

zemIdText::zemIdText(zemIdText&& other) noexcept : m_bits(other.m_bits)
{
    // The source gives up its string; otherwise both would delete it.
    other.m_bits = 0;
}

zemIdText& zemIdText::operator=(const zemIdText& other)
{
    if (this != &other)
    {
        // The copy is made before anything changes, so a failed allocation leaves this text as it
        // was.
        zemIdText copy(other);
        std::swap(m_bits, copy.m_bits);
    }
    return *this;
}

zemIdText& zemIdText::operator=(zemIdText&& other) noexcept
{
    std::swap(m_bits, other.m_bits);
    other.Clear();
    return *this;
}

void zemIdText::CopyFrom(const zemIdText& other)
{
    // A string is duplicated and the copy is owned. Otherwise only the word is copied, and both
    // texts then refer to the same table text or element, which has to outlive them.
    if (const wxString* own = other.OwnText())
        m_bits = reinterpret_cast<uintptr_t>(new wxString(*own)) | kOwn;
    else
        m_bits = other.m_bits;
}

void zemIdText::Clear()
{
    if ((m_bits & kKind) == kOwn)
        delete reinterpret_cast<wxString*>(m_bits & ~kKind);
    m_bits = 0;
}

void zemIdText::Set(const wxString& text)
{
    // The copy is made first: setting a text to itself keeps it.
    uintptr_t bits = text.empty() ? 0 : reinterpret_cast<uintptr_t>(new wxString(text)) | kOwn;
    Clear();
    m_bits = bits;
}

void zemIdText::SetTable(const char16_t* text)
{
    size_t length = 0;
    if (!text || !*text)
        Clear();
    else if (HasSurrogate(text, length))
        Set(zemFromUtf16(text, length));
    else
    {
        Clear();
        // Only the pointer is kept, so the table text must stay in place as long as this text or a
        // copy of it is used.
        m_bits = reinterpret_cast<uintptr_t>(text);
    }
}

wxString zemIdText::Get() const
{
    if (const wxString* own = OwnText())
        return *own;
    if (const zemIdType* element = NamedElement())
        return element->GetUniqueName();
    const char16_t* table = TableText();
    return table ? zemFromUtf16(table, std::char_traits<char16_t>::length(table)) : wxString();
}

bool zemIdText::Equals(const wxString& text) const
{
    return zemIdTextEqual()(*this, Borrow(text));
}

zemIdText zemIdText::Borrow(const wxString& text)
{
    zemIdText key;
    // The key points at the caller's string and must not outlive it. An empty string stays zero as
    // in Set, so both hash to 0.
    if (!text.empty())
        key.m_bits = reinterpret_cast<uintptr_t>(&text) | kBorrowed;
    return key;
}

zemIdText zemIdText::NameOf(const zemIdType* element)
{
    zemIdText name;
    // The name is not stored but spelled from the element when read, so the element must outlive
    // this text.
    name.m_bits = reinterpret_cast<uintptr_t>(element) | kElement;
    return name;
}

namespace
{
// FNV-1a over three characters at a time (21 bits each): one multiply per
// three, the same value for either kind of unit. The whole triples of a text
// can be taken first and its end later.
constexpr uint64_t kHashStart = 14695981039346656037ull;
constexpr uint64_t kHashPrime = 1099511628211ull;

template <typename Unit> uint64_t HashBits(Unit u)
{
    // 21 bits hold any Unicode code point, up to 0x10FFFF, and three of them fill bits 0 to 62 of
    // the state's input.
    return uint64_t(uint32_t(u) & 0x1FFFFF);
}

// The state after the whole triples of p[0 .. n): they end at 3 * (n / 3).
template <typename Unit> uint64_t HashTriples(uint64_t h, const Unit* p, size_t n)
{
    for (size_t i = 0; i + 3 <= n; i += 3)
        h = (h ^ (HashBits(p[i]) | HashBits(p[i + 1]) << 21 | HashBits(p[i + 2]) << 42)) * kHashPrime;
    return h;
}

// The hash from that state, the last `rest` (0 to 2) units at p and the
// text's whole length n.
template <typename Unit> uint64_t HashEnd(uint64_t h, const Unit* p, size_t rest, size_t n)
{
    // The shift leaves only the lowest bit of n, in bit 63, clear of the rest's 42 bits at most.
    // For n = 5 the tail holds unit 3 at bit 0, unit 4 at bit 21, and bit 63 set.
    uint64_t tail = uint64_t(n) << 63;
    for (size_t i = 0; i < rest; ++i)
        tail |= HashBits(p[i]) << (21 * i);
    h = (h ^ tail) * kHashPrime;
    // A multiplication carries only upwards, so the high half is folded into the low bits, which
    // would otherwise miss the later units of a triple.
    return h ^ (h >> 32);
}

template <typename Unit> uint64_t HashUnits(const Unit* p, size_t n)
{
    const size_t whole = n - n % 3;
    return HashEnd(HashTriples(kHashStart, p, n), p + whole, n - whole, n);
}
} // namespace

// Hashes the array's name once for its elements. The state after the whole triples is kept
// together with the 0 to 2 units left over, which form triples with the suffix later.
zemElementNameHashes::zemElementNameHashes(const zemIdText& arrayName)
{
    const zemIdTextUnits units(arrayName);
    m_length = units.length;
    const size_t whole = m_length - m_length % 3;
    m_state = kHashStart;
    for (size_t i = 0; i < whole; i += 3)
    {
        const uint32_t triple[3] = {units[i], units[i + 1], units[i + 2]};
        m_state = HashTriples(m_state, triple, 3);
    }
    m_carried = m_length - whole;
    for (size_t i = 0; i < m_carried; ++i)
        m_carry[i] = units[whole + i];
}

size_t zemElementNameHashes::operator()(uint16_t element) const
{
    // The name's last units outside its triples, then "[n]".
    uint32_t end[2 + 8];
    std::copy(m_carry, m_carry + m_carried, end);
    char16_t suffix[8];
    const size_t suffixLength = zemElementSuffix(element, suffix);
    std::copy(suffix, suffix + suffixLength, end + m_carried);
    const size_t count = m_carried + suffixLength;
    const size_t whole = count - count % 3;
    // Must equal zemIdTextHash of the spelled name. For a name of 8 units and element 12, 2
    // carried units and "[12]" make 6: two whole triples, no rest, total length 12.
    return size_t(HashEnd(HashTriples(m_state, end, count), end + whole, count - whole, m_length + suffixLength));
}

size_t zemIdTextHash::operator()(const zemIdText& text) const
{
    if (const wxString* own = text.OwnText())
        return size_t(HashUnits(own->wx_str(), own->length()));
    if (text.NamedElement())
    {
        const zemIdTextUnits units(text);
        return size_t(HashUnits(units.spelled, units.length));
    }
    const char16_t* table = text.TableText();
    if (!table)
        return 0;
    // One pass over the terminated text, the same value as HashUnits.
    uint64_t h = kHashStart;
    size_t n = 0;
    // The tests run left to right and stop at the terminator, so nothing behind it is read.
    // "abcde" takes one triple, then rest 2 and length 5.
    while (table[n] && table[n + 1] && table[n + 2])
    {
        h = HashTriples(h, table + n, 3);
        n += 3;
    }
    const size_t rest = table[n] ? (table[n + 1] ? 2 : 1) : 0;
    return size_t(HashEnd(h, table + n, rest, n + rest));
}

bool zemIdTextEqual::operator()(const zemIdText& a, const zemIdText& b) const noexcept
{
    // Most calls compare different names: the first units decide them
    // before any length is counted.
    const char16_t* p = a.TableText();
    const wxString* w = b.OwnText();
    if (!p || !w)
    {
        p = b.TableText();
        w = a.OwnText();
    }
    if (p && w)
    {
        const wchar_t* q = w->wx_str();
        const size_t n = w->length();
        size_t i = 0;
        // Stops at whichever text ends first; they are equal only if both end there. Table text
        // "ab" against "abc" stops at i = 2 with n = 3 and differs.
        for (; i < n && p[i]; ++i)
            if (uint32_t(p[i]) != uint32_t(q[i]))
                return false;
        return i == n && !p[i];
    }
    // Handles the remaining pairs, such as two strings, two table texts or an element's name,
    // through one common view.
    const zemIdTextUnits x(a), y(b);
    if (x.length != y.length)
        return false;
    for (size_t i = 0; i < x.length; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

zemIdValueSlot::zemIdValueSlot(const zemIdValueSlot& other)
{
    // Acquire pairs with the release that published the pointer, so the value is seen fully
    // constructed. The new slot gets a value of its own.
    if (const zemIdValue* value = other.m_value.load(std::memory_order_acquire))
        m_value.store(new zemIdValue(*value), std::memory_order_release);
}

zemIdValueSlot& zemIdValueSlot::operator=(const zemIdValueSlot& other)
{
    if (this != &other)
    {
        zemIdValueSlot copy(other);
        *this = std::move(copy);
    }
    return *this;
}

zemIdValueSlot& zemIdValueSlot::operator=(zemIdValueSlot&& other) noexcept
{
    // The inner exchange empties the source, the outer one installs its value and returns the old
    // one for deletion. Moving a slot onto itself puts the value back and deletes null.
    delete m_value.exchange(other.m_value.exchange(nullptr));
    return *this;
}

zemIdValueSlot::~zemIdValueSlot()
{
    delete m_value.load();
}

zemIdValue* zemIdValueSlot::Get()
{
    zemIdValue* value = m_value.load(std::memory_order_acquire);
    if (value)
        return value;
    zemIdValue* fresh = new zemIdValue();
    // Threads may race to create the value, and one pointer wins. On failure the exchange loads
    // the winner into `value`; the strong form never fails without a reason, so `value` is then
    // not null.
    if (m_value.compare_exchange_strong(value, fresh, std::memory_order_acq_rel))
        return fresh;
    delete fresh; // another thread made it first
    return value;
}

zemDisplayWordsSlot& zemDisplayWordsSlot::operator=(const zemDisplayWords& w)
{
    // Words that are all zero are represented by no allocation. A field added to zemDisplayWords
    // has to join this test, or setting it alone would be lost.
    const bool zero = !w.displayFormat && !w.displayWord2 && !w.fieldWidth && !w.decimals && !w.unitTextId &&
                      !w.unitTable && !w.choiceTexts && !w.unitRules;
    if (zero)
        m_words.reset();
    else if (m_words)
        *m_words = w;
    else
        m_words.reset(new zemDisplayWords(w));
    return *this;
}

wxString zemBaseIdType::GetFullName() const
{
    if (m_elementFlag)
        return wxString::Format("%s.%d", m_name.Get(), int(m_elementIndex) + 1);
    return m_name.Get();
}

zemIdType::zemIdType() : m_fields(new zemIdFields())
{
    m_held = OWN;
}

zemIdType::zemIdType(zemFCIdManager* manager) : zemIdType()
{
    m_manager = manager;
}

zemIdType::zemIdType(const zemIdType& other)
    : zemBaseIdType(other), m_fields(new zemIdFields()), m_defaultDisplay(other.m_defaultDisplay),
      m_value(other.m_value), m_parentGroupItem(other.m_parentGroupItem)
{
    // The base copy brought the source's m_held along, but this id has just allocated its own
    // description.
    m_held = OWN;
    other.CopyFieldsTo(*m_fields);
}

zemIdType& zemIdType::operator=(const zemIdType& other)
{
    if (this == &other)
        return *this;
    // m_held tells who owns this id's present description. The base assignment overwrites it, so
    // it is restored before OwnFields reads it; otherwise a description could be leaked or deleted
    // wrongly.
    const uint8_t held = m_held;
    zemBaseIdType::operator=(other);
    m_held = held;
    other.CopyFieldsTo(OwnFields());
    m_defaultDisplay = other.m_defaultDisplay;
    m_value = other.m_value;
    m_parentGroupItem = other.m_parentGroupItem;
    return *this;
}

zemIdType::~zemIdType()
{
    if (m_held == OWN)
        delete m_fields;
}

// Call this before writing to the description. An element that shares its array's gets a private
// copy first, so the change does not reach the other elements.
zemIdFields& zemIdType::OwnFields()
{
    if (SharesArrayFields())
    {
        auto* own = new zemIdFields();
        // Filled before m_fields and m_held change, because CopyFieldsTo reads both to work out
        // the element's name and offset.
        CopyFieldsTo(*own);
        m_fields = own;
        m_held = OWN;
    }
    return *m_fields;
}

void zemIdType::CopyFieldsTo(zemIdFields& out) const
{
    if (&out == m_fields)
        return;
    out = *m_fields;
    if (SharesArrayFields())
    {
        // The shared description carries the array's name and offset, so the element's own are put
        // in: for array "x", element 3 gets "x[3]" as both names.
        out.uniqueName = GetUniqueName();
        out.baseName = out.uniqueName;
        out.offset = GetOffset();
    }
}

wxString zemIdType::GetUniqueName() const
{
    if (!SharesArrayFields())
        return m_fields->uniqueName.Get();
    wxString name = m_fields->uniqueName.Get();
    char16_t suffix[8];
    wchar_t wide[8];
    const size_t length = zemElementSuffix(m_elementIndex, suffix);
    std::copy(suffix, suffix + length, wide);
    name.append(wide, length);
    return name;
}

wxString zemIdType::GetFullName() const
{
    return zemIdFormat::GetFullName(*this);
}

// A name set on the id itself wins; without one, zemIdFormat composes it.
wxString zemIdType::GetName() const
{
    const wxString own = m_name.Get();
    return own.empty() ? zemIdFormat::GetName(*this) : own;
}

zemIdType* zemIdType::CreateInstance() const
{
    // With a manager the new id comes from its allocation; without one, the caller has to take
    // ownership.
    if (m_manager)
        return m_manager->AllocateId();
    return new zemIdType();
}

void zemIdType::CopyDescriptionFrom(const zemIdType& o)
{
    // Copies what describes the id. The value and the parent group item are left untouched, unlike
    // in assignment.
    m_name = o.m_name;
    m_elementFlag = o.m_elementFlag;
    m_elementIndex = o.m_elementIndex;
    m_manager = o.m_manager;
    o.CopyFieldsTo(OwnFields());
    // A copy starts from the display words the original shows now.
    m_defaultDisplay = o.m_fields->display;
}

zemBaseIdType* zemIdType::Clone() const
{
    zemIdType* copy = CreateInstance();
    copy->CopyDescriptionFrom(*this);
    return copy;
}

uint32_t zemIdType::GetSize() const
{
    return zemFCIdManager::SizeOfType(m_fields->type);
}

zemIdReference zemIdType::GetReference() const
{
    return zemIdReference(m_fields->idNumber, m_elementIndex);
}

wxString zemIdType::GetTypeName() const
{
    return zemFCIdManager::TypeName(m_fields->type);
}

zemIdType* zemIdType::SelectElement(zemIdType* id, uint16_t element)
{
    if (!id)
        return nullptr;
    // Returns the id itself where there is nothing to switch to: number 0, not an element, already
    // the right index, or no manager. A failed lookup falls back to it too, so null comes back
    // only for null.
    if (id->m_fields->idNumber == 0 || !id->IsElement() || id->m_elementIndex == element || !id->m_manager)
        return id;
    zemIdType* found = id->m_manager->FindById(id->m_fields->idNumber, element);
    return IsEmptyId(found) ? id : found;
}

void zemIdEditType::SetElementCount(uint32_t count)
{
    OwnFields().elementCount = count;
    // A count of 0 or 1 means a single id, which GetFullName then shows without an index.
    m_elementFlag = count > 1 ? 1 : 0;
}

void zemIdEditType::SetEditBit(uint32_t bit, bool on)
{
    // `bit` is a mask, not a bit number, and may hold several bits.
    zemEditWords& edit = OwnFields().edit;
    if (on)
        edit.word[3] |= bit;
    else
        edit.word[3] &= ~bit;
}

zemGroupId::zemGroupId(const wxString& name, zemFCIdManager* manager)
{
    m_name = name;
    m_manager = manager;
}

zemGroupId::~zemGroupId()
{
    // m_owned may be shorter than m_children; children beyond its end are not owned and are left
    // alone.
    for (size_t i = m_owned.size(); i-- > 0;)
        if (m_owned[i])
            delete m_children[i];
}

zemBaseIdType* zemGroupId::Clone() const
{
    // Children are cloned recursively. The copy owns each cloned group, even where the original
    // did not own its child, since nothing else would delete it.
    zemGroupId* copy = new zemGroupId(wxString(), m_manager);
    copy->m_name = m_name;
    copy->m_elementFlag = m_elementFlag;
    copy->m_elementIndex = m_elementIndex;
    copy->ReserveChildren(m_children.size());
    // A group's copy is always a new object of its own.
    for (size_t i = 0; i < m_children.size(); ++i)
        copy->AddChild(m_children[i]->Clone(), OwnsChild(i) || m_children[i]->IsGroup());
    return copy;
}

void zemGroupId::AddChild(zemBaseIdType* child, bool owned)
{
    m_children.push_back(child);
    if (owned)
    {
        // m_owned grows only when an owned child arrives: after five unowned children it jumps to
        // six flags, the last one set. Matching the capacity of m_children keeps it from
        // reallocating more often than that vector.
        if (m_owned.capacity() < m_children.capacity())
            m_owned.reserve(m_children.capacity());
        m_owned.resize(m_children.size(), false);
        m_owned.back() = true;
    }
}

// Adds `count` ids that lie one after another in memory. m_owned is not extended, so the group
// does not own them.
void zemGroupId::AddIds(zemIdType* first, size_t count)
{
    const size_t at = m_children.size();
    m_children.resize(at + count);
    for (size_t k = 0; k < count; ++k)
        m_children[at + k] = first + k;
}

void zemGroupId::ReserveChildren(size_t count)
{
    m_children.reserve(count);
}

void zemGroupId::ShrinkChildren()
{
    // Shrinks only when less than half is in use: 8 children in room for 16 stay, 7 are moved to a
    // smaller block.
    if (m_children.size() * 2 >= m_children.capacity())
        return;
    m_children.shrink_to_fit();
    m_owned.shrink_to_fit();
}

bool zemGroupId::RemoveChild(zemBaseIdType* child)
{
    for (size_t i = m_children.size(); i-- > 0;)
    {
        if (m_children[i] != child)
            continue;
        // Read before the erase, which shifts the positions. Both vectors lose the same index, so
        // the later flags still match their children.
        const bool owned = OwnsChild(i);
        m_children.erase(m_children.begin() + long(i));
        if (i < m_owned.size())
            m_owned.erase(m_owned.begin() + long(i));
        // An owned child is destroyed here, so the caller's pointer is dead after the call.
        if (owned)
            delete child;
        return true;
    }
    return false;
}

zemIdReference::zemIdReference(const zemIdType* id)
{
    if (id)
    {
        m_idNumber = id->GetIdNumber();
        m_element = id->GetElementIndex();
    }
}

zemIdType* zemIdReference::GetId(zemFCIdManager& manager) const
{
    return manager.FindById(m_idNumber, m_element);
}

void zemIdReference::Store(uint8_t out[4]) const
{
    // High byte first on every platform: number 0x1234 with element 5 is stored as 12 34 00 05.
    // Load must read the same order.
    out[0] = uint8_t(m_idNumber >> 8);
    out[1] = uint8_t(m_idNumber);
    out[2] = uint8_t(m_element >> 8);
    out[3] = uint8_t(m_element);
}

zemIdType* zemIdReference::Load(const uint8_t in[4], zemFCIdManager& manager)
{
    // The reference takes the stored numbers even if the lookup then finds no such id.
    m_idNumber = uint16_t(in[0] << 8 | in[1]);
    m_element = uint16_t(in[2] << 8 | in[3]);
    return manager.FindById(m_idNumber, m_element);
}

zemIdReference zemIdReference::ForElement(const zemIdReference& ref, uint16_t element, zemFCIdManager& manager)
{
    if (ref.m_idNumber == 0)
        return zemIdReference(0, ref.m_element);
    if (ref.m_element == element)
        return ref;
    // The id is looked up first and then switched to the element. If that element does not exist,
    // SelectElement returns the id it was given, so the result still names an existing id.
    zemIdType* id = zemIdType::SelectElement(manager.FindById(ref.m_idNumber, ref.m_element), element);
    if (zemIdType::IsEmptyId(id))
        return ref;
    return id->GetReference();
}
