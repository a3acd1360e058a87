// The reference scan of a sheet's formulas (GETIDVAL, ISALARMSET, SETALARM
// into the emulated id and alarm lists), pinned by value on a table and
// against a plain copy-and-split reading of the rule on generated formulas.
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "customcalc/zemCustomCalcBlock.h"
#include "ids/zemIdTranslate.h"
#include "ids/zemStatusBits.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemDictionaryTestUnit.h"

namespace
{
// Describe subtracts this base again, so the expected strings hold small offsets such as s10
// instead of whole seeds. The oracle adds the same base to its own counter, and both sides must
// agree on it.
constexpr uint32_t kScanSeedBase = 83354896u;

// Status-bit names are "bit <text id>": names with a blank in them.
class ScanBitTexts : public zemIdTextSource
{
public:
    wxString GetTranslatedText(uint32_t textId) override { return wxString::Format("bit %u", textId); }
    bool GetCustomText(uint32_t, wxString&) override { return false; }
};

class ScanUnit : public zemDictionaryTestUnit
{
public:
    ScanUnit() : zemDictionaryTestUnit(true, &texts) { zemIdTranslate::Install(*manager); }
    ScanBitTexts texts;
};

// The rule read plainly: three copies of the text, one per name; in turn each
// name still found moves its copy past its next occurrence and splits the
// rest into tokens (empty ones dropped; for the alarm names blanks beside a
// token are no part of it). Works on the block's own lists.
class ScanOracle
{
public:
    // The seed counter is held by reference, so the caller can read how far it has moved once the
    // scans are done. Names of alarm bits are looked up through the block's own FindAlarmMask; the
    // comparison therefore tests splitting, order and counting, not that lookup.
    ScanOracle(zemCustomCalcBlock& block, zemFCIdManager& ids, uint32_t& seeds)
        : m_block(block), m_ids(ids), m_seeds(seeds)
    {
    }

    void Scan(const wxString& text)
    {
        // The position in this array selects the rule: 0 is the id value call, which takes a seed,
        // and the other two share the alarm rule. The order also decides which alarm enters the
        // list first.
        const std::wstring names[3] = {L"GETIDVAL", L"ISALARMSET", L"SETALARM"};
        std::wstring copies[3] = {text.ToStdWstring(), text.ToStdWstring(), text.ToStdWstring()};
        bool live[3] = {true, true, true};
        // Each pass takes at most one occurrence of each name, so entries are ordered by turns and
        // not by position in the text. A copy gets shorter with every find, and a name that is no
        // longer found drops out for good, which ends the loop.
        while (live[0] || live[1] || live[2])
            for (int n = 0; n < 3; ++n)
            {
                if (!live[n])
                    continue;
                const size_t at = copies[n].find(names[n]);
                if (at == std::wstring::npos)
                {
                    live[n] = false;
                    continue;
                }
                // Only the name itself is cut off, not its arguments, so a call nested in the
                // arguments is still found on a later turn.
                copies[n] = copies[n].substr(at + names[n].size());
                // The blank separates tokens for GETIDVAL only. The alarm names keep it inside a
                // token, because a bit name like "bit 5" must stay whole, and trim the ends
                // instead.
                Handle(n, Split(copies[n], n == 0 ? L"(), \"\t\r\n" : L"(),\"\t\r\n", n != 0));
            }
    }

private:
    // Codes 9 to 13 include the vertical tab and form feed, which are in neither separator set.
    // Trimming removes them beside an alarm token, while for GETIDVAL they stay part of the token
    // and spoil the id name.
    static bool Blank(wchar_t c) { return c == L' ' || (c >= 9 && c <= 13); }

    static std::vector<wxString> Split(const std::wstring& rest, const std::wstring& separators, bool trim)
    {
        std::vector<wxString> tokens;
        std::wstring token;
        // Closes the current token: trims it if asked, keeps it only if something is left, and
        // starts the next one. Runs of separators and tokens of blanks alone thus leave no empty
        // entry that would shift the id or the bit to another position.
        auto end = [&] {
            size_t from = 0, to = token.size();
            if (trim)
            {
                while (from < to && Blank(token[from]))
                    ++from;
                while (to > from && Blank(token[to - 1]))
                    --to;
            }
            if (to > from)
                tokens.push_back(wxString(token.substr(from, to - from)));
            token.clear();
        };
        for (wchar_t c : rest)
        {
            if (separators.find(c) != std::wstring::npos)
                end();
            else
                token += c;
        }
        // The text may stop without a separator, as in an unterminated call, so the last token has
        // to be closed here.
        end();
        return tokens;
    }

    void Handle(int n, const std::vector<wxString>& tokens)
    {
        if (tokens.empty())
            return;
        // With true, a metric or imperial name that is not found is tried again in its plain form:
        // the table expects id_tpv_metric_cycle_time to give the id of id_tpv_cycle_time.
        zemIdType* id = m_ids.FindByName(tokens[0], true);
        if (zemIdType::IsEmptyId(id))
            return;
        const uint16_t number = id->GetIdNumber(), element = id->GetElementIndex();
        if (n == 0)
        {
            // The seed is taken before the search for a duplicate, so a repeated id uses one up
            // although its entry keeps the first. Calls of ids 5, 6 and 5 take 10, 11 and 12: id 5
            // keeps s10 with count 2, and the next seed is 13. An unknown id has returned earlier
            // and takes none.
            const uint32_t seed = kScanSeedBase + m_seeds++;
            for (zemCustomCalcEmuId& e : m_block.emuIds)
                if (e.idNumber == number && e.element == element)
                {
                    ++e.referenceCount;
                    return;
                }
            zemCustomCalcEmuId fresh;
            fresh.idNumber = number;
            fresh.element = element;
            fresh.referenceCount = 1;
            fresh.settings.seed = seed;
            m_block.emuIds.push_back(fresh);
            return;
        }
        // An alarm needs an id and a bit. Tokens after the second, such as SETALARM's value, are
        // ignored.
        if (tokens.size() < 2)
            return;
        unsigned long bit = 0;
        // A number wins over a name. Base 0 reads the prefix, so 0x10 is 16, 010 is 8 and 16 is
        // 16; text that is not wholly a number is looked up as a bit name of this id and element.
        const uint32_t mask =
            tokens[1].ToULong(&bit, 0) ? uint32_t(bit) : m_block.FindAlarmMask(number, element, tokens[1]);
        // Zero stands for both a written 0 and a bit name that was not found; neither makes an
        // entry.
        if (mask == 0)
            return;
        // The mask is part of the key, so two bits of one id are two entries, while ISALARMSET and
        // SETALARM of the same bit share one count.
        for (zemCustomCalcEmuAlarm& a : m_block.emuAlarms)
            if (a.idNumber == number && a.element == element && a.mask == mask)
            {
                ++a.referenceCount;
                return;
            }
        zemCustomCalcEmuAlarm fresh;
        fresh.idNumber = number;
        fresh.element = element;
        fresh.mask = mask;
        fresh.referenceCount = 1;
        m_block.emuAlarms.push_back(fresh);
    }

    zemCustomCalcBlock& m_block;
    zemFCIdManager& m_ids;
    uint32_t& m_seeds;
};

class CustomCalcScanTest : public testing::Test
{
protected:
    // The counters outlive a block, so they are reset on both sides of each test: no test depends
    // on what ran before it or leaves moved counters behind.
    CustomCalcScanTest() : setup(&unit) { zemCustomCalcBlock::ResetCountersForTest(); }
    ~CustomCalcScanTest() override { zemCustomCalcBlock::ResetCountersForTest(); }

    std::unique_ptr<zemCustomCalcBlock> Make()
    {
        return std::unique_ptr<zemCustomCalcBlock>(
            dynamic_cast<zemCustomCalcBlock*>(setup.CreateBlock(zemMakeTag("CCAL"))));
    }
    static zemCustomCalcCell Formula(const wxString& text)
    {
        zemCustomCalcCell cell;
        cell.kind = zemCustomCalcCell::KIND_INPUT_FORMULA;
        cell.text = text;
        return cell;
    }
    wxString NameOf(uint16_t idNumber, uint16_t element = 0)
    {
        return unit.manager->FindById(idNumber, element)->GetUniqueName();
    }
    // The lists in order, "I<id>.<element>#<count>s<seed offset>" and
    // "A<id>.<element>/<mask>#<count>", then the seed counter.
    static std::string Describe(const zemCustomCalcBlock& block, uint32_t seeds)
    {
        // List order is part of the text, so two blocks with equal entries in a different order
        // compare as different.
        std::string text;
        for (const zemCustomCalcEmuId& e : block.emuIds)
            text += "I" + std::to_string(e.idNumber) + "." + std::to_string(e.element) + "#" +
                    std::to_string(e.referenceCount) + "s" + std::to_string(e.settings.seed - kScanSeedBase) + " ";
        for (const zemCustomCalcEmuAlarm& a : block.emuAlarms)
            text += wxString::Format("A%u.%u/%X#%u ", a.idNumber, a.element, a.mask, a.referenceCount).ToStdString();
        return text + "next s" + std::to_string(seeds);
    }
    // The seed counter, read off the seed a new id gets (and given back).
    uint32_t SeedCounter()
    {
        // A separate block does the probing, so the lists under test stay as they were. Id 7 must
        // resolve to a name, which the table test asserts first.
        auto probe = Make();
        probe->ScanFormulaIds(Formula("GETIDVAL(" + NameOf(7) + ")"));
        const uint32_t next = probe->emuIds.at(0).settings.seed - kScanSeedBase;
        // Puts the counter back to the value the probe used up, so that reading it does not change
        // it.
        zemCustomCalcBlock::ResetCountersForTest(0, next);
        return next;
    }
    std::string Scanned(const std::vector<wxString>& formulas)
    {
        // Every call starts from fresh counters, which is why the first seed in each expected
        // string is 10. The formulas passed together go into one block and add to the same lists.
        zemCustomCalcBlock::ResetCountersForTest();
        auto block = Make();
        for (const wxString& f : formulas)
            block->ScanFormulaIds(Formula(f));
        return Describe(*block, SeedCounter());
    }

    // Must stay declared before setup, which is constructed with its address and has to be
    // destroyed first.
    ScanUnit unit;
    zemSetupData setup;
};
} // namespace

TEST_F(CustomCalcScanTest, Table_OfNestedSeveralUnknownAndUnterminatedCalls)
{
    const wxString a = NameOf(5), b = NameOf(6);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_FALSE(NameOf(7).empty());
    // A status id with two named bits (the dictionary's first).
    wxString s, bit0, bit1;
    uint32_t mask0 = 0, mask1 = 0;
    uint16_t status = 0;
    size_t count = 0;
    const zemStatusBitTable* tables = zemStatusMask::GetBuiltInTables(count);
    // mask1 doubles as the found flag: the search ends at the first status id that gives two
    // usable bits, and the assertion after the loop fails if there was none.
    for (size_t t = 0; t < count && !mask1; ++t)
    {
        zemIdType* id = unit.manager->FindById(tables[t].idNumber, 0);
        if (zemIdType::IsEmptyId(id))
            continue;
        std::vector<zemStatusMask*> masks = zemStatusMask::GetStatusMasks(id);
        // The two bits need different texts, so that each name leads to one mask, and masks other
        // than zero, since a zero mask is never listed.
        if (masks.size() >= 2 && masks[0]->GetTextId() != masks[1]->GetTextId() && masks[0]->GetMask() &&
            masks[1]->GetMask())
        {
            s = id->GetUniqueName();
            status = id->GetIdNumber();
            bit0 = unit.texts.GetTranslatedText(masks[0]->GetTextId());
            bit1 = unit.texts.GetTranslatedText(masks[1]->GetTextId());
            mask0 = masks[0]->GetMask();
            mask1 = masks[1]->GetMask();
        }
        // The masks belong to the caller; names and values have been copied out by now, so they
        // can be deleted whether or not this id was chosen.
        for (zemStatusMask* m : masks)
            delete m;
    }
    ASSERT_NE(mask1, 0u);
    ASSERT_NE(mask0, mask1);
    // A bit by number that is neither named bit.
    uint32_t otherMask = 0x100;
    // Moves to the next higher bit until it is free: with named masks 0x100 and 0x200 it ends at
    // 0x400.
    while (otherMask == mask0 || otherMask == mask1)
        otherMask <<= 1;
    // The formulas get the mask in decimal, while the expected list shows it in hexadecimal: 256
    // is written, 100 is expected.
    const wxString other = wxString::Format("%u", otherMask);
    // An element of an array: the first id number that has an element 1.
    wxString element;
    uint16_t elementNumber = 0;
    for (uint16_t n = 1; n < 6200 && element.empty(); ++n)
    {
        zemIdType* id = unit.manager->FindById(n, 1);
        // The element index is checked as well, so the name taken is that of element 1 itself.
        if (!zemIdType::IsEmptyId(id) && id->GetElementIndex() == 1)
        {
            element = id->GetUniqueName();
            elementNumber = n;
        }
    }
    ASSERT_FALSE(element.empty());
    const std::string I5 = "I5.0#", I6 = "I6.0#";
    const std::string S = "A" + std::to_string(status) + ".0/";
    // Upper case without a prefix, to match the %X that Describe uses for masks.
    auto hex = [](uint32_t m) { return wxString::Format("%X", m).ToStdString(); };

    struct Case
    {
        const char* what;
        std::vector<wxString> formulas;
        std::string lists;
    };
    // The expected strings follow from the turns. In the turns case, ISALARMSET lists bit0 first,
    // SETALARM's first call then adds bit1, and its second call raises bit0 to 2, although bit1
    // stands first in the text.
    const std::vector<Case> cases = {
        {"several calls, one id twice: every call found takes a seed",
         {"=GETIDVAL(" + a + ")+GETIDVAL(" + b + ")*GETIDVAL(" + a + ")"},
         I5 + "2s10 " + I6 + "1s11 next s13"},
        {"nested: the outer call's first token is the inner name",
         {"=GETIDVAL(GETIDVAL(" + a + "))"},
         I5 + "1s10 next s11"},
        {"unknown id beside a known one", {"=GETIDVAL(no_such_id)+GETIDVAL(" + a + ")"}, I5 + "1s10 next s11"},
        {"unterminated call", {"=GETIDVAL(" + a}, I5 + "1s10 next s11"},
        {"nothing after the name", {"=GETIDVAL(", "=GETIDVAL", "GETIDVAL(  \t\r\n"}, "next s10"},
        {"the token is the next one however far", {"=GETIDVAL(((  ,,\"\t" + a + ")"}, I5 + "1s10 next s11"},
        {"no separator after the name",
         {"=GETIDVAL" + a + ")+GETIDVAL(" + b + ")"},
         I5 + "1s10 " + I6 + "1s11 next s12"},
        {"a name glued to the next call is no id", {"=GETIDVAL" + a + "GETIDVAL(" + b + ")"}, I6 + "1s10 next s11"},
        {"inside quotes", {"=\"GETIDVAL(" + a + ")\""}, I5 + "1s10 next s11"},
        {"upper case only", {"=getidval(" + a + ")+GetIdVal(" + a + ")"}, "next s10"},
        {"blanks are separators of the id, other spaces are not", {"=GETIDVAL(\v" + a + ")"}, "next s10"},
        {"an element by its name",
         {"=GETIDVAL(" + element + ")"},
         "I" + std::to_string(elementNumber) + ".1#1s10 next s11"},
        {"the metric and imperial names are retried",
         {"=GETIDVAL(id_tpv_metric_cycle_time)"},
         "I" + std::to_string(unit.manager->FindByName("id_tpv_cycle_time", false)->GetIdNumber()) +
             ".0#1s10 next s11"},
        {"a name far too long for any id", {"=GETIDVAL(" + wxString('x', 5000) + ")"}, "next s10"},
        {"two cells count into one list",
         {"=GETIDVAL(" + b + ")", "=GETIDVAL(" + a + ")+GETIDVAL(" + b + ")"},
         I6 + "2s10 " + I5 + "1s11 next s13"},
        {"the names take turns: ISALARMSET's first, then SETALARM's",
         {"SETALARM(" + s + ", \"" + bit1 + "\", 1)+SETALARM(" + s + ", \"" + bit0 + "\", 1)+ISALARMSET(" + s + ", \"" +
          bit0 + "\")"},
         S + hex(mask0) + "#2 " + S + hex(mask1) + "#1 next s10"},
        {"bits by number: hexadecimal, octal and decimal, blanks beside",
         {"=ISALARMSET(" + s + ", 0x10)+ISALARMSET(" + s + ", 010)+ISALARMSET( " + s + " ,  16  )"},
         S + "10#2 " + S + "8#1 next s10"},
        {"no bit, bit 0, an unknown bit, an unknown id",
         {"=ISALARMSET(" + s + ")", "=ISALARMSET(" + s + ",", "=ISALARMSET(" + s + ", 0)",
          "=ISALARMSET(" + s + ", \"no such bit\")", "=ISALARMSET(no_such_id, 1)"},
         "next s10"},
        {"a token of blanks only is skipped",
         {"=ISALARMSET( , " + s + ", \"" + bit1 + "\")"},
         S + hex(mask1) + "#1 next s10"},
        {"blank-like spaces beside an alarm id are trimmed", {"=ISALARMSET(\v" + s + "\f, 1)"}, S + "1#1 next s10"},
        {"every name in one formula",
         {"IF GETIDVAL(" + a + ") > 1 THEN SETALARM(" + s + ", " + other + ", 1) ELSE SETALARM(" + s + ", \"" + bit1 +
          "\", ISALARMSET(" + s + ", " + other + ")) ENDIF"},
         I5 + "1s10 " + S + hex(otherMask) + "#2 " + S + hex(mask1) + "#1 next s11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scanned(c.formulas), c.lists) << c.what;
}

TEST_F(CustomCalcScanTest, GeneratedFormulas_GiveWhatThePlainReadingGives)
{
    // Calls with the names' arguments, separators in runs, and noise between.
    const std::vector<wxString> names = {"GETIDVAL", "ISALARMSET", "SETALARM"};
    const std::vector<wxString> separators = {"(", ")", ",", " ", "\"", "\t", "\n", "\v", "  "};
    // The empty entry leaves out the id, so the scan takes whatever token comes next in its place.
    std::vector<wxString> ids = {NameOf(5), NameOf(6), "id_tpv_metric_cycle_time", "no_such_id", "x", ""};
    std::vector<wxString> bits = {"0x3", "010", "5", "0", "+2", "bit 1", "no such bit", ""};
    size_t count = 0;
    const zemStatusBitTable* tables = zemStatusMask::GetBuiltInTables(count);
    for (size_t t = 0; t < count && t < 4; ++t)
    {
        zemIdType* id = unit.manager->FindById(tables[t].idNumber, 0);
        if (zemIdType::IsEmptyId(id))
            continue;
        // Added twice to raise the odds of drawing a status id, as the bit names only mean
        // something together with one.
        ids.push_back(id->GetUniqueName());
        ids.push_back(id->GetUniqueName());
        std::vector<zemStatusMask*> masks = zemStatusMask::GetStatusMasks(id);
        for (zemStatusMask* m : masks)
        {
            bits.push_back(unit.texts.GetTranslatedText(m->GetTextId()));
            delete m;
        }
    }
    // The fixed seed makes repeated runs of one build generate the same formulas, so a failure can
    // be reproduced.
    std::mt19937 random(20240601);
    auto pick = [&](const std::vector<wxString>& list) { return list[random() % list.size()]; };
    // Gives none, one or two separators. None glues the neighbours together, which tests names and
    // ids that run into each other.
    auto run = [&] {
        wxString text;
        for (size_t k = random() % 3; k > 0; --k)
            text += pick(separators);
        return text;
    };
    int withIds = 0, withAlarms = 0;
    for (int round = 0; round < 1500; ++round)
    {
        std::vector<wxString> formulas(1 + random() % 3);
        for (wxString& f : formulas)
            for (size_t k = random() % 6; k > 0; --k)
            {
                // About one time in four, an id and a bit are put in without a name before them.
                // They must not count by themselves, but may become the tokens of an earlier call.
                if (random() % 4 == 0)
                    f += pick(separators) + pick(ids) + pick(bits) + "+";
                f += pick(names) + run() + pick(ids) + run() + pick(bits) + run();
            }

        zemCustomCalcBlock::ResetCountersForTest();
        auto block = Make();
        for (const wxString& f : formulas)
            block->ScanFormulaIds(Formula(f));
        // The counter has to be read before the oracle's part, straight after the scans, as it is
        // shared by all blocks and not kept in this one.
        const std::string got = Describe(*block, SeedCounter());
        withIds += block->emuIds.empty() ? 0 : 1;
        withAlarms += block->emuAlarms.empty() ? 0 : 1;

        auto expected = Make();
        // The value the real counter has after a reset, as the table's first seed s10 shows.
        uint32_t seeds = 10;
        ScanOracle oracle(*expected, *unit.manager, seeds);
        for (const wxString& f : formulas)
            oracle.Scan(f);
        std::string shown;
        for (const wxString& f : formulas)
            shown += "[" + f.utf8_string() + "] ";
        // Stops at the first round that differs and prints its formulas in brackets, which is
        // enough to turn it into a table case.
        ASSERT_EQ(got, Describe(*expected, seeds)) << shown;
    }
    // The calls find something often enough to count.
    EXPECT_GT(withIds, 500);
    EXPECT_GT(withAlarms, 500);
}

// The fuzz target's formulas at the lengths that once took minutes (their
// time is the scan benchmark's): calls of one id, names nested without ids,
// and names glued to each other, read to their ends.
TEST_F(CustomCalcScanTest, LongFormulas_CallsNamesAndGluedNamesToTheirEnds)
{
    const wxString a = NameOf(5);
    auto repeated = [](const wxString& piece, size_t times) {
        wxString text;
        text.reserve(piece.length() * times);
        for (size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    // Each of the 52000 calls takes a seed but only the first makes an entry, so the counter ends
    // at 10 + 52000 = 52010.
    EXPECT_EQ("I5.0#52000s10 next s52010", Scanned({"=" + repeated("GETIDVAL(" + a + ")+", 52000) + "1"}))
        << "a megabyte of calls";
    // 29127 names of 9 characters and the equals sign make 262144 characters. Each name's first
    // token is the next name, which is no id, and the last has no token, so no seed is taken.
    EXPECT_EQ("next s10", Scanned({"=" + repeated("GETIDVAL(", 29127)})) << "256 KiB of names, no id";
    // Only the leading call of each formula resolves. For a glued name the first token is the rest
    // of the glued run, and for the last ISALARMSET it is the 1 behind 100000 commas, so the scan
    // has to cross them all and still add nothing.
    EXPECT_EQ("I5.0#1s10 A5.0/1#1 next s11",
              Scanned({"=GETIDVAL(" + a + ")+" + repeated("GETIDVAL", 60000),
                       "=ISALARMSET(" + a + ", 1)+" + repeated("ISALARMSET", 20000) + repeated(",", 100000) + "1"}))
        << "glued names";
}
