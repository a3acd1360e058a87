/*
 * Drives the calculation-code page through its styled text editor and checks what comes out at the
 * other end: the user code in the setup block, the messages raised by a failed check, the
 * completion list, or the rows of a report. The fixture registers a plain script block for the
 * CALC tag and takes out a block of that tag already in the setup, so a test starts without one
 * and opening the page has to add it. Messages go into a list instead of a box. The creator and
 * the message handler are registered outside the fixture, so set-up keeps the previous ones and
 * tear-down puts them back.
 */
#include <gtest/gtest.h>
#include <wx/stc/stc.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "pages/zemCodePage.h"
#include "setup/zemLuaBase.h"
#include "zemGeneralPagesFixture.h"

namespace
{
constexpr uint32_t kCalc = zemMakeTag("CALC");

// The calculation script as a plain script block; the real one is still
// kept as bytes.
class TestCalcBlock : public zemLuaBlock
{
public:
    using zemLuaBlock::zemLuaBlock;
    uint32_t GetType() const override { return kCalc; }
    static zemSetupBlock* Make(zemSetupData* owner) { return new TestCalcBlock(owner); }
};

class zemCodePageTest : public zemGeneralPagesFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because Current() is needed below.
        zemGeneralPagesFixture::SetUp();
        m_previous = zemRegisterSetupBlock(kCalc, &TestCalcBlock::Make);
        if (zemSetupBlock* kept = Current().FindBlock(kCalc))
        {
            // RemoveBlock only takes the block out of the setup; deleting it is left to the
            // caller.
            Current().RemoveBlock(kept);
            delete kept;
        }
        m_handler = zemSetMessageHandler([this](const wxString& message, const wxString&, long) {
            shown.push_back(message);
            return wxOK;
        });
    }
    void TearDown() override
    {
        // The installed handler captures this and writes to shown, so it has to go before the
        // fixture does. The block creator is put back last, which keeps TestCalcBlock registered
        // while the base tears down.
        zemSetMessageHandler(m_handler);
        zemGeneralPagesFixture::TearDown();
        zemRegisterSetupBlock(kCalc, m_previous);
    }
    zemCalcEditPage* Open() { return Host<zemCalcEditPage>(25, "zemCalcEditPage", "Calculation Code"); }
    static void Type(wxStyledTextCtrl* editor, const wxString& text)
    {
        // AddText changes the text without the char-added event that a key press gives, so that
        // event is built by hand with the last character as its key. The text must not be empty,
        // as Last() needs a character.
        editor->AddText(text);
        wxStyledTextEvent added(wxEVT_STC_CHARADDED, editor->GetId());
        added.SetKey(text.Last().GetValue());
        added.SetEventObject(editor);
        editor->GetEventHandler()->ProcessEvent(added);
    }

    std::vector<wxString> shown;

private:
    zemSetupBlockCreator m_previous = nullptr;
    zemMessageHandler m_handler;
};
} // namespace

TEST_F(zemCodePageTest, ExtractStore_TheCalculationBlockIsAddedAndEdited)
{
    ASSERT_EQ(Current().FindBlock(kCalc), nullptr);
    zemCalcEditPage* page = Open();
    auto* block = dynamic_cast<TestCalcBlock*>(Current().FindBlock(kCalc));
    ASSERT_NE(block, nullptr) << "a setup without one gets a default block";
    EXPECT_EQ(page->GetEditor()->GetId(), zemCodePage::ID_EDITOR);
    page->GetEditor()->SetText("function run()\n\tx = 1\nend\n");
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(block->GetUserCode(), "function run()\n\tx = 1\nend\n");
    EXPECT_NE(block->GetScript().find("zem.initialise()"), wxString::npos) << "the block's own suffix";
    EXPECT_TRUE(shown.empty());
}

// Regression: a read-only code page's editor took typing under its banner.
TEST_F(zemCodePageTest, ReadOnly_TheEditorShowsTheCodeAndTakesNoTyping)
{
    for (bool readOnly : {false, true})
    {
        SCOPED_TRACE(readOnly);
        auto* block = static_cast<TestCalcBlock*>(Current().CreateBlock(kCalc));
        block->SetUserCode("function run()\n\ty = 2\nend\n");
        // In the second round this finds the block of the first round, which must go before the
        // new one is added. Its page was destroyed at the end of that round.
        if (zemSetupBlock* kept = Current().FindBlock(kCalc))
        {
            Current().RemoveBlock(kept);
            delete kept;
        }
        ASSERT_TRUE(Current().AddBlock(block));
        auto* page = Host<zemCalcEditPage>(25, "zemCalcEditPage", "Calculation Code", readOnly);
        wxStyledTextCtrl* editor = page->GetEditor();
        EXPECT_EQ(editor->GetText(), "function run()\n\ty = 2\nend\n");
        EXPECT_EQ(editor->GetReadOnly(), readOnly);
        // The control ignores AddText while it is read-only, so the same call serves both rounds.
        editor->AddText("-- typed\n");
        EXPECT_EQ(editor->GetText().Contains("-- typed"), !readOnly);
        // Loaded again (a new read of the setup), it still shows the code.
        block->SetUserCode("function run()\nend\n");
        // A read-only control refuses new text from the program too, so the second round passes
        // only if the load lifts the flag for the write and sets it again.
        page->Extract();
        EXPECT_EQ(editor->GetText(), "function run()\nend\n");
        EXPECT_EQ(editor->GetReadOnly(), readOnly);
        page->DestroyPage();
    }
}

TEST_F(zemCodePageTest, Validate_TheEditorsOwnLineIsReportedAndSelected)
{
    // Regression: the message counted the whole script's lines ("Line 6" for
    // the editor's line 3), the prefix and marker lines included.
    const struct
    {
        const char* code;
        int line;
        const char* starts;
    } cases[] = {
        {"function run()\nend\nx y\n", 3, "Line 3:"},
        {"a = 1\n\n\n\nb = = 2\n", 5, "Line 5:"},
        // A missing "end" is found past the code: its last line is named, and
        // the line the function began on is the editor's too.
        {"function run()\n\tx = 1\n", 3, "Line 3:"},
    };
    zemCalcEditPage* page = Open();
    wxStyledTextCtrl* editor = page->GetEditor();
    for (const auto& c : cases)
    {
        shown.clear();
        editor->SetText(c.code);
        // The caret starts on the first line, so finding it on the reported line proves that
        // Validate moved it.
        editor->GotoPos(0);
        EXPECT_FALSE(page->Validate()) << c.code;
        ASSERT_EQ(shown.size(), 1u) << c.code;
        EXPECT_TRUE(shown[0].StartsWith(c.starts)) << shown[0];
        EXPECT_EQ(editor->GetCurrentLine(), c.line - 1) << c.code;
        // GetLine includes the line end, which Trim drops. In the last case the code ends in a
        // newline, so its third line is empty and so is the expected selection.
        EXPECT_EQ(editor->GetSelectedText(), editor->GetLine(c.line - 1).Trim()) << c.code;
    }
    EXPECT_NE(shown[0].Find("at line 1)"), wxNOT_FOUND) << shown[0];
    EXPECT_EQ(dynamic_cast<zemLuaBase*>(Current().FindBlock(kCalc))->GetUserCode(), "") << "nothing stored";
}

TEST_F(zemCodePageTest, AutoComplete_OffersTheGroupAfterADot)
{
    zemCalcEditPage* page = Open();
    wxStyledTextCtrl* editor = page->GetEditor();
    // The group name is case-sensitive, so the capital letter must bring up no list.
    Type(editor, "x = Math.");
    EXPECT_FALSE(editor->AutoCompActive());
    editor->ClearAll();
    Type(editor, "x = math.");
    EXPECT_TRUE(editor->AutoCompActive());
    // Takes the highlighted entry, as the user would by pressing Enter.
    editor->AutoCompComplete();
    EXPECT_EQ(editor->GetText(), "x = math.abs");
}

TEST_F(zemCodePageTest, Print_OneRowPerLine)
{
    zemCalcEditPage* page = Open();
    page->GetEditor()->SetText("a = 1\nb = a<2");
    EXPECT_TRUE(page->CanPrint());
    zemReport* report = zemReport::Create();
    page->Print(report, nullptr);
    std::vector<wxString> lines;
    for (int i = 0; i < report->GetElementCount(); ++i)
        if (report->GetElement(i).kind == zemRK_PlainText)
            lines.push_back(report->GetElement(i).text);
    zemReport::Delete(report);
    EXPECT_EQ(lines, (std::vector<wxString>{"a = 1", "b = a<2"}));
}
