/*
 * Pins down how the formula validator judges text, from a single token up to a whole function call
 * with nested arguments. Most tests walk a table of inputs and compare the returned kind or pass
 * flag and the exact error message. The fixture supplies the validator, the unit behind it and a
 * Call helper that reports the result, message and end position of one function call. The
 * validator keeps state between calls, such as the current alarm ID, the collected cell references
 * and the sheet list, so some tests set or clear that state first.
 */
#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "ids/zemFCIdManager.h"
#include "zemCalcCheckFixture.h"

using CallCheck = zemCalcCheckFixture;

// The token is tested against a set of permitted kinds and the result is the one kind it was taken
// as, or 0 with a message. Messages are compared character for character, including their spacing
// and spelling, so a change of wording in the validator has to be repeated here.
TEST_F(CallCheck, CheckToken_KindsAndTheirMessages)
{
    const struct
    {
        const char* token;
        // Kinds are bits joined with |, and a set of 0 permits nothing, which gives the message
        // with an empty expected list.
        uint32_t allowed;
        // One bit out of allowed, even where several could fit: "=" under comparison and
        // assignment together comes back as comparison.
        uint32_t kind;
        const char* message;
    } cases[] = {
        {"B1:B3", CCT_SINGLE_CELL, 0,
         "Error: Expected Single Cell reference, but found Multiple Cell reference \"B1:B3\"."},
        {"B1:B3", CCT_CELL_RANGE, CCT_CELL_RANGE, ""},
        {"B3", CCT_CELL_RANGE, CCT_SINGLE_CELL, ""},
        {"A1001", CCT_SINGLE_CELL, 0, "Error: Cell Reference out of valid range:  \"A1001\"."},
        {"xyz", CCT_NUMBER | CCT_OPEN, 0, "Error, expected  \"Number, '('\", but found \"xyz\"."},
        {"xyz", 0, 0, "Error, expected  \"\", but found \"xyz\"."},
        {"xyz", CCT_OPERAND_NO_CLOSE, 0,
         "Error, expected  \"Single Cell reference, Number, '(', or a Function Call with return value\", but found "
         "\"xyz\"."},
        {"xyz", CCT_FUNCTION_VALUE, 0, "Error, expected  \"a Function Call with return value\", but found \"xyz\"."},
        {"?", CCT_CELL_RANGE | CCT_SEMICOLON | CCT_COMPARISON | CCT_QUOTE | CCT_ALARM_MASK, 0,
         "Error, expected  \"Single/Multiple Cell reference, ';', \"<= >= < > =\", ' \" ', ' \" '\", but found "
         "\"?\"."},
        {"SETIDVAL", CCT_FUNCTION_VALUE, 0, "Error: Expected Function that returns a Value, not 'SETIDVAL'."},
        {"GETIDVAL", CCT_FUNCTION_NO_VALUE, 0,
         "Error: Expected Function that does NOT return a value, not 'GETIDVAL'."},
        {"GETIDVAL", CCT_FUNCTION_VALUE | CCT_FUNCTION_NO_VALUE, CCT_FUNCTION_VALUE, ""},
        {"SETIDVAL", CCT_FUNCTION_VALUE | CCT_FUNCTION_NO_VALUE, CCT_FUNCTION_NO_VALUE, ""},
        {"A1", CCT_COLUMN_LABEL | CCT_NUMBER, 0, "Error: Expected Column Label, but found \"A1\""},
        {"C", CCT_COLUMN_LABEL, CCT_COLUMN_LABEL, ""},
        {"C2:C9", CCT_COLUMN_RANGE, CCT_COLUMN_RANGE, ""},
        {"C2:D9", CCT_COLUMN_RANGE, 0, "Error: Invalid Column Range found: \"C2:D9\"."},
        {"C2", CCT_COLUMN_RANGE, 0, "Error: Expected Column Range reference, but found Single Cell reference \"C2\"."},
        {"C0:C2", CCT_COLUMN_RANGE, 0, "Error: Column Cell Reference out of valid range:  \"C0:C2\"."},
        {"x_unknown", CCT_ID_NAME | CCT_CLOSE, 0, "Error: Unknown ID name\"x_unknown\""},
        {"id_tpv_cycle_time", CCT_ID_NAME, CCT_ID_NAME, ""},
        {"Daily", CCT_LOG_SETUP, 0, "Error: Unkown Log Setup name\"Daily\""},
        {"Hourly Log", CCT_LOG_SETUP, CCT_LOG_SETUP, ""},
        {"nope", CCT_ALARM_ID, 0, "Error: Unknown Alarm ID \"nope\""},
        {"0x1F", CCT_NUMBER, CCT_NUMBER, ""},
        {"!=", CCT_COMPARISON, CCT_COMPARISON, ""},
        {"=", CCT_COMPARISON | CCT_ASSIGNMENT, CCT_COMPARISON, ""},
        {"=", CCT_ASSIGNMENT, CCT_ASSIGNMENT, ""},
        {"OR", CCT_AND_OR, CCT_AND_OR, ""},
        {"\"", CCT_QUOTE | CCT_ALARM_MASK, CCT_QUOTE, ""},
    };
    for (const auto& c : cases)
    {
        // Declared inside the loop so that it starts empty. Accepted tokens must leave it empty,
        // and text left from an earlier refused case would fail them.
        wxString message;
        EXPECT_EQ(validation.CheckToken(c.token, c.allowed, message), c.kind) << c.token;
        EXPECT_EQ(message, c.message) << c.token;
    }
}

// One-character tokens, the most common ones, under the sets the checks
// use: the first kind in the checking order wins, a column label decides
// at once, and a refused one gets its message and no reference.
TEST_F(CallCheck, CheckToken_OneCharacterTokens)
{
    const struct
    {
        const char* token;
        // The same token appears under several sets because the set decides the result: "-" is an
        // operator where operators are permitted, but is refused where only a number is.
        uint32_t allowed;
        uint32_t kind;
    } cases[] = {
        {"(", CCT_OPERAND, CCT_OPEN},
        {")", CCT_OPERAND, CCT_CLOSE},
        {")", CCT_OPERAND_NO_CLOSE, 0},
        {"7", CCT_SINGLE_CELL | CCT_CELL_RANGE | CCT_NUMBER, CCT_NUMBER},
        {"7", CCT_SINGLE_CELL, 0},
        {"7", CCT_COLUMN_RANGE | CCT_NUMBER, CCT_NUMBER},
        {"-", CCT_NUMBER | CCT_OPERATOR, CCT_OPERATOR},
        {"-", CCT_NUMBER, 0},
        {"/", CCT_OPERATOR | CCT_SEMICOLON | CCT_CLOSE, CCT_OPERATOR},
        {";", CCT_OPERATOR | CCT_SEMICOLON | CCT_CLOSE, CCT_SEMICOLON},
        {";", CCT_COMMA, 0},
        {",", CCT_SEMICOLON | CCT_COMMA, CCT_COMMA},
        {"<", CCT_COMPARISON | CCT_OPERATOR, CCT_COMPARISON},
        {">", CCT_ASSIGNMENT, 0},
        {"=", CCT_COMPARISON | CCT_ASSIGNMENT, CCT_COMPARISON},
        {"=", CCT_ASSIGNMENT | CCT_COMMA, CCT_ASSIGNMENT},
        {"=", CCT_OPERATOR, 0},
        {"(", CCT_COLUMN_LABEL | CCT_OPEN, CCT_OPEN},
        {"+", CCT_COLUMN_LABEL | CCT_OPERATOR, 0},
        {"7", CCT_COLUMN_LABEL | CCT_NUMBER, CCT_NUMBER},
        {"C", CCT_COLUMN_LABEL | CCT_OPERATOR, CCT_COLUMN_LABEL},
        {"A", CCT_OPERAND, 0},
    };
    for (const auto& c : cases)
    {
        // Emptied before each case so that the emptiness check below speaks for this token alone.
        validation.GetReferenceList().clear();
        wxString message;
        EXPECT_EQ(c.kind, validation.CheckToken(c.token, c.allowed, message)) << c.token << " " << c.allowed;
        // Ties the two outputs together: a message must be present exactly when the kind is 0, so
        // neither a silent refusal nor an accepted token with an error text gets through.
        EXPECT_EQ(c.kind == 0, !message.empty()) << c.token << " " << c.allowed << ": " << message;
        EXPECT_TRUE(validation.GetReferenceList().empty()) << c.token;
    }
}

TEST_F(CallCheck, CheckToken_OneCharacterPathAnswersAsTheFullCheck)
{
    // Wherever the path for one character answers, the full check gives the
    // same kind: every character, under every combination of the kinds a
    // token of one character can have or that turn the path off, beside
    // none and all of the other kinds.
    constexpr uint32_t oneCharacter = CCT_NUMBER | CCT_SINGLE_CELL | CCT_CELL_RANGE | CCT_OPEN | CCT_CLOSE |
                                      CCT_OPERATOR | CCT_SEMICOLON | CCT_COMPARISON | CCT_COMMA | CCT_ASSIGNMENT |
                                      CCT_COLUMN_LABEL | CCT_COLUMN_RANGE | CCT_QUOTE;
    // The low 24 bits, used as the full range of kinds. A kind given a higher bit would need a
    // wider value here, or it would be left out of the comparison.
    constexpr uint32_t everyKind = 0xFFFFFF;
    std::vector<uint32_t> combinations;
    // Steps through the subsets of oneCharacter. Filling the bits outside the mask with ones lets
    // the carry of +1 run across them to the next mask bit. With mask binary 101, m goes 000, 001,
    // 100, 101.
    for (uint32_t m = 0;; m = ((m | ~oneCharacter) + 1) & oneCharacter)
    {
        combinations.push_back(m);
        // The same subset with all remaining kinds switched on, to show that kinds a single
        // character cannot have do not disturb the answer.
        combinations.push_back(m | (everyKind & ~oneCharacter));
        // The full mask is the last subset and has been stored by now. Without this exit the next
        // step would wrap round to 0 and the loop would never end.
        if (m == oneCharacter)
            break;
    }
    // Thirteen separate bits give 8192 subsets, stored twice, so 16384. Two kinds sharing a bit,
    // or a kind added to the mask, would change the count.
    ASSERT_EQ(combinations.size(), size_t(2) << 13);
    // A character the path leaves to the full check under no kind, each kind
    // alone and every kind gets no further look.
    std::vector<uint32_t> probes = {0, everyKind};
    // Adds 24 single-bit sets, which makes 26 probes together with the empty and the full set.
    for (uint32_t bit = 1; bit <= everyKind; bit <<= 1)
        probes.push_back(bit);
    std::string answering;
    size_t compared = 0;
    for (uint32_t c = 1; c < 0x10000; ++c)
    {
        bool answers = false;
        bool any = false;
        // A cheap filter: trying 16384 combinations on all 65535 characters would take over a
        // billion calls, so only characters that answer at least one probe get the whole set.
        for (uint32_t allowed : probes)
            any = any || zemCustomCalcValidation::SingleCharacterKind(wchar_t(c), allowed) != 0;
        for (uint32_t allowed : any ? combinations : probes)
        {
            // Nothing is compared where the short path gives no permitted kind, or where a column
            // label is permitted. The latter halves the sets that can count, to 8192 per
            // character.
            if (!(zemCustomCalcValidation::SingleCharacterKind(wchar_t(c), allowed) & allowed) ||
                (allowed & CCT_COLUMN_LABEL))
                continue;
            answers = true;
            ++compared;
            const wxString token(wxUniChar(c), 1);
            wxString fast, full;
            // Only the returned kinds are compared; the two message strings are there because both
            // calls need one. ASSERT stops at the first difference instead of reporting thousands
            // of them.
            ASSERT_EQ(validation.CheckToken(token, allowed, fast), validation.CheckTokenKind(token, allowed, full))
                << token << " " << allowed;
        }
        // Characters are added in ascending code order, so the expected string below has to be in
        // that order too. Any further answering character makes the string longer and fails the
        // test.
        if (answers)
            answering += char(c);
    }
    EXPECT_EQ(answering, "()*+,-/0123456789;<=>");
    // Guards against an empty success: if the filter above skipped nearly everything, the loop
    // would pass without having compared much.
    EXPECT_GT(compared, 80000u);
}

// A mask token does not say which alarm it belongs to, so it is judged against the alarm ID
// accepted last. The refusal text shows this by naming id_calc_alarm although only the mask is
// passed in.
TEST_F(CallCheck, CheckToken_AlarmMasksAgainstTheCurrentAlarmId)
{
    wxString message;
    // Has to come first, since it makes id_calc_alarm the current ID. ASSERT is used because the
    // mask checks below mean nothing without it.
    ASSERT_EQ(validation.CheckToken("id_calc_alarm", CCT_ALARM_ID, message), CCT_ALARM_ID) << message;
    EXPECT_EQ(validation.CheckToken("5", CCT_ALARM_MASK, message), CCT_ALARM_MASK); // 0x4 is described
    EXPECT_EQ(validation.CheckToken("\"", CCT_ALARM_MASK, message), CCT_ALARM_MASK);
    // In turn: a bit without a description, no bit at all, a fraction, a negative value, and 2^32,
    // which is one more than 32 bits can hold.
    for (const char* bad : {"2", "0", "1.5", "-1", "0x100000000"})
    {
        // The string is shared by all calls in this test, so it is cleared to make sure the text
        // compared below comes from this token.
        message.clear();
        EXPECT_EQ(validation.CheckToken(bad, CCT_ALARM_MASK, message), 0u) << bad;
        EXPECT_EQ(message, wxString::Format("Error: Bad Alarm ID Mask (ID \"id_calc_alarm\") Mask \"%s\".", bad));
    }
}

// Runs whole calls through the argument rules of many functions. The rows also show that a leading
// minus belongs to a number but not to a cell (-5 passes, -A1 is refused), that a fault in a
// nested call has the inner function's name added to its message, and that a '<' without a '>'
// makes a quoted text count as unterminated.
TEST_F(CallCheck, CheckFunctionCall_ArgumentListsOfTheCatalogue)
{
    const struct
    {
        const char* text;
        const char* message; // empty: passes
    } cases[] = {
        {"MOD(A1, 2)", ""},
        {"MOD(A1)", "Error: Expecting 2 parameters."},
        {"MOD(A1) + 4", "Error: Expecting 2 parameters."},
        {"MOD(A1,)", "Error: Expecting 2 parameters."},
        {"MOD()", "Error: No Parameters passed."},
        {"MOD(A1, 2, 3)", "Error, expected  \"\", but found \"3\"."},
        {"MOD", "Error: No Parameters passed."},
        {"MOD(A1, 2", "Error, Missing ')'"},
        {"MOD(-5, (B1-2)*3)", ""},
        {"MOD(-A1, 2)", "Error, expected  \"Single Cell reference, Number, '(', ')', or a Function Call with return "
                        "value\", but found \"-A1\"."},
        {"MOD(ABS(), 2)", "Error: No Parameters passed. In function call (ABS)."},
        {"MOD(ABS(A1), 2)", ""},
        {"SUM()", "Error: No Parameters passed."},
        {"SUM(A1;)", "Error: Missing parameter."},
        {"SUM(A1:B3; 4.5; C2)", ""},
        {"SUM(ABS(A1); B1)", "Error, expected  \"')', \"+ - * /\"\", but found \";\"."},
        {"SUM(ABS(A1)+0; B1)", ""},
        {"CHKADV(a1,1,2,3,4)", ""},
        {"CHKADV(a1,1,2,3,4,5,6)", ""},
        {"CHKADV(a1,1,2,3,4,5)", "Error: Incorrect number of parameters."},
        {"CHKADV(a1,1,2,3,4,)",
         "Error, expected  \"Single Cell reference, Number, '(', or a Function Call with return value\", but found "
         "\")\"."},
        {"LOGICCHKADV(1,2,3,4,5,6,7,8,9,10,11,)", ""},
        {"LOGICCHKADV(1,2,3,4,5,6,7,8,9,10,)", "Error: Incorrect number of parameters."},
        {"GETHOUR()", ""},
        {"GETHOUR(1)", "Error, expected  \"')'\", but found \"1\"."},
        {"GETIDVAL(id_tpv_cycle_time)", ""},
        {"GETIDVAL(x_unknown)", "Error: Unknown ID name\"x_unknown\""},
        {"SETIDVAL(id_tpv_cycle_time, A1 * 2)", ""},
        {"SETALARM(id_calc_alarm, , 1)", ""},
        {"SETALARM(id_calc_alarm, \"Hi flow\", A1)", ""},
        {"SETALARM(id_tpv_cycle_time, 1, 0)", "Error: SETALARM Can only be called for Custom Alarms."},
        {"ISALARMSET(id_calc_alarm, \"Lo flow\")", ""},
        {"ISALARMSET(id_calc_alarm, 1)", ""},
        {"ISALARMSET(id_calc_alarm, \"lo flow\")",
         "Error: Unknown Alarm ID Mask (ID \"id_calc_alarm\") Mask \"lo flow\"."},
        {"ISALARMSET(id_calc_quiet, \"Hi flow\")", "Error: Unknown/Bad Alarm ID \"id_calc_quiet\"."},
        {"ISALARMSET(id_calc_alarm, \"Hi flow)", "Error: Expected \" to terminate string."},
        {"SEND_AUDIT_MSG(\"text with, commas (and brackets)\")", ""},
        {"SEND_AUDIT_MSG(\"unterminated)", "Error: Expected \" to terminate string."},
        {"SEND_AUDIT_MSG(\"a <b c\")", "Error: Expected \" to terminate string."},
        {"SEND_AUDIT_MSG(\"a <b> c\")", ""},
        {"TRIGGER_LOG_EVENT(\"Hourly Log\")", ""},
        {"TRIGGER_LOG_EVENT(\"hourly log\")", "Error: Unkown Log Setup name\"hourly log\""},
        {"TRIGGER_CCALC(\"Sheet 1\")", ""},
        {"TRIGGER_CCALC(\"Sheet 2\")", "Error: Attempt to trigger Custom Calculation Page from Itself.\"Sheet 2\""},
        {"TRIGGER_CCALC(\"Sheet 9\")", "Error: Unkown Custom Calculation Page name\"Sheet 9\""},
        {"LOOKUP(1, A1:A10)", ""},
        {"INTPOL(1, A1:A10, B)", ""},
        {"INTPOL(1, A1:B10, B)", "Error: Invalid Column Range found: \"A1:B10\"."},
        {"COLINDX(AC)", ""},
        {"DEBUGCELL(A1)", ""},
        {"DEBUGCELL(A1:B2)", "Error: Expected Single Cell reference, but found Multiple Cell reference \"A1:B2\"."},
        {"SETCELLBGCOL(250,80,80, 1, 1, 10, 10)", ""},
        {"SETRWBUFCELL( 1, 0, 0, 15.3)", ""},
    };
    for (const auto& c : cases)
    {
        const CallResult r = Call(c.text);
        // An empty message begins with its terminating zero, so !*c.message is true exactly for
        // the rows that should pass.
        EXPECT_EQ(r.passed, !*c.message) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }
}

// The check stops right behind the closing bracket and leaves the rest of the formula to its
// caller, who depends on the position to carry on.
TEST_F(CallCheck, CheckFunctionCall_LeavesThePositionAfterTheCall)
{
    const wxString text = "MOD(A1, 2) + 1";
    const CallResult r = Call(text);
    ASSERT_TRUE(r.passed) << r.message;
    // "MOD(A1, 2)" fills the indexes 0 to 9, so 10 is the blank before the plus sign.
    EXPECT_EQ(r.position, 10);
    // A1 is recorded as a reference; the number 2 is not.
    EXPECT_EQ(validation.GetReferenceList().size(), 1u);
}

// Without a list there are no names to check against, so even "Sheet 2" passes, which the
// catalogue test refuses as a page triggering itself.
TEST_F(CallCheck, TriggerCalc_EveryNameWithoutASheetList)
{
    // The script compile thread sets only the unit.
    validation.SetSheetList(nullptr);
    validation.SetCurrentSheetIndex(nullptr);
    for (const char* text : {"TRIGGER_CCALC(\"Sheet 2\")", "TRIGGER_CCALC(\"anything\")"})
        EXPECT_TRUE(Call(text).passed) << text;
}

// The text is well formed, with 5000 calls opened and 5000 closed, so the depth is the only ground
// for refusing it. The check has to give up at a limit of its own before recursion uses up the
// stack.
TEST_F(CallCheck, DeepNesting_RefusedWithoutExhaustingTheStack)
{
    wxString text;
    for (int i = 0; i < 5000; ++i)
        text += "ABS(";
    text += "1";
    for (int i = 0; i < 5000; ++i)
        text += ")";
    const CallResult r = Call(text);
    EXPECT_FALSE(r.passed);
    // Only the beginning is compared, because a failure in a nested call can have the function
    // name added after it. Left(80) keeps the test output short if the check fails.
    EXPECT_TRUE(r.message.StartsWith("Error: Formula nested too deeply.")) << r.message.Left(80);
}

TEST_F(CallCheck, ParameterRules_CountsSeparatorsAndOptionalCounts)
{
    const struct
    {
        const char* name;
        // A fixed number of parameters, or a negative marker: -1 for SUM, which takes a list of
        // varying length, and -2 where the permitted counts are listed in optional.
        int count;
        // 0 for functions with at most one parameter, as there is nothing to separate.
        uint32_t separator;
        std::vector<int> optional;
    } cases[] = {
        {"SUM", -1, CCT_SEMICOLON, {}},
        {"MOD", 2, CCT_COMMA, {}},
        {"ABS", 1, 0, {}},
        {"SETIDVAL", 2, CCT_COMMA, {}},
        {"SETALARM", 3, CCT_COMMA, {}},
        {"ISALARMSET", 2, CCT_COMMA, {}},
        {"INTPOL", 3, CCT_COMMA, {}},
        {"LOOKUP", 2, CCT_COMMA, {}},
        {"GETHOUR", 0, 0, {}},
        {"CHKADV", -2, CCT_COMMA, {5, 7, 9}},
        {"BWCHKADV", -2, CCT_COMMA, {9, 11, 13}},
        {"LOGICCHKADV", -2, CCT_COMMA, {11, 13, 15}},
        {"LOGICCHK", 11, CCT_COMMA, {}},
        {"SETCELLTXTCOL", 7, CCT_COMMA, {}},
        {"SETRWBUFCELL", 4, CCT_COMMA, {}},
        {"TRIGGER_CCALC", 1, 0, {}},
        {"DEBUGCELL", 1, 0, {}},
        {"COLINDX", 1, 0, {}},
    };
    for (const auto& c : cases)
    {
        const int f = zemCustomCalcValidation::FindFunction(c.name);
        // The index feeds the lookups below, so a name that is not found must end the test here.
        ASSERT_GE(f, 0) << c.name;
        EXPECT_EQ(zemCustomCalcValidation::GetParameterCount(f), c.count) << c.name;
        EXPECT_EQ(zemCustomCalcValidation::GetArgumentSeparator(f), c.separator) << c.name;
        // Starts with a stray value to prove that the call replaces the contents. If it only
        // appended, SUM would give {99} instead of an empty list.
        std::vector<int> optional{99};
        zemCustomCalcValidation::GetOptionalParameterCounts(f, optional);
        EXPECT_EQ(optional, c.optional) << c.name;
    }
    EXPECT_EQ(zemCustomCalcValidation::GetParameterCount(0), 0); // IF
    EXPECT_EQ(zemCustomCalcValidation::GetParameterKinds(0, 1), 0u);
    const int setalarm = zemCustomCalcValidation::FindFunction("SETALARM");
    // Parameters are counted from 1. The comma among the kinds of the second one is what lets the
    // mask be left out, as in SETALARM(id_calc_alarm, , 1).
    EXPECT_EQ(zemCustomCalcValidation::GetParameterKinds(setalarm, 2), CCT_ALARM_MASK | CCT_COMMA);
    // SETALARM has three parameters, so asking for a fourth gives the empty set instead of reading
    // beyond its entries.
    EXPECT_EQ(zemCustomCalcValidation::GetParameterKinds(setalarm, 4), 0u);
}

// Calls the lookups behind the token checks directly: from mask value to description, from
// description text to mask, and by log setup name. Text has to match in upper and lower case.
TEST_F(CallCheck, AlarmMaskAndLogSetupChecks)
{
    zemFCIdManager* ids = unit.Get()->GetIdManager();
    zemIdType* alarm = ids->FindByName("id_calc_alarm", true);
    zemIdType* quiet = ids->FindByName("id_calc_quiet", true);
    ASSERT_GE(alarm->GetIdNumber(), 6102);
    EXPECT_FALSE(validation.IsStatusMask(alarm, 0));
    EXPECT_TRUE(validation.IsStatusMask(alarm, 0x1));
    // 0x6 is 0x2 and 0x4 together. 0x4 has a description, which carries the whole mask although
    // 0x2 alone is refused on the next line.
    EXPECT_TRUE(validation.IsStatusMask(alarm, 0x6)); // one described bit is enough
    EXPECT_FALSE(validation.IsStatusMask(alarm, 0x2));
    // All 32 bits are set and it still fails, so this ID has no described bit at all.
    EXPECT_FALSE(validation.IsStatusMask(quiet, 0xFFFFFFFF));
    EXPECT_FALSE(validation.IsStatusMask(nullptr, 1));

    // The opposite direction: the description gives its bit, and 0 stands for not found, whether
    // the text or the ID number is unknown.
    EXPECT_EQ(validation.FindStatusMask(alarm->GetIdNumber(), 0, "Lo flow"), 0x4u);
    EXPECT_EQ(validation.FindStatusMask(alarm->GetIdNumber(), 0, "lo flow"), 0u);
    EXPECT_EQ(validation.FindStatusMask(0, 0, "Lo flow"), 0u);

    wxString message;
    // Takes the description text in place of a number and must leave the message empty when it
    // accepts it.
    EXPECT_TRUE(validation.CheckAlarmMask(alarm, "Hi flow", message));
    EXPECT_TRUE(message.empty());

    EXPECT_TRUE(validation.IsLogSetupName("Hourly Log"));
    EXPECT_FALSE(validation.IsLogSetupName("Hourly log"));
    // An empty name is refused like an unknown one.
    EXPECT_FALSE(validation.IsLogSetupName(""));
}
