/*
 * Tests how a unit type keeps its registered versions, each with the creator that serves it.
 * FindCreator picks a creator for a version number, while ListVersions and SelectFileVersion work
 * on records copied into the caller's array. The two searches settle ties differently: FindCreator
 * takes the last compatible version, SelectFileVersion the first. The type owns its creators and
 * releases them when it is destroyed, which a counter shows.
 */
#include <memory>

#include <gtest/gtest.h>

#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"
#include "zemStubConnectionMethod.h"

namespace
{
// Counts its releases in a counter that outlives it.
class CountingCreator : public zemStubCreator
{
public:
    // The counter is only borrowed, so each test declares it before the type: locals are destroyed
    // in reverse order, and the type still counts into it on its way out.
    explicit CountingCreator(int* releases) : m_releases(releases) {}
    void Release() override
    {
        ++*m_releases;
        delete this;
    }

private:
    int* m_releases;
};

// Owns the records in it and deletes them at the end of the test. The array holds void pointers,
// so the cast is needed for a proper delete.
struct VersionArray
{
    wxArrayPtrVoid items;
    ~VersionArray()
    {
        for (void* p : items)
            delete static_cast<zemUnitVersion*>(p);
    }
    zemUnitVersion* at(size_t i) { return static_cast<zemUnitVersion*>(items[i]); }
};
} // namespace

TEST(zemUnitType, Construction_KeepsNamesAndId)
{
    zemUnitType type("VELTRANOX T36", "zemFlowComputer", 0xA512);
    EXPECT_EQ(type.GetName(), "VELTRANOX T36");
    EXPECT_EQ(type.GetClassName(), "zemFlowComputer");
    EXPECT_EQ(type.GetProductId(), 0xA512);
    VersionArray list;
    EXPECT_EQ(type.ListVersions(list.items), 0);
}

TEST(zemUnitType, FindCreator_ExactThenLastCompatibleThenFirst)
{
    int releases = 0;
    zemUnitType type("T", "zemT", 1);
    // Kept as plain pointers for comparison only. Once passed to AddVersion they belong to the
    // type.
    zemUnitCreator* c1 = new CountingCreator(&releases);
    zemUnitCreator* c2 = new CountingCreator(&releases);
    zemUnitCreator* c3 = new CountingCreator(&releases);
    type.AddVersion("1.0.0.1", zemVersionNumber(0x01000001), c1);
    type.AddVersion("1.0.0.2", zemVersionNumber(0x01000002), c2);
    type.AddVersion("2.0.0.0", zemVersionNumber(0x02000000), c3);

    struct Case
    {
        uint32_t version;
        bool fallback;
        zemUnitCreator* expected;
    } cases[] = {
        {0x01000007, false, c2}, // between registered versions: the last compatible one
        {0x01000001, false, c1}, // exact wins over the later compatible 1.0.0.2
        {0x01000002, true, c2},       {0x02000005, false, c3},
        {0x01000100, false, nullptr}, {0x01000100, true, c1}, // no match: the first registered
        {0x00000000, true, c1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(type.FindCreator(zemVersionNumber(c.version), c.fallback), c.expected)
            << std::hex << c.version << " fallback " << c.fallback;

    // Without any version there is no first one to fall back to, so the answer is null even with
    // the fallback on.
    zemUnitType empty("E", "zemE", 2);
    EXPECT_EQ(empty.FindCreator(zemVersionNumber(0x01000001), true), nullptr);
    // Looking up a creator does not hand it over or use it up.
    EXPECT_EQ(releases, 0);
}

TEST(zemUnitType, ListVersions_AppendsOwnedCopies)
{
    int releases = 0;
    zemUnitType type("T", "zemT", 1);
    zemUnitCreator* c1 = new CountingCreator(&releases);
    zemUnitCreator* c2 = new CountingCreator(&releases);
    type.AddVersion("Version 1", zemVersionNumber(0x01000001), c1);
    type.AddVersion("Version 2", zemVersionNumber(0x01000002), c2);

    VersionArray list;
    // Stands for an entry already in the array. It must stay in front, and the returned count of 2
    // leaves it out.
    zemUnitVersion* foreign = new zemUnitVersion;
    list.items.Add(foreign);
    EXPECT_EQ(type.ListVersions(list.items), 2);
    ASSERT_EQ(list.items.GetCount(), 3u);
    EXPECT_EQ(list.at(0), foreign);
    EXPECT_EQ(list.at(1)->name, "Version 1");
    EXPECT_EQ(list.at(1)->version, 0x01000001u);
    EXPECT_EQ(list.at(1)->unitType, &type);
    // The record is copied but the creator is not: the copy points to the one the type owns.
    EXPECT_EQ(list.at(1)->creator, c1);
    EXPECT_FALSE(list.at(1)->selected);
    EXPECT_EQ(list.at(2)->name, "Version 2");
    EXPECT_EQ(list.at(2)->creator, c2);

    // The copies are the caller's: changing one leaves the type's record alone.
    list.at(1)->selected = true;
    VersionArray again;
    type.ListVersions(again.items);
    EXPECT_FALSE(again.at(0)->selected);
    EXPECT_NE(again.at(0), list.at(1));
}

TEST(zemUnitType, SelectFileVersion_ExactElseCompatibleNearestTheFront)
{
    int releases = 0;
    zemUnitType type("T", "zemT", 1);
    type.AddVersion("a", zemVersionNumber(0x01000001), new CountingCreator(&releases));
    type.AddVersion("b", zemVersionNumber(0x01000002), new CountingCreator(&releases));

    struct Case
    {
        uint32_t fileVersion;
        int marked; // index into the listed versions, -1 for none
    } cases[] = {
        {0x01000007, 0}, // unlike FindCreator, the one nearest the front
        {0x01000002, 1},
        {0x01000001, 0},
        {0x01000100, -1},
    };
    for (const Case& c : cases)
    {
        // A fresh list for each case, because the choice is marked in the records and would carry
        // over into the next.
        VersionArray list;
        type.ListVersions(list.items);
        zemUnitVersion* chosen = zemUnitType::SelectFileVersion(list.items, zemVersionNumber(c.fileVersion));
        for (size_t i = 0; i < list.items.GetCount(); ++i)
            EXPECT_EQ(list.at(i)->selected, static_cast<int>(i) == c.marked)
                << std::hex << c.fileVersion << " entry " << i;
        // The returned record is the marked one itself, or null when nothing matches, and then no
        // entry is marked.
        EXPECT_EQ(chosen, c.marked < 0 ? nullptr : list.at(c.marked));
    }

    // The walk covers the whole array, entries of earlier types included.
    VersionArray list;
    // 0x01000009 is compatible with the wanted 0x01000007 and stands before the type's own two
    // versions, so it wins although the type did not list it.
    zemUnitVersion* earlier = new zemUnitVersion;
    earlier->version = zemVersionNumber(0x01000009);
    list.items.Add(earlier);
    type.ListVersions(list.items);
    EXPECT_EQ(zemUnitType::SelectFileVersion(list.items, zemVersionNumber(0x01000007)), earlier);
    EXPECT_TRUE(earlier->selected);
    EXPECT_FALSE(list.at(1)->selected);
    EXPECT_FALSE(list.at(2)->selected);
}

TEST(zemUnitType, Destructor_ReleasesEveryCreatorOnce)
{
    int releases = 0;
    zemUnitType* type = new zemUnitType("T", "zemT", 1);
    type->AddVersion("a", zemVersionNumber(0x01000001), new CountingCreator(&releases));
    type->AddVersion("b", zemVersionNumber(0x01000002), new CountingCreator(&releases));
    type->AddVersion("c", zemVersionNumber(0x01000003), new CountingCreator(&releases));
    // The copies are still alive when the type is deleted. A count of 3 then shows that each
    // creator was released once, by the type, and that the copies hold no share in them.
    VersionArray copies;
    type->ListVersions(copies.items);
    zemUnitType::Delete(type);
    EXPECT_EQ(releases, 3);
    // Null is accepted and does nothing.
    zemUnitType::Delete(nullptr);
}
