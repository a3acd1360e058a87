/*
 * Checks how a page behaves when it is read-only, editable or printing, using a small page with
 * one button. Each test builds a unit and a class record, creates the page's window inside the
 * test frame and then its controls, and changes the page's state around those steps. The results
 * are read from the live widgets: sizer items, rectangles after a layout, and whether text fields
 * are editable. Every test needs a GUI and ends its pages with DestroyPage.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "zemPageTestSupport.h"

namespace
{
// A page with one button laid out by its own sizer.
class ButtonPage : public zemBasePage
{
public:
    void CreateControls() override
    {
        button = new wxButton(this, wxID_ANY, "b");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(button, 1, wxEXPAND);
        SetSizer(sizer);
    }
    wxButton* button = nullptr;
};
} // namespace

TEST(zemBasePage, SetReadOnly_BannerAboveTheContent)
{
    ZEM_REQUIRE_GUI();
    zemPageTestUnit t;
    zemTestRecord record(5, "zemDateTimePage");
    auto* page = new ButtonPage();
    wxSizer* content = nullptr;
    page->SetUnit(t.unit);
    page->SetClassInfo(record.info);
    // The window must exist before CreateControls, which passes the page as the button's parent.
    page->CreatePageWindow(t.frame);
    page->CreateControls();
    // Taken before SetReadOnly, which puts a new outer sizer on the page and nests this one in it
    // as the second item, below the banner.
    content = page->GetSizer();
    page->SetReadOnly(true);
    EXPECT_TRUE(page->IsReadOnly());

    wxStaticText* banner = page->GetReadOnlyBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->GetLabel(), "This page is readonly, any changes made will be ignored!");
    EXPECT_EQ(banner->GetBackgroundColour(), wxColour(255, 0, 0));
    EXPECT_EQ(banner->GetForegroundColour(), wxColour(255, 255, 255));
    EXPECT_EQ(banner->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    wxSizer* outer = page->GetSizer();
    ASSERT_EQ(outer->GetItemCount(), 2u);
    EXPECT_EQ(outer->GetItem(size_t(0))->GetWindow(), banner);
    EXPECT_EQ(outer->GetItem(size_t(1))->GetSizer(), content);

    // Rectangles mean something only after a layout at a real size. The button has proportion 1
    // and takes the height the banner leaves.
    page->SetSize(400, 300);
    page->Layout();
    EXPECT_LT(banner->GetRect().GetBottom(), page->button->GetRect().GetTop());
    EXPECT_GT(page->button->GetSize().y, banner->GetSize().y);

    // The help topic is the record's class name with ".htm" added.
    page->ShowHelp();
    ASSERT_EQ(t.host.help.size(), 1u);
    EXPECT_EQ(t.host.help[0], "zemDateTimePage.htm");
    // Without a page tree of its own a page answers nothing.
    EXPECT_EQ(page->FindPageInfo(5), nullptr);
    EXPECT_TRUE(page->GetPageInfos().empty());
    page->DestroyPage();
}

// Regression: a read-only page's fields took typing under its red banner.
TEST(zemBasePage, SetReadOnly_TextFieldsTakeNoTypingAlsoThoseMadeLater)
{
    ZEM_REQUIRE_GUI();
    zemPageTestUnit t;
    zemTestRecord record(5, "zemDateTimePage");
    auto* page = new ButtonPage();
    page->SetUnit(t.unit);
    page->SetClassInfo(record.info);
    page->CreatePageWindow(t.frame);
    page->CreateControls();
    auto* field = new wxTextCtrl(page, wxID_ANY, "1");
    auto* shown = new wxTextCtrl(page, wxID_ANY, "2", wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    auto* inner = new wxPanel(page);
    // Sits one level deeper, so locking only the page's direct children would miss it.
    auto* nested = new wxTextCtrl(inner, wxID_ANY, "3", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    auto* choice = new wxComboBox(page, wxID_ANY, "a", wxDefaultPosition, wxDefaultSize, 0, nullptr);
    page->SetReadOnly(true);
    t.frame->Show();
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
    EXPECT_FALSE(field->IsEditable());
    EXPECT_FALSE(nested->IsEditable());
    EXPECT_FALSE(shown->IsEditable());
    EXPECT_TRUE(choice->IsEditable()) << "a choice is chosen, not typed";
    // A panel made after the page went read-only (a tab, a type window).
    auto* later = new wxPanel(page);
    // SetReadOnly is not called again: only the events handled below come between making this
    // field and finding it locked.
    auto* lateField = new wxTextCtrl(later, wxID_ANY, "4");
    later->Show();
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true);
    EXPECT_FALSE(lateField->IsEditable());
    // The lock stops the user's typing, while setting the value from code still works.
    lateField->ChangeValue("5");
    EXPECT_EQ(lateField->GetValue(), "5") << "the page still shows what it loads";

    // Editable again: the fields it locked take typing, a display field stays as it was.
    page->SetReadOnly(false);
    EXPECT_TRUE(field->IsEditable());
    EXPECT_TRUE(nested->IsEditable());
    EXPECT_TRUE(lateField->IsEditable());
    EXPECT_FALSE(shown->IsEditable());
    page->DestroyPage();
}

TEST(zemBasePage, Lifecycle_NoBannerWhenEditableAndNoLayoutWhilePrinting)
{
    ZEM_REQUIRE_GUI();
    zemPageTestUnit t;
    zemTestRecord record(5);
    auto* page = new ButtonPage();
    // Called once before the window exists and again after the controls do; neither call may make
    // a banner.
    page->SetReadOnly(false);
    page->CreatePageWindow(t.frame);
    page->CreateControls();
    page->SetReadOnly(false);
    EXPECT_EQ(page->GetReadOnlyBanner(), nullptr);
    page->DestroyPage();

    auto* printing = new ButtonPage();
    printing->SetPrinting();
    printing->CreatePageWindow(t.frame);
    printing->CreateControls();
    // If the sizer ran at 500 by 400, the expanding button would grow, so an unchanged size shows
    // that neither the resize event nor the explicit Layout call moved anything.
    const wxSize before = printing->button->GetSize();
    printing->SetSize(500, 400);
    wxYield();
    EXPECT_FALSE(printing->Layout());
    EXPECT_EQ(printing->button->GetSize(), before);
    EXPECT_TRUE(printing->IsPrinting());
    printing->DestroyPage();
}
