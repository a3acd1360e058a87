#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "common/widgets/zemTreeListCtrl.h"
#include "ids/zemIdFormat.h"
#include "pages/general/zemIdFormatPage.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "zemGeneralPagesFixture.h"

namespace
{
// Plays the user of the format dialog: each answer fills the fields (or
// leaves them) and presses OK, or cancels.
class FormatAnswers : public wxModalDialogHook
{
public:
    struct Answer
    {
        const char* width; // null: keep what the dialog shows
        const char* decimals;
        bool ok = true;
        int affectAll = -1; // -1: leave the box
    };
    struct Seen
    {
        wxString width, decimals;
        bool hasAffectAll;
    };
    std::vector<Answer> answers;
    std::vector<Seen> seen;

    FormatAnswers() { Register(); }
    ~FormatAnswers() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* format = dynamic_cast<zemIdFormatEditDlg*>(dialog);
        if (!format)
            return wxID_NONE;
        seen.push_back({format->GetWidthField()->GetValue(), format->GetDecimalsField()->GetValue(),
                        format->GetAffectAllBox() != nullptr});
        if (seen.size() > answers.size() || !answers[seen.size() - 1].ok)
            return wxID_CANCEL;
        const Answer& a = answers[seen.size() - 1];
        if (a.width)
            format->GetWidthField()->ChangeValue(a.width);
        if (a.decimals)
            format->GetDecimalsField()->ChangeValue(a.decimals);
        if (a.affectAll >= 0 && format->GetAffectAllBox())
            format->GetAffectAllBox()->SetValue(a.affectAll != 0);
        return format->Validate() ? wxID_OK : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

class zemIdFormatPageTest : public zemGeneralPagesFixture
{
protected:
    zemIdFormatPage* Open(bool readOnly = false)
    {
        return Host<zemIdFormatPage>(62, "zemIdFormatPage", "Formatting", readOnly);
    }
    zemIdType* Id(uint16_t number, uint16_t element = 0) { return t->Ids().FindById(number, element); }
    zemIdFormatModule* Block() { return Find<zemIdFormatModule>("IDFM"); }
    static void Drop(zemIdFormatPage* page, const std::vector<zemIdType*>& ids)
    {
        const wxSize size = page->GetList()->GetClientSize();
        zemIdDragEvent event(zemEVT_ID_DROP, zemIdFormatPage::ID_TREE);
        event.SetIds(ids);
        event.SetPosition(page->GetList()->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
        page->GetEventHandler()->ProcessEvent(event);
    }
    static void Press(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static std::vector<wxTreeItemId> Rows(zemTreeListCtrl* list)
    {
        std::vector<wxTreeItemId> rows;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId row = list->GetFirstChild(list->GetRootItem(), cookie); row.IsOk();
             row = list->GetNextChild(list->GetRootItem(), cookie))
            rows.push_back(row);
        return rows;
    }
    static zemIdFormatEntry Entry(uint16_t number, uint16_t element, bool all, uint8_t width, uint8_t decimals)
    {
        zemIdFormatEntry e;
        e.id = zemIdReference(number, element);
        e.affectAll = all;
        e.sigFigs = width;
        e.decPlaces = decimals;
        return e;
    }
};

TEST_F(zemIdFormatPageTest, Dialog_RefusesValuesOutsideTheLimitsWithTheirTexts)
{
    struct Case
    {
        const char* width;
        const char* decimals;
        const char* message; // empty: accepted
    } cases[] = {{"0", "2", "Width must be a value between 1 and 20"},
                 {"21", "2", "Width must be a value between 1 and 20"},
                 {"abc", "2", "Width must be a value between 1 and 20"},
                 {"5", "21", "Decimal places must be a value between 0 and 20"},
                 {"5", "-1", "Decimal places must be a value between 0 and 20"},
                 {"20", "0", ""},
                 {"1", "20", ""}};
    Open();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.width) + "/" + c.decimals);
        zemIdFormatEntry entry = Entry(64, 0, true, 9, 9);
        zemIdFormatEditDlg dialog(t->frame, false, &entry);
        EXPECT_EQ(dialog.GetAffectAllBox(), nullptr);
        dialog.GetWidthField()->ChangeValue(c.width);
        dialog.GetDecimalsField()->ChangeValue(c.decimals);
        zemMessageRecorder boxes;
        EXPECT_EQ(dialog.Validate(), *c.message == 0);
        if (*c.message)
        {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].message, c.message);
            EXPECT_EQ(entry.sigFigs, 9); // nothing written
        }
        else
        {
            EXPECT_TRUE(boxes.Boxes().empty());
            EXPECT_EQ(entry.sigFigs, atoi(c.width));
            EXPECT_EQ(entry.decPlaces, atoi(c.decimals));
            EXPECT_FALSE(entry.affectAll); // no box: the flag is cleared
        }
    }
}

TEST_F(zemIdFormatPageTest, Drop_AddsAnEntryPerAcceptedIdAndStopsAtTheFirstCancel)
{
    zemIdType* element = Id(1228, 3);
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(element->IsElement());
    auto* page = Open();
    EXPECT_FALSE(page->GetEditButton()->IsEnabled());
    FormatAnswers user;
    user.answers = {{nullptr, nullptr}, {"8", "2"}, {nullptr, nullptr, false}};
    Drop(page, {Id(64), element, Id(61), Id(62)});
    ASSERT_EQ(user.seen.size(), 3u); // the fourth id is not offered
    // The dialog opens with the id's own width and decimals; only an element gets the box.
    EXPECT_EQ(user.seen[0].width, wxString::Format("%u", Id(64)->GetDisplayWords()->fieldWidth));
    EXPECT_EQ(user.seen[0].decimals, wxString::Format("%u", Id(64)->GetDisplayWords()->decimals));
    EXPECT_FALSE(user.seen[0].hasAffectAll);
    EXPECT_TRUE(user.seen[1].hasAffectAll);

    ASSERT_EQ(page->GetEntryCount(), 2u);
    EXPECT_EQ(page->GetEntry(0).id, Id(64)->GetReference());
    EXPECT_EQ(page->GetEntry(1).id, element->GetReference());
    EXPECT_TRUE(page->GetEntry(1).affectAll);
    const auto rows = Rows(page->GetList());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(page->GetList()->GetItemText(rows[1], 0), zemIdFormat::GetLabelWithUnit(*element, "%s (%s)"));
    EXPECT_EQ(page->GetList()->GetItemText(rows[1], 1), "Affects all indexes");
    EXPECT_EQ(page->GetList()->GetItemText(rows[1], 2), "8");
    EXPECT_EQ(page->GetList()->GetItemText(rows[1], 3), "2");
    EXPECT_EQ(page->GetRowEntry(rows[1]), &page->GetEntry(1));
}

TEST_F(zemIdFormatPageTest, Sort_PutsSmallerIdsFirstAndAnAllElementsEntryAfterTheElements)
{
    const zemIdFormatEntry all = Entry(1228, 0, true, 1, 1), third = Entry(1228, 3, false, 1, 1),
                           small = Entry(64, 0, false, 1, 1);
    EXPECT_TRUE(zemIdFormatLess(third, all));
    EXPECT_FALSE(zemIdFormatLess(all, third));
    EXPECT_TRUE(zemIdFormatLess(small, third));
    EXPECT_TRUE(zemIdFormatLess(small, all));

    // The page sorts after a drop, its rows following their entries.
    auto* block = dynamic_cast<zemIdFormatModule*>(Current().CreateBlock(zemMakeTag("IDFM")));
    block->GetFormats() = {all, third};
    ASSERT_TRUE(Current().AddBlock(block));
    auto* page = Open();
    FormatAnswers user;
    user.answers = {{nullptr, nullptr}};
    Drop(page, {Id(64)});
    ASSERT_EQ(page->GetEntryCount(), 3u);
    EXPECT_EQ(page->GetEntry(0).id.GetIdNumber(), 64);
    EXPECT_EQ(page->GetEntry(1).id.GetElementIndex(), 3);
    EXPECT_TRUE(page->GetEntry(2).affectAll);
    const auto rows = Rows(page->GetList());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(page->GetRowEntry(rows[i]), &page->GetEntry(i)) << i;
}

TEST_F(zemIdFormatPageTest, EditDeleteAndStore_EmptyListLeavesNoBlock)
{
    auto* page = Open();
    EXPECT_EQ(Block(), nullptr);
    EXPECT_EQ(PrintedRows(page), (std::vector<std::vector<wxString>>{{"Non Configured"}}));
    FormatAnswers user;
    user.answers = {{"6", "3"}, {"7", "1"}};
    Drop(page, {Id(64)});
    zemTreeListCtrl* list = page->GetList();
    list->SelectItem(Rows(list)[0]);
    EXPECT_TRUE(page->GetEditButton()->IsEnabled());
    Press(page->GetEditButton());
    EXPECT_EQ(page->GetEntry(0).sigFigs, 7);
    EXPECT_EQ(list->GetItemText(Rows(list)[0], 2), "7");

    page->Store();
    ASSERT_NE(Block(), nullptr);
    ASSERT_EQ(Block()->GetFormats().size(), 1u);
    EXPECT_EQ(Block()->GetFormats()[0].sigFigs, 7);
    EXPECT_EQ(PrintedRows(page),
              (std::vector<std::vector<wxString>>{{"ID Name:", "Sig. Figs", "Dec. Places"},
                                                  {zemIdFormat::GetLabelWithUnit(*Id(64), "%s (%s)"), "7", "1"}}));

    // "No" keeps the row; the Delete key asks as the button does.
    zemMessageRecorder boxes(wxNO);
    Press(page->GetDeleteButton());
    EXPECT_EQ(page->GetEntryCount(), 1u);
    boxes.SetAnswer(wxYES);
    wxTreeEvent key(wxEVT_TREE_KEY_DOWN, list->GetId());
    wxKeyEvent deleteKey(wxEVT_KEY_DOWN);
    deleteKey.m_keyCode = WXK_DELETE;
    key.SetKeyEvent(deleteKey);
    list->GetEventHandler()->ProcessEvent(key);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].message, "Are you sure you wish to delete this item?");
    EXPECT_EQ(boxes.Boxes()[1].caption, "Confirm");
    EXPECT_EQ(page->GetEntryCount(), 0u);
    EXPECT_FALSE(page->GetDeleteButton()->IsEnabled());
    page->Store();
    EXPECT_EQ(Block(), nullptr);

    // Nothing selected: neither asks.
    Press(page->GetDeleteButton());
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(zemIdFormatPageTest, Import_CopiesTheSourceFormatsOrRemovesOurs)
{
    zemPageTestUnit other;
    other.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    zemSetupData& theirs = *other.unit->GetSetupData();
    auto* source = dynamic_cast<zemIdFormatModule*>(theirs.CreateBlock(zemMakeTag("IDFM")));
    source->GetFormats() = {Entry(1228, 2, false, 4, 2)};
    ASSERT_TRUE(theirs.AddBlock(source));

    zemIdFormatPage target, dragged;
    target.SetTargetSetup(&Current());
    dragged.SetTargetSetup(&theirs);
    ASSERT_TRUE(target.AttachSource(&dragged, nullptr));
    EXPECT_TRUE(target.Import());
    ASSERT_NE(Block(), nullptr);
    ASSERT_EQ(Block()->GetFormats().size(), 1u);
    EXPECT_EQ(Block()->GetFormats()[0].id, zemIdReference(1228, 2));
    EXPECT_EQ(Block()->GetFormats()[0].sigFigs, 4);

    theirs.RemoveBlock(source);
    delete source;
    EXPECT_TRUE(target.Import());
    EXPECT_EQ(Block(), nullptr);
    EXPECT_TRUE(target.Import()); // neither has one: nothing changes
    EXPECT_EQ(Block(), nullptr);
}
} // namespace
