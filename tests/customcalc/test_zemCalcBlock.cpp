/*
 * Checks how a calculation block joins the user's Lua code with the FAT items of another block
 * into one script, and what of it survives being written to a file and read back. The tests put a
 * calculation block into the fixture's setup, add FAT items where needed, and let SetDefaults
 * assemble the script. They then search its text for exact fragments and pass it to zemLuacCheck.
 * FAT items have to be in the setup before SetDefaults runs, since the script is built from what
 * is there at that moment.
 */
#include <locale>
#include <memory>

#include <gtest/gtest.h>

#include "customcalc/zemCalcBlock.h"
#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemKeptBlock.h"
#include "zemCustomIdSeed.h"
#include "zemDictionaryTestUnit.h"
#include "zemLuacCheck.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

namespace
{
constexpr uint32_t TAG_CALC = zemMakeTag("CALC");
constexpr uint32_t TAG_ADDD = zemMakeTag("ADDD");

wxDateTime In2031()
{
    return wxDateTime(1, wxDateTime::Jan, 2031);
}

class CalcBlockTest : public testing::Test
{
protected:
    // The clock belongs to the class, not to one block, so it outlasts a test. The destructor puts
    // null back so that later tests do not run in 2031.
    CalcBlockTest() : setup(&unit) { zemCalcBlock::SetClock(&In2031); }
    ~CalcBlockTest() override { zemCalcBlock::SetClock(nullptr); }

    // CreateBlock only makes the block; AddBlock puts it into the setup, which is what WriteFile
    // later writes.
    zemCalcBlock* AddCalc()
    {
        auto* calc = dynamic_cast<zemCalcBlock*>(setup.CreateBlock(TAG_CALC));
        EXPECT_NE(calc, nullptr);
        setup.AddBlock(calc);
        return calc;
    }

    // A FAT block with two items; the first sets `first` (element 2 of an
    // array id) to 1.5, the second ends the sequence.
    zemAdditionalDataBlock* AddFat(zemIdType* first, zemIdType* second)
    {
        auto* fat = dynamic_cast<zemAdditionalDataBlock*>(setup.CreateBlock(TAG_ADDD));
        EXPECT_NE(fat, nullptr);
        fat->SetDataType(zemAdditionalDataBlock::TYPE_FAT);
        for (int i = 0; i < 2; ++i)
        {
            auto item = std::make_unique<zemFatCheckItem>();
            // The last number counts hundredths of a second: 4 comes out in the script as
            // millisecond=40, and year 7 as 2007.
            item->timeDate = {5, 30, 12, 0, 24, 6, 7, 4}; // 12:30:05.04 on 24.06.(20)07
            // Only the second item carries the flag, which the script shows as is_end = true; the
            // first gets is_end = false.
            item->resume = i == 1;
            item->checkYear = false;
            auto pair = std::make_unique<zemIdValuePair>();
            pair->id = zemIdReference(i == 0 ? first : second);
            pair->value.SetDouble(i == 0 ? 1.5 : 2);
            item->values.push_back(std::move(pair));
            fat->GetFatItems().push_back(std::move(item));
        }
        setup.AddBlock(fat);
        return fat;
    }

    // An element of an array id: its unique name holds "[".
    zemIdType* ArrayElement(uint16_t element)
    {
        for (uint16_t n = 1; n < 6102; ++n)
        {
            zemIdType* id = unit.manager->FindById(n, element);
            if (!zemIdType::IsEmptyId(id) && id->GetElementIndex() == element && id->GetUniqueName().Contains("["))
                return id;
        }
        return nullptr;
    }

    // The setup is constructed with the unit's address, so the unit has to be declared first; it
    // is then also destroyed after the setup.
    zemDictionaryTestUnit unit;
    zemSetupData setup;
    zemTempDir dir;
};
} // namespace

TEST_F(CalcBlockTest, Defaults_Are58LinesAndCompile)
{
    zemCalcBlock* calc = AddCalc();
    calc->SetDefaults();
    const wxString code = zemCalcBlock::GetDefaultUserCode();
    // The code ends in a newline, so the number of newlines is the number of lines.
    EXPECT_EQ(code.Freq('\n'), 58);
    EXPECT_TRUE(code.StartsWith("function run()\n\n\tstation.initialise()\n"));
    EXPECT_TRUE(code.EndsWith("\tend\n\nend\n"));
    EXPECT_EQ(calc->GetUserCode(), code);
    // Without FAT items: the id header, the code and the base suffix only.
    EXPECT_TRUE(calc->GetScript().StartsWith("ids = {}\nids.id_tpv_num_streams = "));
    EXPECT_EQ(calc->GetScript().Find("FAT_CHECK"), wxNOT_FOUND);
    EXPECT_EQ(calc->GetScript().Find("original_run"), wxNOT_FOUND);
    EXPECT_EQ(zemLuacCheck(calc->GetScript(), dir), "");
}

TEST_F(CalcBlockTest, FatItems_BuildTheTableAndWrapRun)
{
    zemIdType* element = ArrayElement(2);
    ASSERT_NE(element, nullptr);
    zemIdType* plain = unit.manager->FindByName("id_tpv_num_streams", true);
    ASSERT_FALSE(zemIdType::IsEmptyId(plain));
    zemCalcBlock* calc = AddCalc();
    // Must come before SetDefaults, or the script would be assembled without a table.
    AddFat(element, plain);
    // Under a process locale with a decimal comma.
    struct Comma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
    };
    // The facet is made with a reference count of zero, so the locale owns and deletes it. A value
    // printed as 1,5 would still be valid Lua, since the comma separates table fields: value would
    // be 1 and a stray 5 would follow. That is why the exact text is searched below, and not only
    // the syntax checked.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Comma));
    calc->SetDefaults();
    // Put back right after the script is built, so the comma reaches no other test and no later
    // formatting in this one.
    std::locale::global(saved);
    const wxString script = calc->GetScript();

    // The script names an array id by its base and gives the element apart: a unique name like
    // "abc[2]" becomes ids.abc with index = 2.
    const wxString base = element->GetUniqueName().BeforeFirst('[');
    EXPECT_NE(script.Find("\nFAT_CHECK = {\n\t{\n\t\tsys_time={ hour=12, minute=30, second=5, millisecond=40, day=24, "
                          "month=6, year=2007},\n\t\tis_end = false,\n"),
              wxNOT_FOUND);
    EXPECT_NE(script.Find("\t\t\t{ id = ids." + base + ", index = 2, value = 1.5 },\n"), wxNOT_FOUND) << script;
    EXPECT_NE(script.Find("\t\tis_end = true,\n"), wxNOT_FOUND);
    // Both items have checkYear off, so no such entry may appear.
    EXPECT_EQ(script.Find("year = true"), wxNOT_FOUND);
    EXPECT_EQ(script.Freq('{') - script.Freq('}'), 0);
    // The table refers to ids by field name. A field missing from the header would be nil only
    // when the script runs, and a syntax check would not notice it.
    EXPECT_NE(script.Find("ids.id_tlv_fat = "), wxNOT_FOUND);
    EXPECT_NE(script.Find("ids." + base + " = "), wxNOT_FOUND);
    // The order matters: run is saved before it is defined anew. Saved afterwards, original_run
    // would be the new function and would call itself without end.
    EXPECT_NE(script.Find("\noriginal_run = run\nfunction run()\n\tfat_check()\n\toriginal_run()\nend\n\n"),
              wxNOT_FOUND);
    EXPECT_EQ(zemLuacCheck(script, dir), "");
}

TEST_F(CalcBlockTest, File_HasChangedDecidesWhetherTheCodeIsKept)
{
    zemCalcBlock* calc = AddCalc();
    calc->SetDefaults();
    const wxString edited = "function run()\n\tx = 1\nend\n";
    struct Case
    {
        const char* what;
        wxString userCode;
        bool changed;
    };
    for (const Case& c : {Case{"default", zemCalcBlock::GetDefaultUserCode(), false}, Case{"edited", edited, true}})
    {
        SCOPED_TRACE(c.what);
        calc->SetUserCode(c.userCode);
        // The mode goes to Open, and mode 1 also turns typed output on. Only the mode 0 file is
        // searched as text below.
        for (int mode : {0, 1})
        {
            const wxString path = dir.File(wxString::Format("calc%d", mode));
            {
                // The inner block releases the writer before the same path is opened for reading.
                zemFileOutPtr out(CFileOut::Create());
                out->SetTyped(mode == 1);
                ASSERT_TRUE(out->Open(path, mode));
                ASSERT_TRUE(setup.WriteFile(*out));
                ASSERT_TRUE(out->Close(false));
            }
            // A second setup on the same unit, so that what is found in it can only come from the
            // file.
            zemSetupData loaded(&unit);
            zemFileInPtr in(CFileIn::Create());
            ASSERT_TRUE(in->OpenFile(path));
            ASSERT_TRUE(loaded.ReadFile(*in));
            auto* read = dynamic_cast<zemCalcBlock*>(loaded.FindBlock(TAG_CALC));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetScript(), calc->GetScript());
            if (mode == 0)
            {
                const Bytes bytes = zemReadBytes(path);
                const std::string text(bytes.begin(), bytes.end());
                EXPECT_NE(text.find(c.changed ? "HASCHANGED \tTRUE" : "HASCHANGED \tFALSE"), std::string::npos) << text;
            }
        }
    }

    // HASCHANGED false installs the default code whatever CODE held.
    const wxString path = dir.File("stale");
    {
        // Written key by key to get edited code together with a false flag, a pair the cases above
        // do not produce. There is no setup around the keys, so the block reads them itself
        // through DoReadFile.
        zemFileOutPtr out(CFileOut::Create());
        ASSERT_TRUE(out->Open(path, 0));
        out->WriteKey("CODE");
        out->WriteString(edited);
        out->WriteKey("HASCHANGED");
        out->WriteBool(false);
        out->WriteKey("_BLOCK_DATA_END");
        ASSERT_TRUE(out->Close(false));
    }
    zemFileInPtr in(CFileIn::Create());
    ASSERT_TRUE(in->OpenFile(path));
    // Never added to the setup, so the test owns it and has to delete it.
    std::unique_ptr<zemSetupBlock> fresh(setup.CreateBlock(TAG_CALC));
    fresh->DoReadFile(*in);
    EXPECT_EQ(static_cast<zemCalcBlock*>(fresh.get())->GetUserCode(), zemCalcBlock::GetDefaultUserCode());
}

TEST_F(CalcBlockTest, FatIdsThatAreNoLuaNamesAreLeftOut)
{
    // A hostile name from a file would put its own Lua into the unit's program.
    zemFCIdManager* ids = unit.manager.get();
    zemIdType* plain = ids->FindByName("id_tpv_num_streams", true);
    ASSERT_FALSE(zemIdType::IsEmptyId(plain));
    // Pasted into a line of the form ids.NAME = number, this name would give ids.cust_id_x =
    // os.exit() and turn the rest of the line into a comment. The result is valid Lua, so a syntax
    // check alone would pass it.
    ASSERT_TRUE(zemSeedCustomIds(setup, *ids, {"x = os.exit() --"}));
    zemIdType* hostile = ids->FindByName("cust_id_x = os.exit() --", false);
    ASSERT_FALSE(zemIdType::IsEmptyId(hostile));
    zemCalcBlock* calc = AddCalc();
    // One unusable id and one ordinary one: the single rejected name below shows that the ordinary
    // one was not turned away with it.
    AddFat(hostile, plain);
    // The warning used to go to the log, which the program shows as a box no test could answer.
    zemMessageRecorder boxes;
    calc->SetDefaults();
    EXPECT_EQ(calc->GetScript().Find("os.exit"), wxNOT_FOUND);
    ASSERT_EQ(calc->GetRejectedNames().size(), 1u);
    EXPECT_EQ(zemLuacCheck(calc->GetScript(), dir), "");
    // Told once, not again at each re-assembly of the same script.
    calc->RebuildScript();
    calc->RebuildScript();
    const auto told = boxes.Boxes();
    // Three assemblies, one by SetDefaults and two by RebuildScript, but a single box.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].message,
              "FAT check ids left out of the calculation code (no Lua name): cust_id_x = os.exit() --");
    // The style is a set of bits and may hold button flags too, so only the icon bit is tested.
    EXPECT_TRUE(told[0].style & wxICON_WARNING);
}
