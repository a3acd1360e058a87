/*
 * Checks how menu labels written in markup end up as native wx labels, first through the bare
 * conversion function and then through a live menu. The conversion tests need no display and
 * compare strings. The GUI tests add items in several ways and check that what the menu holds
 * afterwards is a zemMenuItem with a plain label. An item passed in or created along the way may
 * be replaced, so the tests go on with the pointer the menu returns or finds by id.
 */
#include <gtest/gtest.h>
#include <wx/menu.h>

#include "common/html/zemMarkup.h"
#include "common/widgets/zemMenu.h"
#include "zemTestSupport.h"

TEST(zemMenu, MarkupLabels_BecomePlainText)
{
    struct Case
    {
        const char* markup;
        const char* plain; // UTF-8
    };
    // The degree sign's literal is split in two because C is also a hex digit: written together,
    // the escape would run on and swallow the letter.
    const Case cases[] = {
        {"Plain", "Plain"},
        {"<b>Bold</b> item", "Bold item"},
        {"&Save\tCtrl+S", "&Save\tCtrl+S"},
        {"Salt &amp; pepper", "Salt && pepper"},
        {"m<sup>3</sup>/h", "m\xC2\xB3/h"},
        {"CO<sub>2</sub>", "CO\xE2\x82\x82"},
        {"10 &deg;C &lt;x&gt; &#956; &#x3A9;", "10 \xC2\xB0"
                                               "C <x> \xCE\xBC \xCE\xA9"},
        {"<font color=\"red\">Alarm</font><br/>2", "Alarm 2"},
        // Regression: an unknown entity's "&" reached GTK as a mnemonic.
        {"&unknown; &#; &#xD800;", "&&unknown; &&#; &&#xD800;"},
        {"R&D", "R&D"},
        {"a < b", "a < b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(wxString::FromUTF8(c.plain), zemMenuLabelToPlain(c.markup));
    }
}

TEST(zemMenu, MarkupLabels_DecodeEveryEntityReportsKnow)
{
    // Regression: most Greek entities of the report markup reached the menu raw.
    size_t entities = 0;
    const zemMarkupRow* rows = zemMarkupTable();
    for (size_t i = 0; i < ZEM_MARKUP_ROWS; ++i)
    {
        const wxString markup = rows[i].markup;
        // Rows that do not begin with & are skipped, as this loop is about entities alone.
        if (!markup.StartsWith("&"))
            continue;
        ++entities;
        SCOPED_TRACE(markup);
        const wxString plain = zemMenuLabelToPlain("x " + markup + " y");
        // A literal ampersand must come out doubled, since a single & in a wx label marks the
        // mnemonic. Every other entity gives the table's own character.
        EXPECT_EQ(plain, "x " + (markup == "&amp;" ? wxString("&&") : wxString(rows[i].unicode)) + " y");
    }
    // The fixed count keeps the loop from passing on an empty or shortened table. Adding an entity
    // row to the table means raising it.
    EXPECT_EQ(entities, 59u);
    EXPECT_EQ(zemMenuLabelToPlain("&Omega;&alpha;&radic;"), wxString::FromUTF8("\xCE\xA9\xCE\xB1\xE2\x88\x9A"));
}

TEST(zemMenu, AppendedItems_ShowPlainNativeLabels)
{
    ZEM_REQUIRE_GUI();
    zemMenu menu;
    wxMenuItem* item = menu.Append(100, "<b>Read</b> &amp; &Save", "help text");
    menu.AppendSeparator();
    menu.Insert(0, 101, "<i>First</i>");
    auto* replaced = dynamic_cast<zemMenuItem*>(item);
    ASSERT_NE(nullptr, replaced);
    EXPECT_EQ("<b>Read</b> &amp; &Save", replaced->GetMarkupLabel());
    EXPECT_EQ("Read && &Save", item->GetItemLabel());
    EXPECT_EQ("Read & Save", item->GetItemLabelText());
    EXPECT_EQ("help text", item->GetHelp());

    // Inserting at 0 moves the others down: 101 is at position 0, 100 at 1 and the separator at 2.
    ASSERT_EQ(3u, menu.GetMenuItemCount());
    EXPECT_EQ(101, menu.FindItemByPosition(0)->GetId());
    EXPECT_EQ("First", menu.FindItemByPosition(0)->GetItemLabel());
    EXPECT_TRUE(dynamic_cast<zemMenuItem*>(menu.FindItemByPosition(0)));
    EXPECT_TRUE(menu.FindItemByPosition(2)->IsSeparator());

    menu.SetLabel(100, "Now <b>bold</b>");
    EXPECT_EQ("Now bold", menu.GetLabel(100));
}

TEST(zemMenu, Submenus_SurviveTheReplacement)
{
    ZEM_REQUIRE_GUI();
    zemMenu menu;
    auto* sub = new zemMenu;
    sub->Append(201, "Inner <u>one</u>");
    wxMenuItem* holder = menu.AppendSubMenu(sub, "<b>More</b>");
    ASSERT_TRUE(dynamic_cast<zemMenuItem*>(holder));
    EXPECT_EQ(sub, holder->GetSubMenu());
    EXPECT_EQ(&menu, sub->GetParent());
    EXPECT_EQ("More", holder->GetItemLabel());
    wxMenu* owner = nullptr;
    // The search starts at the outer menu and must descend into the submenu, which it reports as
    // the owner.
    wxMenuItem* inner = menu.FindItem(201, &owner);
    ASSERT_NE(nullptr, inner);
    EXPECT_EQ(sub, owner);
    EXPECT_EQ("Inner one", inner->GetItemLabel());
    // Destroying the menu destroys the submenu once (ASan checks).
}

TEST(zemMenu, ItemState_DoesNotPassButActsOnTheReplacement)
{
    ZEM_REQUIRE_GUI();
    zemMenu menu;
    auto* check = new wxMenuItem(nullptr, 300, "Check me", "", wxITEM_CHECK);
    // GTK items take state only once attached; set the stored state directly.
    check->wxMenuItemBase::Enable(false);
    check->wxMenuItemBase::Check(true);
    menu.Append(check); // `check` is deleted and replaced
    wxMenuItem* item = menu.FindItem(300);
    ASSERT_NE(nullptr, item);
    EXPECT_TRUE(item->IsCheckable());
    // The new item starts enabled and unchecked although the one passed in was disabled and
    // checked; state has to be set through the menu afterwards.
    EXPECT_TRUE(item->IsEnabled());
    EXPECT_FALSE(item->IsChecked());
    menu.Check(300, true);
    menu.Enable(300, false);
    EXPECT_TRUE(item->IsChecked());
    EXPECT_FALSE(menu.IsEnabled(300));
}
