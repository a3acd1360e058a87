/*
 * Checks, prints and colours the custom statistics without touching a window. Check works on the
 * whole item list and returns a Result: warnings pile up first, then the first clash between ids
 * ends it with an error and a row to select. Print and ColoursFor both go through PeriodAt, so
 * labels and colours come from the same table. Items whose ids are undefined only cause warnings
 * and are left out of the clash tests.
 */
#include "setup/zemCustomStatsRules.h"

#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "report/zemReport.h"

namespace zemCustomStatsRules
{
namespace
{
constexpr int PERIODS = zemCustomStatItem::PERIODS;
constexpr int STATISTICS = zemCustomStatItem::STATISTICS;

// The row order is the period number that OutputIndex takes, so moving a row would put labels and
// colours on the wrong outputs.
const Period PERIOD_TABLE[PERIODS] = {
    {"Minute:", "M", 240, 90, 90},  {"15 Minutes:", "Q", 240, 240, 90}, {"Hourly:", "H", 90, 240, 90},
    {"Daily:", "D", 100, 190, 255}, {"Variable:", "V", 240, 90, 240},
};

bool Defined(const zemIdReference& ref, zemFCIdManager& ids)
{
    // Asks the id manager each time, so a reference counts as defined only while it leads to a
    // non-empty id.
    return !zemIdType::IsEmptyId(ref.GetId(ids));
}

wxString FullName(const zemIdReference& ref, zemFCIdManager& ids)
{
    const zemIdType* id = ref.GetId(ids);
    // A reference that resolves to no id prints as empty text, which lets callers format messages
    // without testing first.
    return id ? id->GetFullName() : wxString();
}
} // namespace

const Period& PeriodAt(int period)
{
    // A period outside 0 to 4 falls back to the first row, so the returned reference is valid for
    // every argument.
    return PERIOD_TABLE[period >= 0 && period < PERIODS ? period : 0];
}

wxString DiscardText(uint8_t rule, const wxString& fallback)
{
    switch (rule)
    {
    case zemCustomStatItem::NO_DISCARD:
        return zemTranslate("No Discard");
    case zemCustomStatItem::DISCARD_IF_ZERO:
        return zemTranslate("Discard if zero");
    case zemCustomStatItem::DISCARD_IF_ZERO_OR_LESS:
        return zemTranslate("Discard if zero or less");
    default:
        return fallback;
    }
}

wxString RefuseAdd(size_t count)
{
    // A count of 39 still passes; 40 gives the message.
    if (count < MAX_ITEMS)
        return wxString();
    return wxString::Format(zemTranslate("Cannot add new items, %u Custom Stat items maximum reached."),
                            unsigned(MAX_ITEMS));
}

Result Check(const std::vector<zemCustomStatItem>& items, zemFCIdManager& ids)
{
    Result result;
    // Each flag covers the whole list, so ten items without an input still give one warning.
    bool noInput = false, noOutputs = false;
    for (const zemCustomStatItem& item : items)
    {
        noInput = noInput || !Defined(item.input, ids);
        bool any = false;
        for (const zemIdReference& out : item.outputs)
            any = any || Defined(out, ids);
        noOutputs = noOutputs || !any;
    }
    if (noInput)
        result.warnings.push_back(
            zemTranslate("Warning: Item(s) exist with no defined Input ID. These items will be ignored."));
    if (noOutputs)
        result.warnings.push_back(
            zemTranslate("Warning: Item(s) exist with no defined Output ID's. These items will be ignored."));

    // No id may be both an input and an output, even within the same item, so j also visits the
    // item whose input is being tested. Undefined inputs are skipped before the comparison with
    // the output slots.
    for (const zemCustomStatItem& item : items)
    {
        if (!Defined(item.input, ids))
            continue;
        for (size_t j = 0; j < items.size(); ++j)
            for (int s = 0; s < STATISTICS; ++s)
                for (int p = 0; p < PERIODS; ++p)
                    if (items[j].outputs[size_t(zemCustomStatItem::OutputIndex(p, s))] == item.input)
                    {
                        result.ok = false;
                        // Selects the item that holds the clashing output, not the one that has
                        // the id as its input.
                        result.selectRow = int(j);
                        result.error = wxString::Format(
                            "Error, Input ID: \"%s\" is also configured as an Output ID for Input Statistic: \"%s\"",
                            FullName(item.input, ids), FullName(items[j].input, ids));
                        return result;
                    }
    }

    // Every defined output is compared with every slot of every item. With 40 items that is 800
    // slots and at most 640,000 comparisons. The scan stops at the first match, so k is the
    // earliest item involved.
    for (size_t k = 0; k < items.size(); ++k)
        for (size_t slot = 0; slot < items[k].outputs.size(); ++slot)
        {
            const zemIdReference& out = items[k].outputs[slot];
            if (!Defined(out, ids))
                continue;
            for (size_t o = 0; o < items.size(); ++o)
                for (size_t other = 0; other < items[o].outputs.size(); ++other)
                {
                    // Only the slot itself is exempt. Two equal outputs inside one item are also
                    // an error, and the message then names the same input twice.
                    if ((o == k && other == slot) || items[o].outputs[other] != out)
                        continue;
                    result.ok = false;
                    result.selectRow = int(k);
                    result.error = wxString::Format("Error, Duplicate Output ID! The ID \"%s\" has been configured\n"
                                                    "as an output for input statistics: \"%s\" & \"%s\".",
                                                    FullName(out, ids), FullName(items[k].input, ids),
                                                    FullName(items[o].input, ids));
                    return result;
                }
        }
    return result;
}

zemReport* Print(zemReport* report, const wxString& heading, const std::vector<zemCustomStatItem>& items,
                 zemFCIdManager& ids)
{
    // The heading is written only into a report created here. A report passed in is extended and
    // returned, and its heading argument goes unused.
    if (!report)
    {
        report = zemReport::Create();
        report->PushFont(wxString(), 3);
        report->BeginStyle(5);
        report->AddText(heading);
        report->EndStyle(5);
        report->PopFont();
        report->AddLineBreak();
    }
    const wxColour white(255, 255, 255);
    // Style 0 means no style, so BeginStyle and EndStyle are either both called or both left out.
    auto cell = [&](const wxString& text, int span = 1, int style = 0) {
        report->BeginCell(white, span);
        if (style)
            report->BeginStyle(style);
        report->AddText(text);
        if (style)
            report->EndStyle(style);
        report->EndCell();
    };
    auto row = [&](const wxString& a, const wxString& b, const wxString& c) {
        report->BeginRow(white);
        cell(a);
        cell(b);
        cell(c);
        report->EndRow();
    };
    // An empty cell across all three columns serves as a spacer between the sections of a table.
    auto spanRow = [&] {
        report->BeginRow(white);
        cell(wxString(), 3);
        report->EndRow();
    };
    // Writes one row per period with two statistics side by side; first and second are statistic
    // numbers as OutputIndex counts them. For the daily row (period 3), statistics 2 and 3 are
    // slots 14 and 15.
    auto outputs = [&](const zemCustomStatItem& item, int first, int second) {
        for (int p = 0; p < PERIODS; ++p)
        {
            report->BeginRow(white);
            cell(zemTranslate(PeriodAt(p).label), 1, 0x20);
            cell(FullName(item.outputs[size_t(zemCustomStatItem::OutputIndex(p, first))], ids));
            cell(FullName(item.outputs[size_t(zemCustomStatItem::OutputIndex(p, second))], ids));
            report->EndRow();
        }
    };
    for (const zemCustomStatItem& item : items)
    {
        report->BeginTable(white, 0);
        row(zemTranslate("Input ID:"), FullName(item.input, ids), wxString());
        // A discard rule outside the three known values is printed as "No Discard".
        row(zemTranslate("Discard Option:"), DiscardText(item.discard, zemTranslate("No Discard")), wxString());
        spanRow();
        report->BeginRow(white);
        cell(zemTranslate("Output IDs:"));
        cell(wxString(), 2);
        report->EndRow();
        row(wxString(), zemTranslate("Minimum:"), zemTranslate("Maximum:"));
        // Statistics 0 and 1 must match the minimum and maximum headings of the row above, as 2
        // and 3 below match average and deviation.
        outputs(item, 0, 1);
        spanRow();
        row(wxString(), zemTranslate("Average:"), zemTranslate("Std. Deviation:"));
        outputs(item, 2, 3);
        report->EndTable();
        report->AddLineBreak();
        report->AddLineBreak();
    }
    return report;
}

wxColour BlendColour(const wxColour& c, const wxColour& h, double f)
{
    // The factor must lie between 0 and 1 for the result to fit a byte. A channel of 245 blended
    // towards 0 by 0.25 gives 183.75, stored as 183.
    auto mix = [f](unsigned char a, unsigned char b) { return (unsigned char)(int(a * (1.0 - f) + b * f)); };
    return wxColour(mix(c.Red(), h.Red()), mix(c.Green(), h.Green()), mix(c.Blue(), h.Blue()), 255);
}

CellColours ColoursFor(int row, bool selected, const wxColour& highlight)
{
    CellColours colours;
    // Alternating greys stripe the grid: even rows get 245, odd rows 240.
    const unsigned char grey = (row % 2) ? 240 : 245;
    colours.background = wxColour(grey, grey, grey);
    colours.text = wxColour(0, 0, 0);
    colours.line = wxColour(150, 150, 150);
    colours.letters = wxColour(80, 80, 80);
    for (int p = 0; p < PERIODS; ++p)
        colours.periods[p] = wxColour(PeriodAt(p).red, PeriodAt(p).green, PeriodAt(p).blue);
    if (!selected)
        return colours;
    // The selection factor is a single-precision 0.35.
    const double rowFactor = double(0.35f);
    colours.background = BlendColour(colours.background, highlight, rowFactor);
    colours.text = BlendColour(colours.text, highlight, rowFactor);
    colours.line = BlendColour(colours.line, highlight, rowFactor);
    // The period colours move less towards the highlight than the rest of the cell. The letters
    // are not blended and keep their grey in a selected row.
    for (wxColour& c : colours.periods)
        c = BlendColour(c, highlight, 0.25);
    return colours;
}
} // namespace zemCustomStatsRules
