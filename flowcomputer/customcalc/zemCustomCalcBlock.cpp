#include "customcalc/zemCustomCalcBlock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemMD5.h"
#include "common/files/zemTextCodec.h"
#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemProgressMonitor.h"
#include "common/zemCommon.h"
#include "customcalc/formula/zemCompileScriptThread.h"
#include "customcalc/zemCustomCalcFields.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemStatusBits.h"
#include "setup/zemIdFields.h"
#include "setup/zemKeptBlock.h"
#include "setup/zemListMove.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemSetupTransfer.h"

const wchar_t* const zemCustomCalcBlock::DEFAULT_SALT = L"zemCalcSheet~NoPassword1";
const char* const zemCustomCalcBlock::SALT_SETTING = "CustomCalc/SheetSalt";

namespace
{
// In memory an emulated buffer's values are held column by column, each
// column one value per buffer row; the block stores them row by row.
uint32_t StoredRows(const zemCustomCalcEmuRWBuffer& buf)
{
    size_t rows = 0;
    for (const std::vector<double>& column : buf.initialValues)
        rows = std::max(rows, column.size());
    return uint32_t(std::min<size_t>(rows, 0xFFFFFFFFu));
}

uint32_t StoredWidth(const zemCustomCalcEmuRWBuffer& buf)
{
    return StoredRows(buf) ? uint32_t(buf.initialValues.size()) : 0;
}

double StoredValue(const zemCustomCalcEmuRWBuffer& buf, uint32_t row, uint32_t column)
{
    const std::vector<double>& values = buf.initialValues[column];
    return row < values.size() ? values[row] : 0.0;
}
} // namespace

namespace
{
using Run = zemFieldsWith<zemCustomCalcRunSettings, zemFCIdManager*>;
using ConstRun = zemFieldsWith<const zemCustomCalcRunSettings, zemFCIdManager*>;

// The block as its emulation settings (the block's own name is ambiguous
// between its two lists).
template <class B> auto& Emu(B& b)
{
    return zemFieldPart<zemCustomCalcEmuSettings>(b);
}

constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");
constexpr uint32_t SEED_BASE = 83354896u;
constexpr uint32_t VALUE_SETTINGS_SIZE = 48;
constexpr uint32_t EMU_ID_SIZE = 60;
constexpr uint32_t EMU_ALARM_SIZE = 13;
// An emulated log or buffer is held in far more bytes than the few it can
// take of an image or a file: more of them than would be held in this many
// times the bytes that hold them is no sheet's.
constexpr uint64_t EMU_HELD_PER_BYTE = 14;
constexpr uint32_t CELL_SIZE = 28;

std::atomic<uint32_t> s_sheetIds{0};
std::atomic<uint32_t> s_seeds{10};
std::mutex s_saltLock;
wxString s_salt = zemCustomCalcBlock::DEFAULT_SALT;

zemSetupBlock* CreateSheet(zemSetupData* owner)
{
    return new zemCustomCalcBlock(owner);
}

struct Registrar
{
    Registrar() { zemRegisterSetupBlock(TAG_CCAL, &CreateSheet); }
} s_registrar;

// Kinds whose text the reference scan reads.
bool IsScanned(const zemCustomCalcCell& cell)
{
    return cell.kind == zemCustomCalcCell::KIND_INPUT_FORMULA || cell.kind == zemCustomCalcCell::KIND_OUTPUT_FORMULA;
}

// A flag the file stores as a bool, held as a byte.
bool ReadFlag(zemFileIn& f, uint8_t& flag)
{
    bool value = false;
    const bool ok = f.ReadBool(value);
    flag = value ? 1 : 0;
    return ok;
}

// What WriteWideString writes: longer texts are cut at its limit.
uint32_t TextSize(const wxString& text)
{
    return 4 + 2 * uint32_t(std::min<size_t>(zemUtf16Length(text), zemDataBlock::MAX_WIDE_STRING_UNITS));
}

// A text as the image holds it: WriteWideString cuts longer texts at its
// limit, and the image's reader reads them so.
const wxString& ImageForm(const wxString& text, wxString& cut)
{
    if (text.length() <= zemDataBlock::MAX_WIDE_STRING_UNITS / 2)
        return text;
    std::u16string units = zemToUtf16(text);
    if (units.size() <= zemDataBlock::MAX_WIDE_STRING_UNITS)
        return text;
    units.resize(zemDataBlock::MAX_WIDE_STRING_UNITS);
    cut = zemFromUtf16(units);
    return cut;
}

// A formula's tokens as the unit's scanner splits it: runs between
// separators, empty ones passed over. With `trim`, blanks beside a token are
// no part of it and a token of blanks only is passed over too (the program's
// statement names the id whatever the spacing, and an entry left uncounted
// would be pruned and move every later position).
class FormulaTokens
{
public:
    // A run between separators, walked once for its end however many
    // tokens are asked for inside it.
    struct Run
    {
        size_t begin = 1;
        size_t end = 0;
        size_t trimmedEnd = 0;
    };
    struct Token
    {
        size_t begin = 0;
        size_t end = 0;
        size_t runEnd = 0; // where the token after it is looked for
    };

    FormulaTokens(const wxString& text, const wchar_t* separators, bool trim)
        : m_text(text.wc_str()), m_length(text.length()), m_separators(separators), m_trim(trim)
    {
    }

    // The first token at or after `from`. The caller asks for positions
    // that never go back, each with its own `run`: every character is then
    // looked at a bounded number of times.
    bool First(size_t from, Run& run, Token& token) const
    {
        size_t at = from;
        for (;;)
        {
            while (at < m_length && IsSeparator(m_text[at]))
                ++at;
            if (at >= m_length)
                return false;
            if (at < run.begin || at >= run.end)
            {
                size_t end = at;
                while (end < m_length && !IsSeparator(m_text[end]))
                    ++end;
                size_t trimmedEnd = end;
                while (m_trim && trimmedEnd > at && IsBlank(m_text[trimmedEnd - 1]))
                    --trimmedEnd;
                run = {at, end, trimmedEnd};
            }
            size_t begin = at;
            while (m_trim && begin < run.trimmedEnd && IsBlank(m_text[begin]))
                ++begin;
            if (begin < run.trimmedEnd)
            {
                token = {begin, run.trimmedEnd, run.end};
                return true;
            }
            at = run.end;
        }
    }

    wxString Text(const Token& token) const { return wxString(m_text + token.begin, token.end - token.begin); }
    size_t Length() const { return m_length; }
    const wchar_t* Data() const { return m_text; }

private:
    bool IsSeparator(wchar_t c) const { return std::wcschr(m_separators, c) != nullptr && c != 0; }
    // The spaces wxString::Trim takes off.
    static bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

    const wchar_t* m_text;
    size_t m_length;
    const wchar_t* m_separators;
    bool m_trim;
};

// A sheet holds one cell at a place, each on the sheet: of the cells an image
// or a file puts at one place the later stays (the sheet editor and the
// program take that one), cells off the sheet go, and the covered cells
// follow those that stay (one entry for each, those of cells that went to
// the cell in their place). True when a cell went.
bool LeaveOutMisplacedCells(std::vector<zemCustomCalcCell>& cells, std::vector<uint16_t>& used)
{
    bool misplaced = false;
    {
        zemCustomCalcPositionMarks marks;
        for (const zemCustomCalcCell& cell : cells)
            misplaced =
                misplaced || !zemCustomCalcCell::IsOnSheet(cell.row, cell.column) || !marks.Mark(cell.row, cell.column);
    }
    if (!misplaced)
        return false;
    constexpr uint32_t OFF = 0xFFFFFFFFu;
    constexpr size_t GONE = size_t(-1);
    std::vector<uint32_t> place(cells.size(), OFF);
    std::unordered_map<uint32_t, size_t> last;
    last.reserve(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        if (zemCustomCalcCell::IsOnSheet(cells[i].row, cells[i].column))
        {
            place[i] = uint32_t(cells[i].row) * CELL_INDEX_ROW + cells[i].column;
            last[place[i]] = i;
        }
    std::vector<size_t> to(cells.size(), GONE);
    std::vector<zemCustomCalcCell> kept;
    kept.reserve(last.size());
    for (size_t i = 0; i < cells.size(); ++i)
        if (place[i] != OFF && last[place[i]] == i)
        {
            to[i] = kept.size();
            kept.push_back(std::move(cells[i]));
        }
    for (size_t i = 0; i < cells.size(); ++i)
        if (place[i] != OFF && to[i] == GONE)
            to[i] = to[last[place[i]]];
    std::vector<uint16_t> covered;
    std::vector<bool> listed(kept.size(), false);
    for (uint16_t entry : used)
        if (entry < to.size() && to[entry] != GONE && !listed[to[entry]])
        {
            listed[to[entry]] = true;
            covered.push_back(uint16_t(to[entry] & 0xFFFF));
        }
    cells = std::move(kept);
    used = std::move(covered);
    return true;
}

// A read record starts a new generator; the stored seed stays in the
// settings for the next reset.
template <class In> void ReadSettings(In& in, zemCustomCalcEmuValueSettings& s)
{
    zemCustomCalcSettingsFields(in, s);
    s.generator = CMinStdRand();
}

// The fields of the records the image and the file both list.
const auto LOG_BLOCK = [](auto& io, auto& b) { zemCustomCalcLogBlockFields(io, b); };
const auto RWBUF_BLOCK = [](auto& io, auto& b) { zemCustomCalcRWBufBlockFields(io, b); };
const auto CELL = [](auto& io, auto& c) { zemCustomCalcCellFields(io, c); };
// A column width or row height: the column or row, then its size.
const auto SIZE_ENTRY = [](auto& io, auto& entry) {
    io.U16(entry.first);
    io.U16(entry.second);
};
const auto USED_CELL = [](auto& io, auto& entry) { io.U16(entry); };

template <typename T> bool SameList(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

template <typename T> void RemoveUnreferenced(std::vector<T>& list)
{
    list.erase(std::remove_if(list.begin(), list.end(), [](const T& r) { return r.referenceCount == 0; }), list.end());
}

template <typename T> size_t CountReferenced(const std::vector<T>& list)
{
    return size_t(std::count_if(list.begin(), list.end(), [](const T& r) { return r.referenceCount != 0; }));
}

// Whether a record carries a reference count.
template <class R, class = void> struct HasReferences : std::false_type
{
};
template <class R> struct HasReferences<R, std::void_t<decltype(R::referenceCount)>> : std::true_type
{
};
} // namespace

// The image's forms of the record fields (zemCustomCalcFields.h) and of the
// image's own calls: Records, a u32 count and that many records, each
// visited by `fields`; HeldRecords, the same for records each of which
// starts only where `least` bytes are left, and of which no more are read
// than `what` names (null: no such limit) in EMU_HELD_PER_BYTE times the
// image; IdRef, an id as the dictionary resolves it; Settings, an emulated
// value's settings; Referenced, a record a read counts as used; Values, an
// emulated buffer's rows; Emulation, the emulation settings.
struct zemCustomCalcBlock::ImageOut
{
    zemCustomCalcBlock& b;
    void Text(const wxString& text) { b.WriteTextRef(text); }
    void U8(uint8_t v) { b.WriteU8(v); }
    void U16(uint16_t v) { b.WriteU16(v); }
    void U32(uint32_t v) { b.WriteU32(v); }
    void Double(double v) { b.WriteDouble(v); }
    void Flag(bool v) { b.WriteU8(v ? 1 : 0); }
    void Key(const char*) {}
    bool OptionalKey(const char*) { return true; }
    void List(const std::vector<uint16_t>& list) { zemCustomCalcWriteList(*this, list); }
    void Colour(const uint8_t (&rgb)[3]) { zemCustomCalcColourBytes(*this, rgb); }

    template <class R, class F> void Records(const std::vector<R>& list, uint32_t, F fields)
    {
        U32(uint32_t(list.size()));
        for (const R& r : list)
            fields(*this, r);
    }
    template <class R, class F> void HeldRecords(const std::vector<R>& list, uint32_t least, const char*, F fields)
    {
        Records(list, least, fields);
    }
    void IdRef(uint16_t idNumber, uint16_t element)
    {
        const zemIdReference ref = b.Resolve(zemIdReference(idNumber, element));
        U16(ref.GetIdNumber());
        U16(ref.GetElementIndex());
    }
    void Settings(const zemCustomCalcEmuValueSettings& s) { zemCustomCalcSettingsFields(*this, s); }
    template <class R> void Referenced(const R&) {}
    void Values(const zemCustomCalcEmuRWBuffer& buf)
    {
        const uint32_t rows = StoredRows(buf), width = StoredWidth(buf);
        U32(rows);
        U32(width);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < width; ++c)
                Double(StoredValue(buf, r, c));
    }
    void Emulation(const zemCustomCalcBlock& from) { zemWriteImageFields(b, Emu(from)); }
};

// Never reads past the image's end; a count is checked against the bytes
// left before anything is allocated for it. After the first failure
// nothing more is read.
struct zemCustomCalcBlock::ImageIn
{
    zemCustomCalcBlock& b;
    bool ok = true;
    bool Need(uint64_t bytes)
    {
        ok = ok && bytes <= b.GetRemaining();
        return ok;
    }
    void Text(wxString& text)
    {
        uint32_t at = 0;
        U32(at);
        ok = ok && b.ReadTextAt(at, text);
    }
    template <class T, void (zemDataBlock::*read)(T&)> void Take(T& v)
    {
        if (Need(sizeof v))
            (b.*read)(v);
    }
    void U8(uint8_t& v) { Take<uint8_t, &zemDataBlock::ReadU8>(v); }
    void U16(uint16_t& v) { Take<uint16_t, &zemDataBlock::ReadU16>(v); }
    void U32(uint32_t& v) { Take<uint32_t, &zemDataBlock::ReadU32>(v); }
    void Double(double& v) { Take<double, &zemDataBlock::ReadDouble>(v); }
    void Colour(uint8_t (&rgb)[3]) { zemCustomCalcColourBytes(*this, rgb); }
    template <class T> void Flag(T& v)
    {
        uint8_t byte = 0;
        U8(byte);
        v = byte != 0;
    }
    void Key(const char*) {}
    bool OptionalKey(const char*) { return true; }
    void List(std::vector<uint16_t>& list)
    {
        uint32_t n = 0;
        U32(n);
        if (!Need(2 * uint64_t(n)))
            return;
        list.resize(n);
        for (uint16_t& v : list)
            b.ReadU16(v);
    }

    template <class R, class F> void Records(std::vector<R>& list, uint32_t least, F fields)
    {
        HeldRecords(list, least, nullptr, fields, false);
    }
    template <class R, class F>
    void HeldRecords(std::vector<R>& list, uint32_t least, const char* what, F fields, bool each = true)
    {
        uint32_t count = 0;
        U32(count);
        if (!Need(uint64_t(count) * least))
            return;
        if (what && count * uint64_t(sizeof(R)) > EMU_HELD_PER_BYTE * b.m_nSize)
        {
            b.m_refusal = wxString::Format("%u %s are too many for the image", count, what);
            ok = false;
            return;
        }
        list.resize(count);
        for (R& r : list)
        {
            if (each && !Need(least))
                return;
            fields(*this, r);
            if (!ok)
                return;
        }
    }
    void IdRef(uint16_t& idNumber, uint16_t& element)
    {
        U16(idNumber);
        U16(element);
    }
    // A read record starts a new generator; the stored seed stays in the
    // settings for the next reset.
    void Settings(zemCustomCalcEmuValueSettings& s) { ReadSettings(*this, s); }
    template <class R> void Referenced(R& r) { r.referenceCount = 1; }
    void Values(zemCustomCalcEmuRWBuffer& buf)
    {
        uint32_t rows = 0, width = 0;
        U32(rows);
        U32(width);
        if (rows == 0)
            width = 0;
        // Rows without values take no bytes: a count beyond the image is no
        // buffer of this unit either.
        if (!Need(uint64_t(rows) * width * 8) || !Need(rows))
            return;
        // Nor do they take any time: nothing is made or walked for them.
        if (width)
        {
            buf.initialValues.assign(width, std::vector<double>(rows));
            for (uint32_t r = 0; r < rows; ++r)
                for (uint32_t c = 0; c < width; ++c)
                    b.ReadDouble(buf.initialValues[c][r]);
        }
        buf.usedValues = buf.initialValues;
    }
    // The settings and the two counts after them are there as a whole.
    void Emulation(zemCustomCalcBlock& to)
    {
        if (Need(12 + 8))
            zemReadImageFields(b, Emu(to));
    }
};

// What the writer will write: the emulated ids and alarms as its pruning
// leaves them, and only the emulated records something references.
struct zemCustomCalcBlock::ImageSize
{
    const std::vector<zemCustomCalcEmuId>& ids;
    const std::vector<zemCustomCalcEmuAlarm>& alarms;
    uint64_t size = 0;
    void Text(const wxString& text) { size += 4 + TextSize(text); }
    void U8(uint8_t) { size += 1; }
    void U16(uint16_t) { size += 2; }
    void U32(uint32_t) { size += 4; }
    void Double(double) { size += 8; }
    void Flag(bool) { size += 1; }
    void Key(const char*) {}
    bool OptionalKey(const char*) { return true; }
    void List(const std::vector<uint16_t>& list) { size += 4 + 2 * uint64_t(list.size()); }
    void Colour(const uint8_t (&)[3]) { size += 3; }

    template <class R, class F> void Records(const std::vector<R>& given, uint32_t, F fields)
    {
        const std::vector<R>* list = &given;
        if constexpr (std::is_same_v<R, zemCustomCalcEmuId>)
            list = &ids;
        else if constexpr (std::is_same_v<R, zemCustomCalcEmuAlarm>)
            list = &alarms;
        size += 4;
        for (const R& r : *list)
        {
            if constexpr (HasReferences<R>::value)
                if (r.referenceCount == 0)
                    continue;
            fields(*this, r);
        }
    }
    template <class R, class F> void HeldRecords(const std::vector<R>& list, uint32_t least, const char*, F fields)
    {
        Records(list, least, fields);
    }
    void IdRef(uint16_t, uint16_t) { size += 4; }
    void Settings(const zemCustomCalcEmuValueSettings& s) { zemCustomCalcSettingsFields(*this, s); }
    template <class R> void Referenced(const R&) {}
    void Values(const zemCustomCalcEmuRWBuffer& buf) { size += 8 + 8 * uint64_t(StoredRows(buf)) * StoredWidth(buf); }
    void Emulation(const zemCustomCalcBlock&) { size += 12; }
};

// The image from the Log Data blocks to the emulated buffers, in its order.
template <class Io, class B> void zemCustomCalcBlock::ImageLists(Io& io, B& b)
{
    io.Records(b.logBlocks, 34, LOG_BLOCK);
    io.Records(b.rwBufBlocks, 26, RWBUF_BLOCK);
    io.Records(b.emuIds, EMU_ID_SIZE, [](auto& in, auto& e) {
        in.IdRef(e.idNumber, e.element);
        in.Double(e.value);
        in.Settings(e.settings);
        in.Referenced(e);
    });
    io.Records(b.emuAlarms, EMU_ALARM_SIZE, [](auto& in, auto& a) {
        in.IdRef(a.idNumber, a.element);
        in.U32(a.mask);
        in.U32(a.alarmWord);
        in.U8(a.state);
        in.Referenced(a);
    });
    io.Records(b.cells, CELL_SIZE, CELL);
    for (auto* list : {&b.columnWidths, &b.rowHeights})
        io.Records(*list, 4, SIZE_ENTRY);
    io.Emulation(b);
    // An emulated log is held in some 200 bytes and can take as few as 12
    // of the image (its 8 and a text of its own).
    io.HeldRecords(b.emuLogs, 8, "emulated logs", [](auto& in, auto& log) {
        in.Text(log.logSetupName);
        in.Records(log.columnSettings, VALUE_SETTINGS_SIZE, [](auto& each, auto& s) { each.Settings(s); });
        in.Referenced(log);
    });
    io.HeldRecords(b.emuRWBuffers, 10, nullptr, [](auto& in, auto& buf) {
        in.U16(buf.bufferNumber);
        in.Values(buf);
        in.Referenced(buf);
    });
}

zemCustomCalcBlock::zemCustomCalcBlock(zemSetupData* owner) : zemSetupBlock(owner)
{
    sheetId = s_sheetIds.fetch_add(1);
}

uint32_t zemCustomCalcBlock::GetType() const
{
    return TAG_CCAL;
}

uint32_t zemCustomCalcBlock::GetSheetIdCounter()
{
    return s_sheetIds.load();
}

void zemCustomCalcBlock::ResetCountersForTest(uint32_t sheetIds, uint32_t seeds)
{
    s_sheetIds = sheetIds;
    s_seeds = seeds;
}

bool zemCustomCalcBlock::SetSalt(const wxString& salt)
{
    if (zemUtf16Length(salt) != SALT_UNITS)
        return false;
    std::lock_guard<std::mutex> guard(s_saltLock);
    s_salt = salt;
    return true;
}

bool zemCustomCalcBlock::LoadSaltSetting()
{
    zemMainCallback* host = zemGetMainCallback();
    const wxString salt = host ? host->ReadConfigString(SALT_SETTING, DEFAULT_SALT) : wxString(DEFAULT_SALT);
    if (SetSalt(salt))
        return true;
    SetSalt(DEFAULT_SALT);
    return false;
}

wxString zemCustomCalcBlock::GetSalt()
{
    std::lock_guard<std::mutex> guard(s_saltLock);
    return s_salt;
}

void zemCustomCalcBlock::ComputeNoPasswordDigest(uint8_t out[16]) const
{
    zemMD5OfString(GetSalt() + name, out);
}

void zemCustomCalcBlock::RaiseSheetIdCounter(uint32_t id)
{
    if (id == 0xFFFFFFFFu)
        return;
    uint32_t current = s_sheetIds.load();
    while (current <= id && !s_sheetIds.compare_exchange_weak(current, id + 1))
    {
    }
}

zemFCIdManager* zemCustomCalcBlock::GetIdManager() const
{
    return zemGetBlockIdManager(*this);
}

zemIdReference zemCustomCalcBlock::Resolve(const zemIdReference& ref) const
{
    zemFCIdManager* ids = GetIdManager();
    if (!ids)
        return ref;
    zemIdType* id = ids->FindById(ref.GetIdNumber(), ref.GetElementIndex());
    return zemIdType::IsEmptyId(id) ? zemIdReference() : zemIdReference(id->GetIdNumber(), id->GetElementIndex());
}

wxString zemCustomCalcBlock::UniqueName(const zemIdReference& ref) const
{
    return zemIdNameOf(GetIdManager(), ref);
}

zemIdReference zemCustomCalcBlock::ByName(const wxString& text) const
{
    return zemIdReferenceNamed(GetIdManager(), text);
}

void zemCustomCalcBlock::MarkRepaired()
{
    forcedChanged = true;
    zemSetupData* setup = GetSetupData();
    if (auto* unit = dynamic_cast<zemSetupTransferUnit*>(setup ? setup->GetUnit() : nullptr))
        unit->SetCalcRepaired(true);
}

uint32_t zemCustomCalcBlock::FindAlarmMask(uint16_t idNumber, uint16_t element, const wxString& bitName)
{
    zemFCIdManager* ids = GetIdManager();
    if (!ids)
        return 0;
    zemIdType* id = ids->FindById(idNumber, element);
    if (zemIdType::IsEmptyId(id))
        return 0;
    std::vector<zemStatusMask*> masks = zemStatusMask::GetStatusMasks(id);
    uint32_t found = 0;
    zemIdTextSource* texts = ids->GetUnit();
    for (zemStatusMask* mask : masks)
    {
        if (!found && texts && texts->GetTranslatedText(mask->GetTextId()) == bitName)
            found = mask->GetMask();
        delete mask;
    }
    return found;
}

// The reference scan of formulas into one pair of lists. Entries are found
// by their keys, not by a walk of the lists, and each name's occurrences and
// tokens are found in place: a sheet's scan is linear in its formulas.
class zemCustomCalcBlock::Scanner
{
public:
    // With `asImage`, each formula is read as far as the image holds it.
    Scanner(zemCustomCalcBlock& block, std::vector<zemCustomCalcEmuId>& ids, std::vector<zemCustomCalcEmuAlarm>& alarms,
            uint32_t& seeds, bool asImage = false)
        : m_block(block), m_ids(ids), m_alarms(alarms), m_seeds(seeds), m_dictionary(block.GetIdManager()),
          m_asImage(asImage)
    {
        if (m_dictionary)
            m_longest = m_dictionary->GetLongestFindableName(true);
        // The first entry of a key is the one counted, as a walk finds it.
        for (size_t i = 0; i < ids.size(); ++i)
            m_idAt.emplace(IdKey(ids[i].idNumber, ids[i].element), i);
        for (size_t i = 0; i < alarms.size(); ++i)
            m_alarmAt.emplace(AlarmKey(alarms[i].idNumber, alarms[i].element, alarms[i].mask), i);
    }

    // The names are looked for in turn, each past its last occurrence, until
    // none is left: GETIDVAL's first, then ISALARMSET's, then SETALARM's,
    // then each one's second, and so on (the order new entries take).
    void Cell(const zemCustomCalcCell& cell)
    {
        if (!m_dictionary)
            return;
        static const wchar_t* const NAMES[3] = {L"GETIDVAL", L"ISALARMSET", L"SETALARM"};
        wxString cut;
        const wxString& formula = m_asImage ? ImageForm(cell.text, cut) : cell.text;
        const FormulaTokens idTokens(formula, L"(), \"\t\r\n", false);
        const FormulaTokens alarmTokens(formula, L"(),\"\t\r\n", true);
        const std::wstring_view text(idTokens.Data(), idTokens.Length());
        size_t from[3] = {0, 0, 0};
        bool live[3] = {true, true, true};
        FormulaTokens::Run idRun[3], bitRun[3];
        Bit bits[3];
        while (live[0] || live[1] || live[2])
        {
            for (int n = 0; n < 3; ++n)
            {
                if (!live[n])
                    continue;
                const size_t at = text.find(NAMES[n], from[n]);
                if (at == std::wstring_view::npos)
                {
                    live[n] = false;
                    continue;
                }
                from[n] = at + std::wcslen(NAMES[n]);
                const FormulaTokens& tokens = n == 0 ? idTokens : alarmTokens;
                FormulaTokens::Token name;
                // A token longer than any name the dictionary finds is no id.
                if (!tokens.First(from[n], idRun[n], name) || name.end - name.begin > m_longest)
                    continue;
                zemIdType* id = m_dictionary->FindByName(tokens.Text(name), true);
                if (zemIdType::IsEmptyId(id))
                    continue;
                if (n == 0)
                    CountId(id->GetIdNumber(), id->GetElementIndex());
                else
                    CountAlarm(id->GetIdNumber(), id->GetElementIndex(), BitAfter(tokens, name, bits[n], bitRun[n]));
            }
        }
    }

private:
    // The bit token of a call: a number or a status-bit name. Calls whose
    // ids end at one place share it, so it is read once for them.
    struct Bit
    {
        size_t from = size_t(-1);
        bool found = false;
        bool number = false;
        unsigned long value = 0;
        wxString text;
    };

    static uint32_t IdKey(uint16_t number, uint16_t element) { return uint32_t(number) << 16 | element; }
    static uint64_t AlarmKey(uint16_t number, uint16_t element, uint32_t mask)
    {
        return uint64_t(IdKey(number, element)) << 32 | mask;
    }

    const Bit& BitAfter(const FormulaTokens& tokens, const FormulaTokens::Token& name, Bit& bit,
                        FormulaTokens::Run& run)
    {
        if (bit.from == name.runEnd)
            return bit;
        bit = Bit();
        bit.from = name.runEnd;
        FormulaTokens::Token token;
        bit.found = tokens.First(name.runEnd, run, token);
        if (bit.found)
        {
            bit.text = tokens.Text(token);
            bit.number = bit.text.ToULong(&bit.value, 0);
        }
        return bit;
    }

    void CountId(uint16_t number, uint16_t element)
    {
        zemCustomCalcEmuId fresh;
        fresh.idNumber = number;
        fresh.element = element;
        fresh.referenceCount = 1;
        fresh.settings.seed = SEED_BASE + m_seeds++;
        fresh.settings.generator.Seed(fresh.settings.seed);
        const auto placed = m_idAt.emplace(IdKey(number, element), m_ids.size());
        if (placed.second)
            m_ids.push_back(fresh);
        else
            ++m_ids[placed.first->second].referenceCount;
    }

    // SETALARM counts into the entry of the bit it sets: the program reads
    // that entry's cc_alarmval position (SETALARM and ISALARMSET on one bit
    // share it), and an entry of its own with mask 0 would leave that one
    // uncounted, pruned, and every later position moved.
    void CountAlarm(uint16_t number, uint16_t element, const Bit& bit)
    {
        if (!bit.found)
            return;
        const uint32_t mask = bit.number ? uint32_t(bit.value) : m_block.FindAlarmMask(number, element, bit.text);
        if (mask == 0)
            return;
        const auto placed = m_alarmAt.emplace(AlarmKey(number, element, mask), m_alarms.size());
        if (!placed.second)
        {
            ++m_alarms[placed.first->second].referenceCount;
            return;
        }
        zemCustomCalcEmuAlarm fresh;
        fresh.idNumber = number;
        fresh.element = element;
        fresh.mask = mask;
        fresh.referenceCount = 1;
        m_alarms.push_back(fresh);
    }

    zemCustomCalcBlock& m_block;
    std::vector<zemCustomCalcEmuId>& m_ids;
    std::vector<zemCustomCalcEmuAlarm>& m_alarms;
    uint32_t& m_seeds;
    zemFCIdManager* m_dictionary;
    bool m_asImage;
    size_t m_longest = 0;
    std::unordered_map<uint32_t, size_t> m_idAt;
    std::unordered_map<uint64_t, size_t> m_alarmAt;
};

void zemCustomCalcBlock::ScanFormulaIds(const zemCustomCalcCell& cell)
{
    uint32_t seeds = s_seeds.load();
    Scanner(*this, emuIds, emuAlarms, seeds).Cell(cell);
    s_seeds = seeds;
}

void zemCustomCalcBlock::Prune(bool asImage)
{
    for (zemCustomCalcEmuId& id : emuIds)
        id.referenceCount = 0;
    for (zemCustomCalcEmuAlarm& alarm : emuAlarms)
        alarm.referenceCount = 0;
    uint32_t seeds = s_seeds.load();
    Scanner scan(*this, emuIds, emuAlarms, seeds, asImage);
    for (const zemCustomCalcCell& cell : cells)
        if (IsScanned(cell))
            scan.Cell(cell);
    s_seeds = seeds;
    RemoveUnreferenced(emuIds);
    RemoveUnreferenced(emuAlarms);
}

void zemCustomCalcBlock::RemoveUnusedLogsAndBuffers()
{
    RemoveUnreferenced(emuLogs);
    RemoveUnreferenced(emuRWBuffers);
}

uint64_t zemCustomCalcBlock::GetCellImageSize(const zemCustomCalcCell& cell)
{
    static const std::vector<zemCustomCalcEmuId> noIds;
    static const std::vector<zemCustomCalcEmuAlarm> noAlarms;
    ImageSize size{noIds, noAlarms};
    CELL(size, cell);
    return size.size;
}

uint32_t zemCustomCalcBlock::DoGetSize()
{
    if (m_keptValid)
        return HEADER_SIZE + uint32_t(m_kept.size());
    // The pruning worked out on copies: the block and the seed counter stay.
    std::vector<zemCustomCalcEmuId> ids = emuIds;
    std::vector<zemCustomCalcEmuAlarm> alarms = emuAlarms;
    for (zemCustomCalcEmuId& id : ids)
        id.referenceCount = 0;
    for (zemCustomCalcEmuAlarm& alarm : alarms)
        alarm.referenceCount = 0;
    uint32_t seeds = s_seeds.load();
    Scanner scan(*this, ids, alarms, seeds, true);
    for (const zemCustomCalcCell& cell : cells)
        if (IsScanned(cell))
            scan.Cell(cell);

    ImageSize lists{ids, alarms};
    ImageLists(lists, *this);
    uint64_t size = HEADER_SIZE + 39 + TextSize(name) + lists.size;
    size += 20 + 4 + 2 * uint64_t(usedCells.size()) + 4 + script.length();
    return size > 0xFFFFFFF0u ? 0xFFFFFFF0u : uint32_t(size);
}

void zemCustomCalcBlock::WriteTextRef(const wxString& text)
{
    m_pending.push_back({GetOffset(), text});
    WriteU32(0);
}

void zemCustomCalcBlock::DoWrite()
{
    if (m_keptValid)
    {
        Write(m_kept.data(), uint32_t(m_kept.size()));
        return;
    }
    m_pending.clear();
    const uint32_t start = GetOffset();
    auto patch = [&](uint32_t at) {
        const uint32_t here = GetOffset();
        SetOffset(at);
        WriteU32(here - start);
        SetOffset(here);
    };
    // Off the list: the head, whose two offsets are placeholders patched
    // once their sections are written.
    WriteU32(sheetId);
    WriteTextRef(name);
    const uint32_t usedAt = GetOffset();
    WriteU32(0);
    const uint32_t scriptAt = GetOffset();
    WriteU32(0);
    zemWriteImageFields(*this, ConstRun{*this, nullptr});

    Prune(true);
    RemoveUnusedLogsAndBuffers();
    ImageOut out{*this};
    ImageLists(out, *this);

    // Off the list: the used cells and the script stand where the head's
    // offsets say, and the texts after them, so the writer patches them in.
    WriteU32(MARKER);
    if (!passwordEnabled)
        ComputeNoPasswordDigest(digest);
    Write(digest, 16);
    patch(usedAt);
    WriteU32(uint32_t(usedCells.size()));
    for (uint16_t entry : usedCells)
        WriteU16(entry);
    patch(scriptAt);
    const std::string bytes = zemToCp1252(script);
    WriteU32(uint32_t(bytes.size()));
    Write(bytes.data(), uint32_t(bytes.size()));
    for (const Pending& p : m_pending)
    {
        patch(p.at);
        WriteWideString(p.text);
    }
    m_pending.clear();
    forcedChanged = false;
}

// Every placeholder has a text of its own: a text that another placeholder
// names too, or that overlaps one, is refused rather than copied per mention.
bool zemCustomCalcBlock::ReadTextAt(uint32_t offset, wxString& text)
{
    const uint64_t at = uint64_t(m_payloadStart) + offset;
    if (at + 4 > m_nSize)
    {
        m_refusal = wxString::Format("the text at offset %u lies beyond the image", offset);
        return false;
    }
    const uint32_t back = GetOffset();
    SetOffset(uint32_t(at));
    uint16_t bytes = 0;
    ReadU16(bytes);
    bool fits = bytes >= 2 && bytes % 2 == 0 && at + 2 + bytes <= m_nSize;
    if (!fits)
        m_refusal = wxString::Format("the text at offset %u does not fit its length of %u bytes", offset, bytes);
    const uint32_t from = offset, to = uint32_t(offset + 2 + bytes);
    if (fits)
    {
        if (m_textBytes.empty())
        {
            m_textBytes.assign(m_nSize - m_payloadStart, false);
            m_textStarts.assign(m_nSize - m_payloadStart, false);
        }
        uint32_t clash = from;
        while (clash < to && !m_textBytes[clash])
            ++clash;
        if (clash == to)
        {
            std::fill(m_textBytes.begin() + from, m_textBytes.begin() + to, true);
            m_textStarts[from] = true;
        }
        else
        {
            // The texts taken lie apart: the nearest start is that of the
            // text holding the byte.
            uint32_t other = clash;
            while (!m_textStarts[other])
                --other;
            m_refusal = other == from
                            ? wxString::Format("the text at offset %u is named twice", offset)
                            : wxString::Format("the text at offset %u overlaps the text at offset %u", offset, other);
            fits = false;
        }
    }
    if (fits)
    {
        SetOffset(uint32_t(at));
        ReadWideString(text);
    }
    SetOffset(back);
    return fits;
}

void zemCustomCalcBlock::DoRead()
{
    m_payloadStart = GetOffset();
    const uint32_t size = m_nSize > m_payloadStart ? m_nSize - m_payloadStart : 0;
    std::vector<uint8_t> raw;
    if (m_pData)
        raw.assign(m_pData + m_payloadStart, m_pData + m_payloadStart + size);
    m_keptValid = false;
    m_kept.clear();
    m_refusal.clear();
    const bool parsed = ParseImage();
    std::vector<bool>().swap(m_textBytes);
    std::vector<bool>().swap(m_textStarts);
    if (parsed)
        return;
    // Counts or offsets beyond the image, or texts it names twice: nothing
    // of it is taken, and it is sent back as it came.
    m_kept = std::move(raw);
    m_keptValid = true;
    ReportError(zemTranslate("Corrupted setup!"),
                m_refusal.empty()
                    ? wxString::Format("Custom Calc Sheet image of %u bytes does not hold what it counts", size)
                    : wxString::Format("Custom Calc Sheet image of %u bytes: %s", size, m_refusal));
    m_refusal.clear();
}

bool zemCustomCalcBlock::ParseImage()
{
    zemCustomCalcBlock fresh(nullptr);
    fresh.SetSetupData(GetSetupData());
    // `fresh` took a sheet id from the counter; give it back.
    s_sheetIds.fetch_sub(1);
    auto room = [&](uint64_t count, uint64_t each) { return count * each <= GetRemaining(); };

    // Off the list: the head, whose name is read only once the run settings
    // are known to be there.
    uint32_t id = 0, nameAt = 0, usedAt = 0, scriptAt = 0;
    ReadU32(id);
    ReadU32(nameAt);
    ReadU32(usedAt);
    ReadU32(scriptAt);
    if (GetRemaining() < 23 || !ReadTextAt(nameAt, fresh.name))
        return false;
    fresh.sheetId = id;
    Run freshRun{fresh, nullptr};
    zemReadImageFields(*this, freshRun);

    ImageIn in{*this};
    ImageLists(in, fresh);
    if (!in.ok)
        return false;
    // Off the list: the marker older images lack, and the script read at its offset.
    if (GetRemaining() < 4)
        return false;
    uint32_t word = 0;
    ReadU32(word);
    const bool marked = word == MARKER;
    if (marked)
    {
        if (GetRemaining() < 20)
            return false;
        Read(fresh.digest, 16);
        uint8_t plain[16];
        fresh.ComputeNoPasswordDigest(plain);
        fresh.passwordEnabled = std::memcmp(plain, fresh.digest, 16) != 0;
        ReadU32(word);
    }
    if (!room(word, 2))
        return false;
    fresh.usedCells.resize(word);
    for (uint16_t& v : fresh.usedCells)
        ReadU16(v);
    const uint64_t scriptPos = uint64_t(m_payloadStart) + scriptAt;
    if (scriptPos + 4 > m_nSize)
        return false;
    SetOffset(uint32_t(scriptPos));
    uint32_t count = 0;
    ReadU32(count);
    if (!room(count, 1))
        return false;
    std::string bytes(count, '\0');
    Read(&bytes[0], count);
    fresh.script = zemFromCp1252(bytes);
    const bool misplaced = LeaveOutMisplacedCells(fresh.cells, fresh.usedCells);

    // The formulas count what they reference; records the image lacks are
    // added with their defaults and the sheet counts as repaired.
    const size_t idCount = fresh.emuIds.size(), alarmCount = fresh.emuAlarms.size();
    for (zemCustomCalcEmuId& e : fresh.emuIds)
        e.referenceCount = 0;
    for (zemCustomCalcEmuAlarm& a : fresh.emuAlarms)
        a.referenceCount = 0;
    uint32_t seeds = s_seeds.load();
    Scanner scan(fresh, fresh.emuIds, fresh.emuAlarms, seeds);
    for (const zemCustomCalcCell& c : fresh.cells)
        if (IsScanned(c))
            scan.Cell(c);
    s_seeds = seeds;

    // Everything checked: take it over (view state and undo position stay).
    RaiseSheetIdCounter(id);
    name = fresh.name;
    sheetId = fresh.sheetId;
    columnWidths = std::move(fresh.columnWidths);
    rowHeights = std::move(fresh.rowHeights);
    static_cast<zemCustomCalcRunSettings&>(*this) = fresh;
    Emu(*this) = Emu(fresh);
    emuIds = std::move(fresh.emuIds);
    emuAlarms = std::move(fresh.emuAlarms);
    emuLogs = std::move(fresh.emuLogs);
    emuRWBuffers = std::move(fresh.emuRWBuffers);
    cells = std::move(fresh.cells);
    usedCells = std::move(fresh.usedCells);
    logBlocks = std::move(fresh.logBlocks);
    rwBufBlocks = std::move(fresh.rwBufBlocks);
    script = fresh.script;
    passwordEnabled = fresh.passwordEnabled;
    if (marked)
        std::memcpy(digest, fresh.digest, 16);
    forcedChanged = false;
    if (misplaced || emuIds.size() > idCount || emuAlarms.size() > alarmCount)
        MarkRepaired();
    return true;
}

zemAuditRecordList zemCustomCalcBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record =
            factory.MakeTextRecord(wxString(), zemTranslate("Custom Calculation module changed.")))
        records.push_back(record);
    return records;
}

wxString zemCustomCalcBlock::GetName()
{
    return zemTranslate("Custom Calc Sheet") + ": \"" + name + "\"";
}

void zemCustomCalcBlock::GetErrorText(zemProgressMonitor* monitor, uint32_t code)
{
    if (!monitor)
        return;
    if (code & 0x2000)
        monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(" -> Unit Failed to allocate memory for Grid Setup"));
    else
        monitor->AddMessage(ZEM_MSG_INFO, wxString::Format("Error code 0x%08X", code));
}

bool zemCustomCalcBlock::ReadPayload(const std::vector<uint8_t>& payload)
{
    if (payload.size() > 0xFFFFFFFFu - HEADER_SIZE)
        return false;
    std::vector<uint8_t> image(HEADER_SIZE, 0);
    image.insert(image.end(), payload.begin(), payload.end());
    uint8_t* const data = m_pData;
    const uint32_t size = m_nSize, offset = m_nOffset;
    m_pData = image.data();
    m_nSize = uint32_t(image.size());
    m_nOffset = HEADER_SIZE;
    DoRead();
    m_pData = data;
    m_nSize = size;
    m_nOffset = offset;
    return !m_keptValid;
}

namespace
{
// A count from the file, checked against what the file still holds at
// `least` bytes per entry before anything is allocated for it.
bool ReadCount(zemFileIn& f, uint32_t& count, uint64_t least)
{
    return f.ReadUInt32(count) && uint64_t(count) * least <= zemRemainingFileBytes(f);
}

struct FileOut
{
    zemFileOut& f;
    void Text(const wxString& text) { f.WriteString(text); }
    void U8(uint8_t v) { f.WriteUInt8(v); }
    void U16(uint16_t v) { f.WriteUInt16(v); }
    void U32(uint32_t v) { f.WriteUInt32(v); }
    void Double(double v) { f.WriteDouble(v); }
    void Flag(bool v) { f.WriteBool(v); }
    void Key(const char* key) { f.WriteKey(key); }
    bool OptionalKey(const char* key)
    {
        Key(key);
        return true;
    }
    void List(const std::vector<uint16_t>& list) { zemCustomCalcWriteList(*this, list); }
    void Colour(const uint8_t (&rgb)[3]) { zemCustomCalcColourBytes(*this, rgb); }
    template <class R, class F> void Records(const std::vector<R>& list, F fields)
    {
        U32(uint32_t(list.size()));
        for (const R& r : list)
            fields(*this, r);
    }
};

// Reads until the first failure; a list's count is checked against the
// bytes left at one a value.
struct FileIn
{
    zemFileIn& f;
    bool ok = true;
    // An optional key was not there: the key read stands for the next.
    bool keyRead = false;
    void Text(wxString& text) { ok = ok && zemReadImageText(f, text); }
    void U8(uint8_t& v) { ok = ok && f.ReadUInt8(v); }
    void U16(uint16_t& v) { ok = ok && f.ReadUInt16(v); }
    void U32(uint32_t& v) { ok = ok && f.ReadUInt32(v); }
    void Double(double& v) { ok = ok && f.ReadDouble(v); }
    void Flag(bool& v) { ok = ok && f.ReadBool(v); }
    void Colour(uint8_t (&rgb)[3]) { zemCustomCalcColourBytes(*this, rgb); }
    void Flag(uint8_t& v) { ok = ok && ReadFlag(f, v); }
    void Key(const char*)
    {
        if (ok && !keyRead)
            ok = !f.ReadKey().empty();
        keyRead = false;
    }
    bool OptionalKey(const char* key)
    {
        keyRead = ok && f.ReadKey() != key;
        return ok && !keyRead;
    }
    void List(std::vector<uint16_t>& list)
    {
        uint32_t n = 0;
        ok = ok && ReadCount(f, n, 1);
        for (uint32_t k = 0; ok && k < n; ++k)
        {
            uint16_t v = 0;
            ok = f.ReadUInt16(v);
            list.push_back(v);
        }
    }
};

// A counted list of records at `least` bytes each, `read` reading one; a
// record read in part is kept too, and the read stops there.
template <class Record, class Read>
bool ReadFileRecords(zemFileIn& f, uint64_t least, std::vector<Record>& list, Read read)
{
    list.clear();
    uint32_t count = 0;
    bool ok = ReadCount(f, count, least);
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        Record record{};
        FileIn in{f};
        read(in, record);
        ok = in.ok;
        list.push_back(std::move(record));
    }
    return ok;
}

bool ReadSettingsFile(zemFileIn& f, zemCustomCalcEmuValueSettings& s)
{
    FileIn in{f};
    ReadSettings(in, s);
    return in.ok;
}
} // namespace

namespace
{
// A list of the emulation section: its key, a u32 count and that many
// entries, which `Entry` writes and reads one at a time; the key stands only
// before a list that holds entries. The count is held to `least` bytes an
// entry of what the file still holds, and `Entry` may refuse it; an entry
// read in full is appended, counted as referenced.
template <class List, class Entry> struct EmuFileList : zemFieldKind<EmuFileList<List, Entry>, List>
{
    static constexpr bool FAILURE_ENDS_SECTION = true;
    bool ReadFile(zemFileIn& f, List& list) const
    {
        uint32_t count = 0;
        if (!ReadCount(f, count, Entry::LEAST) || !entry.Hold(f, count, list))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            typename List::value_type record;
            if (!entry.Read(f, record))
                return false;
            record.referenceCount = 1;
            list.push_back(std::move(record));
        }
        return true;
    }
    void WriteFile(const zemFieldLine& line, const List& list) const
    {
        if (list.empty())
            return;
        line.file.WriteKey(line.key);
        line.file.WriteUInt32(uint32_t(list.size()));
        for (const auto& record : list)
            entry.Write(line.file, record);
        line.End();
    }

    Entry entry;
};

template <class List, class Entry> EmuFileList<List, Entry> EmuFileListOf(const List&, const Entry& entry)
{
    return EmuFileList<List, Entry>{{}, entry};
}
} // namespace

// Ids stand by unique name; a name the dictionary lacks gives the none id.
template <class B> struct zemCustomCalcBlock::EmuSection
{
    B& block;

    // The lists of ids take any count the file's bytes allow; those of logs
    // and buffers are given once and held within their share of the file
    // (`what` names them in the refusals).
    struct Any
    {
        B* b;
        template <class List> bool Hold(zemFileIn&, uint32_t, const List&) const { return true; }
        template <class R> void SetId(R& r, const wxString& name) const
        {
            const zemIdReference ref = b->ByName(name);
            r.idNumber = ref.GetIdNumber();
            r.element = ref.GetElementIndex();
        }
        template <class R> void WriteId(zemFileOut& f, const R& r) const
        {
            f.WriteString(b->UniqueName(zemIdReference(r.idNumber, r.element)));
        }
    };
    struct Held
    {
        B* b;
        const char* what;
        template <class List> bool Hold(zemFileIn& f, uint32_t count, List& list) const
        {
            return b->HeldWithinFile(f, what, count, list);
        }
    };

    struct Ids : Any
    {
        static constexpr uint64_t LEAST = 2;
        bool Read(zemFileIn& f, zemCustomCalcEmuId& e) const
        {
            wxString text;
            const bool ok = f.ReadString(text) && f.ReadDouble(e.value) && ReadSettingsFile(f, e.settings);
            this->SetId(e, text);
            return ok;
        }
        void Write(zemFileOut& f, const zemCustomCalcEmuId& e) const
        {
            FileOut out{f};
            this->WriteId(f, e);
            f.WriteDouble(e.value);
            zemCustomCalcSettingsFields(out, e.settings);
        }
    };
    struct Alarms : Any
    {
        static constexpr uint64_t LEAST = 2;
        bool Read(zemFileIn& f, zemCustomCalcEmuAlarm& a) const
        {
            wxString text;
            const bool ok =
                f.ReadString(text) && f.ReadUInt32(a.mask) && f.ReadUInt32(a.alarmWord) && f.ReadUInt8(a.state);
            this->SetId(a, text);
            return ok;
        }
        void Write(zemFileOut& f, const zemCustomCalcEmuAlarm& a) const
        {
            this->WriteId(f, a);
            f.WriteUInt32(a.mask);
            f.WriteUInt32(a.alarmWord);
            f.WriteUInt8(a.state);
        }
    };
    struct Logs : Held
    {
        static constexpr uint64_t LEAST = 2;
        bool Read(zemFileIn& f, zemCustomCalcEmuLog& log) const
        {
            uint32_t n = 0;
            bool ok = zemReadImageText(f, log.logSetupName) && !f.ReadKey().empty() && ReadCount(f, n, 10);
            for (uint32_t k = 0; ok && k < n; ++k)
            {
                zemCustomCalcEmuValueSettings s;
                ok = ReadSettingsFile(f, s);
                log.columnSettings.push_back(s);
            }
            return ok;
        }
        void Write(zemFileOut& f, const zemCustomCalcEmuLog& log) const
        {
            FileOut out{f};
            f.WriteString(log.logSetupName);
            f.WriteKey("NUM_EMU_RECS");
            f.WriteUInt32(uint32_t(log.columnSettings.size()));
            for (const zemCustomCalcEmuValueSettings& s : log.columnSettings)
                zemCustomCalcSettingsFields(out, s);
        }
    };
    // The values row by row, as in the image.
    struct Buffers : Held
    {
        static constexpr uint64_t LEAST = 3;
        bool Read(zemFileIn& f, zemCustomCalcEmuRWBuffer& buf) const
        {
            uint32_t rows = 0, width = 0;
            bool ok = f.ReadUInt16(buf.bufferNumber) && f.ReadUInt32(rows) && f.ReadUInt32(width);
            if (rows == 0)
                width = 0;
            ok = ok && uint64_t(rows) * width <= zemRemainingFileBytes(f) && rows <= zemRemainingFileBytes(f);
            // Rows without values: nothing is made or walked for them.
            if (ok && width)
                buf.initialValues.assign(width, std::vector<double>(rows));
            for (uint32_t r = 0; ok && width && r < rows; ++r)
                for (uint32_t c = 0; ok && c < width; ++c)
                    ok = f.ReadDouble(buf.initialValues[c][r]);
            buf.usedValues = buf.initialValues;
            return ok;
        }
        void Write(zemFileOut& f, const zemCustomCalcEmuRWBuffer& buf) const
        {
            const uint32_t rows = StoredRows(buf), width = StoredWidth(buf);
            f.WriteUInt16(buf.bufferNumber);
            f.WriteUInt32(rows);
            f.WriteUInt32(width);
            for (uint32_t r = 0; r < rows; ++r)
                for (uint32_t c = 0; c < width; ++c)
                    f.WriteDouble(StoredValue(buf, r, c));
        }
    };

    template <class Io, class W> static void Fields(Io& io, W& w)
    {
        B& b = w.block;
        zemCustomCalcEmuSettings::Fields(io, Emu(b));
        io.Field("EMUIDS", b.emuIds, EmuFileListOf(b.emuIds, Ids{{&b}}), zemField::FILE);
        io.Field("EMUALARMS", b.emuAlarms, EmuFileListOf(b.emuAlarms, Alarms{{&b}}), zemField::FILE);
        io.Field("EMULOGS", b.emuLogs, EmuFileListOf(b.emuLogs, Logs{{&b, "emulated logs"}}), zemField::FILE);
        io.Field("EMURWBUFS", b.emuRWBuffers, EmuFileListOf(b.emuRWBuffers, Buffers{{&b, "emulated R/W buffers"}}),
                 zemField::FILE);
    }
};

bool zemCustomCalcBlock::IsEqual(zemSetupBlock* otherBlock)
{
    auto* o = dynamic_cast<zemCustomCalcBlock*>(otherBlock);
    if (!o || forcedChanged)
        return false;
    if (m_keptValid || o->m_keptValid)
        return m_keptValid == o->m_keptValid && m_kept == o->m_kept;
    if (std::memcmp(digest, o->digest, 16) != 0 || passwordEnabled != o->passwordEnabled ||
        DoGetSize() != o->DoGetSize())
        return false;
    if (sheetId != o->sheetId || name != o->name || !zemSameFields(ConstRun{*this, nullptr}, ConstRun{*o, nullptr}))
        return false;
    if (!SameList(logBlocks, o->logBlocks) || !SameList(rwBufBlocks, o->rwBufBlocks) || !SameList(cells, o->cells))
        return false;
    if (columnWidths != o->columnWidths || rowHeights != o->rowHeights)
        return false;
    using Section = EmuSection<const zemCustomCalcBlock>;
    return zemSameFields(Section{*this}, Section{*o});
}

namespace
{
const wxString FILE_ERROR_DETAIL = "pFile->Switch returned -2 (zemCustomCalcBlock::DoReadFile)";
} // namespace

template <class Part> int zemCustomCalcBlock::ReadSection(zemFileIn& f, Part& part, const char* end)
{
    const int read = zemReadFileFields(f, part, {"_BLOCK_DATA_END", end});
    if (read >= 0)
        return read;
    // The first error stays: a refusal told before keeps its own words.
    ReportError(zemTranslate("Internal File Error"), FILE_ERROR_DETAIL);
    return -1;
}

int zemCustomCalcBlock::ReadSetupSection(zemFileIn& f)
{
    Run run{*this, GetIdManager()};
    return ReadSection(f, run, "CALC_SETUP_END");
}

int zemCustomCalcBlock::ReadEmuSection(zemFileIn& f)
{
    EmuSection<zemCustomCalcBlock> section{*this};
    return ReadSection(f, section, "EMU_SETUP_END");
}

// As in the image, a list of emulated logs or buffers is read once and held
// within its share of the bytes left. The list is made its size at once, so
// that growing it holds no second copy.
template <class T>
bool zemCustomCalcBlock::HeldWithinFile(zemFileIn& f, const char* what, uint32_t count, std::vector<T>& list)
{
    if (!list.empty())
    {
        ReportError(zemTranslate("Internal File Error"), wxString::Format("the %s are listed twice", what));
        return false;
    }
    if (count * uint64_t(sizeof(T)) > EMU_HELD_PER_BYTE * zemRemainingFileBytes(f))
    {
        ReportError(zemTranslate("Internal File Error"),
                    wxString::Format("%u %s are too many for the file", count, what));
        return false;
    }
    list.reserve(count);
    return true;
}

// The block's file section: the keys may come in any order, and a key the
// list lacks is passed over. `sectionEnd` is what the run settings' or the
// emulation section's reader gave last; one of 0 or -1 ends the read there.
template <class B> struct zemCustomCalcBlock::FileSection
{
    B& block;
    // What the reader learns on its way.
    mutable bool sawDigest = false;
    mutable int sectionEnd = 1;

    template <class Kind, class T> struct Own : zemFieldKind<Kind, T>
    {
        static constexpr bool FAILURE_ENDS_SECTION = true;
        const FileSection* s;
    };
    struct SheetId : Own<SheetId, uint32_t>
    {
        bool ReadFile(zemFileIn& f, uint32_t& id) const
        {
            const bool ok = f.ReadUInt32(id);
            this->s->block.RaiseSheetIdCounter(id);
            return ok;
        }
        void WriteValue(zemFileOut& f, const uint32_t& id) const { f.WriteUInt32(id); }
    };
    // Texts end at a zero, as the image ends them.
    struct Name : Own<Name, wxString>
    {
        bool ReadFile(zemFileIn& f, wxString& text) const { return zemReadImageText(f, text); }
        void WriteValue(zemFileOut& f, const wxString& text) const { f.WriteString(text); }
    };
    // A section of its own between its key and its end key.
    struct RunSection : Own<RunSection, B>
    {
        bool ReadFile(zemFileIn& f, B& b) const
        {
            this->s->sectionEnd = b.ReadSetupSection(f);
            return this->s->sectionEnd > 0;
        }
        void WriteValue(zemFileOut& f, const B& b) const
        {
            zemWriteFileFields(f, ConstRun{b, b.GetIdManager()});
            f.WriteKey("CALC_SETUP_END");
        }
    };
    struct EmuSectionKind : Own<EmuSectionKind, B>
    {
        bool ReadFile(zemFileIn& f, B& b) const
        {
            this->s->sectionEnd = b.ReadEmuSection(f);
            return this->s->sectionEnd > 0;
        }
        void WriteValue(zemFileOut& f, const B& b) const
        {
            zemWriteFileFields(f, EmuSection<const zemCustomCalcBlock>{b});
            f.WriteKey("EMU_SETUP_END");
        }
    };
    // A u32 count and that many records (each taking at least `least`
    // bytes of the file), which replace the list.
    template <class List, class F> struct Records : Own<Records<List, F>, List>
    {
        uint64_t least;
        F fields;
        bool ReadFile(zemFileIn& f, List& list) const { return ReadFileRecords(f, least, list, fields); }
        void WriteValue(zemFileOut& f, const List& list) const { FileOut{f}.Records(list, fields); }
    };
    template <class List, class F> Records<List, F> RecordsOf(const List&, uint64_t least, F fields) const
    {
        return Records<List, F>{{{}, this}, least, fields};
    }
    // The formulas count what they reference; records the emulated lists
    // lack are added and the sheet counts as repaired.
    struct Cells : Own<Cells, B>
    {
        bool ReadFile(zemFileIn& f, B& b) const
        {
            for (zemCustomCalcEmuId& e : b.emuIds)
                e.referenceCount = 0;
            for (zemCustomCalcEmuAlarm& a : b.emuAlarms)
                a.referenceCount = 0;
            const size_t idCount = b.emuIds.size(), alarmCount = b.emuAlarms.size();
            uint32_t seeds = s_seeds.load();
            Scanner scan(b, b.emuIds, b.emuAlarms, seeds);
            const bool ok = ReadFileRecords(f, 20, b.cells, [&scan](FileIn& in, zemCustomCalcCell& c) {
                CELL(in, c);
                if (in.ok && IsScanned(c))
                    scan.Cell(c);
            });
            s_seeds = seeds;
            if (b.emuIds.size() > idCount || b.emuAlarms.size() > alarmCount)
                b.MarkRepaired();
            return ok;
        }
        void WriteValue(zemFileOut& f, const B& b) const { FileOut{f}.Records(b.cells, CELL); }
    };
    // The password is enabled when the digest is not that of no password.
    struct Digest : Own<Digest, B>
    {
        bool ReadFile(zemFileIn& f, B& b) const
        {
            const bool ok = f.ReadBuffer(b.digest, 16);
            uint8_t plain[16];
            b.ComputeNoPasswordDigest(plain);
            b.passwordEnabled = std::memcmp(plain, b.digest, 16) != 0;
            this->s->sawDigest = true;
            return ok;
        }
        void WriteValue(zemFileOut& f, const B& b) const { f.WriteBuffer(b.digest, 16); }
    };
    // One value a character, in its 8-bit form.
    struct Script : Own<Script, wxString>
    {
        bool ReadFile(zemFileIn& f, wxString& script) const
        {
            uint32_t count = 0;
            bool ok = ReadCount(f, count, 1);
            std::string bytes;
            for (uint32_t i = 0; ok && i < count; ++i)
            {
                uint8_t c = 0;
                ok = f.ReadUInt8(c);
                bytes.push_back(char(c));
            }
            script = zemFromCp1252(bytes);
            return ok;
        }
        void WriteValue(zemFileOut& f, const wxString& script) const
        {
            const std::string bytes = zemToCp1252(script);
            f.WriteUInt32(uint32_t(bytes.size()));
            for (char c : bytes)
                f.WriteUInt8(uint8_t(c));
        }
    };
    // A section the byte keeper wrote: the unit's image it held, which
    // decides the password.
    struct Kept : Own<Kept, B>
    {
        bool ReadFile(zemFileIn& f, B& b) const
        {
            uint32_t count = 0;
            std::vector<uint8_t> payload;
            bool ok = ReadCount(f, count, 1);
            if (ok)
            {
                payload.resize(count);
                ok = f.ReadBuffer(payload.data(), count);
            }
            if (ok)
            {
                b.ReadPayload(payload);
                this->s->sawDigest = true;
            }
            return ok;
        }
    };

    template <class Io, class W> static void Fields(Io& io, W& w)
    {
        const FileSection* s = &w;
        B& b = w.block;
        io.OneLine();
        io.Field("UNIQUEID", b.sheetId, SheetId{{{}, s}});
        io.Field("SETUPNAME", b.name, Name{{{}, s}});
        io.Field("CALC_SETUP", b, RunSection{{{}, s}});
        io.Field("EMU_SETUP", b, EmuSectionKind{{{}, s}});
        io.Field("NUMCOLWIDTHS", b.columnWidths, s->RecordsOf(b.columnWidths, 2, SIZE_ENTRY));
        io.Field("NUMROWHEIGHTS", b.rowHeights, s->RecordsOf(b.rowHeights, 2, SIZE_ENTRY));
        io.Field("RWBUFBLOCKS", b.rwBufBlocks, s->RecordsOf(b.rwBufBlocks, 10, RWBUF_BLOCK));
        io.Field("LOGBLOCKS", b.logBlocks, s->RecordsOf(b.logBlocks, 12, LOG_BLOCK));
        io.Field("CELLS", b, Cells{{{}, s}});
        io.Field("USEDCELLS", b.usedCells, s->RecordsOf(b.usedCells, 1, USED_CELL));
        io.Field("CELLDATA", b, Digest{{{}, s}});
        io.Field("SCRIPT", b.script, Script{{{}, s}});
        io.Field(zemKeptBlock::PAYLOAD_KEY, b, Kept{{{}, s}}, zemField::FILE | zemField::UNWRITTEN);
    }
};

void zemCustomCalcBlock::DoWriteFile(zemFileOut& f)
{
    if (m_keptValid)
    {
        // Not interpreted: the unit's bytes go into the file as they came.
        f.WriteKey(zemKeptBlock::PAYLOAD_KEY);
        f.WriteUInt32(uint32_t(m_kept.size()));
        f.WriteBuffer(m_kept.data(), uint32_t(m_kept.size()));
        return;
    }
    Prune();
    RemoveUnusedLogsAndBuffers();
    if (!passwordEnabled)
        ComputeNoPasswordDigest(digest);
    zemWriteFileFields(f, FileSection<const zemCustomCalcBlock>{*this});
}

void zemCustomCalcBlock::DoReadFile(zemFileIn& f)
{
    FileSection<zemCustomCalcBlock> section{*this};
    const int end = zemReadFileFields(f, section, {"_BLOCK_DATA_END"});
    // Also a section that ended early leaves the sheet one cell a place.
    if (LeaveOutMisplacedCells(cells, usedCells))
        MarkRepaired();
    if (end == 0)
    {
        if (!section.sawDigest)
            passwordEnabled = false;
        CheckFileVersion();
        if (m_needsRegeneration)
            RegenerateScript();
        return;
    }
    // A section that ended the block's read told what it had to itself.
    if (section.sectionEnd > 0)
        ReportError(zemTranslate("Internal File Error"), FILE_ERROR_DETAIL);
}

void zemCustomCalcBlock::CheckFileVersion()
{
    zemSetupData* setup = GetSetupData();
    auto* unit = dynamic_cast<zemFlowComputer*>(setup ? setup->GetUnit() : nullptr);
    // A unit that was never loaded from a file knows no file version: a
    // setup section read into it is taken as made for its own firmware.
    if (!unit || unit->GetFileVersion().GetValue() == 0)
        return;
    SetFileVersion(unit->GetFileVersion(), unit->GetVersion());
}

void zemCustomCalcBlock::SetFileVersion(zemVersionNumber file, zemVersionNumber firmware)
{
    // The program is generated for one firmware major and minor version.
    m_madeFor = file;
    m_needsRegeneration = file.GetMajor() != firmware.GetMajor() || file.GetMinor() != firmware.GetMinor();
}

bool zemCustomCalcBlock::RegenerateScript()
{
    zemSetupData* setup = GetSetupData();
    auto* unit = dynamic_cast<zemFlowComputer*>(setup ? setup->GetUnit() : nullptr);
    zemMainCallback* host = zemGetMainCallback();
    if (!unit || !host)
        return false;
    // The thread is this reader's to delete, whether or not the host ran it.
    auto thread = std::make_unique<zemCompileScriptThread>();
    thread->SetUnit(unit);
    thread->SetBlock(this);
    host->RunWithProgress(nullptr,
                          wxString::Format(zemTranslate("Recompiling Custom Calculation (%ls)..."), name.wc_str()),
                          thread.get(), REGENERATION_PROGRESS_STYLE);
    if (!thread->HasRun() || !thread->HasStored())
        return false;
    // The program now fits this unit's firmware, whatever the cells' errors.
    m_needsRegeneration = false;
    return true;
}

bool zemCustomCalcBlock::IsValid()
{
    if (!m_needsRegeneration)
        return true;
    // The sheet keeps the program it came with, which the unit's firmware
    // may not run.
    ReportError(zemTranslate("Calculations cannot be sent to the unit"),
                wxString::Format("%s was made for firmware %u.%u; its program could not be generated again for "
                                 "this unit.",
                                 GetName(), m_madeFor.GetMajor(), m_madeFor.GetMinor()));
    return false;
}

zemSetupBlock* zemCustomCalcBlock::Clone()
{
    zemSetupBlock* copy = zemSetupBlock::Clone();
    if (auto* sheet = dynamic_cast<zemCustomCalcBlock*>(copy))
    {
        sheet->m_needsRegeneration = m_needsRegeneration;
        sheet->m_madeFor = m_madeFor;
        // A copy stands for the same sheet, kept bytes or not.
        sheet->sheetId = sheetId;
    }
    return copy;
}

bool zemCustomCalcBlock::FollowListChange(const zemListChange& change)
{
    using List = zemListChange::List;
    if (change.list == List::DataLogs)
        return true; // sheets name their logs by setup name
    if (m_keptValid)
        return false;
    const zemListMove& move = change.move;
    // A place that went reads past every list's end, which the reference check refuses.
    constexpr uint16_t GONE = 0xFFFF;
    if (change.list == List::LogIds)
    {
        for (zemCustomCalcLogBlock& block : logBlocks)
            if (change.Names(block.name, 0))
                for (uint16_t& id : block.ids)
                    id = move.Follow(id, GONE);
        zemFCIdManager* dictionary = GetIdManager();
        for (zemCustomCalcEmuLog& log : emuLogs)
        {
            if (log.logSetupName != change.name)
                continue;
            auto idOf = [&](size_t j) { return j < change.ids.size() ? change.ids[j] : zemIdReference(); };
            move.Reorder(log.columnSettings, [](size_t) {
                zemCustomCalcEmuValueSettings s;
                s.generator.Seed(s.seed);
                return s;
            });
            move.Reorder(log.columnIds, [&](size_t j) { return idOf(j).GetIdNumber(); });
            move.Reorder(log.columnNames, [&](size_t j) {
                zemIdType* id = dictionary ? idOf(j).GetId(*dictionary) : nullptr;
                return id ? id->GetFullName() : wxString();
            });
            move.Reorder(log.columnValues, [](size_t) { return 0.0; });
            for (zemCustomCalcEmuLogRecord& record : log.records)
                move.Reorder(record.values, [](size_t) { return 0.0; });
        }
        return true;
    }
    for (zemCustomCalcRWBufBlock& block : rwBufBlocks)
        if (change.Names(block.name, block.bufferNumber))
            for (uint16_t& column : block.columnList)
                column = move.Follow(column, GONE);
    for (zemCustomCalcEmuRWBuffer& buffer : emuRWBuffers)
    {
        // Emulated under the number the unit gives the buffer.
        if (buffer.bufferNumber != change.number)
            continue;
        const size_t rows = StoredRows(buffer);
        move.Reorder(buffer.initialValues, [&](size_t) { return std::vector<double>(rows, 0.0); });
        move.Reorder(buffer.usedValues, [&](size_t) { return std::vector<double>(rows, 0.0); });
        move.Reorder(buffer.columns, [&](size_t j) {
            zemCustomCalcEmuRWBuffer::Column column;
            if (j < change.columns.size())
            {
                column.name = change.columns[j].name;
                column.kind = change.columns[j].type;
            }
            return column;
        });
    }
    return true;
}
