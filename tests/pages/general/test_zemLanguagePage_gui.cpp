/*
 * Drives the Translation page with its list and in-place editor, and checks the LANG blocks and
 * translation files it writes. Some tests call the list's handlers with made-up events; the one on
 * opening the editor uses real pointer and key input and has to wait for it. Typed text goes from
 * the editor to the page's language when it is committed, and into the block on Store. Hidden
 * languages are in the setup but not in the page's choice, so counts of blocks and of entries
 * differ by them.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "ids/zemTextTable.h"
#include "pages/general/zemLanguagePage.h"
#include "pages/general/zemLanguagePageList.h"
#include "setup/zemDefaultSetup.h"
#include "setup/zemTextBlock.h"
#include "setup/zemTranslationCsv.h"
#include "zemDoubleClickTime.h"
#include "zemGeneralPagesFixture.h"
#include "zemHardwarePagesFixture.h"

namespace
{
// Answers the setup's search for its default translation file: it gives path for that one name and
// an empty path for others.
class TranslationHost : public zemHelpRecordingCallback
{
public:
    wxString GetLocalizedPath(wxString fileName, bool) override
    {
        return fileName == ZEM_DEFAULT_TRANSLATION_FILE ? path : wxString();
    }
    wxString path;
};

class zemLanguagePageTest : public zemGeneralPagesFixture
{
protected:
    zemLanguagePage* Open() { return Host<zemLanguagePage>(6, "zemLanguagePage", "Translation"); }
    // Includes the hidden languages, so in these tests it gives one block more than the page has
    // stored entries.
    std::vector<zemTextBlock*> Languages()
    {
        std::vector<zemTextBlock*> languages;
        for (zemSetupBlock* block : Current().FindBlocks({zemMakeTag("LANG")}))
            languages.push_back(dynamic_cast<zemTextBlock*>(block));
        return languages;
    }
    const zemTextTable& Table() { return *t->unit->GetTextTable(); }
    static void Press(zemLanguagePage* page, int id)
    {
        wxWindow* window = page->FindWindow(id);
        // The used box is a check box; the other ids pressed here are buttons, which raise another
        // event type.
        wxCommandEvent click(id == zemLanguagePage::ID_USED ? wxEVT_CHECKBOX : wxEVT_BUTTON, id);
        click.SetEventObject(window);
        // The event carries the state the box has now, so a test sets the box before it calls
        // Press.
        if (auto* box = dynamic_cast<wxCheckBox*>(window))
            click.SetInt(box->GetValue());
        window->GetEventHandler()->ProcessEvent(click);
    }
    // Goes straight to the handler, so focus does not matter; modifiers stay unset.
    static void Key(zemLanguagePageList* list, int code)
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        list->OnKeyDown(key);
    }
    static void ClickRow(zemLanguagePageList* list, int shownRow)
    {
        wxMouseEvent up(wxEVT_LEFT_UP);
        // Two pixels below the row's top edge: row 0 gives HEADER_HEIGHT + 2. x stays 0, and no
        // press precedes the release.
        up.m_y = zemLanguagePageList::HEADER_HEIGHT + shownRow * list->GetRowHeight() + 2;
        list->OnMouse(up);
    }
    zemTempDir dir;
};

TEST_F(zemLanguagePageTest, DefaultSetup_ListsTheImportedLanguageAsUsedAndNeverTheHiddenOne)
{
    TranslationHost host;
    host.path = dir.File("flowcomputer_translation.csv");
    zemWriteBytes(host.path, std::vector<unsigned char>({'L', 'A', 'N', 'G', 'U', 'A', 'G', 'E', ',', 'D', 'e', '\n'}));
    // Installed before NewOffline, which asks the callback for the translation file while it
    // builds the setup.
    zemScopedMainCallback installed(&host);
    t->unit->NewOffline(zemVersionNumber(0x00090000, 0));
    ASSERT_EQ(Languages().size(), 2u);
    auto* page = Open();
    ASSERT_EQ(page->GetLanguageChoice()->GetCount(), 1u);
    EXPECT_EQ(page->GetLanguageChoice()->GetString(0), "De");
    EXPECT_TRUE(page->GetUsedBox()->GetValue());
    EXPECT_EQ(page->GetNameBox()->GetValue(), "De");
}

TEST_F(zemLanguagePageTest, Editing_TypedTranslationsNamesAndUsedReachTheBlocksOnStore)
{
    auto* page = Open();
    EXPECT_FALSE(page->GetList()->IsEnabled()); // no language yet
    EXPECT_FALSE(page->GetDeleteButton()->IsEnabled());
    Press(page, zemLanguagePage::ID_NEW);
    // Two languages with the same name; the second is the one shown, so the renaming below must
    // touch only entry 1.
    Press(page, zemLanguagePage::ID_NEW);
    EXPECT_TRUE(page->GetList()->IsEnabled());
    EXPECT_EQ(page->GetLanguageChoice()->GetStringSelection(), "New Language");
    page->GetNameBox()->SetValue("Deutsch"); // a user's change raises the event
    EXPECT_EQ(page->GetLanguageChoice()->GetStringSelection(), "Deutsch");

    zemLanguagePageList* list = page->GetList();
    const uint32_t firstId = list->GetRows().GetShown(0).textId;
    const uint32_t secondId = list->GetRows().GetShown(1).textId;
    ClickRow(list, 0);
    ASSERT_TRUE(list->GetEditor()->IsShown());
    EXPECT_EQ(list->GetEditor()->GetValue(), list->GetRows().GetShown(0).original);
    // ChangeValue raises no text event, so the text reaches the row by the Return key alone.
    list->GetEditor()->ChangeValue("Zeile\\neins");
    Key(list, WXK_RETURN); // commits and moves on
    EXPECT_EQ(list->GetRows().GetSelectedIndex(), 1);
    list->GetEditor()->ChangeValue("verworfen");
    Key(list, WXK_ESCAPE); // the row keeps what it had
    EXPECT_EQ(list->GetTranslation(secondId), "");
    EXPECT_EQ(list->GetTranslation(firstId), "Zeile\neins");

    page->GetUsedBox()->SetValue(true);
    Press(page, zemLanguagePage::ID_USED);
    page->GetLanguageChoice()->SetSelection(0);
    wxCommandEvent picked(wxEVT_COMBOBOX, zemLanguagePage::ID_LANGUAGES);
    page->GetLanguageChoice()->GetEventHandler()->ProcessEvent(picked);
    EXPECT_FALSE(page->GetUsedBox()->GetValue());
    EXPECT_EQ(list->GetTranslation(firstId), ""); // the other language's translations are shown
    page->GetUsedBox()->SetValue(true);
    Press(page, zemLanguagePage::ID_USED); // "Used" is exclusive

    page->Store();
    std::vector<zemTextBlock*> languages = Languages();
    ASSERT_EQ(languages.size(), 3u); // the hidden default and the two new ones
    EXPECT_EQ(languages[1]->GetLanguageName(), "New Language");
    // The used mark moved: it was set on entry 1 first, then on entry 0, which cleared the other.
    EXPECT_EQ(languages[1]->m_used, 1);
    EXPECT_EQ(languages[2]->GetLanguageName(), "Deutsch");
    EXPECT_EQ(languages[2]->m_used, 0);
    EXPECT_EQ(languages[2]->GetText(firstId), "Zeile\neins");

    // Deleting both disables the editing controls; Store removes their blocks.
    Press(page, zemLanguagePage::ID_DELETE);
    Press(page, zemLanguagePage::ID_DELETE);
    EXPECT_EQ(page->GetLanguageChoice()->GetCount(), 0u);
    for (wxWindow* control : std::initializer_list<wxWindow*>{page->GetLanguageChoice(), page->GetDeleteButton(),
                                                              page->GetNameBox(), page->GetList(), page->GetUsedBox()})
        EXPECT_FALSE(control->IsEnabled());
    page->Store();
    EXPECT_EQ(Languages().size(), 1u);
    EXPECT_EQ(PrintedRows(page), (std::vector<std::vector<wxString>>{{"No custom languages configured."}}));
}

TEST_F(zemLanguagePageTest, AltCode_InsertsTheCharacterIntoTheEditorAndCommitsIt)
{
    auto* page = Open();
    Press(page, zemLanguagePage::ID_NEW);
    zemLanguagePageList* list = page->GetList();
    ClickRow(list, 0);
    list->GetEditor()->ChangeValue("caf");
    // The character goes in at the insertion point, so it is put behind "caf".
    list->GetEditor()->SetInsertionPointEnd();
    // 2, 3, 3 make decimal 233, which is 0xE9, in UTF-8 the bytes C3 A9.
    for (int code : {int(WXK_ALT), int(WXK_NUMPAD2), int(WXK_NUMPAD3), int(WXK_NUMPAD3)})
    {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.m_altDown = true;
        list->OnKeyDown(down);
    }
    EXPECT_EQ(list->GetEditor()->GetValue(), "caf"); // nothing typed while Alt is held
    // m_altDown is false in a new event, which tells the list that Alt is up and ends the code.
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = WXK_ALT;
    list->OnKeyUp(up);
    EXPECT_EQ(list->GetEditor()->GetValue(), wxString::FromUTF8("caf\xC3\xA9"));
    EXPECT_EQ(list->GetTranslation(list->GetRows().GetShown(0).textId), wxString::FromUTF8("caf\xC3\xA9"));
}

// Every road that opens the editor on a row, by real pointer and keys: the
// editor holds the row's text (its original while it has no translation)
// with the whole text selected, so what is typed replaces it ("No" and a
// typed "j" give "j", never "Noj").
TEST_F(zemLanguagePageTest, EveryRoadToTheEditor_SelectsTheWholeTextSoTypingReplacesIt)
{
    auto* page = Open();
    Press(page, zemLanguagePage::ID_NEW);
    zemLanguagePageList* list = page->GetList();
    t->frame->SetSize(wxSize(700, 500));
    t->frame->Layout();
    wxYield();
    // Rows 0 to 7 must be fully visible, or the clicks below would miss row 7.
    ASSERT_GT(list->GetClientSize().y, zemLanguagePageList::HEADER_HEIGHT + 8 * list->GetRowHeight());
    const uint32_t translatedId = list->GetRows().GetShown(7).textId;
    // Row 7 alone gets a translation, so there the editor must hold that and not the original.
    list->SetTranslation(translatedId, "Sieben");
    // Input sent through the window system comes back as events later, so each step waits for its
    // effect.
    wxUIActionSimulator input;
    const zemDoubleClickTime doubleClickTime(4000);
    auto wait = [](const std::function<bool()>& done) {
        // Polls up to 1000 times with 5 ms pauses, about 5 seconds. It gives up without failing;
        // the checks after it must notice.
        for (int i = 0; i < 1000 && !done(); ++i)
        {
            wxMilliSleep(5);
            wxYield();
        }
    };
    // A point of a row's middle line, on the screen; the middles of the
    // row's halves.
    auto at = [&](int row, int x) {
        // For row 2 this is HEADER_HEIGHT plus two and a half row heights. The simulator takes
        // screen coordinates, hence the conversion.
        return list->ClientToScreen(
            wxPoint(x, zemLanguagePageList::HEADER_HEIGHT + row * list->GetRowHeight() + list->GetRowHeight() / 2));
    };
    // A quarter of the width lies in the column of originals, three quarters in that of
    // translations.
    const int left = list->GetClientSize().x / 4, right = list->GetClientSize().x * 3 / 4;
    wxTextCtrl* editor = list->GetEditor();
    // The button releases taken, on the list and on the editor: a road's
    // clicks have all arrived once its count is reached.
    auto releases = std::make_shared<int>(0);
    // The editor counts too: it opens under the pointer, so the second click of a double-click can
    // land on it.
    for (wxWindow* window : {static_cast<wxWindow*>(list), static_cast<wxWindow*>(editor)})
        window->Bind(wxEVT_LEFT_UP, [releases](wxMouseEvent& event) {
            ++*releases;
            // Without Skip the windows' own handling of the release would not run and no editor
            // would open.
            event.Skip();
        });
    auto click = [&] {
        const int before = *releases;
        input.MouseClick();
        wait([&] { return *releases > before; });
    };
    // As a hand does it: the second click comes once the first has been
    // taken, well within the double-click time.
    auto doubleClick = [&] {
        click();
        click();
    };
    // A click on a row's original, then Down.
    auto downFrom = [&](int row) {
        input.MouseMove(at(row, left)), click();
        input.Char(WXK_DOWN);
        // Waits for the selection, not the focus, which the editor may already have from the click
        // on the row above.
        wait([&] { return list->GetRows().GetSelectedIndex() == row + 1; });
    };
    // The order of the roads matters: a click in the header picks no row and expects row 4, the
    // row the road before it left selected.
    const struct
    {
        const char* road;
        int row; // the row the editor opens on
        std::function<void()> open;
        bool wholeSelected; // what the editor holds is selected
    } roads[] = {
        {"click on the translation", 1, [&] { input.MouseMove(at(1, right)), click(); }, true},
        {"click on the original", 2, [&] { input.MouseMove(at(2, left)), click(); }, true},
        {"double-click on the translation", 3, [&] { input.MouseMove(at(3, right)), doubleClick(); }, true},
        {"double-click on the original", 4, [&] { input.MouseMove(at(4, left)), doubleClick(); }, true},
        {"Down from the row above", 4, [&] { downFrom(3); }, true},
        {"click in the header", 4, [&] { input.MouseMove(list->ClientToScreen(wxPoint(20, 10))), click(); }, true},
        {"double-click on a translated row", 7, [&] { input.MouseMove(at(7, right)), doubleClick(); }, true},
        // Not the second click of the one that opened it: a click into the
        // open editor places the caret, as in any text box.
        {"a click into the editor Down opened", 6,
         [&] {
             downFrom(5);
             // Apart from the presses before it, so that GTK counts no double-click.
             input.MouseMove(at(6, list->GetClientSize().x / 2 + 30)), click();
         },
         false},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.road);
        // Closes the editor of the road before and moves the focus away, so that the wait for
        // focus after open cannot be met by the old state.
        Key(list, WXK_ESCAPE);
        page->GetNameBox()->SetFocus();
        wait([&] { return !editor->IsShown(); });
        road.open();
        wait([&] { return editor->HasFocus(); });
        const zemTextListItem& row = list->GetRows().GetShown(size_t(road.row));
        const wxString text = row.translated.empty() ? row.original : row.translated;
        ASSERT_TRUE(editor->IsShown());
        EXPECT_EQ(road.row, list->GetRows().GetSelectedIndex());
        EXPECT_EQ(text, editor->GetValue());
        long from = 0, to = 0;
        editor->GetSelection(&from, &to);
        EXPECT_EQ(road.wholeSelected, from == 0 && to == long(text.length())) << from << "-" << to;
        input.Text("j");
        wait([&] { return editor->GetValue() != text; });
        // Typing over a full selection leaves just "j"; with only a caret the old text stays, so
        // the value must differ from "j".
        EXPECT_EQ(road.wholeSelected, editor->GetValue() == "j") << editor->GetValue();
    }
}

TEST_F(zemLanguagePageTest, ImportAndExport_GoThroughTranslationFiles)
{
    auto* page = Open();
    zemMessageRecorder boxes;
    const wxString bad = dir.File("bad.csv");
    // Lacks the LANGUAGE cell that begins the valid file in the first test, so the import must
    // refuse it and add no language.
    zemWriteBytes(bad, std::vector<unsigned char>({'x', ',', 'y', '\n'}));
    EXPECT_FALSE(page->ImportFile(bad));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Unable to open file!");
    EXPECT_EQ(page->GetLanguageChoice()->GetCount(), 0u);

    // Without a language nothing is asked: the built-in texts as "English".
    EXPECT_EQ(page->AskExportChoice(), zemLanguagePage::EXPORT_BUILT_IN);
    // Still the one box of the failed import, so no question was shown.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    const wxString english = dir.File("english.csv");
    ASSERT_TRUE(page->ExportFile(english, false));
    // The imported block is not in the setup; the test owns it and frees it.
    std::unique_ptr<zemTextBlock> builtIn(ImportTranslationCsv(Current(), english));
    ASSERT_NE(builtIn, nullptr);
    EXPECT_EQ(builtIn->GetLanguageName(), "English");
    EXPECT_EQ(builtIn->GetText(2), ""); // built-in texts are no translations

    // Import a language, translate a row, export it.
    const std::vector<unsigned char> french =
        zemTranslationCsvBytes(wxString::FromUTF8("Fran\xC3\xA7"
                                                  "ais"),
                               Table(), [&](uint32_t id) { return id == 2 ? wxString("Deux") : Table().GetText(id); });
    const wxString frenchFile = dir.File("french.csv");
    zemWriteBytes(frenchFile, french);
    ASSERT_TRUE(page->ImportFile(frenchFile));
    ASSERT_EQ(page->GetLanguageChoice()->GetCount(), 1u);
    // The literal is split because a hex escape takes in all hex digits that follow, and the a
    // after A7 is one.
    EXPECT_EQ(page->GetCurrent()->name, wxString::FromUTF8("Fran\xC3\xA7"
                                                           "ais"));
    EXPECT_FALSE(page->GetCurrent()->used);
    EXPECT_EQ(page->GetList()->GetTranslation(2), "Deux");
    // Not stored, so that the export below has an edit only the page knows.
    page->GetList()->SetTranslation(3, "Trois");

    struct Answer
    {
        // The question is about the default list, so No picks the current language.
        int button, choice;
    } answers[] = {{wxNO, zemLanguagePage::EXPORT_CURRENT},
                   {wxYES, zemLanguagePage::EXPORT_BUILT_IN},
                   {wxCANCEL, zemLanguagePage::EXPORT_CANCELLED}};
    for (const Answer& a : answers)
    {
        boxes.SetAnswer(a.button);
        EXPECT_EQ(page->AskExportChoice(), a.choice);
        EXPECT_EQ(boxes.Boxes().back().message, "Export default text list?");
    }
    const wxString out = dir.File("out.csv");
    ASSERT_TRUE(page->ExportFile(out, true));
    std::unique_ptr<zemTextBlock> back(ImportTranslationCsv(Current(), out));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetLanguageName(), page->GetCurrent()->name);
    EXPECT_EQ(back->GetText(2), "Deux");
    EXPECT_EQ(back->GetText(3), "Trois"); // unsaved edits are exported
    // The file gave text 4 its built-in wording, which counts as no translation.
    EXPECT_EQ(back->GetText(4), "");

    zemMessageRecorder failed;
    EXPECT_FALSE(page->ExportFile(dir.Path() + "/no/such/folder/out.csv", true));
    ASSERT_EQ(failed.Boxes().size(), 1u);
    EXPECT_EQ(failed.Boxes()[0].message, "Unable to create file!");
}

TEST_F(zemLanguagePageTest, Import_ReplacesTheCustomLanguagesAndKeepsTheHiddenOnes)
{
    auto* mine = dynamic_cast<zemTextBlock*>(Current().CreateBlock(zemMakeTag("LANG")));
    mine->SetLanguageName("Mine");
    ASSERT_TRUE(Current().AddBlock(mine));
    zemPageTestUnit other;
    other.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    auto* theirs = dynamic_cast<zemTextBlock*>(other.unit->GetSetupData()->CreateBlock(zemMakeTag("LANG")));
    theirs->SetLanguageName("Theirs");
    theirs->SetText(5, "fuenf");
    ASSERT_TRUE(other.unit->GetSetupData()->AddBlock(theirs));

    // The pages are not hosted; the import goes from setup to setup.
    zemLanguagePage target, dragged;
    target.SetTargetSetup(&Current());
    dragged.SetTargetSetup(other.unit->GetSetupData());
    ASSERT_TRUE(target.AttachSource(&dragged, nullptr));
    EXPECT_TRUE(target.Import());
    const std::vector<zemTextBlock*> languages = Languages();
    // "Mine" went and "Theirs" came, while the hidden language kept its place at the front.
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(languages[0]->m_hidden, 1);
    EXPECT_EQ(languages[1]->GetLanguageName(), "Theirs");
    EXPECT_EQ(languages[1]->GetText(5), "fuenf");
}
} // namespace

namespace
{
// Reads the setup back as from a unit, which replaces the changed blocks.
class zemLanguagePageReadTest : public zemHardwarePagesFixture
{
};

// Regression: each language of the page kept the LANG block it was read
// from; a read of the setup replaced and freed that block, and the next
// store wrote into freed memory.
TEST_F(zemLanguagePageReadTest, SetupReadAgainWhileShown_TheStoreReachesTheNewBlock)
{
    auto* language = dynamic_cast<zemTextBlock*>(Current().CreateBlock(zemMakeTag("LANG")));
    ASSERT_NE(language, nullptr);
    language->SetLanguageName("Deutsch");
    ASSERT_TRUE(Current().AddBlock(language));
    ReadSetupBack();
    auto* page = Host<zemLanguagePage>(6, "zemLanguagePage", "Translation");
    ASSERT_EQ(page->GetLanguageChoice()->GetCount(), 1u);
    // Looks the blocks up anew each time, since ReadSetupBack can replace them, and leaves out
    // hidden ones.
    auto shown = [this] {
        std::vector<zemTextBlock*> languages;
        for (zemSetupBlock* block : Current().FindBlocks({zemMakeTag("LANG")}))
            if (static_cast<zemTextBlock*>(block)->m_hidden == 0)
                languages.push_back(static_cast<zemTextBlock*>(block));
        return languages;
    };
    ASSERT_EQ(shown().size(), 1u);
    shown()[0]->SetLanguageName("Dansk"); // changed on another PC
    ReadSetupBack();
    // SetValue raises the text event by which the page takes over a typed name.
    page->GetNameBox()->SetValue("Nederlands");
    page->Store();
    ASSERT_EQ(shown().size(), 1u);
    // The name typed after the read wins over "Dansk", and it is in the block that is now in the
    // setup.
    EXPECT_EQ(shown()[0]->GetLanguageName(), "Nederlands");
}
} // namespace
