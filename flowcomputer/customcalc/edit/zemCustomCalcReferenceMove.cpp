#include "customcalc/edit/zemCustomCalcReferenceMove.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetView.h"

namespace
{
bool IsLetter(wchar_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(wchar_t c)
{
    return c >= '0' && c <= '9';
}

int32_t Key(int32_t row, int32_t column)
{
    return row * zemCustomCalcCell::SHEET_COLUMNS + column;
}

bool IsFormula(uint32_t kind)
{
    return kind == zemCustomCalcCell::KIND_INPUT_FORMULA || kind == zemCustomCalcCell::KIND_OUTPUT_FORMULA ||
           kind == zemCustomCalcCell::KIND_FORMULA;
}

// Sheet positions to list indexes, the first index given for a position
// kept; positions off the sheet are never held. Few positions go into a
// sorted list. Many (rows moved) are held by the record the sheet keeps
// where the offsets take them, one slot per used cell (the records stand
// at their new places, and a place holds one record): no sort and no table
// of every sheet position. A position whose place holds no record goes
// into the sorted list.
class PositionIndex
{
public:
    static constexpr uint32_t NONE = UINT32_MAX;

    PositionIndex(size_t expected, const zemCustomCalcSheet& sheet, int32_t rowOffset, int32_t columnOffset)
        : m_sheet(sheet), m_rowOffset(rowOffset), m_columnOffset(columnOffset)
    {
        if (expected > TABLE_FROM)
        {
            m_slots.assign(sheet.GetUsedCount(), NONE);
            m_held.reserve(expected);
        }
        else
            m_entries.reserve(expected);
    }
    void Add(int32_t row, int32_t column, uint32_t index)
    {
        if (!zemCustomCalcCell::IsOnSheet(row, column))
            return;
        const size_t slot = Slot(row, column);
        if (slot >= m_slots.size())
            m_entries.push_back({Key(row, column), index});
        else if (m_slots[slot] == NONE)
        {
            m_slots[slot] = index;
            m_held.push_back(Key(row, column));
        }
    }
    // Once every position is added, before the first Find.
    void Seal()
    {
        std::sort(m_entries.begin(), m_entries.end());
        m_entries.erase(std::unique(m_entries.begin(), m_entries.end(),
                                    [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                        m_entries.end());
    }
    uint32_t Find(int32_t row, int32_t column) const
    {
        if (!zemCustomCalcCell::IsOnSheet(row, column))
            return NONE;
        const size_t slot = Slot(row, column);
        if (slot < m_slots.size())
            return m_slots[slot];
        const int32_t key = Key(row, column);
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), Entry{key, 0});
        return it == m_entries.end() || it->key != key ? NONE : it->index;
    }
    bool Empty() const { return m_entries.empty() && m_held.empty(); }
    // Calls `f(row, column)` for every position held.
    template <class F> void ForEach(F f) const
    {
        for (const Entry& entry : m_entries)
            f(entry.key / zemCustomCalcCell::SHEET_COLUMNS, entry.key % zemCustomCalcCell::SHEET_COLUMNS);
        for (int32_t key : m_held)
            f(key / zemCustomCalcCell::SHEET_COLUMNS, key % zemCustomCalcCell::SHEET_COLUMNS);
    }

private:
    // The used-cell index of the record at the position's place; past the
    // slots when there are none or the place holds no record.
    size_t Slot(int32_t row, int32_t column) const
    {
        if (m_slots.empty())
            return 0;
        const zemCustomCalcCell* record = m_sheet.GetCell(row + m_rowOffset, column + m_columnOffset);
        return record ? m_sheet.GetUsedIndex(record) : m_slots.size();
    }

    static constexpr size_t TABLE_FROM = 4096;
    struct Entry
    {
        int32_t key;
        uint32_t index;
        bool operator<(const Entry& o) const { return key != o.key ? key < o.key : index < o.index; }
    };
    const zemCustomCalcSheet& m_sheet;
    int32_t m_rowOffset;
    int32_t m_columnOffset;
    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_slots;
    std::vector<int32_t> m_held;
};

// One corner as written: its place and its absolute marks.
struct Corner
{
    int32_t row = -1;
    int32_t column = -1;
    bool absoluteRow = false;
    bool absoluteColumn = false;
};

// The halves of a reference as ParseColumnPart and ParseRowPart read them,
// on the n characters at text: every rewrite reads a corner or two.
void ColumnPart(const wchar_t* text, int n, int& position, bool& absolute, int32_t& column)
{
    absolute = false;
    column = -1;
    if (position < 0)
        return;
    // At most eight letters, counted as column labels are.
    int64_t value = -1;
    int letters = 0;
    while (position < n)
    {
        const wchar_t c = text[position];
        if (c == '$' && letters == 0 && !absolute)
            absolute = true;
        else if (IsLetter(c) && letters < 8)
        {
            value = zemCustomCalcValidation::AddColumnLetter(value, c);
            ++letters;
        }
        else
            break;
        ++position;
    }
    if (letters > 0)
        column = int32_t(value);
}

void RowPart(const wchar_t* text, int n, int& position, bool& absolute, int32_t& row)
{
    absolute = false;
    row = -1;
    if (position < 0)
        return;
    int64_t number = 0;
    bool digits = false;
    while (true)
    {
        if (position >= n)
        {
            position = -1;
            break;
        }
        const wchar_t c = text[position];
        if (c == '$' && !digits && !absolute)
            absolute = true;
        else if (c == '$')
            break;
        else if (IsDigit(c))
        {
            digits = true;
            number = std::min<int64_t>(number * 10 + (c - '0'), INT32_MAX);
        }
        else
        {
            ++position;
            break;
        }
        ++position;
    }
    if (digits)
        row = int32_t(number - 1);
}

bool ReadCorner(const wchar_t* text, int n, int& position, Corner& corner)
{
    if (position < 0)
        return false;
    ColumnPart(text, n, position, corner.absoluteColumn, corner.column);
    if (position < 0)
        return false;
    RowPart(text, n, position, corner.absoluteRow, corner.row);
    return corner.row >= 0 && corner.column >= 0;
}

// The corner as written, into out (room for 40); returns the length.
size_t WriteCorner(const Corner& corner, wchar_t* out)
{
    // Built in place, digits and letters by hand: a formatted number costs
    // more than the rest of the rewrite.
    size_t n = 0;
    if (corner.absoluteColumn)
        out[n++] = L'$';
    // Bijective base 26, as the column labels are written: A .. Z, AA ...
    wchar_t letters[8];
    int count = 0;
    for (int64_t c = int64_t(corner.column) + 1; c > 0 && count < 8; c = (c - 1) / 26)
        letters[count++] = wchar_t(L'A' + (c - 1) % 26);
    while (count > 0)
        out[n++] = letters[--count];
    if (corner.absoluteRow)
        out[n++] = L'$';
    int64_t value = int64_t(corner.row) + 1;
    if (value < 0)
    {
        out[n++] = L'-';
        value = -value;
    }
    wchar_t digits[24];
    int d = 0;
    for (uint64_t row = uint64_t(value); d == 0 || row > 0; row /= 10)
        digits[d++] = wchar_t(L'0' + row % 10);
    while (d > 0)
        out[n++] = digits[--d];
    return n;
}

wxString CornerText(const Corner& corner)
{
    wchar_t out[40];
    return wxString(out, WriteCorner(corner, out));
}

// A reference token of a formula: where it stands and what it says.
struct ReferenceToken
{
    int start;
    int length;
    bool range;
    Corner first;
    Corner last;
};

// The next token of a formula as the checker reads it and where it starts;
// a quoted text is passed over whole (`quoted` then tells so). False at
// the end of the text.
bool NextFormulaToken(const wxString& text, int& position, wxString& token, int& start, bool& quoted)
{
    zemCustomCalcValidation::GetNextToken(text, position, true, true, token);
    if (token.empty())
        return false;
    const int n = int(text.length());
    const int end = position == zemCustomCalcValidation::END ? n : position;
    start = end - int(token.length());
    quoted = token.length() == 1 && token[0] == '"';
    if (quoted)
    {
        const size_t close =
            position == zemCustomCalcValidation::END ? wxString::npos : text.find('"', size_t(position));
        position = close == wxString::npos || int(close + 1) >= n ? zemCustomCalcValidation::END : int(close + 1);
    }
    return true;
}

// The references of a token, split at comparison signs as the checker
// splits it: f(piece, its offset in the token, whether a range, its
// corners) for each; f returns false to stop, and so does this then.
template <class F> bool ForEachReferencePiece(const wxString& token, wxString& part, F f)
{
    int pieceStart = 0;
    const int length = int(token.length());
    const wchar_t* chars = token.wx_str();
    for (int i = 0; i <= length; ++i)
    {
        if (i < length && chars[i] != '<' && chars[i] != '>' && chars[i] != '!')
            continue;
        if (i > pieceStart)
        {
            const wxString& piece =
                pieceStart == 0 && i == length ? token : part.assign(chars + pieceStart, size_t(i - pieceStart));
            const int result = zemCustomCalcValidation::ParseReference(piece);
            if (result == zemCustomCalcValidation::SINGLE_CELL || result == zemCustomCalcValidation::CELL_RANGE)
            {
                const bool range = result == zemCustomCalcValidation::CELL_RANGE;
                Corner first, last;
                // The row part of the first corner moves past the ":".
                int at = 0;
                const int pieceLength = int(piece.length());
                ReadCorner(piece.wx_str(), pieceLength, at, first);
                if (range)
                    ReadCorner(piece.wx_str(), pieceLength, at, last);
                else
                    last = first;
                if (!f(piece, pieceStart, range, first, last))
                    return false;
            }
        }
        pieceStart = i + 1;
    }
    return true;
}

// Token tests run for every token of every formula a command reaches: they
// compare wide characters, never a narrow literal converted at each call.
bool IsChar(const wxString& text, wchar_t c)
{
    return text.length() == 1 && text.wx_str()[0] == c;
}
bool IsWord(const wxString& text, const wchar_t* word)
{
    return std::wcscmp(text.wx_str(), word) == 0;
}

// The tokens of a formula with the call each stands in: f(token, start,
// function, argument) for every token that is no bracket, comma or quoted
// text; the function is empty outside a call or in a plain bracket.
template <class F> void ForEachCallToken(const wxString& text, F f)
{
    struct Call
    {
        wxString function;
        int argument;
    };
    // A shift walks formula after formula: the tokens keep their storage.
    thread_local std::vector<Call> calls;
    thread_local wxString previous, token;
    const wxString none;
    calls.clear();
    previous.clear();
    int position = 0, start = 0;
    bool quoted = false;
    while (position != zemCustomCalcValidation::END && NextFormulaToken(text, position, token, start, quoted))
    {
        if (quoted)
        {
            previous = token;
            continue;
        }
        if (IsChar(token, '('))
            calls.push_back({previous, 0});
        else if (IsChar(token, ')') && !calls.empty())
            calls.pop_back();
        else if (IsChar(token, ',') && !calls.empty())
            ++calls.back().argument;
        else if (calls.empty())
            f(token, start, none, 0);
        else
            f(token, start, calls.back().function, calls.back().argument);
        previous = token;
    }
}

// The reference tokens of a formula in formula order, counted as the
// checker counts them: mark-up tags and quoted texts are passed over, a
// minus is an operator, and comparison signs split a token. The walk stops
// at the reference numbered `last` when that one is a single cell (only a
// range needs the rest of the text, for its repeats).
// The list goes into out, whose storage a caller that rewrites reference
// after reference reuses, as it does the token's and the piece's.
void ReferenceTokens(const wxString& text, size_t last, std::vector<ReferenceToken>& out, wxString& token,
                     wxString& part)
{
    out.clear();
    int position = 0, start = 0;
    bool quoted = false;
    while (position != zemCustomCalcValidation::END && NextFormulaToken(text, position, token, start, quoted))
    {
        if (quoted)
            continue;
        const bool more = ForEachReferencePiece(
            token, part, [&](const wxString& piece, int offset, bool range, const Corner& a, const Corner& b) {
                out.push_back({start + offset, int(piece.length()), range, a, b});
                return !(out.size() == last + 1 && !range);
            });
        if (!more)
            return;
    }
}

// Whether the token denotes the range; corners may be written either way round.
bool SameRange(const ReferenceToken& ref, const zemCustomCalcRange& range)
{
    return std::min(ref.first.row, ref.last.row) == range.firstRow &&
           std::min(ref.first.column, ref.last.column) == range.firstColumn &&
           std::max(ref.first.row, ref.last.row) == range.lastRow &&
           std::max(ref.first.column, ref.last.column) == range.lastColumn;
}
} // namespace

zemCustomCalcReferenceMove::zemCustomCalcReferenceMove(zemCustomCalcSheet& sheet, zemCustomCalcTestMode& testMode,
                                                       zemCustomCalcValidation& validation,
                                                       zemCustomCalcSheetView* view)
    : m_sheet(sheet), m_testMode(testMode), m_validation(validation), m_view(view)
{
}

void zemCustomCalcReferenceMove::ParseColumnPart(const wxString& text, int& position, bool& absolute, int32_t& column)
{
    ColumnPart(text.wx_str(), int(text.length()), position, absolute, column);
}

void zemCustomCalcReferenceMove::ParseRowPart(const wxString& text, int& position, bool& absolute, int32_t& row)
{
    RowPart(text.wx_str(), int(text.length()), position, absolute, row);
}

int zemCustomCalcReferenceMove::RewriteReference(zemCustomCalcValidation&, zemCustomCalcCell& cell,
                                                 const zemCustomCalcRange& oldRange, int32_t newFirstRow,
                                                 int32_t newFirstColumn, int32_t newLastRow, int32_t newLastColumn,
                                                 int n, const std::vector<bool>* skip, std::vector<int>* rewritten)
{
    if (n < 0 || !zemCustomCalcCell::IsOnSheet(newFirstRow, newFirstColumn) ||
        !zemCustomCalcCell::IsOnSheet(newLastRow, newLastColumn))
        return 0;
    // One rewrite follows another by the thousand (rows moved): the list
    // and the token keep their storage from one to the next.
    thread_local std::vector<ReferenceToken> refs;
    thread_local wxString token, part;
    ReferenceTokens(cell.text, size_t(n), refs, token, part);
    if (size_t(n) >= refs.size() || !SameRange(refs[size_t(n)], oldRange))
        return 0;
    wxString& text = cell.text;
    const ReferenceToken& nth = refs[size_t(n)];
    if (!nth.range)
    {
        // A single cell changes at its own place only.
        Corner corner = nth.first;
        corner.row = newFirstRow;
        corner.column = newFirstColumn;
        wchar_t written[40];
        text.replace(size_t(nth.start), size_t(nth.length), written, WriteCorner(corner, written));
        if (rewritten)
            rewritten->push_back(n);
        return 1;
    }
    const int32_t rowOffset = newFirstRow - oldRange.firstRow;
    const int32_t columnOffset = newFirstColumn - oldRange.firstColumn;
    auto skipped = [&](size_t k) { return skip && k < skip->size() && (*skip)[k]; };
    auto moveCorner = [&](Corner corner) {
        corner.row += rowOffset;
        corner.column += columnOffset;
        return corner;
    };

    // A range changes with every other token that names the same range.
    std::vector<size_t> chosen;
    for (size_t k = 0; k < refs.size(); ++k)
        if (k == size_t(n) || (refs[k].range && SameRange(refs[k], oldRange) && !skipped(k)))
            chosen.push_back(k);

    // From the back, so earlier positions stay valid.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
    {
        const ReferenceToken& ref = refs[*it];
        Corner first = moveCorner(ref.first), last = moveCorner(ref.last);
        // Corners written in their usual order take the new corners as
        // given; others keep their order and move by the offsets.
        if (ref.first.row == oldRange.firstRow && ref.first.column == oldRange.firstColumn &&
            ref.last.row == oldRange.lastRow && ref.last.column == oldRange.lastColumn)
        {
            first.row = newFirstRow;
            first.column = newFirstColumn;
            last.row = newLastRow;
            last.column = newLastColumn;
        }
        text.replace(size_t(ref.start), size_t(ref.length), CornerText(first) + L":" + CornerText(last));
    }
    if (rewritten)
        for (size_t k : chosen)
            rewritten->push_back(int(k));
    return int(chosen.size());
}

namespace
{
// Whether the token calls a function whose argument `at` is a column label.
bool TakesLabel(const wxString& function, int at)
{
    return !function.empty() && ((at == 2 && IsWord(function, L"INTPOL")) || (at == 0 && IsWord(function, L"COLINDX")));
}
} // namespace

bool zemCustomCalcReferenceMove::ShiftReferences(wxString& text, const zemCustomCalcShift& shift,
                                                 const std::function<bool(int32_t, int32_t)>& stayed)
{
    // Each edit's new text stands in `written`; one shift rewrites formula
    // after formula, so the lists keep their storage from one to the next.
    struct Edit
    {
        int start;
        int length;
        size_t at;
        size_t size;
    };
    thread_local std::vector<Edit> edits;
    thread_local std::wstring written;
    thread_local wxString piece;
    edits.clear();
    written.clear();
    auto edit = [&](int start, int length, const wchar_t* now, size_t size) {
        edits.push_back({start, length, written.size(), size});
        written.append(now, size);
    };
    auto follow = [&](Corner& corner, bool cell) {
        int32_t& at = shift.rows ? corner.row : corner.column;
        if (cell && at >= shift.line && stayed && stayed(corner.row, corner.column))
            return true;
        at = shift.Follow(at);
        const int32_t limit = shift.rows ? zemCustomCalcCell::SHEET_ROWS : zemCustomCalcCell::SHEET_COLUMNS;
        return at != zemCustomCalcShift::DELETED && at < limit;
    };
    // A range's lines in the shifted direction: what remains of them.
    auto followRange = [&](Corner& first, Corner& last) {
        int32_t& a = shift.rows ? first.row : first.column;
        int32_t& b = shift.rows ? last.row : last.column;
        const bool reversed = a > b;
        int32_t low = std::min(a, b), high = std::max(a, b);
        const int32_t limit = shift.rows ? zemCustomCalcCell::SHEET_ROWS : zemCustomCalcCell::SHEET_COLUMNS;
        if (shift.insert)
        {
            low = shift.Follow(low);
            high = std::min(shift.Follow(high), limit - 1);
        }
        else
        {
            low = low < shift.line ? low : low >= shift.line + shift.count ? low - shift.count : shift.line;
            high = high < shift.line ? high : high >= shift.line + shift.count ? high - shift.count : shift.line - 1;
        }
        if (low > high || low >= limit)
            return false;
        a = reversed ? high : low;
        b = reversed ? low : high;
        return true;
    };
    ForEachCallToken(text, [&](const wxString& token, int start, const wxString& function, int argument) {
        if (TakesLabel(function, argument) &&
            zemCustomCalcValidation::ParseReference(token) == zemCustomCalcValidation::NOT_A_REFERENCE &&
            zemCustomCalcValidation::IsColumnLabel(token))
        {
            if (!shift.rows)
            {
                Corner label;
                label.row = 0;
                label.column = zemCustomCalcValidation::ColumnFromLetters(token);
                if (!follow(label, false))
                {
                    const wxString deleted = DeletedReference(token);
                    edit(start, int(token.length()), deleted.wx_str(), deleted.length());
                }
                else if (label.column != zemCustomCalcValidation::ColumnFromLetters(token))
                {
                    // The letters alone: the corner's row goes.
                    wchar_t letters[40];
                    label.absoluteRow = false;
                    label.row = 0;
                    edit(start, int(token.length()), letters, WriteCorner(label, letters) - 1);
                }
            }
        }
        else
            ForEachReferencePiece(token, piece,
                                  [&](const wxString& was, int offset, bool range, Corner first, Corner last) {
                                      const int length = int(was.length());
                                      if (!(range ? followRange(first, last) : follow(first, true)))
                                      {
                                          const wxString deleted = DeletedReference(was);
                                          edit(start + offset, length, deleted.wx_str(), deleted.length());
                                          return true;
                                      }
                                      wchar_t now[84];
                                      size_t size = WriteCorner(first, now);
                                      if (range)
                                      {
                                          now[size++] = L':';
                                          size += WriteCorner(last, now + size);
                                      }
                                      if (size != size_t(length) || std::wmemcmp(now, was.wx_str(), size) != 0)
                                          edit(start + offset, length, now, size);
                                      return true;
                                  });
    });
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
        text.replace(size_t(it->start), size_t(it->length), written.data() + it->at, it->size);
    return !edits.empty();
}

namespace
{
// An INTPOL call of a formula: its range as written and its label column.
struct LabelledCall
{
    wxString range;
    int labelStart;
    wxString label;
};

std::vector<LabelledCall> LabelledCalls(const wxString& text)
{
    std::vector<LabelledCall> out;
    wxString range;
    ForEachCallToken(text, [&](const wxString& token, int start, const wxString& function, int argument) {
        if (argument == 1 && IsWord(function, L"INTPOL"))
            range = token;
        else if (argument == 2 && IsWord(function, L"INTPOL") && zemCustomCalcValidation::IsColumnLabel(token))
            out.push_back({range, start, token});
    });
    return out;
}
} // namespace

void zemCustomCalcReferenceMove::UpdateReferencesAfterMove(const std::vector<zemCustomCalcCell>& moved,
                                                           std::vector<zemCustomCalcCell>& newRecords,
                                                           int32_t columnOffset, int32_t rowOffset,
                                                           zemCustomCalcUndoEntry& undo,
                                                           std::vector<uint32_t>* refreshed)
{
    // The INTPOL calls before the update, by cell: a label column follows a
    // move that carries its cells at the range's rows with the range.
    std::vector<std::pair<zemCustomCalcCell*, std::vector<LabelledCall>>> labelled;
    if (columnOffset != 0)
        for (size_t i = 0; i < m_sheet.GetUsedCount(); ++i)
        {
            zemCustomCalcCell& cell = m_sheet.GetUsedCell(i);
            if (cell.text.StartsWith("=") && cell.text.Contains("INTPOL"))
                if (std::vector<LabelledCall> calls = LabelledCalls(cell.text); !calls.empty())
                    labelled.emplace_back(&cell, std::move(calls));
        }
    std::vector<bool> refreshedMark(refreshed ? newRecords.size() : 0, false);
    Update(
        moved, newRecords,
        [&](uint32_t self, const zemCustomCalcCell& y) {
            newRecords[self].Assign(y);
            if (refreshed)
                refreshedMark[self] = true;
        },
        columnOffset, rowOffset, undo);
    if (!labelled.empty())
    {
        std::vector<int32_t> carried;
        carried.reserve(moved.size());
        for (const zemCustomCalcCell& cell : moved)
            carried.push_back(Key(cell.row, cell.column));
        std::sort(carried.begin(), carried.end());
        auto isCarried = [&](int32_t row, int32_t column) {
            return std::binary_search(carried.begin(), carried.end(), Key(row, column));
        };
        for (auto& [cell, before] : labelled)
        {
            const std::vector<LabelledCall> after = LabelledCalls(cell->text);
            if (after.size() != before.size())
                continue;
            bool changed = false;
            for (size_t k = after.size(); k-- > 0;)
            {
                zemCustomCalcRange was, now;
                if (after[k].range == before[k].range ||
                    zemCustomCalcValidation::ParseReference(before[k].range, &was) !=
                        zemCustomCalcValidation::CELL_RANGE ||
                    zemCustomCalcValidation::ParseReference(after[k].range, &now) !=
                        zemCustomCalcValidation::CELL_RANGE ||
                    now.firstColumn - was.firstColumn != columnOffset || now.firstRow - was.firstRow != rowOffset)
                    continue;
                const int32_t label = zemCustomCalcValidation::ColumnFromLetters(after[k].label);
                bool all = true;
                for (int32_t row = was.firstRow; row <= was.lastRow && all; ++row)
                    all = isCarried(row, label);
                Corner to;
                to.row = 0;
                to.column = label + columnOffset;
                if (!all || to.column < 0 || to.column >= zemCustomCalcCell::SHEET_COLUMNS)
                    continue;
                const wxString written = CornerText(to);
                cell->text.replace(size_t(after[k].labelStart), after[k].label.length(),
                                   written.Left(written.length() - 1));
                changed = true;
            }
            if (!changed)
                continue;
            // Checked again with its new label; the copies the update took follow the text.
            cell->status = 0;
            bool found = false;
            for (size_t i = 0; i < newRecords.size() && !found; ++i)
                if (newRecords[i].row == cell->row && newRecords[i].column == cell->column)
                {
                    newRecords[i].Assign(*cell);
                    found = true;
                }
            for (auto it = undo.after.rbegin(); it != undo.after.rend() && !found; ++it)
                if (it->row == cell->row && it->column == cell->column)
                {
                    it->Assign(*cell);
                    found = true;
                }
        }
    }
    if (refreshed)
        for (size_t i = 0; i < refreshedMark.size(); ++i)
            if (refreshedMark[i])
                refreshed->push_back(uint32_t(i));
}

template <class Refresh>
void zemCustomCalcReferenceMove::Update(const std::vector<zemCustomCalcCell>& moved,
                                        const std::vector<zemCustomCalcCell>& newRecords, Refresh refresh,
                                        int32_t columnOffset, int32_t rowOffset, zemCustomCalcUndoEntry& undo)
{
    if (m_view)
        m_view->SetProgressText(zemTranslate("Validating Cells..."));
    std::vector<zemCustomCalcCell*> used;
    used.reserve(m_sheet.GetUsedCount());
    for (size_t i = 0; i < m_sheet.GetUsedCount(); ++i)
        used.push_back(&m_sheet.GetUsedCell(i));
    m_testMode.ValidateCells(used);

    if (m_view)
        m_view->SetProgressText(zemTranslate("Updating Cell References..."));

    // The moved cells by old position (the first in list order counts), and
    // a sum table of moved positions that tells at once whether every cell
    // of a range moved. This keeps the update linear in the references.
    // Text cells are numbered out, as if not in the list.
    // The records at the new places by position, too.
    PositionIndex movedAt(moved.size(), m_sheet, rowOffset, columnOffset);
    PositionIndex newAt(newRecords.size(), m_sheet, 0, 0);
    uint32_t movers = 0;
    for (const zemCustomCalcCell& cell : moved)
        if (cell.kind != zemCustomCalcCell::KIND_TEXT)
            movedAt.Add(cell.row, cell.column, movers++);
    for (size_t i = 0; i < newRecords.size(); ++i)
        newAt.Add(newRecords[i].row, newRecords[i].column, uint32_t(i));
    movedAt.Seal();
    newAt.Seal();
    constexpr int W = zemCustomCalcCell::SHEET_COLUMNS + 1;
    std::vector<uint32_t> sums;
    auto buildSums = [&]() {
        sums.assign(size_t(W) * (zemCustomCalcCell::SHEET_ROWS + 1), 0);
        movedAt.ForEach([&](int row, int column) { sums[size_t(row + 1) * W + size_t(column + 1)] = 1; });
        for (int r = 1; r <= zemCustomCalcCell::SHEET_ROWS; ++r)
            for (int c = 1; c < W; ++c)
                sums[size_t(r) * W + size_t(c)] += sums[size_t(r - 1) * W + size_t(c)] +
                                                   sums[size_t(r) * W + size_t(c - 1)] -
                                                   sums[size_t(r - 1) * W + size_t(c - 1)];
    };
    auto allMoved = [&](const zemCustomCalcRange& r) {
        if (sums.empty())
            buildSums();
        const uint64_t inside = uint64_t(sums[size_t(r.lastRow + 1) * W + size_t(r.lastColumn + 1)]) -
                                sums[size_t(r.firstRow) * W + size_t(r.lastColumn + 1)] -
                                sums[size_t(r.lastRow + 1) * W + size_t(r.firstColumn)] +
                                sums[size_t(r.firstRow) * W + size_t(r.firstColumn)];
        return inside == uint64_t(r.lastRow - r.firstRow + 1) * uint64_t(r.lastColumn - r.firstColumn + 1);
    };

    // Each qualifying reference with the moved cell that reaches it first;
    // worked in the order moved cell, used cell, reference.
    struct Trigger
    {
        uint32_t mover;
        uint32_t user;
        uint32_t reference;
    };
    std::vector<Trigger> triggers;
    if (!movedAt.Empty())
        for (size_t u = 0; u < used.size(); ++u)
        {
            const zemCustomCalcCell& y = *used[u];
            if (!IsFormula(y.kind))
                continue;
            for (size_t k = 0; k < y.references.size(); ++k)
            {
                const zemCustomCalcRange& r = y.references[k];
                if (!zemCustomCalcCell::IsOnSheet(r.firstRow, r.firstColumn) ||
                    !zemCustomCalcCell::IsOnSheet(r.lastRow, r.lastColumn) || r.firstRow > r.lastRow ||
                    r.firstColumn > r.lastColumn)
                    continue;
                const uint32_t first = movedAt.Find(r.firstRow, r.firstColumn);
                if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn)
                {
                    if (first != PositionIndex::NONE)
                        triggers.push_back({first, uint32_t(u), uint32_t(k)});
                    continue;
                }
                const uint32_t last = movedAt.Find(r.lastRow, r.lastColumn);
                if (first == PositionIndex::NONE || last == PositionIndex::NONE || !allMoved(r))
                    continue;
                triggers.push_back({std::min(first, last), uint32_t(u), uint32_t(k)});
            }
        }
    // Found in used-cell and reference order already: placing them by moved
    // cell, keeping that order, sorts them.
    {
        std::vector<uint32_t> firstOf(size_t(movers) + 1, 0);
        for (const Trigger& t : triggers)
            ++firstOf[t.mover + 1];
        for (size_t m = 1; m < firstOf.size(); ++m)
            firstOf[m] += firstOf[m - 1];
        std::vector<Trigger> sorted(triggers.size());
        for (const Trigger& t : triggers)
            sorted[firstOf[t.mover]++] = t;
        triggers.swap(sorted);
    }

    // Room for the copies, so growing the lists never copies cells.
    undo.before.reserve(undo.before.size() + triggers.size());
    undo.after.reserve(undo.after.size() + triggers.size());
    const bool progress = m_view && m_view->IsProgressShown();
    uint32_t stepped = 0;
    // The references already rewritten, every used cell's in one list.
    std::vector<size_t> firstMark(used.size() + 1, 0);
    for (size_t u = 0; u < used.size(); ++u)
        firstMark[u + 1] = firstMark[u] + used[u]->references.size();
    std::vector<bool> done(firstMark.back(), false);
    std::vector<bool> marks;
    std::vector<int> changed;
    for (const Trigger& t : triggers)
    {
        if (progress && t.mover > stepped)
        {
            m_view->StepProgress(int(t.mover - stepped));
            stepped = t.mover;
        }
        zemCustomCalcCell& y = *used[t.user];
        const size_t mark = firstMark[t.user];
        if (t.reference >= firstMark[t.user + 1] - mark || done[mark + t.reference])
            continue;
        const zemCustomCalcRange r = y.references[t.reference];
        const zemCustomCalcRange shifted{r.firstRow + rowOffset, r.firstColumn + columnOffset, r.lastRow + rowOffset,
                                         r.lastColumn + columnOffset};
        const uint32_t self = newAt.Find(y.row, y.column);
        // A cell that did not move gets its copy before, taken only for it
        // and given back when nothing was rewritten.
        if (self == PositionIndex::NONE)
            undo.before.push_back(y);
        changed.clear();
        done[mark + t.reference] = true;
        // Only a range reads the marks: its repeats that moved already stay.
        const bool range = r.firstRow != r.lastRow || r.firstColumn != r.lastColumn;
        if (range)
            marks.assign(done.begin() + std::ptrdiff_t(mark), done.begin() + std::ptrdiff_t(firstMark[t.user + 1]));
        if (!RewriteReference(m_validation, y, r, shifted.firstRow, shifted.firstColumn, shifted.lastRow,
                              shifted.lastColumn, int(t.reference), range ? &marks : nullptr, &changed))
        {
            if (self == PositionIndex::NONE)
                undo.before.pop_back();
            continue;
        }
        for (int k : changed)
            if (size_t(k) < y.references.size())
            {
                done[mark + size_t(k)] = true;
                y.references[size_t(k)] = shifted;
            }
        if (self != PositionIndex::NONE)
            refresh(self, y);
        else
            undo.after.push_back(y);
    }
    if (progress && movers > stepped)
        m_view->StepProgress(int(movers - stepped));
    // The validation above gave every cell one entry of its own text: what
    // each reference finds where it now stands is checked again (in
    // emulation mode the whole sheet's check after the move does it).
    if (!m_sheet.IsEmulationMode())
        zemCustomCalcCheckReferencesWhereTheyStand(m_sheet, m_testMode);
}
