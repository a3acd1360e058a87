/*
 * Checks the page that edits the unit's name, kept in m_unitName of the setup's NAME block. The
 * tests host the page, change its text field and follow the name through Validate() and Store()
 * into the block, and into the printed report. Others cover a setup without the block, the typing
 * limit of 31 characters, and Import(), which copies the name between the setups of two pages.
 */
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "pages/general/zemUnitIdentificationPage.h"
#include "pages/zemPageSupport.h"
#include "setup/zemUnitNameBlock.h"
#include "zemGeneralPagesFixture.h"

namespace
{
class zemUnitIdentificationPageTest : public zemGeneralPagesFixture
{
protected:
    zemUnitIdentificationPage* Open()
    {
        return Host<zemUnitIdentificationPage>(50, "zemUnitIdentificationPage", "Unit Identification");
    }
};

TEST_F(zemUnitIdentificationPageTest, Page_ShowsTheDefaultNameAndStoresTheEditedOne)
{
    auto* page = Open();
    EXPECT_EQ(page->GetNameField()->GetValue(), "VELTRANOX T36");
    page->GetNameField()->ChangeValue("Station 4");
    EXPECT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Find<zemUnitNameBlock>("NAME")->m_unitName, "Station 4");
    EXPECT_EQ(PrintedRows(page), (std::vector<std::vector<wxString>>{{"Tag Name:", "Station 4"}}));
}

TEST_F(zemUnitIdentificationPageTest, Page_AddsAMissingNameBlockWithItsDefault)
{
    zemSetupBlock* old = Current().FindBlock(zemMakeTag("NAME"));
    Current().RemoveBlock(old);
    // RemoveBlock() only takes the block out of the setup; freeing it is left to the caller.
    delete old;
    auto* page = Open();
    // The block is looked up again after opening, since the old one is gone and this one was added
    // by the page.
    auto* block = Find<zemUnitNameBlock>("NAME");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(page->GetNameField()->GetValue(), block->m_unitName);
    EXPECT_EQ(block->m_unitName, "VELTRANOX T36");
}

TEST_F(zemUnitIdentificationPageTest, Field_RefusesTheThirtySecondCharacter)
{
    auto* page = Open();
    page->GetNameField()->Clear();
    page->GetNameField()->SetFocus();
    // The focus must take effect before keys are sent, and the second wxYield() lets the field
    // handle them before its text is read. Of the 35 typed, 31 stay.
    wxYield();
    wxUIActionSimulator typing;
    typing.Text(std::string(35, 'a').c_str());
    wxYield();
    EXPECT_EQ(page->GetNameField()->GetValue().length(), 31u);
}

TEST_F(zemUnitIdentificationPageTest, Print_AloneStartsWithTheTitle)
{
    auto* page = Open();
    std::unique_ptr<zemReport, void (*)(zemReport*)> alone(zemPrintPageAlone(page), &zemReport::Delete);
    ASSERT_GT(alone->GetElementCount(), 0);
    int firstText = 0;
    // Elements that are not text may come before the title, so the loop steps over them.
    while (alone->GetElement(firstText).kind != zemRK_Text)
        ++firstText;
    EXPECT_EQ(alone->GetElement(firstText).text, "Unit Identification");
    EXPECT_EQ(Rows(*alone), PrintedRows(page));
}

TEST_F(zemUnitIdentificationPageTest, Import_CopiesTheNameAndFailsWithoutASourceBlock)
{
    zemPageTestUnit other;
    other.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    dynamic_cast<zemUnitNameBlock*>(other.unit->GetSetupData()->FindBlock(zemMakeTag("NAME")))->m_unitName = "Other";

    // Both pages are plain locals, never hosted, so Import() works from the two setups alone.
    // AttachSource() comes first, as it tells the target which page to copy from.
    zemUnitIdentificationPage target, source;
    target.SetTargetSetup(&Current());
    source.SetTargetSetup(other.unit->GetSetupData());
    ASSERT_TRUE(target.AttachSource(&source, nullptr));
    EXPECT_TRUE(target.Import());
    EXPECT_EQ(Find<zemUnitNameBlock>("NAME")->m_unitName, "Other");

    zemSetupBlock* gone = other.unit->GetSetupData()->FindBlock(zemMakeTag("NAME"));
    other.unit->GetSetupData()->RemoveBlock(gone);
    delete gone;
    // A fresh name shows that the failing Import() leaves the target as it was; the "Other" left
    // by the first import could not.
    Find<zemUnitNameBlock>("NAME")->m_unitName = "Mine";
    EXPECT_FALSE(target.Import());
    EXPECT_EQ(Find<zemUnitNameBlock>("NAME")->m_unitName, "Mine");
}
} // namespace

namespace
{
// Regression: the field's typing limit was set before the stored name was
// shown, and GTK refused a longer name whole: the page opened empty, printed
// empty and stored "".
TEST_F(zemUnitIdentificationPageTest, Roads_AStoredNameOfAnyLengthIsShownPrintedAndStoredAsItWas)
{
    // 31 is the most the field lets a user type; the names of 32 and 39 characters exceed it and
    // must still pass whole. The last name has 32 characters too, the first being a single
    // four-byte UTF-8 character that takes two units in UTF-16.
    const struct
    {
        wxString name;
        wxString shown, printed, stored; // what each road gives
    } cases[] = {
        {std::string(31, 'a'), std::string(31, 'a'), std::string(31, 'a'), std::string(31, 'a')},
        {std::string(32, 'b'), std::string(32, 'b'), std::string(32, 'b'), std::string(32, 'b')},
        {std::string(39, 'c'), std::string(39, 'c'), std::string(39, 'c'), std::string(39, 'c')},
        {wxString::FromUTF8("\xF0\x9D\x84\x9E") + std::string(31, 'd'),
         wxString::FromUTF8("\xF0\x9D\x84\x9E") + std::string(31, 'd'),
         wxString::FromUTF8("\xF0\x9D\x84\x9E") + std::string(31, 'd'),
         wxString::FromUTF8("\xF0\x9D\x84\x9E") + std::string(31, 'd')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name.utf8_string());
        Find<zemUnitNameBlock>("NAME")->m_unitName = c.name;
        auto* page = Open();
        EXPECT_EQ(page->GetNameField()->GetValue(), c.shown);
        EXPECT_EQ(PrintedRows(page), (std::vector<std::vector<wxString>>{{"Tag Name:", c.printed}}));
        EXPECT_TRUE(page->Validate());
        page->Store();
        EXPECT_EQ(Find<zemUnitNameBlock>("NAME")->m_unitName, c.stored);
        // SetSizer(nullptr) deletes the old sizer, so the frame holds no layout for the page
        // destroyed next and is free for the next case.
        t->frame->SetSizer(nullptr);
        page->Destroy();
        wxYield();
    }
}
} // namespace
