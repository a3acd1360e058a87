/*
 * Checks the renderer cache of the tree list, the plain cell renderer and the item data that
 * carries a pointer. The cache maps a text and its boldness to a renderer up to a fixed number of
 * entries, and then reuses existing ones in a set order. The tests compare renderer addresses, as
 * these show which entry was reused. Stub renderers and a counting measure function take the place
 * of real drawing, so no display is needed.
 */
#include <gtest/gtest.h>

#include "common/widgets/zemTreeDataPtr.h"
#include "common/widgets/zemTreeListCellRenderer.h"
#include "zemStubCellRenderer.h"

TEST(zemTreeListRendererCache, ReusesEntriesInAFixedCycle)
{
    zemTreeListRendererCache cache(zemStubCellRenderer::Factory(), 3);
    auto* a = cache.Get("a", false);
    auto* b = cache.Get("b", false);
    auto* c = cache.Get("c", false);
    EXPECT_EQ(3, cache.GetEntryCount());
    EXPECT_EQ(a, cache.Get("a", false)); // a hit changes nothing

    // Most recently created first, then the one before it, then the reused in reuse order.
    const struct
    {
        const char* text;
        zemTreeListCellRenderer* expected;
    } cycle[] = {{"d", c}, {"e", b}, {"f", a}, {"g", c}, {"h", b}};
    for (const auto& step : cycle)
    {
        SCOPED_TRACE(step.text);
        EXPECT_EQ(step.expected, cache.Get(step.text, false));
        EXPECT_EQ(step.text, static_cast<zemStubCellRenderer*>(step.expected)->m_text);
        EXPECT_EQ(3, cache.GetEntryCount());
    }
    EXPECT_FALSE(cache.Contains("a", false));
    EXPECT_FALSE(cache.Contains("d", false));
    EXPECT_TRUE(cache.Contains("f", false));
    EXPECT_TRUE(cache.Contains("g", false));
    EXPECT_TRUE(cache.Contains("h", false));
}

TEST(zemTreeListRendererCache, The501stTextReusesTheMostRecentlyCreatedEntry)
{
    zemTreeListRendererCache cache(zemStubCellRenderer::Factory());
    zemTreeListCellRenderer* last = nullptr;
    for (int i = 0; i < 500; ++i)
        last = cache.Get(wxString::Format("text %d", i), false);
    EXPECT_EQ(500, cache.GetEntryCount());
    // A hit on the oldest entry must not alter the reuse order: the next new text still takes the
    // entry of "text 499".
    auto* first = cache.Get("text 0", false);
    EXPECT_EQ(last, cache.Get("text 500", false));
    EXPECT_EQ(500, cache.GetEntryCount());
    EXPECT_FALSE(cache.Contains("text 499", false));
    EXPECT_TRUE(cache.Contains("text 498", false));
    EXPECT_EQ(first, cache.Get("text 0", false));
}

TEST(zemTreeListRendererCache, BoldFormIsASeparateEntry)
{
    zemTreeListRendererCache cache(zemStubCellRenderer::Factory());
    auto* plain = static_cast<zemStubCellRenderer*>(cache.Get("Flow", false));
    auto* bold = static_cast<zemStubCellRenderer*>(cache.Get("Flow", true));
    EXPECT_NE(plain, bold);
    EXPECT_EQ(2, cache.GetEntryCount());
    EXPECT_FALSE(plain->m_bold);
    EXPECT_TRUE(bold->m_bold);
    EXPECT_EQ(" Flow", zemTreeListRendererCache::Key("Flow", false));
    EXPECT_EQ("BFlow", zemTreeListRendererCache::Key("Flow", true));
    // The key "B" + text never collides with a plain text starting with "B".
    EXPECT_NE(cache.Get("BFlow", false), static_cast<zemTreeListCellRenderer*>(bold));
}

TEST(zemPlainCellRenderer, MeasuresOncePerTextAndBoldness)
{
    int calls = 0;
    zemPlainCellRenderer r([&calls](const wxString& text, bool bold) {
        ++calls;
        // Seven pixels a character, eight when bold: "abc" measures 21 and then 24, so a size kept
        // from the wrong form would show.
        return wxSize((int)text.length() * (bold ? 8 : 7), 13);
    });
    EXPECT_EQ(wxSize(0, 0), r.GetBestSize());
    EXPECT_EQ(0, calls); // empty text is never measured
    r.SetText("abc");
    EXPECT_EQ(wxSize(21, 13), r.GetBestSize());
    // Setting the same text again must keep the measured size, so the call count stays at one.
    r.SetText("abc");
    r.GetBestSize();
    EXPECT_EQ(1, calls);
    r.SetBold(true);
    EXPECT_EQ(wxSize(24, 13), r.GetBestSize());
    EXPECT_EQ(2, calls);
    r.InvalidateSize();
    r.GetBestSize();
    EXPECT_EQ(3, calls);
}

namespace
{
struct zemCountedThing
{
    int number;
};
} // namespace

TEST(zemTreeDataPtr, CarriesPointerAndValueWithoutOwningThePointer)
{
    // The thing lives on the stack, so a data object that deleted its pointer would fail here.
    zemCountedThing thing{7};
    {
        auto* data = new zemTreeDataPtr<zemCountedThing*>(&thing, 2);
        EXPECT_EQ(&thing, data->GetPtr());
        EXPECT_EQ(2, data->GetValue());
        wxTreeItemData* base = data;
        delete base; // through the base: the thing stays
    }
    EXPECT_EQ(7, thing.number);
    zemTreeDataPtr<const unsigned short*> entry(nullptr);
    // The value is optional and reads zero when left out.
    EXPECT_EQ(0, entry.GetValue());
}
