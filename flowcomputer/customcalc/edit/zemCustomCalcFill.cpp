/*
 * Makes the texts of a fill from one source cell. BuildFillTemplate first looks for relative
 * references in a formula and, when none moves along the fill, takes the last plain number
 * instead; it leaves a template and a list of steps. ApplyFillTemplate then writes the text for a
 * distance n from these two alone, without the validator. The steps hold offsets into that very
 * template, in rising order, so the pair must be kept together and unchanged.
 */
#include "customcalc/edit/zemCustomCalcFill.h"

#include <algorithm>
#include <climits>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcCell.h"

namespace
{
constexpr int END = zemCustomCalcValidation::END;

bool IsLetter(wxUniChar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

// Leading decimal digits as a number, 0 when there are none; saturates.
int32_t LeadingInteger(const wxString& text)
{
    int64_t value = 0;
    for (wxUniChar c : text)
    {
        if (!IsDigit(c))
            break;
        // Once past INT32_MAX the value is held there, so the 64-bit product cannot overflow
        // however many digits follow: 99999999999 gives 2147483647.
        value = std::min<int64_t>(value * 10 + (c.GetValue() - '0'), INT32_MAX);
    }
    return int32_t(value);
}

// Where the tokenizer left off, as an index into the text.
size_t TokenEnd(const wxString& text, int position)
{
    return position == END ? text.length() : size_t(position);
}

bool IsFormula(uint32_t kind)
{
    return kind == zemCustomCalcCell::KIND_INPUT_FORMULA || kind == zemCustomCalcCell::KIND_OUTPUT_FORMULA ||
           kind == zemCustomCalcCell::KIND_FORMULA;
}

// Templates the references of a formula; no step record when none moves.
wxString TemplateReferences(zemCustomCalcValidation& validation, const wxString& text,
                            std::vector<zemCustomCalcFillStep>& steps, bool vertical)
{
    std::vector<zemCustomCalcRange>& references = validation.GetReferenceList();
    const size_t keptReferences = references.size();
    wxString out;
    size_t copied = 0;
    int position = 0;
    while (position != END)
    {
        const wxString token = validation.GetNextToken(text, position, true, false);
        if (token.empty())
            break;
        const size_t end = TokenEnd(text, position);
        const size_t start = end - token.length();
        const int parsed = validation.ParseCellReference(token);
        // Whatever the parse added to the validator's own list is dropped again, so templating a
        // cell leaves no extra references there.
        references.resize(keptReferences);
        if (parsed != zemCustomCalcValidation::SINGLE_CELL && parsed != zemCustomCalcValidation::CELL_RANGE)
            continue;
        out += text.Mid(copied, start - copied);
        copied = end;
        int at = 0;
        // Each pass handles one corner. The row scan also takes the character after the digits, so
        // the colon of a range is copied and the next pass starts at the second corner:
        // =SUM(A1:B2) filled down becomes =SUM(A%d:B%d), with steps starting at 1 and 2 at
        // positions 6 and 10.
        while (at != END && at < int(token.length()))
        {
            const int passStart = at;
            bool columnAbsolute = false, rowAbsolute = false;
            int column = -1, row = -1;
            const size_t columnAt = out.length();
            out += ScanColumnTemplate(token, at, columnAbsolute, !vertical, column);
            const size_t rowAt = out.length();
            out += ScanRowTemplate(token, at, rowAbsolute, vertical, row);
            zemCustomCalcFillStep step;
            // `column` and `row` stay -1 unless their scan wrote a placeholder, so an absolute
            // piece, such as the row of A$1, gets no step.
            if (vertical && row >= 0)
            {
                step.kind = zemCustomCalcFillStep::INTEGER;
                step.start = row;
                step.position = rowAt;
                step.length = 2;
                steps.push_back(step);
            }
            else if (!vertical && column >= 0)
            {
                step.kind = zemCustomCalcFillStep::COLUMN;
                step.start = column;
                step.position = columnAt;
                step.length = 3;
                steps.push_back(step);
            }
            if (at == passStart)
            {
                out += token.Mid(size_t(at));
                break;
            }
        }
    }
    out += text.Mid(copied);
    return out;
}

// Templates the last plain number of the text.
wxString TemplateLastNumber(zemCustomCalcValidation& validation, const wxString& text,
                            std::vector<zemCustomCalcFillStep>& steps)
{
    size_t start = 0, end = 0;
    wxString number;
    int position = 0;
    while (position != END)
    {
        const wxString token = validation.GetNextToken(text, position, true, false);
        if (token.empty())
            break;
        if (!zemCustomCalcValidation::IsValue(token))
            continue;
        // A number with an exponent ends the search; the plain number found before it, if there is
        // one, is the one that counts.
        if (token.Contains("e"))
            break;
        end = TokenEnd(text, position);
        start = end - token.length();
        number = token;
    }
    // With no number there are no steps, and ApplyFillTemplate then gives the text back unchanged
    // for every n.
    if (number.empty())
        return text;
    zemCustomCalcFillStep step;
    wxString placeholder;
    const int point = number.Find('.');
    if (point != wxNOT_FOUND)
    {
        step.kind = zemCustomCalcFillStep::REAL;
        // 2.50 has 4 characters with the point at index 1, which gives 2 decimals, the placeholder
        // %0.02f and, at n = 2 going forward, 4.50.
        step.decimals = int(number.length()) - point - 1;
        step.realStart = zemCustomCalcValidation::ToValue(number);
        step.realStep = 1.0;
        placeholder = "%" + wxString::Format("0.%02d", step.decimals) + "f";
    }
    else
    {
        step.kind = zemCustomCalcFillStep::INTEGER;
        step.hexadecimal = number.Contains("ABCDEFabcdef");
        step.start = LeadingInteger(number);
        placeholder = step.hexadecimal ? "%x" : "%d";
    }
    step.position = start;
    step.length = placeholder.length();
    steps.push_back(step);
    return text.Left(start) + placeholder + text.Mid(end);
}
} // namespace

wxString ScanColumnTemplate(const wxString& text, int& position, bool& absolute, bool templated, int& column)
{
    absolute = false;
    wxString out, letters;
    const int n = int(text.length());
    while (position >= 0 && position < n)
    {
        const wxUniChar c = text[size_t(position)];
        if (c == '$' && !absolute && letters.empty())
        {
            absolute = true;
            out += c;
        }
        else if (IsLetter(c))
        {
            // After a $ the letters go straight to the output, so `letters` stays empty and the
            // function returns below without setting `column`.
            if (absolute)
                out += c;
            else
                letters += c;
        }
        else
            break;
        ++position;
    }
    if (letters.empty())
        return out;
    if (templated && !absolute)
    {
        column = zemCustomCalcValidation::ColumnFromLetters(letters);
        return out + "%ls";
    }
    return out + letters;
}

wxString ScanRowTemplate(const wxString& text, int& position, bool& absolute, bool templated, int& row)
{
    absolute = false;
    wxString out, digits, ending;
    const int n = int(text.length());
    while (true)
    {
        if (position < 0 || position >= n)
        {
            position = END;
            break;
        }
        const wxUniChar c = text[size_t(position)];
        // Stepped before the character is looked at, so the one that ends the digits is used up
        // too; it is returned behind the row piece.
        ++position;
        if (c == '$' && !absolute && digits.empty())
        {
            absolute = true;
            out += c;
        }
        else if (IsDigit(c))
        {
            if (absolute)
                out += c;
            else
                digits += c;
        }
        else
        {
            ending = c;
            break;
        }
    }
    if (!digits.empty() && templated && !absolute)
    {
        row = LeadingInteger(digits);
        out += "%d";
    }
    else
        out += digits;
    return out + ending;
}

wxString BuildFillTemplate(zemCustomCalcValidation& validation, const zemCustomCalcCell& cell,
                           std::vector<zemCustomCalcFillStep>& steps, bool vertical)
{
    steps.clear();
    if (IsFormula(cell.kind))
    {
        // A formula whose references all stay put, such as =$A$1+5 filled down, falls through and
        // counts its last number: 5 becomes 6, then 7.
        const wxString out = TemplateReferences(validation, cell.text, steps, vertical);
        if (!steps.empty())
            return out;
    }
    return TemplateLastNumber(validation, cell.text, steps);
}

wxString ApplyFillTemplate(const wxString& templateText, const std::vector<zemCustomCalcFillStep>& steps, int n,
                           bool forward)
{
    wxString out;
    size_t copied = 0;
    // Steps must come in text order without overlap. The position is tested against the length
    // first, since the unsigned subtraction after it would wrap.
    for (const zemCustomCalcFillStep& step : steps)
    {
        // Records that do not match the template fill in nothing further.
        if (step.position < copied || step.position > templateText.length() ||
            step.length > templateText.length() - step.position)
            break;
        out += templateText.Mid(copied, step.position - copied);
        copied = step.position + step.length;
        const int64_t offset = int64_t(n) * (step.kind == zemCustomCalcFillStep::REAL ? 0 : step.step);
        // Worked in 64 bits, so a start near INT32_MAX can be counted past it without overflow. A
        // start of 5 at n = 3 gives 8 forward and 2 backward.
        const int64_t whole = forward ? int64_t(step.start) + offset : int64_t(step.start) - offset;
        switch (step.kind)
        {
        case zemCustomCalcFillStep::COLUMN:
            // Column indexes start at 0 for A, so filling two cells to the left of B gives -1,
            // which has no label.
            out += whole < 0 ? wxString("#BADREF")
                             : zemCustomCalcTestMode::ColumnLabel(int(std::min<int64_t>(whole, INT32_MAX)));
            break;
        case zemCustomCalcFillStep::REAL: {
            // Computed from the start each time, so rounding errors do not add up along the fill.
            // FromCDouble writes a decimal point whatever the locale.
            const double value = forward ? step.realStart + n * step.realStep : step.realStart - n * step.realStep;
            out += wxString::FromCDouble(value, step.decimals);
            break;
        }
        default:
            if (step.hexadecimal)
                out += wxString::Format("%x", unsigned(uint32_t(int32_t(whole))));
            else
                out += wxString::Format("%lld", static_cast<long long>(whole));
            break;
        }
    }
    out += templateText.Mid(copied);
    // The result may hold 49 characters, or one less than twice the template's length when that is
    // more: a template of 10 allows 49, one of 40 allows 79.
    const size_t limit = std::max<size_t>(50, 2 * templateText.length()) - 1;
    if (out.length() > limit)
        out.Truncate(limit);
    return out;
}
