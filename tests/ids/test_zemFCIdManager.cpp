#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/zemTextCodec.h"
#include "ids/zemFCIdManager.h"
#include "zemAllocationWatch.h"
#include "zemIdTestDictionary.h"
#include "zemTestSupport.h"

namespace
{
// Group "G" holding a and b (ids 10 and 11, strides 8 and 16), repeated `count` times.
void AddRepeatedAB(zemFCIdManager& m, zemIdRows& rows, int count)
{
    m.AddGroup("G");
    m.AddId(rows.Row(10, "a", ZEM_TYPE_DOUBLE, 100, 8));
    m.AddId(rows.Row(11, "b", ZEM_TYPE_ULONG, 200, 16));
    m.RepeatGroup(count);
}

zemGroupId* Child(zemGroupId* g, size_t i)
{
    return static_cast<zemGroupId*>(g->Children().at(i));
}

// Every field of an id, in words that do not depend on where it lives: the
// comparisons of two ways of registering the same ids read these.
std::string Fields(const zemFCIdManager& m, const zemIdType& id)
{
    std::ostringstream out;
    auto words = [&out](const zemDisplayWords& w) {
        out << w.displayFormat << "," << w.displayWord2 << "," << w.fieldWidth << "," << w.decimals << ","
            << w.unitTextId << "," << static_cast<const void*>(w.unitTable) << ","
            << static_cast<const void*>(w.choiceTexts) << "," << static_cast<const void*>(w.unitRules);
    };
    out << id.GetUniqueName().ToUTF8() << " base " << id.GetBaseName().ToUTF8() << " #" << id.GetIdNumber() << "."
        << id.GetElementIndex() << (id.IsElement() ? " element" : "") << " at " << id.GetOffset() << " of "
        << id.GetElementCount() << " type " << id.GetType() << " stride " << id.GetStride() << " text "
        << id.GetTextId() << " flags " << std::hex << id.GetFlags() << std::dec << " edit";
    for (uint32_t word : id.GetEditWords().word)
        out << " " << word;
    out << " display ";
    words(*id.GetDisplayWords());
    out << " default ";
    words(id.GetDefaultDisplayWords());
    out << " label '" << id.GetName().ToUTF8() << "' display name '" << id.GetDisplayName().ToUTF8() << "' area '"
        << id.GetDataArea().ToUTF8() << "' dimension '" << id.GetDimensionName().ToUTF8() << "'"
        << (id.GetManager() == &m ? "" : " of another dictionary");
    return out.str();
}

// What a lookup found.
std::string Found(const zemFCIdManager& m, const zemIdType* id)
{
    return id == m.GetNoneId() ? "none" : Fields(m, *id);
}

// One line per entry of the tree, in tree order: what a registration made.
void DescribeGroup(const zemFCIdManager& m, const zemGroupId& g, const std::string& indent,
                   std::vector<std::string>& out)
{
    for (const zemBaseIdType* c : g.Children())
    {
        if (c->IsGroup())
        {
            out.push_back(indent + "group " + c->GetFullName().ToStdString());
            DescribeGroup(m, static_cast<const zemGroupId&>(*c), indent + "  ", out);
            continue;
        }
        out.push_back(indent + Fields(m, static_cast<const zemIdType&>(*c)));
    }
}

std::vector<std::string> Describe(const zemFCIdManager& m)
{
    std::vector<std::string> out;
    DescribeGroup(m, *m.GetRootGroup(), "", out);
    return out;
}

// A row whose every word is set, from its number, so that a field lost on
// the way shows in Fields.
zemIdDefinition Full(zemIdDefinition d)
{
    static const uint32_t choices[] = {3001, 3002, 0};
    static const zemUnitRule rules[] = {{1, 2}, {0, 0}};
    static const uint32_t unitRow[] = {500, 501, 0};
    static const uint32_t* const units[] = {unitRow, nullptr};
    d.displayWord2 = d.idNumber + 1;
    d.fieldWidth = d.idNumber % 7 + 3;
    d.decimals = d.idNumber % 5;
    d.editWord1 = d.idNumber + 11;
    d.editWord2 = d.idNumber + 12;
    d.editWord3 = d.idNumber + 13;
    d.editWord4 = d.idNumber + 14;
    d.unitTextId = d.idNumber + 20;
    d.unitTable = units;
    d.choiceTexts = choices;
    d.unitRules = rules;
    d.flagsLow = d.idNumber | 0x100;
    d.flagsHigh = d.idNumber << 4 | 1;
    return d;
}

class FakeUnit : public zemIdTextSource
{
public:
    wxString GetTranslatedText(uint32_t id) override { return wxString::Format("built-in %u", id); }
    bool GetCustomText(uint32_t id, wxString& text) override
    {
        if (!hasTextBlock)
            return false;
        text = wxString::Format("custom %u", id);
        return true;
    }
    bool hasTextBlock = false;
};
} // namespace

TEST(zemFCIdManager, Lookups_MissGiveTheNoneId)
{
    zemIdRows rows;
    zemFCIdManager m;
    m.AddId(rows.Row(42, "id_answer", ZEM_TYPE_DOUBLE, 8, 100));
    zemIdType* none = m.GetNoneId();
    EXPECT_EQ(none->GetName(), "&lt; None &gt;");
    EXPECT_EQ(none->GetIdNumber(), 0);
    EXPECT_EQ(none->GetType(), ZEM_TYPE_ULONG);
    EXPECT_EQ(none->GetFlags(), 1u);
    EXPECT_EQ(m.GetNullId()->GetName(), "Null");
    EXPECT_EQ(m.GetNullId()->GetFlags(), 0x8000000000020000ull);
    EXPECT_TRUE(zemIdType::IsEmptyId(m.GetNullId()));

    EXPECT_EQ(m.FindById(0, 0), none);
    EXPECT_EQ(m.FindById(43, 0), none);
    EXPECT_EQ(m.FindByName("", true), none);
    EXPECT_EQ(m.FindByName("id_Answer", false), none); // case-sensitive
    EXPECT_EQ(m.GetReferenceByName("nothing", true), zemIdReference());
    EXPECT_EQ(m.GetReference(99, 1), zemIdReference());

    // An id without elements is found whatever element is asked.
    zemIdType* id = m.FindById(42, 7);
    EXPECT_EQ(id->GetUniqueName(), "id_answer");
    EXPECT_EQ(m.FindByName("id_answer", false), id);
    EXPECT_EQ(id->GetDisplayName(), "Display id_answer");
    EXPECT_EQ(id->GetDataArea(), "preset_data");
    EXPECT_EQ(id->GetManager(), &m);
    EXPECT_EQ(id->GetSize(), 8u);
    EXPECT_EQ(id->GetTypeName(), "Double");
    EXPECT_EQ(m.GetReference(42, 7), zemIdReference(42, 0));
}

TEST(zemFCIdManager, FindByName_RetriesOnlyAMissWithANameWhenAsked)
{
    static int calls;
    static wxString asked;
    calls = 0;
    zemIdRows rows;
    zemFCIdManager m;
    m.AddId(rows.Row(1161, "id_spv_density_unit"));
    m.SetNameRetry([](zemFCIdManager& mm, const wxString& name) {
        ++calls;
        asked = name;
        return mm.FindByName("id_spv_density_unit", false);
    });
    EXPECT_EQ(m.FindByName("", true), m.GetNoneId());
    EXPECT_EQ(m.FindByName("id_spv_metric_density_unit", false), m.GetNoneId());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(m.FindByName("id_spv_metric_density_unit", true)->GetIdNumber(), 1161);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(asked, "id_spv_metric_density_unit");
    m.FindByName("id_spv_density_unit", true);
    EXPECT_EQ(calls, 1);
}

TEST(zemFCIdManager, LongestFindableName_FollowsEveryWayANameIsEntered)
{
    // Each way a name reaches the map, and the longest name it makes.
    const struct
    {
        const char* what;
        void (*add)(zemFCIdManager&, zemIdRows&);
        const char* longest;
    } cases[] = {
        {"an id", [](zemFCIdManager& m, zemIdRows& r) { m.AddId(r.Row(5, "id_seven")); }, "id_seven"},
        {"an element of its own",
         [](zemFCIdManager& m, zemIdRows& r) { m.AddElementId(3, r.Row(6, "cust_a[3]", ZEM_TYPE_DOUBLE, 0, 8, 4)); },
         "cust_a[3]"},
        {"the elements of an array",
         [](zemFCIdManager& m, zemIdRows& r) { m.AddElementIds(r.Row(7, "arr", ZEM_TYPE_DOUBLE, 0, 8, 12), 12); },
         "arr[11]"},
        {"a repeated group", [](zemFCIdManager& m, zemIdRows& r) { AddRepeatedAB(m, r, 100); }, "a[99]"},
        {"a table",
         [](zemFCIdManager& m, zemIdRows& r) {
             static const zemIdDefinition row = r.Row(9, "id_from_a_table");
             const zemRegistrationStep steps[] = {{zemRegistrationOp::AddGroup, u"T", nullptr, 0},
                                                  {zemRegistrationOp::AddId, nullptr, &row, 0},
                                                  {zemRegistrationOp::EndGroup, nullptr, nullptr, 0}};
             m.RegisterTable(steps, 3);
         },
         "id_from_a_table"},
    };
    for (const auto& c : cases)
    {
        zemIdRows rows;
        zemFCIdManager m;
        m.AddId(rows.Row(1, "ab"));
        c.add(m, rows);
        const wxString longest = c.longest;
        EXPECT_EQ(m.GetLongestFindableName(false), longest.length()) << c.what;
        EXPECT_NE(m.FindByName(longest, false), m.GetNoneId()) << c.what;
        EXPECT_EQ(m.GetLongestFindableName(true), longest.length()) << c.what << ": no retry to ask";
    }

    // A retry is asked for names up to its bound, none longer.
    static size_t asked;
    asked = 0;
    zemIdRows rows;
    zemFCIdManager m;
    m.AddId(rows.Row(1, "abcd"));
    m.SetNameRetry([](zemFCIdManager& mm, const wxString& name) {
        ++asked;
        return name.StartsWith("abcd") ? mm.FindByName("abcd", false) : mm.GetNoneId();
    });
    const size_t bound = zemFCIdManager::RETRY_LENGTH_FACTOR * 4 + zemFCIdManager::RETRY_LENGTH_SLACK;
    EXPECT_EQ(m.GetLongestFindableName(true), bound);
    EXPECT_EQ(m.FindByName("abcd" + wxString('x', bound - 4), true)->GetIdNumber(), 1);
    EXPECT_EQ(asked, 1u);
    EXPECT_EQ(m.FindByName("abcd" + wxString('x', bound - 3), true), m.GetNoneId());
    EXPECT_EQ(m.FindByName("abcdx", false), m.GetNoneId());
    EXPECT_EQ(asked, 1u);
}

TEST(zemFCIdManager, RepeatGroup_MakesElementsWithNamesOffsetsAndKeys)
{
    zemIdRows rows;
    zemFCIdManager m;
    AddRepeatedAB(m, rows, 3);

    zemGroupId* root = m.GetRootGroup();
    ASSERT_EQ(root->Children().size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        zemGroupId* g = Child(root, i);
        EXPECT_EQ(g->GetFullName(), wxString::Format("G.%d", i + 1));
        ASSERT_EQ(g->Children().size(), 2u);
        zemIdType* a = static_cast<zemIdType*>(g->Children()[0]);
        zemIdType* b = static_cast<zemIdType*>(g->Children()[1]);
        EXPECT_EQ(a->GetUniqueName(), wxString::Format("a[%d]", i));
        EXPECT_EQ(b->GetUniqueName(), wxString::Format("b[%d]", i));
        EXPECT_EQ(a->GetBaseName(), "a");
        EXPECT_EQ(a->GetOffset(), 100u + 8u * i);
        EXPECT_EQ(b->GetOffset(), 200u + 16u * i);
        EXPECT_TRUE(a->IsElement());
        EXPECT_EQ(a->GetElementIndex(), i);
        EXPECT_EQ(m.FindById(10, i), a);
        EXPECT_EQ(m.FindById(11, i), b);
        EXPECT_EQ(m.FindByName(wxString::Format("b[%d]", i), false), b);
    }
    // The plain key and name stay with element 0; an element that does not exist gives it too.
    zemIdType* a0 = static_cast<zemIdType*>(Child(root, 0)->Children()[0]);
    EXPECT_EQ(m.FindByName("a", false), a0);
    EXPECT_EQ(m.FindById(10, 25), a0);
    // 2 plain ids and 2 x 2 copies.
    EXPECT_EQ(m.GetIdPoolCount(), 6u);
}

TEST(zemFCIdManager, RepeatGroup_CountOneAndZero)
{
    zemIdRows rows;
    zemFCIdManager one;
    AddRepeatedAB(one, rows, 1);
    zemIdType* a = one.FindById(10, 0);
    EXPECT_FALSE(a->IsElement());
    EXPECT_EQ(a->GetUniqueName(), "a");
    EXPECT_EQ(one.FindByName("a[0]", false), one.GetNoneId());
    EXPECT_EQ(one.GetRootGroup()->Children().size(), 1u);

    zemFCIdManager zero;
    AddRepeatedAB(zero, rows, 0);
    EXPECT_EQ(zero.FindByName("a[0]", false)->GetOffset(), 100u);
    EXPECT_EQ(zero.GetRootGroup()->Children().size(), 1u);
    EXPECT_EQ(zero.GetIdPoolCount(), 2u);
}

TEST(zemFCIdManager, RepeatGroup_CopiesNestedGroupsAndRegistersFromSteps)
{
    zemIdRows rows;
    const zemIdDefinition outer = rows.Row(20, "id_outer", ZEM_TYPE_DOUBLE, 0, 40);
    const zemIdDefinition inner = rows.Row(21, "id_inner", ZEM_TYPE_USHORT, 8, 40);
    const zemIdDefinition after = rows.Row(22, "id_after", ZEM_TYPE_DOUBLE, 500);
    const zemRegistrationStep steps[] = {
        {zemRegistrationOp::AddGroup, u"Streams", nullptr, 0},
        {zemRegistrationOp::AddGroup, u"Stream", nullptr, 0},
        {zemRegistrationOp::AddId, nullptr, &outer, 0},
        {zemRegistrationOp::AddGroup, u"Inner", nullptr, 0},
        {zemRegistrationOp::AddId, nullptr, &inner, 0},
        {zemRegistrationOp::EndGroup, nullptr, nullptr, 0},
        {zemRegistrationOp::RepeatGroup, nullptr, nullptr, 4},
        {zemRegistrationOp::AddId, nullptr, &after, 0},
        {zemRegistrationOp::EndGroup, nullptr, nullptr, 0},
        {zemRegistrationOp::FinishRegistration, nullptr, nullptr, 0},
    };
    zemFCIdManager m;
    m.Register(steps, sizeof steps / sizeof steps[0]);

    zemGroupId* streams = Child(m.GetRootGroup(), 0);
    EXPECT_EQ(streams->GetName(), "Streams");
    ASSERT_EQ(streams->Children().size(), 5u); // 4 stream groups, then id_after
    for (int i = 0; i < 4; ++i)
    {
        zemIdType* in = m.FindById(21, i);
        EXPECT_EQ(in->GetUniqueName(), wxString::Format("id_inner[%d]", i));
        EXPECT_EQ(in->GetOffset(), 8u + 40u * i);
        zemGroupId* innerGroup = Child(Child(streams, i), 1);
        EXPECT_EQ(innerGroup->Children()[0], in);
        EXPECT_EQ(innerGroup->GetFullName(), wxString::Format("Inner.%d", i + 1));
    }
    zemIdType* last = static_cast<zemIdType*>(streams->Children()[4]);
    EXPECT_EQ(last->GetUniqueName(), "id_after");
    EXPECT_FALSE(last->IsElement());
    // Later registrations open their groups under the root.
    m.AddGroup("Custom IDs");
    m.EndGroup();
    EXPECT_EQ(m.GetRootGroup()->Children().size(), 2u);
    // An unmatched close leaves the root current.
    m.EndGroup();
    m.AddGroup("Again");
    m.EndGroup();
    EXPECT_EQ(m.GetRootGroup()->Children().size(), 3u);
}

TEST(zemFCIdManager, RegisterTable_MakesWhatRegisterMakes)
{
    // A constant table's groups come from one block counted before: nested
    // repeats, counts 0 and 1, and groups after a repeat give the same tree,
    // names, offsets and keys as a registration that makes each group anew.
    zemIdRows rows;
    const zemIdDefinition flow = Full(rows.Row(30, "flow", ZEM_TYPE_DOUBLE, 0, 100));
    const zemIdDefinition path = Full(rows.Row(31, "path", ZEM_TYPE_DOUBLE, 8, 10));
    const zemIdDefinition gain = Full(rows.Row(32, "gain", ZEM_TYPE_USHORT, 16, 2));
    const zemIdDefinition once = Full(rows.Row(33, "once", ZEM_TYPE_DOUBLE, 24, 4));
    const zemIdDefinition none = Full(rows.Row(34, "none", ZEM_TYPE_DOUBLE, 32, 4));
    const zemIdDefinition last = Full(rows.Row(35, "last", ZEM_TYPE_DOUBLE, 900));
    const zemRegistrationStep steps[] = {
        {zemRegistrationOp::AddGroup, u"Streams", nullptr, 0},
        {zemRegistrationOp::AddGroup, u"Stream", nullptr, 0},
        {zemRegistrationOp::AddId, nullptr, &flow, 0},
        {zemRegistrationOp::AddGroup, u"Path", nullptr, 0},
        {zemRegistrationOp::AddId, nullptr, &path, 0},
        {zemRegistrationOp::AddGroup, u"Gains", nullptr, 0},
        {zemRegistrationOp::AddId, nullptr, &gain, 0},
        {zemRegistrationOp::EndGroup, nullptr, nullptr, 0},
        {zemRegistrationOp::RepeatGroup, nullptr, nullptr, 3},
        {zemRegistrationOp::AddGroup, u"Once", nullptr, 0},
        {zemRegistrationOp::AddId, nullptr, &once, 0},
        {zemRegistrationOp::RepeatGroup, nullptr, nullptr, 1},
        {zemRegistrationOp::AddGroup, u"None", nullptr, 0},
        {zemRegistrationOp::AddId, nullptr, &none, 0},
        {zemRegistrationOp::RepeatGroup, nullptr, nullptr, 0},
        {zemRegistrationOp::RepeatGroup, nullptr, nullptr, 2},
        {zemRegistrationOp::AddGroup, u"After", nullptr, 0},
        {zemRegistrationOp::AddId, nullptr, &last, 0},
        {zemRegistrationOp::EndGroup, nullptr, nullptr, 0},
        {zemRegistrationOp::EndGroup, nullptr, nullptr, 0},
        {zemRegistrationOp::FinishRegistration, nullptr, nullptr, 0},
    };
    const size_t count = sizeof steps / sizeof steps[0];
    zemFCIdManager plain, table;
    plain.Register(steps, count);
    table.RegisterTable(steps, count);

    const std::vector<std::string> made = Describe(table);
    EXPECT_EQ(made, Describe(plain));
    // Streams, 2 x (Stream, 3 Paths, their 3 Gains, Once, None), After.
    const auto groups = std::count_if(made.begin(), made.end(),
                                      [](const std::string& line) { return line.find("group ") != std::string::npos; });
    EXPECT_EQ(groups, 20);
    // Both take their ids from the pool in the same order: every key and
    // every name an id had finds the entry of the same place in each.
    ASSERT_EQ(table.GetIdPoolCount(), plain.GetIdPoolCount());
    auto place = [](zemFCIdManager& m, zemIdType* id) {
        return zemIdType::IsEmptyId(id) ? -1 : long(id - m.GetIdPool());
    };
    for (uint16_t number = 30; number <= 35; ++number)
        for (uint16_t element = 0; element < 4; ++element)
            EXPECT_EQ(place(table, table.FindById(number, element)), place(plain, plain.FindById(number, element)))
                << number << "." << element;
    for (size_t i = 0; i < plain.GetIdPoolCount(); ++i)
        for (const wxString& name : {plain.GetIdPool()[i].GetUniqueName(), plain.GetIdPool()[i].GetBaseName()})
            EXPECT_EQ(place(table, table.FindByName(name, false)), place(plain, plain.FindByName(name, false))) << name;
    // Names an element had before an outer repeat renamed it stay too.
    for (const char* base : {"flow", "path", "gain", "once", "none", "last"})
        for (int n = 0; n < 4; ++n)
        {
            const wxString name = wxString::Format("%s[%d]", base, n);
            EXPECT_EQ(place(table, table.FindByName(name, false)), place(plain, plain.FindByName(name, false))) << name;
        }
    // Custom ids open their groups under the root of either as before.
    table.OpenCustomIdGroup("Custom IDs");
    table.AddId(rows.Row(40, "cust"));
    table.RemoveCustomIds();
    EXPECT_EQ(table.GetRootGroup()->Children().size(), 1u);
}

TEST(zemFCIdManager, AddId_FirstOfANumberOrNameKeepsIt)
{
    zemIdRows rows;
    zemFCIdManager m;
    m.AddId(rows.Row(7, "id_first"));
    m.AddId(rows.Row(7, "id_second"));
    m.AddId(rows.Row(8, "id_first"));
    EXPECT_EQ(m.FindById(7, 0)->GetUniqueName(), "id_first");
    EXPECT_EQ(m.FindByName("id_second", false)->GetIdNumber(), 7);
    EXPECT_EQ(m.FindByName("id_first", false)->GetIdNumber(), 7);
    EXPECT_EQ(m.FindById(8, 0)->GetUniqueName(), "id_first");
    EXPECT_EQ(m.GetRootGroup()->Children().size(), 3u);
}

TEST(zemFCIdManager, AddElementId_KeysAndOffsets)
{
    zemIdRows rows;
    zemFCIdManager m;
    const zemIdDefinition e0 = rows.Row(6200, "cust_a[0]", ZEM_TYPE_DOUBLE, 100, 8, 2);
    const zemIdDefinition e1 = rows.Row(6200, "cust_a[1]", ZEM_TYPE_DOUBLE, 100, 8, 2);
    m.AddElementId(0, e0);
    m.AddElementId(1, e1);
    EXPECT_EQ(m.FindById(6200, 0)->GetOffset(), 100u);
    EXPECT_EQ(m.FindById(6200, 1)->GetOffset(), 108u);
    EXPECT_EQ(m.FindByName("cust_a[1]", false)->GetElementIndex(), 1);
    // No plain key: element 5 is not found.
    EXPECT_EQ(m.FindById(6200, 5), m.GetNoneId());
}

TEST(zemFCIdManager, ElementKeys_KeepFifteenBitsOfTheNumber)
{
    // An element key holds the element bit where the number's top bit would
    // be: a look-up of 0x8123 finds the elements of 0x0123, and the whole key
    // of a number from 0x8000 is the element 0 key of the number below.
    // Ids numbered from 0x8000 on used to be entered under those keys, so
    // one took the place of the id below it: they are found by name only.
    zemIdRows rows;
    zemFCIdManager m;
    m.AddElementIds(rows.Row(0x0123, "low", ZEM_TYPE_DOUBLE, 0, 8, 3), 3);
    m.AddId(rows.Row(0x8124, "high"));
    m.AddId(rows.Row(0x0125, "plain"));
    m.AddElementIds(rows.Row(0x8126, "upper", ZEM_TYPE_DOUBLE, 0, 8, 2), 2);
    m.AddId(rows.Row(0x0126, "below"));
    const struct
    {
        uint16_t number, element;
        const char* found;
    } cases[] = {
        {0x0123, 2, "low[2]"}, {0x8123, 2, "low[2]"}, {0x8123, 0, "low[0]"}, {0x0124, 0, "none"},
        {0x8124, 0, "none"},   {0x8124, 5, "none"},   {0x0124, 1, "none"},   {0x0125, 4, "plain"},
        {0x8125, 0, "none"},   {0x0126, 1, "below"},  {0x8126, 1, "none"},   {0x8126, 0, "none"},
    };
    for (const auto& c : cases)
    {
        const zemIdType* id = m.FindById(c.number, c.element);
        EXPECT_EQ(id == m.GetNoneId() ? wxString("none") : id->GetUniqueName(), c.found)
            << std::hex << c.number << "." << c.element;
    }
    EXPECT_EQ(m.FindByName("high", false)->GetIdNumber(), 0x8124);
    EXPECT_EQ(m.FindByName("upper[1]", false)->GetElementIndex(), 1);
}

TEST(zemFCIdManager, Registration_WarnsAboutSizes)
{
    zemIdRows rows;
    zemFCIdManager m;
    struct Case
    {
        uint32_t type, elementSize;
        std::vector<wxString> boxes;
    };
    const std::vector<Case> cases = {
        {ZEM_TYPE_DOUBLE, 8, {}},
        {ZEM_TYPE_DOUBLE, 4, {"Potential problem: x type mismatch"}},
        {ZEM_TYPE_UCHAR, 1, {"Potential problem: x size less then 2"}},
        {ZEM_TYPE_USHORT, 1, {"Potential problem: x type mismatch", "Potential problem: x size less then 2"}},
        {16,
         4,
         {"UNHANDLED TYPE - ALERT A DEV (zemFCIdManager::SizeOfType) !", "Potential problem: x type mismatch",
          "UNHANDLED TYPE - ALERT A DEV (zemFCIdManager::SizeOfType) !", "Potential problem: x size less then 2"}},
    };
    uint32_t number = 1;
    for (const Case& c : cases)
    {
        zemMessageRecorder recorder;
        zemIdDefinition d = rows.Row(number++, "x", c.type);
        d.elementSize = c.elementSize;
        m.AddId(d);
        std::vector<wxString> shown;
        for (const auto& b : recorder.Boxes())
            shown.push_back(b.message);
        EXPECT_EQ(shown, c.boxes) << "type " << c.type << " size " << c.elementSize;
    }
    // Registered all the same, with the size of its type.
    EXPECT_EQ(m.FindById(2, 0)->GetSize(), 8u);

    zemMessageRecorder recorder;
    zemIdEditType custom;
    zemIdDefinition d = rows.Row(6102, "cust_byte", ZEM_TYPE_UCHAR);
    m.InitIdType(custom, d);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].message, "Potential problem: cust_byte size less then 2");
    EXPECT_EQ(custom.GetDefaultDisplayWords().fieldWidth, 10u);
    EXPECT_EQ(m.FindById(6102, 0), m.GetNoneId());
}

TEST(zemFCIdManager, AllocateId_PoolThenOverflow)
{
    zemFCIdManager m;
    zemIdType* first = m.AllocateId();
    EXPECT_EQ(first, m.GetIdPool());
    zemIdType* last = nullptr;
    for (size_t i = 1; i < zemFCIdManager::POOL_SIZE; ++i)
        last = m.AllocateId();
    EXPECT_EQ(last, m.GetIdPool() + zemFCIdManager::POOL_SIZE - 1);
    zemIdType* extra = m.AllocateId(); // the 12,205th
    EXPECT_EQ(m.GetIdPoolCount(), 12204u);
    EXPECT_EQ(m.GetOverflowCount(), 1u);
    EXPECT_FALSE(extra >= m.GetIdPool() && extra < m.GetIdPool() + zemFCIdManager::POOL_SIZE);
}

TEST(zemFCIdManager, PseudoIds_RemoveFreesTheLastSlotOnly)
{
    zemIdRows rows;
    zemFCIdManager m;
    m.AddId(rows.Row(5, "id_real"));
    zemIdType* date = m.CreatePseudoId("Date", "log.date_time", 0x10);
    EXPECT_EQ(date->GetIdNumber(), 0);
    EXPECT_EQ(date->GetName(), "Date");
    EXPECT_EQ(date->GetFlags(), 0x10u);
    EXPECT_EQ(m.FindByName("log.date_time", false), m.GetNoneId());
    EXPECT_EQ(m.GetIdPoolCount(), 2u);

    m.RemoveId("log.date_time");
    EXPECT_EQ(m.GetIdPoolCount(), 1u);
    zemIdType* ident = m.CreatePseudoId("Ident", "log.ident", 0);
    EXPECT_EQ(ident, date);
    EXPECT_EQ(ident->GetUniqueName(), "log.ident");

    // A match further down releases nothing; registered ids are never released.
    m.CreatePseudoId("On", "alarmlog.on_time", 0);
    m.RemoveId("log.ident");
    EXPECT_EQ(m.GetIdPoolCount(), 3u);
    m.RemoveId("id_real");
    m.RemoveId("unknown");
    EXPECT_EQ(m.GetIdPoolCount(), 3u);
    EXPECT_EQ(m.FindById(5, 0)->GetUniqueName(), "id_real");
}

TEST(zemFCIdManager, PseudoIds_OverflowIdsAreDeleted)
{
    zemFCIdManager m;
    for (size_t i = 0; i < zemFCIdManager::POOL_SIZE; ++i)
        m.AllocateId();
    m.CreatePseudoId("A", "p.a", 0);
    m.CreatePseudoId("B", "p.b", 0);
    m.RemoveId("p.a");
    EXPECT_EQ(m.GetOverflowCount(), 1u);
    m.RemoveId("p.a");
    EXPECT_EQ(m.GetOverflowCount(), 1u);
}

TEST(zemFCIdManager, GetText_Layers)
{
    zemFCIdManager alone;
    EXPECT_EQ(alone.GetText(5), "[TextRef:5]");
    FakeUnit unit;
    zemFCIdManager m(&unit);
    EXPECT_EQ(m.GetText(6716), "built-in 6716");
    EXPECT_EQ(m.GetText(6717), "(cid)[TextRef:6717]");
    unit.hasTextBlock = true;
    EXPECT_EQ(m.GetText(6717), "custom 6717");
}

TEST(zemFCIdManager, Clone_DeepCopiesGroupsWithPoolIds)
{
    zemIdRows rows;
    zemFCIdManager m;
    m.AddGroup("Top");
    m.AddGroup("S1");
    m.AddId(rows.Row(1, "id_one"));
    m.AddId(rows.Row(2, "id_two"));
    m.EndGroup();
    m.AddGroup("S2");
    m.AddId(rows.Row(3, "id_three"));
    m.EndGroup();
    m.EndGroup();
    m.FindById(1, 0)->GetValue()->SetDouble(9.0);

    zemGroupId* top = Child(m.GetRootGroup(), 0);
    std::unique_ptr<zemBaseIdType> copy(top->Clone());
    EXPECT_EQ(m.GetIdPoolCount(), 6u);
    zemGroupId* c = static_cast<zemGroupId*>(copy.get());
    ASSERT_EQ(c->Children().size(), 2u);
    zemIdType* one = static_cast<zemIdType*>(Child(c, 0)->Children()[0]);
    EXPECT_NE(one, m.FindById(1, 0));
    EXPECT_EQ(one->GetUniqueName(), "id_one");
    EXPECT_EQ(one->GetIdNumber(), 1);
    EXPECT_EQ(one->GetValue()->GetDouble(), 0.0);
    EXPECT_EQ(one->GetDefaultDisplayWords().decimals, 5u);
    EXPECT_EQ(static_cast<zemIdType*>(Child(c, 1)->Children()[0])->GetUniqueName(), "id_three");
}

TEST(zemIdReference, ForElementAndStoredForm)
{
    zemIdRows rows;
    zemFCIdManager m;
    m.AddGroup("G");
    m.AddId(rows.Row(5, "id_arr", ZEM_TYPE_DOUBLE, 0, 8));
    m.RepeatGroup(4);
    m.AddId(rows.Row(9, "id_nine"));

    struct Case
    {
        zemIdReference in;
        uint16_t element;
        zemIdReference out;
    };
    const Case cases[] = {
        {{5, 0}, 3, {5, 3}}, {{5, 0}, 7, {5, 0}}, {{5, 2}, 2, {5, 2}},
        {{0, 7}, 2, {0, 7}}, {{9, 0}, 3, {9, 0}}, {{77, 1}, 3, {77, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zemIdReference::ForElement(c.in, c.element, m), c.out)
            << c.in.GetIdNumber() << "/" << c.in.GetElementIndex() << " -> " << c.element;

    zemIdReference r;
    const uint8_t bytes[4] = {0x00, 0x09, 0x00, 0x02};
    EXPECT_EQ(r.Load(bytes, m), m.FindById(9, 0));
    EXPECT_EQ(r, zemIdReference(9, 2));
    uint8_t out[4] = {};
    r.Store(out);
    EXPECT_EQ(0, memcmp(out, bytes, 4));
    const uint8_t unknown[4] = {0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(r.Load(unknown, m), m.GetNoneId());
    EXPECT_EQ(r.GetIdNumber(), 256);
    EXPECT_EQ(zemIdReference(m.FindById(5, 3)), zemIdReference(5, 3));
    EXPECT_EQ(zemIdReference(nullptr), zemIdReference());
    EXPECT_EQ(zemIdType::SelectElement(m.FindById(5, 0), 2), m.FindById(5, 2));
    EXPECT_EQ(zemIdType::SelectElement(m.FindById(9, 0), 2), m.FindById(9, 0));
}

TEST(zemIdText, TableTextsKeptByPointerOthersCopied)
{
    static const char16_t table[] = u"id_flow_rate";
    zemIdText kept;
    kept.SetTable(table);
    EXPECT_EQ(kept.TableText(), table);
    EXPECT_EQ(kept.Get(), "id_flow_rate");

    // A copy of a table text shares it; an own text is copied, not shared.
    zemIdText shared(kept);
    EXPECT_EQ(shared.TableText(), table);
    zemIdText own;
    own = wxString("id_flow_rate");
    ASSERT_NE(own.OwnText(), nullptr);
    zemIdText copy(own);
    EXPECT_NE(copy.OwnText(), own.OwnText());
    own = wxString("changed");
    EXPECT_EQ(copy.Get(), "id_flow_rate");

    // Whatever holds a text, equal characters hash and compare equal.
    const wxString lookUp("id_flow_rate");
    EXPECT_TRUE(kept.Equals(lookUp));
    EXPECT_TRUE(copy.Equals(lookUp));
    EXPECT_FALSE(kept.Equals("id_flow_Rate"));
    EXPECT_EQ(zemIdTextHash()(kept), zemIdTextHash()(zemIdText::Borrow(lookUp)));
    EXPECT_TRUE(zemIdTextEqual()(kept, copy));

    // A text with a surrogate pair is decoded into a copy of its own.
    static const char16_t wide[] = {u'a', 0xD83D, 0xDE00, 0};
    zemIdText smiley;
    smiley.SetTable(wide);
    EXPECT_EQ(smiley.TableText(), nullptr);
    EXPECT_EQ(smiley.Get(), wxString::FromUTF8("a\xF0\x9F\x98\x80"));
    EXPECT_TRUE(smiley.Equals(wxString::FromUTF8("a\xF0\x9F\x98\x80")));

    zemIdText empty;
    empty.SetTable(u"");
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.Get(), "");
}

TEST(zemFCIdManager, Values_MadeAtFirstUseAndCopiedWithTheId)
{
    zemIdRows rows;
    zemFCIdManager m;
    m.AddId(rows.Row(7, "id_seven"));
    zemIdType* id = m.FindById(7, 0);
    zemIdValue* value = id->GetValue();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(id->GetValue(), value);
    EXPECT_EQ(value->GetDouble(), 0.0);
    value->SetDouble(2.5);

    zemIdType copy(*id);
    EXPECT_NE(copy.GetValue(), value);
    EXPECT_EQ(copy.GetValue()->GetDouble(), 2.5);
    copy.GetValue()->SetDouble(4.0);
    EXPECT_EQ(value->GetDouble(), 2.5);

    // Threads asking for a new id's value at once share one value.
    zemIdType fresh;
    zemIdValue* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&fresh, &slot] { slot = fresh.GetValue(); });
    for (auto& t : threads)
        t.join();
    for (zemIdValue* v : seen)
        EXPECT_EQ(v, seen[0]);
}

TEST(zemFCIdManager, Names_KeptWhenAnElementRenamesItsId)
{
    // The base name keeps the first id; the element names find their copies,
    // also when the rows' texts are gone after registration.
    zemFCIdManager m;
    {
        zemIdRows rows;
        AddRepeatedAB(m, rows, 3);
    }
    zemIdType* a0 = m.FindByName("a[0]", false);
    EXPECT_EQ(a0->GetElementIndex(), 0);
    EXPECT_EQ(m.FindByName("a", false), a0);
    EXPECT_EQ(m.FindByName("a[2]", false)->GetUniqueName(), "a[2]");
    EXPECT_EQ(m.FindByName("a[2]", false)->GetDisplayName(), "Display a");
    EXPECT_EQ(m.FindByName("b[1]", false)->GetDimensionName(), "MAX_STREAMS");
    EXPECT_EQ(m.FindByName("a[3]", false), m.GetNoneId());
}

TEST(zemFCIdManager, Maps_KeepEveryOtherIdThroughGrowthAndRemovals)
{
    // More ids than the maps first make room for, and custom ids that reuse
    // a number, a name and an element key of the others: giving the custom
    // ids back, some of them from amid the maps' entries, and adding them
    // again leaves every other id where it was.
    constexpr uint32_t kIds = 9000;
    zemIdRows rows;
    zemFCIdManager m;
    m.AddGroup("Many");
    for (uint32_t n = 1; n <= kIds; ++n)
        m.AddId(rows.Row(n, "id_" + std::to_string(n)));
    m.EndGroup();
    m.AddGroup("Streams");
    m.AddId(rows.Row(9500, "flow", ZEM_TYPE_DOUBLE, 0, 8));
    m.RepeatGroup(3);
    zemIdType* flow[3] = {m.FindById(9500, 0), m.FindById(9500, 1), m.FindById(9500, 2)};
    ASSERT_EQ(flow[1]->GetUniqueName(), "flow[1]");

    auto othersFound = [&]() {
        size_t misses = 0;
        for (uint32_t n = 1; n <= kIds; ++n)
        {
            const wxString name = wxString::Format("id_%u", n);
            misses += m.FindById(uint16_t(n), 0)->GetUniqueName() != name;
            misses += m.FindByName(name, false)->GetIdNumber() != n;
        }
        EXPECT_EQ(misses, 0u);
        EXPECT_EQ(m.FindById(9500, 0), flow[0]);
        EXPECT_EQ(m.FindById(9500, 2), flow[2]);
        EXPECT_EQ(m.FindByName("flow", false), flow[0]);
        EXPECT_EQ(m.FindByName("flow[2]", false), flow[2]);
    };
    for (int round = 0; round < 2; ++round)
    {
        m.OpenCustomIdGroup("Custom IDs");
        m.AddId(rows.Row(7, "cust_seven"));
        m.AddId(rows.Row(9999, "id_8"));
        m.AddElementId(1, rows.Row(9500, "flow[1]", ZEM_TYPE_DOUBLE, 0, 8, 3));
        for (uint32_t n = 10000; n < 12000; ++n)
            m.AddId(rows.Row(n, "cust_" + std::to_string(n)));
        othersFound();
        EXPECT_EQ(m.FindByName("cust_seven", false)->GetIdNumber(), 7);
        EXPECT_EQ(m.FindById(9999, 0)->GetUniqueName(), "id_8");
        zemIdType* custom = m.FindById(9500, 1);
        EXPECT_NE(custom, flow[1]);
        EXPECT_EQ(m.FindByName("flow[1]", false), custom);
        EXPECT_EQ(m.FindByName("cust_11999", false)->GetIdNumber(), 11999);

        m.RemoveCustomIds();
        othersFound();
        EXPECT_EQ(m.FindByName("cust_seven", false), m.GetNoneId());
        EXPECT_EQ(m.FindById(9999, 0), m.GetNoneId());
        EXPECT_EQ(m.FindById(10000, 0), m.GetNoneId());
        EXPECT_EQ(m.FindByName("cust_11999", false), m.GetNoneId());
    }
}

TEST(zemFCIdManager, AddElementIds_FindsWhatOneElementAtATimeFinds)
{
    // Arrays registered as one block against the same arrays registered
    // element by element: an array past the pool's room, one whose names
    // the next array takes again, one with a character outside the BMP,
    // one under a built-in id's number, and a built-in id named like an
    // element. Every element is found alike by id and by name, none is
    // after the custom ids go, the others are again, and twice over.
    zemIdRows rows;
    const std::u16string wide = u"\U0001F600w";
    const wxString wideName(L"\U0001F600w");
    struct Array
    {
        uint32_t number;
        std::string name;
        uint32_t count, offset;
    };
    // The pseudo id comes after the second. The third is large enough in
    // the first round for the maps to lay out their slots again when it
    // goes, and small enough in the second for its entries to go one by one.
    Array arrays[] = {{6103, "arr", 3, 900}, {6104, "", 4, 0}, {6102, "arr", 2000, 100}, {11, "dup", 2, 8}};
    zemFCIdManager one, block;
    for (zemFCIdManager* m : {&one, &block})
    {
        // Entries taken before leave the pool room for part of the large
        // array only.
        for (size_t i = 0; i + 100 < zemFCIdManager::POOL_SIZE; ++i)
            m->AllocateId();
        m->AddGroup("Built");
        m->AddId(rows.Row(10, "keep"));
        m->AddId(rows.Row(11, "arr[3]"));
        m->EndGroup();
    }
    const size_t builtIn = one.GetIdPoolCount();
    auto compare = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(block.GetIdPoolCount(), one.GetIdPoolCount());
        EXPECT_EQ(block.GetOverflowCount(), one.GetOverflowCount());
        EXPECT_EQ(Describe(block), Describe(one));
        size_t differ = 0;
        for (const Array& a : arrays)
            for (uint32_t e = 0; e <= a.count; ++e)
            {
                const wxString name = (a.name.empty() ? wideName : wxString(a.name)) + wxString::Format("[%u]", e);
                differ += Found(block, block.FindById(uint16_t(a.number), uint16_t(e))) !=
                          Found(one, one.FindById(uint16_t(a.number), uint16_t(e)));
                differ += Found(block, block.FindByName(name, false)) != Found(one, one.FindByName(name, false));
            }
        EXPECT_EQ(differ, 0u);
        for (const char* name : {"keep", "arr[3]", "scalar", "arr"})
            EXPECT_EQ(Found(block, block.FindByName(name, false)), Found(one, one.FindByName(name, false))) << name;
    };
    for (int round = 0; round < 2; ++round)
    {
        arrays[2].count = round == 0 ? 2000 : 300;
        const size_t pool = block.GetIdPoolCount();
        for (zemFCIdManager* m : {&one, &block})
        {
            m->OpenCustomIdGroup("Custom IDs");
            m->AddGroup("Arrays");
            for (const Array& a : arrays)
            {
                // A pseudo id amid them keeps the pool entries below it taken.
                if (&a == &arrays[2])
                    m->CreatePseudoId("Date", "log.date", 0);
                zemIdDefinition row = Full(rows.Row(a.number, a.name, ZEM_TYPE_DOUBLE, a.offset, 8, a.count));
                if (a.name.empty())
                    row.uniqueName = wide.c_str();
                if (m == &block)
                {
                    m->AddElementIds(row, a.count);
                    continue;
                }
                const std::u16string base = row.uniqueName;
                for (uint32_t e = 0; e < a.count; ++e)
                {
                    const std::string index = "[" + std::to_string(e) + "]";
                    const std::u16string name = base + std::u16string(index.begin(), index.end());
                    row.uniqueName = name.c_str();
                    m->AddElementId(e, row);
                }
            }
            m->EndGroup();
            m->AddId(rows.Row(6105, "scalar"));
        }
        compare("registered");
        EXPECT_GT(block.GetOverflowCount(), arrays[2].count - 100);
        EXPECT_EQ(block.FindById(6102, 299)->GetUniqueName(), "arr[299]");
        EXPECT_EQ(block.FindByName("arr[299]", false), block.FindById(6102, 299));
        EXPECT_EQ(block.FindByName("arr[1]", false)->GetIdNumber(), 6102);
        EXPECT_EQ(block.FindByName(wideName + "[3]", false), block.FindById(6104, 3));
        EXPECT_EQ(block.FindByName("arr[3]", false)->GetIdNumber(), 6102);
        EXPECT_EQ(block.FindById(11, 1)->GetUniqueName(), "dup[1]");

        one.RemoveCustomIds();
        block.RemoveCustomIds();
        compare("removed");
        EXPECT_EQ(block.FindById(6102, 0), block.GetNoneId());
        EXPECT_EQ(block.FindByName("arr[299]", false), block.GetNoneId());
        EXPECT_EQ(block.FindById(11, 1)->GetUniqueName(), "arr[3]");
        EXPECT_EQ(block.FindByName("keep", false)->GetIdNumber(), 10);
        // The entries above the pseudo id are given back, those below it
        // stay taken.
        EXPECT_EQ(block.GetIdPoolCount(), pool + 3 + 4 + 1);
        one.RemoveId("log.date");
        block.RemoveId("log.date");
    }
    EXPECT_GT(block.GetIdPoolCount(), builtIn);
}

TEST(zemFCIdManager, CustomIds_ReRegisteredFindWhatEachElementEnteredAloneFinds)
{
    // Custom ids registered, taken out and registered again in rounds that
    // overlap the earlier ones (same names and numbers, other sizes), in a
    // dictionary whose arrays come as one block against one whose elements
    // come one at a time. Every lookup by name and by (id, element) finds
    // alike, the built-in ids stay findable, and nothing of a round is found
    // after it.
    struct Custom
    {
        uint32_t number;
        const char* name;
        uint32_t count; // 0: a scalar
    };
    // Arrays sharing a number (a later shorter one hides part of an earlier
    // one), a scalar named like an element inside an array and one past it,
    // arrays under a built-in array's number with its name and another, a
    // built-in name "tail[1]" that an array's element takes, numbers that
    // differ in their top bit only (element keys hold 15 bits of a number,
    // and a whole key from 0x8000 is an element key), and a round of many
    // scalars.
    const std::vector<std::vector<Custom>> rounds = {
        {{6102, "s", 0},
         {6103, "arr", 5},
         {6103, "arr2", 3},
         {6104, "big", 300},
         {6105, "arr[7]", 0},
         {6106, "arr[2]", 0},
         {6107, "arr", 2}},
        {{6103, "arr", 2},
         {6104, "big", 10},
         {6102, "s", 4},
         {6108, "arr[1]", 0},
         {6109, "tail", 3},
         {300, "other", 2}},
        {{300, "flow", 2},
         {6110, "x", 1},
         {6111, "", 2},
         {6112, "y", 0},
         {6112, "y", 6},
         {6200, "low", 3},
         {6200 + 0x8000, "high", 0},
         {6201 + 0x8000, "upper", 2},
         {6201, "lower", 3}},
        {},
        {{6103, "arr", 40}, {6120, "many", 0}},
    };
    constexpr uint32_t kBuiltIn = 200;
    zemIdRows rows;
    zemFCIdManager block, one;
    for (zemFCIdManager* m : {&block, &one})
    {
        m->AddGroup("Built");
        for (uint32_t n = 1; n <= kBuiltIn; ++n)
            m->AddId(rows.Row(n, "id_" + std::to_string(n)));
        m->AddId(rows.Row(kBuiltIn + 1, "tail[1]"));
        m->EndGroup();
        m->AddGroup("Streams");
        m->AddId(rows.Row(300, "flow", ZEM_TYPE_DOUBLE, 0, 8));
        m->RepeatGroup(3);
    }
    // Every name and key a round could have made, before and after it.
    std::vector<std::pair<uint32_t, std::string>> keys;
    for (const auto& round : rounds)
        for (const Custom& c : round)
            for (uint32_t e = 0; e <= std::max(c.count, 8u); ++e)
                keys.emplace_back(c.number, std::string(c.name) + "[" + std::to_string(e) + "]");
    for (uint32_t n : {1u, 300u, kBuiltIn, kBuiltIn + 1})
        keys.emplace_back(n, "id_" + std::to_string(n));
    for (const char* name : {"s", "arr", "big", "tail", "tail[1]", "flow", "flow[1]", "flow[2]", "y", "many_7"})
        keys.emplace_back(0, name);
    auto compare = [&](const std::string& when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(Describe(block), Describe(one));
        size_t differ = 0;
        for (const auto& [number, name] : keys)
        {
            for (uint32_t e = 0; e <= 8 && number; ++e)
                differ += Found(block, block.FindById(uint16_t(number), uint16_t(e))) !=
                          Found(one, one.FindById(uint16_t(number), uint16_t(e)));
            differ += Found(block, block.FindByName(name, false)) != Found(one, one.FindByName(name, false));
        }
        EXPECT_EQ(differ, 0u);
    };
    auto builtInsFound = [&](zemFCIdManager& m) {
        size_t misses = 0;
        for (uint32_t n = 1; n <= kBuiltIn; ++n)
        {
            const std::string name = "id_" + std::to_string(n);
            misses += m.FindById(uint16_t(n), 0)->GetUniqueName() != name;
            misses += m.FindByName(name, false)->GetIdNumber() != n;
        }
        return misses;
    };
    for (size_t r = 0; r < rounds.size(); ++r)
    {
        const size_t pool = block.GetIdPoolCount();
        for (zemFCIdManager* m : {&block, &one})
        {
            m->OpenCustomIdGroup("Custom IDs");
            for (const Custom& c : rounds[r])
            {
                if (c.count == 0 && std::string(c.name) == "many")
                {
                    // Enough scalars for the maps to drop them in one pass.
                    for (uint32_t i = 0; i < 100; ++i)
                        m->AddId(rows.Row(c.number + i, "many_" + std::to_string(i)));
                    continue;
                }
                if (c.count == 0)
                {
                    m->AddId(rows.Row(c.number, c.name));
                    continue;
                }
                zemIdDefinition row = Full(rows.Row(c.number, c.name, ZEM_TYPE_DOUBLE, 64, 8, c.count));
                if (m == &block)
                {
                    m->AddElementIds(row, c.count);
                    continue;
                }
                for (uint32_t e = 0; e < c.count; ++e)
                {
                    row.uniqueName = rows.Keep(std::string(c.name) + "[" + std::to_string(e) + "]");
                    m->AddElementId(e, row);
                }
            }
            m->EndGroup();
        }
        const std::string round = "round " + std::to_string(r);
        compare(round + " registered");
        EXPECT_EQ(builtInsFound(block), 0u);
        EXPECT_EQ(block.GetIdPoolCount(), one.GetIdPoolCount());
        block.RemoveCustomIds();
        one.RemoveCustomIds();
        compare(round + " removed");
        EXPECT_EQ(builtInsFound(block), 0u);
        EXPECT_EQ(block.GetIdPoolCount(), pool);
        for (const Custom& c : rounds[r])
            if (c.number > 6000)
                EXPECT_EQ(block.FindById(uint16_t(c.number), 0), block.GetNoneId()) << round << " " << c.name;
    }
    // What the rounds pin beside the comparison, in the block dictionary.
    block.OpenCustomIdGroup("Custom IDs");
    block.AddElementIds(rows.Row(6103, "arr", ZEM_TYPE_DOUBLE, 64, 8, 5), 5);
    block.AddElementIds(rows.Row(6103, "arr2", ZEM_TYPE_DOUBLE, 64, 8, 3), 3);
    block.AddId(rows.Row(6106, "arr[2]"));
    block.AddId(rows.Row(6105, "arr[7]"));
    block.AddElementIds(rows.Row(6109, "tail", ZEM_TYPE_DOUBLE, 64, 8, 3), 3);
    block.EndGroup();
    EXPECT_EQ(block.FindById(6103, 1)->GetUniqueName(), "arr2[1]");
    EXPECT_EQ(block.FindById(6103, 4)->GetUniqueName(), "arr[4]");
    EXPECT_EQ(block.FindById(6103, 4)->GetOffset(), 64u + 4 * 8);
    EXPECT_EQ(block.FindById(6103, 5), block.GetNoneId());
    EXPECT_EQ(block.FindByName("arr[2]", false)->GetIdNumber(), 6103) << "an element keeps its name from a scalar";
    EXPECT_EQ(block.FindByName("arr[7]", false)->GetIdNumber(), 6105);
    EXPECT_EQ(block.FindByName("arr[02]", false), block.GetNoneId());
    EXPECT_EQ(block.FindById(6106, 0)->GetUniqueName(), "arr[2]");
    EXPECT_EQ(block.FindByName("tail[1]", false)->GetIdNumber(), 6109);
    EXPECT_EQ(block.FindByName("flow[2]", false)->GetIdNumber(), 300);
    EXPECT_EQ(zemIdType::SelectElement(block.FindById(6103, 0), 4), block.FindById(6103, 4));
    block.RemoveCustomIds();
    EXPECT_EQ(block.FindByName("arr[0]", false), block.GetNoneId());
    EXPECT_EQ(block.FindById(6103, 0), block.GetNoneId());
    EXPECT_EQ(block.FindByName("id_7", false)->GetIdNumber(), 7);
}

TEST(zemFCIdManager, RemoveCustomIds_ManyGroupsOfFewIdsAllGo)
{
    // The custom group holds more groups than the dictionary holds ids, so
    // the leaving ids are counted before they are collected.
    zemIdRows rows;
    zemFCIdManager m;
    m.OpenCustomIdGroup("Custom IDs");
    for (int g = 0; g < 40; ++g)
    {
        m.AddGroup(wxString::Format("g%d", g));
        if (g % 10 == 9)
        {
            m.AddGroup("inner");
            m.AddId(rows.Row(uint32_t(6200 + g), "id_" + std::to_string(g)));
            m.EndGroup();
        }
        m.EndGroup();
    }
    m.AddElementIds(rows.Row(6300, "arr", ZEM_TYPE_DOUBLE, 0, 8, 2), 2);
    ASSERT_EQ(m.GetIdPoolCount(), 6u);
    EXPECT_EQ(m.FindByName("id_19", false)->GetIdNumber(), 6219);
    m.RemoveCustomIds();
    EXPECT_EQ(m.GetIdPoolCount(), 0u);
    EXPECT_EQ(m.FindByName("id_19", false), m.GetNoneId());
    EXPECT_EQ(m.FindById(6300, 1), m.GetNoneId());
    EXPECT_TRUE(m.GetRootGroup()->Children().empty());
}

TEST(zemFCIdManager, LargestCustomArray_FitsTheBudgetOfTheBlockThatNamesIt)
{
    // Each element used to hold a record of its own (192 bytes) and its
    // name (96 bytes for a name of 40 characters): 65,535 of them passed the
    // budget of the 154-byte entry that names them.
    ZEM_REQUIRE_ALLOCATION_WATCH();
    constexpr uint32_t kElements = 65535; // the most one entry may claim
    const std::string base(40, 'w');      // the longest name an entry holds
    const size_t budget = zemAllocationWatch::Budget(154);
    zemIdRows rows;
    const zemIdDefinition row = Full(rows.Row(6102, base, ZEM_TYPE_USHORT, 96, 2, kElements));
    zemFCIdManager m;
    m.RegisterBuiltInIds();
    auto registerArray = [&] {
        m.OpenCustomIdGroup("Custom IDs");
        m.AddElementIds(row, kElements);
        m.EndGroup();
    };
    // The first registration makes the maps' room, later ones find it.
    const size_t first = zemAllocationWatch::Peak(registerArray);
    m.RemoveCustomIds();
    const size_t again = zemAllocationWatch::Peak(registerArray);
    EXPECT_LT(first, budget * 3 / 4) << "first registration";
    EXPECT_LT(again, budget / 2) << "registration after another";

    const zemIdType* last = m.FindById(6102, kElements - 1);
    EXPECT_EQ(last->GetUniqueName(), base + "[65534]");
    EXPECT_EQ(last->GetBaseName(), base + "[65534]");
    EXPECT_EQ(last->GetOffset(), 96u + 2 * (kElements - 1));
    EXPECT_EQ(m.FindByName(base + "[65534]", false), last);
    EXPECT_EQ(m.FindByName(base + "[7]", false), m.FindById(6102, 7));
    EXPECT_EQ(m.GetCustomIdGroup()->Children().size(), kElements);
    // Taking the array out gives its elements back.
    EXPECT_LT(zemAllocationWatch::Kept([&] { m.RemoveCustomIds(); }), -int64_t(kElements) * 64);
    EXPECT_EQ(m.FindByName(base + "[7]", false), m.GetNoneId());
}

TEST(zemFCIdManager, AddElementIds_CopiesOfAnElementKeepItsFieldsAfterTheArrayGoes)
{
    // An element shares its array's description: a copy takes the fields
    // the element shows, its name and offset included, and keeps them once
    // the custom ids and their descriptions are gone.
    zemIdRows rows;
    zemFCIdManager m;
    m.OpenCustomIdGroup("Custom IDs");
    m.AddElementIds(Full(rows.Row(6102, "arr", ZEM_TYPE_DOUBLE, 64, 8, 12)), 12);
    m.EndGroup();
    const zemIdType* element = m.FindById(6102, 11);
    const std::string shown = Fields(m, *element);
    // A clone of a dictionary's id is one of its pool entries.
    const auto* clone = static_cast<const zemIdType*>(element->Clone());
    const zemIdType copy(*element);
    zemIdType assigned;
    assigned = *element;
    const zemDisplayWords display = *element->GetDisplayWords();
    m.RemoveCustomIds();
    EXPECT_EQ(Fields(m, copy), shown);
    EXPECT_EQ(Fields(m, assigned), shown);
    // A clone starts from the display words its original shows.
    EXPECT_EQ(clone->GetDefaultDisplayWords().decimals, display.decimals);
    for (const zemIdType* kept : {clone, &copy, static_cast<const zemIdType*>(&assigned)})
    {
        EXPECT_EQ(kept->GetUniqueName(), "arr[11]");
        EXPECT_EQ(kept->GetBaseName(), "arr[11]");
        EXPECT_EQ(kept->GetOffset(), 64u + 11 * 8);
        EXPECT_EQ(kept->GetDisplayName(), "Display arr");
        EXPECT_EQ(kept->GetEditWords().word[3], 6102u + 14);
    }
}

TEST(zemFCIdManager, Registration_KeepsCopiesOfTheRowsTexts)
{
    // A setup's rows are made one at a time and gone once registered: the
    // dictionary keeps copies of their texts (plain ones, one with a
    // surrogate pair, empty ones) and names a repeated group's elements
    // from them. A copy of a custom id keeps its texts once the custom ids
    // are gone.
    const wxString smiley = wxString::FromUTF8("smile_\xF0\x9F\x98\x80");
    zemFCIdManager m;
    auto add = [&m](uint32_t number, const wxString& name, uint32_t stride, bool blank) {
        zemIdRows rows; // its texts go at the end of the call
        zemIdDefinition row = rows.Row(number, "unused", ZEM_TYPE_DOUBLE, 100, stride);
        row.uniqueName = rows.Keep(std::string(name.ToUTF8()));
        const std::u16string unique = zemToUtf16(name);
        if (!name.IsAscii())
            row.uniqueName = unique.c_str();
        row.displayName = blank ? u"" : rows.Keep("Display " + std::string(name.ToUTF8()));
        if (blank)
            row.dataArea = nullptr;
        std::vector<zemRegistrationStep> steps = {{zemRegistrationOp::AddId, nullptr, &row, 0}};
        m.Register(steps.data(), steps.size());
    };
    m.AddGroup("Plain");
    add(20, "flow", 0, false);
    add(21, smiley, 0, false);
    add(22, "blank", 0, true);
    m.EndGroup();
    m.AddGroup("Streams");
    add(30, "rate", 8, false);
    m.RepeatGroup(3);
    m.OpenCustomIdGroup("Custom IDs");
    add(6102, "custom", 0, false);
    m.EndGroup();
    const zemIdType copy(*m.FindByName("custom", false));
    m.RemoveCustomIds();

    const zemIdType* flow = m.FindByName("flow", false);
    EXPECT_EQ(flow->GetIdNumber(), 20);
    EXPECT_EQ(flow->GetDisplayName(), "Display flow");
    EXPECT_EQ(flow->GetDataArea(), "preset_data");
    EXPECT_EQ(flow->GetDimensionName(), "1");
    EXPECT_EQ(m.FindById(21, 0)->GetUniqueName(), smiley);
    EXPECT_EQ(m.FindByName(smiley, false)->GetIdNumber(), 21);
    EXPECT_EQ(m.FindById(22, 0)->GetDisplayName(), "");
    EXPECT_EQ(m.FindById(22, 0)->GetDataArea(), "");
    for (uint16_t e = 0; e < 3; ++e)
    {
        const zemIdType* element = m.FindById(30, e);
        EXPECT_EQ(element->GetUniqueName(), wxString::Format("rate[%u]", unsigned(e)));
        EXPECT_EQ(element->GetBaseName(), "rate");
        EXPECT_EQ(element->GetDisplayName(), "Display rate");
        EXPECT_EQ(element->GetOffset(), 100u + 8u * e);
        EXPECT_EQ(m.FindByName(element->GetUniqueName(), false), element);
    }
    EXPECT_EQ(copy.GetUniqueName(), "custom");
    EXPECT_EQ(copy.GetDisplayName(), "Display custom");
    EXPECT_EQ(copy.GetDataArea(), "preset_data");
}
