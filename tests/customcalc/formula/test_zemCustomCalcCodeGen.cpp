#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "zemCalcTestUnit.h"
#include "zemLuacCheck.h"
#include "zemStatementNames.h"

namespace
{
// The worked examples' sheet: A1 = 0, A2 = 1, A3 = 2, B1 = 3, B2 = 4 and
// C1 = 6 in the compiled list; the generated cell has index 7 (cc_tab[8]).
// The example id is id_tpv_cycle_time, the alarm id_calc_alarm whose "Lo
// flow" bit is mask 0x4.
class CodeGen : public testing::Test
{
protected:
    CodeGen()
    {
        const struct
        {
            int row, column;
            uint32_t index;
        } compiled[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {0, 1, 3}, {1, 1, 4}, {0, 2, 6}};
        for (const auto& c : compiled)
        {
            zemCustomCalcCell* cell = sheet.CreateCell(c.row, c.column);
            cell->text = "1";
            cell->kind = zemCustomCalcCell::KIND_NUMBER;
            cell->inCompiledList = true;
            cell->compiledIndex = c.index;
        }
        zemFCIdManager* ids = unit.Get()->GetIdManager();
        idNumber = ids->FindByName("id_tpv_cycle_time", true)->GetIdNumber();
        alarmNumber = ids->FindByName("id_calc_alarm", true)->GetIdNumber();
    }

    // The text as the examples write it, with the example id's number and
    // the names of the ids this unit has.
    wxString Expected(wxString text) const
    {
        text.Replace("CCALC.SETIDVAL(100,", wxString::Format("CCALC.SETIDVAL(%d,", idNumber));
        text.Replace("CCALC.SETALARM(100,", wxString::Format("CCALC.SETALARM(%d,", alarmNumber));
        return text;
    }
    static wxString Typed(wxString text)
    {
        text.Replace("@ALARM", "id_calc_alarm");
        text.Replace("@ID", "id_tpv_cycle_time");
        text.Replace("Hi flow", "Lo flow");
        return text;
    }

    struct Generated
    {
        wxString text;
        zemCustomCalcTestMode* testMode;
    };
    wxString Generate(const wxString& typed, bool check, zemCustomCalcTestMode& testMode)
    {
        zemCustomCalcValidation validation(&testMode);
        validation.SetUnit(unit.Get());
        zemCustomCalcCell cell;
        cell.row = 49;
        cell.column = 25;
        cell.text = typed;
        wxString message;
        EXPECT_TRUE(validation.ValidateCell(&cell, message)) << typed << ": " << message;
        cell.compiledIndex = 7;
        cell.inCompiledList = true;
        sheet.SetCheckInvalidValues(check);
        return validation.GenerateCellCode(cell, sheet);
    }

    zemCalcTestUnit unit;
    zemCustomCalcSheet sheet;
    int idNumber = 0;
    int alarmNumber = 0;
};

struct Golden
{
    const char* typed;
    const char* text;
};

const Golden kCheckOff[] = {
    {"5", "cc_tab[8] = 5 \n"},
    {"=A1 + B1 * 2", "cc_tab[8] = cc_tab[1] +cc_tab[4] *2 \n"},
    {"=(A1 + B1) * C1", "cc_tab[8] = (cc_tab[1] +cc_tab[4] )*cc_tab[7]  \n"},
    {"=SUM( A1:A3; B2; 4.56 )", "cc_tab[8] = CCALC.SUM(cc_tab[1], cc_tab[2], cc_tab[3] , cc_tab[5] , 4.56) \n"},
    {"=LOOKUP( A1, A1:A3 )", "cc_tab[8] = CCALC.LOOKUP(cc_tab[1] ,1,1,1,3) \n"},
    {"=INTPOL( B1, A1:A3, B )", "cc_tab[8] = CCALC.INTPOL(cc_tab[4] ,1,1,1,3,2) \n"},
    {"=COLINDX( C )", "cc_tab[8] = 3 \n"},
    {"=GETIDVAL( @ID ) * 2", "cc_tab[8] = cc_idval[1] *2 \n"},
    {"=ISALARMSET( @ALARM, \"Hi flow\" )", "cc_tab[8] = cc_alarmval[1]  \n"},
    {"SETIDVAL( @ID, A1 * 2 )", "CCALC.SETIDVAL(100,0,cc_tab[1] *2) \n"},
    {"SETALARM( @ALARM, \"Hi flow\", A1 )", "CCALC.SETALARM(100,0,cc_alarmval[1],0x4,cc_tab[1] ) \n"},
    {"SETRWBUFCELL( 1, 0, 0, A1 )", "CCALC.SETRWBUFCELL(1,0,0,cc_tab[1] ) \n"},
    {"SETCELLBGCOL(250,80,80, 1, 1, 10, 10)", "CCALC.SETCELLBGCOL(250,80,80,1,1,10,10) \n"},
    {"DEBUGCELL( A1 )", "CCALC.DEBUGCELL(\"A1\", 1 ) \n"},
    {"SEND_AUDIT_MSG( \"Hi flow\" )", "CCALC.SEND_AUDIT_MSG( \"Lo flow\") \n"},
    {"IF (A1 > B2) THEN =A1 ELSE =B2",
     "if (cc_tab[1] >cc_tab[5] ) then\n\tcc_tab[8] = cc_tab[1] \n  else\n\tcc_tab[8] = cc_tab[5]  \n  end\n"},
    {"IF (A1 < B2) AND (C1 >= B1) THEN =A1 * 2",
     "if (cc_tab[1] <cc_tab[5] ) and (cc_tab[7] >=cc_tab[4] ) then\n\tcc_tab[8] = cc_tab[1] *2 \n  else\n    "
     "cc_tab[8] = 1e38\n  end\n"},
    {"IF (A1 > 1) THEN =1 ELSE IF (A1 < 0) THEN =2 ELSE =3",
     "if (cc_tab[1] >1) then\n\tcc_tab[8] = 1\n  elseif (cc_tab[1] <0) then\n\tcc_tab[8] = 2\n  else\n\tcc_tab[8] = "
     "3 \n  end\n"},
    {"IF ((A1 > 2) OR (B1 < 3)) AND NOT (C1 = 0) THEN =1",
     "if ((cc_tab[1] >2) or (cc_tab[4] <3)) and  not (cc_tab[7] ==0) then\n\tcc_tab[8] = 1 \n  else\n    cc_tab[8] = "
     "1e38\n  end\n"},
    {"IF (A1 > 1) THEN SEND_AUDIT_MSG( \"Hi\" ) ELSE SEND_AUDIT_MSG( \"Lo\" )",
     "if (cc_tab[1] >1) then\n\tCCALC.SEND_AUDIT_MSG( \"Hi\")\n  else\n\tCCALC.SEND_AUDIT_MSG( \"Lo\") \n  end\n"},
    {"IF (A1 > 1) THEN SETIDVAL( @ID, 1 ) ELSE SETIDVAL( @ID, A1 * 2 )",
     "if (cc_tab[1] >1) then\n\tCCALC.SETIDVAL(100,0,1)\n  else\n\tCCALC.SETIDVAL(100,0,cc_tab[1] *2) \n  end\n"},
};

// A guard tests the operands of the operators: cells, numbers and the
// temporaries that hold calls' values, whole arguments or sides. A list
// call tests the arguments that are one cell; comparisons and a branch that
// is one cell take values as they are; a branch's guard stands in it.
const Golden kCheckOn[] = {
    {"5", "cc_tab[8] = 5 \n\n"},
    {"=A1 + B1 * 2", "if CCALC.HasInvalidVal(cc_tab[1],cc_tab[4]) then\n\tcc_tab[8] = 1e38\nelse\n\tcc_tab[8] = "
                     "cc_tab[1] +cc_tab[4] *2 "
                     "\nend\n\n"},
    {"=(A1 + B1) * C1",
     "if CCALC.HasInvalidVal(cc_tab[1],cc_tab[4],cc_tab[7]) then\n\tcc_tab[8] = 1e38\nelse\n\tcc_tab[8] = (cc_tab[1] "
     "+cc_tab[4] )*cc_tab[7]  \nend\n\n"},
    {"=SUM( A1:A3; B2; 4.56 )",
     "if CCALC.HasInvalidVal(cc_tab[5]) then\n\tcc_tab[8] = 1e38\nelse\n\tcc_tab[8] = CCALC.SUM(cc_tab[1], cc_tab[2], "
     "cc_tab[3] , cc_tab[5] , 4.56) \nend\n\n"},
    {"=SQRT( A1 * 2 ) + B1",
     "if CCALC.HasInvalidVal(cc_tab[1],cc_tab[4]) then\n\tcc_tab[8] = 1e38\nelse\n\tcc_tab[8] = CCALC.SQRT(cc_tab[1] "
     "*2)+cc_tab[4]  \nend\n\n"},
    {"=A1 + SQRT( B1 * 2 )",
     "if CCALC.HasInvalidVal(cc_tab[4]) then\n\tsubval2 = 1e38\nelse\n\tsubval2 = cc_tab[4] *2\nend\nsubval1 = "
     "CCALC.SQRT(subval2)\nif CCALC.HasInvalidVal(cc_tab[1],subval1) then\n\tcc_tab[8] = "
     "1e38\nelse\n\tcc_tab[8] = cc_tab[1] +subval1 \nend\n\n"},
    {"=MAX( A1 * 2; B1 )",
     // B1 is tested as B2 is in the SUM: a single-cell argument makes the
     // call invalid wherever it stands in the list.
     "if CCALC.HasInvalidVal(cc_tab[1]) then\n\tsubval1 = 1e38\nelse\n\tsubval1 = cc_tab[1] *2\nend\nif "
     "CCALC.HasInvalidVal(cc_tab[4]) then\n\tcc_tab[8] = 1e38\nelse\n\tcc_tab[8] = "
     "CCALC.MAX(subval1, cc_tab[4] ) \nend\n\n"},
    {"=A1 + GETIDVAL( @ID )",
     "subval1 = cc_idval[1] \nif CCALC.HasInvalidVal(cc_tab[1],subval1) then\n\tcc_tab[8] = 1e38\nelse\n\tcc_tab[8] "
     "= cc_tab[1] +subval1 \nend\n\n"},
    {"SETIDVAL( @ID, A1 * 2 )",
     "if CCALC.HasInvalidVal(cc_tab[1]) then\n\tsubval1 = 1e38\nelse\n\tsubval1 = cc_tab[1] *2\nend\nCCALC.SETIDVAL("
     "100,0,subval1) \n\n"},
    {"SETIDVAL( @ID, A1 )", "subval1 = cc_tab[1] \nCCALC.SETIDVAL(100,0,subval1) \n\n"},
    {"IF (A1 > B2) THEN =A1 ELSE =B2",
     "\nif (cc_tab[1] >cc_tab[5] ) then\n\tcc_tab[8] = cc_tab[1] \n  else\n\tcc_tab[8] = cc_tab[5]  \n  end\n\n"},
    {"IF (A1 < B2) AND (C1 >= B1) THEN =A1 * 2",
     "\nif (cc_tab[1] <cc_tab[5] ) and (cc_tab[7] >=cc_tab[4] ) then\n\tif CCALC.HasInvalidVal(cc_tab[1]) "
     "then\n\tcc_tab[8] = 1e38\nelse\n\tcc_tab[8] = cc_tab[1] *2 \nend\n  else\n    cc_tab[8] = 1e38\n  end\n\n"},
    {"IF (A1 + 1 > B2) THEN =A1",
     "\nif CCALC.HasInvalidVal(cc_tab[1]) then\n\tsubval1 = 1e38\nelse\n\tsubval1 = cc_tab[1] +1\nend\nif "
     "(subval1>cc_tab[5] ) then\n\tcc_tab[8] = cc_tab[1]  \n  else\n    cc_tab[8] = 1e38\n  end\n\n"},
    {"IF (A1 > 1) THEN SETIDVAL( @ID, 1 ) ELSE SETIDVAL( @ID, A1 * 2 )",
     "\nsubval1 = 1\nif CCALC.HasInvalidVal(cc_tab[1]) then\n\tsubval2 = 1e38\nelse\n\tsubval2 = cc_tab[1] *2\nend\nif "
     "(cc_tab[1] >1) then\n\tCCALC.SETIDVAL(100,0,subval1)\n  else\n\tCCALC.SETIDVAL(100,0,subval2) \n  end\n\n"},
};
} // namespace

TEST_F(CodeGen, WorkedExamples_InvalidValueCheckOff)
{
    for (const Golden& g : kCheckOff)
    {
        zemCustomCalcTestMode testMode(&sheet);
        testMode.SetUnit(unit.Get());
        const wxString text = Generate(Typed(g.typed), false, testMode);
        EXPECT_EQ(text, Expected(wxString::FromUTF8(g.text))) << g.typed;
        EXPECT_EQ(text.Find("subval"), wxNOT_FOUND) << g.typed;
        EXPECT_EQ(text.Find("HasInvalidVal"), wxNOT_FOUND) << g.typed;
    }
}

TEST_F(CodeGen, StatementIntoStorage_SameAsReturnedEvenWhenItIsTheFormula)
{
    // The statement may be written into the very text that holds the
    // formula: the formula must be read before its storage is reused.
    zemCustomCalcTestMode testMode;
    zemCustomCalcValidation validation(&testMode);
    validation.SetUnit(unit.Get());
    for (bool check : {false, true})
        for (const char* typed : {"=A1 + 1", "=SUM(A1; A2) * 2", "IF (A1 > B2) THEN =A1 ELSE =B2"})
        {
            sheet.SetCheckInvalidValues(check);
            zemCustomCalcCell cell;
            cell.row = 49;
            cell.column = 25;
            cell.text = typed;
            wxString message;
            ASSERT_TRUE(validation.ValidateCell(&cell, message)) << typed << ": " << message;
            cell.compiledIndex = 7;
            const wxString returned = validation.GenerateCellCode(cell, sheet);
            ASSERT_FALSE(returned.empty()) << typed;
            wxString storage = "an older, much longer statement that leaves room behind it";
            validation.GenerateCellCode(cell, cell.text, sheet, storage);
            EXPECT_EQ(storage, returned) << typed;
            validation.GenerateCellCode(cell, cell.text, sheet, cell.text);
            EXPECT_EQ(cell.text, returned) << typed;
        }
}

TEST_F(CodeGen, Statements_DoNotDependOnTheCellMadeBefore)
{
    // The generator's buffers pass from cell to cell: whatever the cell
    // before left, a statement is the one a fresh validator makes.
    const char* const formulas[] = {
        "5",
        "=A1 + SQRT( B1 * 2 ) - 1",
        "=MAX( A1 * 2; B1 )",
        "IF (A1 + 1 > B2) THEN =A1 ELSE =ABS(B1) * 2",
        "SETIDVAL( @ID, A1 * 2 )",
        "=LOOKUP( A1, A1:A3 ) + 1",
        "IF (A1 > 1) THEN SETIDVAL( @ID, 1 ) ELSE SETIDVAL( @ID, A1 * 2 )",
    };
    for (bool check : {false, true})
    {
        sheet.SetCheckInvalidValues(check);
        std::vector<wxString> fresh;
        for (const char* typed : formulas)
        {
            zemCustomCalcTestMode testMode(&sheet);
            fresh.push_back(Generate(Typed(typed), check, testMode));
        }
        zemCustomCalcTestMode testMode(&sheet);
        zemCustomCalcValidation validation(&testMode);
        validation.SetUnit(unit.Get());
        for (size_t before = 0; before < fresh.size(); ++before)
            for (size_t i = 0; i < fresh.size(); ++i)
            {
                for (size_t k : {before, i})
                {
                    zemCustomCalcCell cell;
                    cell.row = 49;
                    cell.column = 25;
                    cell.text = Typed(formulas[k]);
                    wxString message;
                    ASSERT_TRUE(validation.ValidateCell(&cell, message)) << message;
                    cell.compiledIndex = 7;
                    cell.inCompiledList = true;
                    const wxString text = validation.GenerateCellCode(cell, sheet);
                    if (k == i)
                        EXPECT_EQ(text, fresh[i]) << formulas[i] << " after " << formulas[before];
                }
            }
    }
}

TEST_F(CodeGen, WorkedExamples_InvalidValueCheckOn)
{
    for (const Golden& g : kCheckOn)
    {
        zemCustomCalcTestMode testMode(&sheet);
        testMode.SetUnit(unit.Get());
        EXPECT_EQ(Generate(Typed(g.typed), true, testMode), Expected(wxString::FromUTF8(g.text))) << g.typed;
    }
}

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace
{
// Runs a statement the way the program frame does: cells, ids and alarms
// as local tables, CCALC with the functions used; reading any other global
// raises. The result is the error text, empty when the statement ran.
wxString RunStatement(const wxString& statement)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const std::string chunk =
        "CCALC = { SUM = function(...) local s = 0 for _, v in ipairs({...}) do s = s + v end return s end,\n"
        "  ABS = math.abs, SQRT = math.sqrt, HasInvalidVal = function() return false end,\n"
        "  SETALARM = function() end, SETRWBUFCELL = function() end, SEND_AUDIT_MSG = function() end,\n"
        "  LOOKUP = function() return 1 end, MOD = function(a, b) return a % b end }\n"
        "setmetatable(_G, { __index = function(_, k) error('unknown global ' .. tostring(k), 2) end })\n"
        "local cc_tab, cc_idval, cc_alarmval = {1, 2, 3, 4, 5, 6, 7, 8}, {10}, {1}\n" +
        std::string(statement.utf8_str()) + "\nreturn cc_tab[8]";
    wxString error;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "statement") != 0 || lua_pcall(L, 0, 1, 0) != 0)
        error = wxString::FromUTF8(lua_tostring(L, -1));
    lua_close(L);
    return error;
}
} // namespace

TEST_F(CodeGen, Mends_ValidatedFormulasGiveProgramsThatRun)
{
    const struct
    {
        const char* typed;
        const char* text; // check off
    } cases[] = {
        // Used to come out as "cc_tab[1] -B1", a nil global read on every run.
        {"=A1-B1", "cc_tab[8] = cc_tab[1] -cc_tab[4]  \n"},
        {"=A1 -B1", "cc_tab[8] = cc_tab[1] -cc_tab[4]  \n"},
        {"=A1-SUM(B1;2)", "cc_tab[8] = cc_tab[1] -CCALC.SUM(cc_tab[4] , 2) \n"},
        {"=A1-5", "cc_tab[8] = cc_tab[1] -5 \n"},           // as before
        {"=A1*1.5e-3", "cc_tab[8] = cc_tab[1] *1.5e-3 \n"}, // the exponent stays whole
        // Calls inside copied arguments used to lose their library prefix.
        {"=LOOKUP( ABS(A1), A1:A3 )", "cc_tab[8] = CCALC.LOOKUP(CCALC.ABS(cc_tab[1] ),1,1,1,3) \n"},
        {"SETRWBUFCELL( MOD(A1, 2), 0, 0, SUM(A1:A2; 3) )",
         "CCALC.SETRWBUFCELL(CCALC.MOD(cc_tab[1] ,2),0,0,CCALC.SUM(cc_tab[1], cc_tab[2] ,3)) \n"},
        {"SETALARM( @ALARM, \"Hi flow\", ABS(A1-B1) )",
         "CCALC.SETALARM(100,0,cc_alarmval[1],0x4,CCALC.ABS(cc_tab[1] -cc_tab[4] )) \n"},
        {"SETRWBUFCELL( 1, 0, 0, GETIDVAL(@ID) )", "CCALC.SETRWBUFCELL(1,0,0,cc_idval[1] ) \n"},
        // With the check on, an operator behind a call inside an argument list
        // used to split the call's brackets over two statements.
        {"=MOD(ABS(A1)-B1, 2)", "cc_tab[8] = CCALC.MOD(CCALC.ABS(cc_tab[1] )-cc_tab[4] , 2) \n"},
        {"=SUM(ABS(A1) + 1; B1)", "cc_tab[8] = CCALC.SUM(CCALC.ABS(cc_tab[1] )+1, cc_tab[4] ) \n"},
        // A range in brackets, which the check accepts, left a bracket over.
        {"SETALARM( @ALARM, \"Hi flow\", LOOKUP(1, (A1:A3)) )",
         "CCALC.SETALARM(100,0,cc_alarmval[1],0x4,CCALC.LOOKUP(1,1,1,1,3)) \n"},
        // A value where the range belongs, which the check lets through.
        {"=LOOKUP(33, (A1 + 2)) * 2", "cc_tab[8] = CCALC.LOOKUP(33,0,0,0,0)*2 \n"},
        // Conditions were read in terms throughout: 8.1e-3 and call arguments fell apart.
        {"IF (SUM(A1;B1) > 8.1e-3) THEN =1",
         "if (CCALC.SUM(cc_tab[1] , cc_tab[4] )>8.1e-3) then\n\tcc_tab[8] = 1 \n  else\n    cc_tab[8] = 1e38\n  end\n"},
    };
    for (const auto& c : cases)
    {
        zemCustomCalcTestMode testMode(&sheet);
        testMode.SetUnit(unit.Get());
        const wxString text = Generate(Typed(c.typed), false, testMode);
        EXPECT_EQ(text.ToStdString(), Expected(wxString::FromUTF8(c.text)).ToStdString()) << c.typed;
        EXPECT_EQ(RunStatement(text), "") << c.typed << "\n" << text;
        zemCustomCalcTestMode guarded(&sheet);
        guarded.SetUnit(unit.Get());
        const wxString checked = Generate(Typed(c.typed), true, guarded);
        EXPECT_EQ(RunStatement(checked), "") << c.typed << "\n" << checked;
    }
    // The argument's temporary holds the whole argument and tests the
    // operands of its operator, ABS's value among them (ABS(-1e38) is
    // 1e38); the call takes it as it is.
    zemCustomCalcTestMode testMode(&sheet);
    EXPECT_EQ(Generate("=MOD(ABS(A1)-B1, 2)", true, testMode).ToStdString(),
              "subval2 = CCALC.ABS(cc_tab[1] )\nif CCALC.HasInvalidVal(subval2,cc_tab[4]) then\n\tsubval1 = "
              "1e38\nelse\n\tsubval1 = subval2-cc_tab[4] \nend\ncc_tab[8] = CCALC.MOD(subval1, 2) \n\n");
}

TEST_F(CodeGen, Mends_QuotedTextsAreLuaLiterals)
{
    // A trailing backslash or a line feed used to end the literal early.
    const struct
    {
        const wxString typed;
        const char* text;
    } cases[] = {
        {"SEND_AUDIT_MSG( \"ends in \\\" )", "CCALC.SEND_AUDIT_MSG( \"ends in \\\\\") \n"},
        {"SEND_AUDIT_MSG( \"two\nlines\" )", "CCALC.SEND_AUDIT_MSG( \"two\\nlines\") \n"},
        {"SEND_AUDIT_MSG( \"bell\a\" )", "CCALC.SEND_AUDIT_MSG( \"bell\\007\") \n"},
        {wxString::FromUTF8("SEND_AUDIT_MSG( \"Druck \xC3\xBC\" )"), "CCALC.SEND_AUDIT_MSG( \"Druck \xC3\xBC\") \n"},
    };
    for (const auto& c : cases)
    {
        zemCustomCalcTestMode testMode(&sheet);
        const wxString text = Generate(c.typed, false, testMode);
        EXPECT_EQ(text, wxString::FromUTF8(c.text)) << c.typed;
        EXPECT_EQ(RunStatement(text), "") << text;
    }
    EXPECT_EQ(zemCustomCalcCodeGen::LuaStringLiteral("a\"b\\c\r\t"), "\"a\\\"b\\\\c\\r\\t\"");
}

TEST_F(CodeGen, EmulatedIndexesRangesAndSpecialCells)
{
    zemCustomCalcTestMode testMode(&sheet);
    testMode.SetUnit(unit.Get());
    // One index per id, one per alarm and mask, in generation order.
    EXPECT_EQ(Generate(Typed("=GETIDVAL( @ID ) + GETIDVAL( @ID )"), false, testMode),
              "cc_tab[8] = cc_idval[1] +cc_idval[1]  \n");
    EXPECT_EQ(testMode.EmulatedIds().size(), 1u);
    EXPECT_EQ(testMode.EmulatedIds()[0].referenceCount, 2);
    EXPECT_EQ(Generate(Typed("=ISALARMSET( @ALARM, \"Hi flow\" ) * 2"), false, testMode),
              "cc_tab[8] = cc_alarmval[1] *2 \n");
    EXPECT_EQ(Generate(Typed("=ISALARMSET( @ALARM, 1 )"), false, testMode), "cc_tab[8] = cc_alarmval[2]  \n");
    EXPECT_EQ(Generate(Typed("SETALARM( @ALARM, 4, 1 )"), false, testMode),
              Expected("CCALC.SETALARM(100,0,cc_alarmval[1],0x4,1) \n"));
    ASSERT_EQ(testMode.EmulatedAlarms().size(), 2u);
    EXPECT_EQ(testMode.EmulatedAlarms()[0].referenceCount, 2u); // ISALARMSET and SETALARM share it

    // A range in column order; hexadecimal numbers as typed; temporaries
    // numbered from 1 in every cell.
    EXPECT_EQ(Generate("=SUM(A1:B2)", false, testMode),
              "cc_tab[8] = CCALC.SUM(cc_tab[1], cc_tab[2], cc_tab[4], cc_tab[5] ) \n");
    EXPECT_EQ(Generate("=0x1F + A1", false, testMode), "cc_tab[8] = 0x1F+cc_tab[1]  \n");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Generate("=A1 + ABS( B1 )", true, testMode).Find("subval2"), wxNOT_FOUND);

    zemCustomCalcCell data;
    data.kind = zemCustomCalcCell::KIND_LOG_DATA;
    data.text = "=A1";
    zemCustomCalcValidation validation(&testMode);
    EXPECT_EQ(validation.GenerateCellCode(data, sheet), "");
    data.kind = zemCustomCalcCell::KIND_RW_BUFFER;
    EXPECT_EQ(validation.GenerateCellCode(data, sheet), "");
}

TEST_F(CodeGen, Mends_StatementsHoldOnlyTheTokensValidationRead)
{
    // A tag behind a minus sign used to be copied into the statement as it
    // stood ("cc_tab[1] -<os.exit ()>B2"): validation read "-" as an
    // operator and skipped the tag, generation read "-<os.exit" as one token.
    // Each tagged formula gives the statement of the formula without tags.
    const struct
    {
        const char* tagged;
        const char* plain;
    } cases[] = {
        {"=A1 -<os.exit()>B2", "=A1 - B2"},
        {"=A1-<b>B1", "=A1 - B1"},
        {"=A1 -<i>5", "=A1 - 5"},
        {"=SUM(A1;<b>B1) -<i>A2", "=SUM(A1; B1) - A2"},
        {"=MOD(A1 -<b>B1, 2)", "=MOD(A1 - B1, 2)"},
        {"=LOOKUP(A1 -<b>B1, A1:A3) -<b>1", "=LOOKUP(A1 - B1, A1:A3) - 1"},
        {"=INTPOL(A1 -<b>B1, A1:A3, B)", "=INTPOL(A1 - B1, A1:A3, B)"},
        {"IF (A1 -<b>B1 > 1) THEN =A1 -<i>B2 ELSE =B2-<i>C1", "IF (A1 - B1 > 1) THEN =A1 - B2 ELSE =B2 - C1"},
        {"SETRWBUFCELL(1, 0, 0, A1 -<b>B1)", "SETRWBUFCELL(1, 0, 0, A1 - B1)"},
        {"SETALARM( @ALARM, \"Hi flow\", A1 -<b>B1 )", "SETALARM( @ALARM, \"Hi flow\", A1 - B1 )"},
        {"SETIDVAL( @ID, A1 -<b>ABS(B1) )", "SETIDVAL( @ID, A1 - ABS(B1) )"},
        // A bracket in a tag inside a call of a condition used to count as
        // one of the call's when the condition's groups were found.
        {"IF (ABS( <(b>A1) * 2 > 1) AND ((B1 < 2)) THEN =1", "IF (ABS( A1) * 2 > 1) AND ((B1 < 2)) THEN =1"},
    };
    zemTempDir dir;
    for (bool check : {false, true})
        for (const auto& c : cases)
        {
            zemCustomCalcTestMode tagged(&sheet), plain(&sheet);
            const wxString text = Generate(Typed(c.tagged), check, tagged);
            EXPECT_EQ(text.ToStdString(), Generate(Typed(c.plain), check, plain).ToStdString()) << c.tagged;
            EXPECT_EQ(zemUnnamedInStatement(text.ToStdString()), "") << c.tagged << "\n" << text;
            EXPECT_EQ(zemLuacCheck("local cc_tab, cc_idval, cc_alarmval\n" + text, dir), "") << c.tagged << "\n"
                                                                                             << text;
        }
}
