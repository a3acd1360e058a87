#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "setup/zemCounterPresetTable.h"
#include "setup/zemFieldBlock.h"
#include "setup/zemFieldRecords.h"
#include "setup/zemSetupBlockHelpers.h"

// An id of the unit's dictionary with a value. The set flag marks a counter
// preset that the next download writes into the unit's counter; it lives in
// setup files only, never in the image. The id is held by number, as the
// unit holds it, and follows renumbered custom ids.
struct zemIdValuePair
{
    zemIdReference id;
    zemIdValue value;
    bool set = false;
};

// One FAT check: a moment, which of its fields take part in matching it, a
// resume flag and the ids to set with their values.
class zemFatCheckItem
{
public:
    zemFatCheckItem() = default;
    virtual ~zemFatCheckItem() = default;

    // second, minute, hour, weekday, day, month, year in century, hundredths
    std::array<uint8_t, 8> timeDate{};
    bool resume = false;
    bool checkHour = true;
    bool checkMinute = true;
    bool checkSecond = true;
    bool checkMillisecond = true;
    bool checkDay = true;
    bool checkMonth = true;
    bool checkYear = true;
    std::vector<std::unique_ptr<zemIdValuePair>> values;

    // Bit 0 the resume flag, bits 1 to 7 the check flags.
    uint8_t GetFlagByte() const;
    void SetFlagByte(uint8_t flags);
};

// What the additional data block needs of the calculation block: its script
// carries a FAT_CHECK table built from the FAT items, so it is rebuilt after
// they were read from a file.
class zemFatCheckScriptOwner
{
public:
    virtual ~zemFatCheckScriptOwner() = default;
    virtual void RebuildScript() = 0;
};

// "ADDD": data that goes to the unit with the setup but is no id setting,
// one of four lists chosen by the type byte.
class zemAdditionalDataBlock : public zemFieldBlock<zemAdditionalDataBlock>, public zemCounterPresetTable
{
    friend struct zemSetupFieldAccess;

public:
    enum : uint8_t
    {
        TYPE_FILES = 0,
        TYPE_COUNTERS = 1,
        TYPE_FAT = 2,
        TYPE_VALUES = 3,
    };
    // The image counts attached files in one byte.
    static constexpr size_t MAX_FILES = 255;

    // An attached file; its size is the length of its data.
    class zemFile
    {
    public:
        virtual ~zemFile() = default;
        uint32_t GetSize() const { return uint32_t(data.size()); }

        wxString name;
        std::vector<uint8_t> data;
    };

    explicit zemAdditionalDataBlock(zemSetupData* owner) : zemFieldBlock(owner) {}

    uint32_t GetType() const override;
    // Reads append to the lists. A section read to its end rebuilds the
    // calculation script, whose FAT_CHECK table comes from the FAT items.
    void DoReadFile(zemFileIn& file) override;

    uint8_t GetDataType() const { return m_type; }

    // The counter presets the next download writes into the unit.
    bool IsCounterPresetTable() const override { return m_type == TYPE_COUNTERS; }
    size_t GetPresetCount() const override { return m_counters.size(); }
    bool IsPresetPending(size_t i) const override { return i < m_counters.size() && m_counters[i]->set; }
    zemIdType* GetPresetId(size_t i) const override;
    double GetPresetValue(size_t i) const override
    {
        return i < m_counters.size() ? m_counters[i]->value.GetDouble() : 0.0;
    }
    void ClearPresetPending(size_t i) override
    {
        if (i < m_counters.size())
            m_counters[i]->set = false;
    }
    void SetDataType(uint8_t type) { m_type = type; }

    // Only the list of the block's type is written, read from the image,
    // compared and counted; a file gives every list its keys. At most
    // MAX_FILES files go into the image.
    std::vector<std::unique_ptr<zemFile>>& GetFiles() { return m_files; }
    std::vector<std::unique_ptr<zemIdValuePair>>& GetCounters() { return m_counters; }
    std::vector<std::unique_ptr<zemFatCheckItem>>& GetFatItems() { return m_fatItems; }
    std::vector<std::unique_ptr<zemIdValuePair>>& GetValues() { return m_values; }

private:
    // Why a file's section stopped: what the error says.
    struct Refusal
    {
        const char* message = nullptr;
        wxString detail;
    };
    // A name: the image's counted wide string; in the file up to a zero.
    struct FileName : zemFieldKind<FileName, wxString>
    {
        bool ReadImage(zemDataBlock& image, wxString& v) const { return zemFieldText().ReadImage(image, v); }
        void WriteImage(zemDataBlock& image, const wxString& v) const { zemFieldText().WriteImage(image, v); }
        bool ReadFile(zemFileIn& file, wxString& v) const;
        void WriteValue(zemFileOut& file, const wxString& v) const { file.WriteString(v); }
    };
    // A file's size and bytes; in the file under a size key and a data key,
    // whose bytes beyond the file end the section.
    struct FileBytes : zemFieldKind<FileBytes, zemFile>
    {
        static constexpr bool FAILURE_ENDS_SECTION = true;
        static constexpr const char* DATA_KEY = "DATA";
        bool ReadImage(zemDataBlock& image, zemFile& v) const;
        void WriteImage(zemDataBlock& image, const zemFile& v) const;
        int FileKeyCount() const { return 2; }
        void FileKeys(const char* key, std::vector<const char*>& keys) const;
        bool ReadFileKey(zemFileIn& file, zemFile& v, const zemFieldKeyRead& read) const;
        void WriteFile(const zemFieldLine& line, const zemFile& v) const;
        bool Same(const zemFile& a, const zemFile& b) const { return a.data == b.data; }
        void Copy(zemFile& to, const zemFile& from) const { to.data = from.data; }

        Refusal* refusal;
    };
    struct Files : zemFieldRecordForm
    {
        explicit Files(Refusal* refusal);
        template <class Io, class R> void operator()(Io& io, R& file) const
        {
            io.OneLine();
            io.Field("NAME", file.name, FileName());
            io.Field("SIZE", file, FileBytes{{}, refusal});
        }
        void Cut() const;
        void TooMany() const;

        Refusal* refusal;
    };
    // An id and its value: in the image the reference and the value's bytes
    // (typed) or a double; in the file the id's name and the typed value,
    // and for a counter whether it is pending. A pending counter always
    // differs.
    struct IdValue : zemFieldKind<IdValue, zemIdValuePair>
    {
        bool ReadImage(zemDataBlock& image, zemIdValuePair& v) const;
        void WriteImage(zemDataBlock& image, const zemIdValuePair& v) const;
        bool ReadFile(zemFileIn& file, zemIdValuePair& v) const;
        void WriteValue(zemFileOut& file, const zemIdValuePair& v) const;
        bool Same(const zemIdValuePair& a, const zemIdValuePair& b) const;
        void EachId(zemIdValuePair& v, const zemEachId& each) const { each(v.id); }

        zemFCIdManager* ids;
        bool typed;
        bool pending;
    };
    // Ids with values, one key each; only those of an id the dictionary
    // knows are read from the file.
    struct IdValues : zemFieldRecordForm
    {
        IdValues(const char* key, const IdValue& value, uint32_t recordBytes, bool lineEnds)
            : zemFieldRecordForm(4, recordBytes, nullptr, lineEnds), key(key), value(value)
        {
        }
        template <class Io, class R> void operator()(Io& io, R& pair) const
        {
            io.OneLine();
            io.Field(key, pair, value);
        }
        bool KeepFile(const zemIdValuePair& pair) const
        {
            return value.ids && !zemIdType::IsEmptyId(pair.id.GetId(*value.ids));
        }

        const char* key;
        IdValue value;
    };
    // The moment's eight bytes.
    struct Moment : zemFieldKind<Moment, std::array<uint8_t, 8>>
    {
        bool ReadImage(zemDataBlock& image, std::array<uint8_t, 8>& v) const;
        void WriteImage(zemDataBlock& image, const std::array<uint8_t, 8>& v) const;
        bool ReadFile(zemFileIn& file, std::array<uint8_t, 8>& v) const;
        void WriteValue(zemFileOut& file, const std::array<uint8_t, 8>& v) const;
    };
    // The resume and check flags: one byte in the image, a key each in the file.
    struct FlagByte : zemFieldKind<FlagByte, zemFatCheckItem>
    {
        bool ReadImage(zemDataBlock& image, zemFatCheckItem& v) const;
        void WriteImage(zemDataBlock& image, const zemFatCheckItem& v) const { image.WriteU8(v.GetFlagByte()); }
        bool Same(const zemFatCheckItem& a, const zemFatCheckItem& b) const
        {
            return a.GetFlagByte() == b.GetFlagByte();
        }
        void Copy(zemFatCheckItem& to, const zemFatCheckItem& from) const { to.SetFlagByte(from.GetFlagByte()); }
    };
    struct Flag : zemFieldKind<Flag, bool>
    {
        bool ReadFile(zemFileIn& file, bool& v) const;
        void WriteValue(zemFileOut& file, const bool& v) const { file.WriteUInt8(v ? 1 : 0); }
    };
    struct FatChecks : zemFieldRecordForm
    {
        FatChecks(zemFCIdManager* ids, Refusal* refusal);
        template <class Io, class R> void operator()(Io& io, R& item) const
        {
            const unsigned file = zemField::FILE | zemField::UNCOMPARED;
            io.OneLine();
            io.Field("TIMEDATE", item.timeDate, Moment());
            io.Field(nullptr, item, FlagByte(), zemField::IMAGE);
            io.Field("ISLAST", item.resume, Flag(), file);
            io.Field("CHK_HR", item.checkHour, Flag(), file);
            io.Field("CHK_MIN", item.checkMinute, Flag(), file);
            io.Field("CHK_SEC", item.checkSecond, Flag(), file);
            io.Field("CHK_MSEC", item.checkMillisecond, Flag(), file);
            io.Field("CHK_DAY", item.checkDay, Flag(), file);
            io.Field("CHK_MON", item.checkMonth, Flag(), file);
            io.Field("CHK_YEA", item.checkYear, Flag(), file);
            io.Records(nullptr, item.values, IdValues("ID", IdValue{{}, ids, false, false}, FAT_PAIR_BYTES, true));
        }
        void Cut() const;

        zemFCIdManager* ids;
        Refusal* refusal;
    };

    static constexpr uint32_t FAT_ITEM_BYTES = 13;
    static constexpr uint32_t FAT_PAIR_BYTES = 12;
    static constexpr uint32_t PAIR_MIN_BYTES = 4;

    const char* GetClassName() const override { return "zemAdditionalDataBlock"; }
    void ReportRecordCut() override;
    static Refusal* RefusalOf(zemAdditionalDataBlock& b) { return &b.m_refusal; }
    static Refusal* RefusalOf(const zemAdditionalDataBlock&) { return nullptr; }
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        zemFCIdManager* ids = zemGetBlockIdManager(b);
        Refusal* refusal = RefusalOf(b);
        // The list of the block's type in every form, the others in the file's reader only.
        const auto listed = [&b](uint8_t type) {
            return b.m_type == type ? unsigned(zemField::BOTH)
                                    : zemField::FILE | zemField::UNCOMPARED | zemField::UNWRITTEN;
        };
        io.OneLine();
        io.U8("TYPE", b.m_type);
        io.Records("BEGINFILE", b.m_files, Files(refusal), listed(TYPE_FILES));
        io.Records(nullptr, b.m_counters, IdValues("CTR", IdValue{{}, ids, true, true}, PAIR_MIN_BYTES, false),
                   listed(TYPE_COUNTERS));
        io.Records("FAT", b.m_fatItems, FatChecks(ids, refusal), listed(TYPE_FAT));
        io.Records(nullptr, b.m_values, IdValues("CVAR", IdValue{{}, ids, true, false}, PAIR_MIN_BYTES, false),
                   listed(TYPE_VALUES));
    }

    uint8_t m_type = TYPE_FILES;
    std::vector<std::unique_ptr<zemFile>> m_files;
    std::vector<std::unique_ptr<zemIdValuePair>> m_counters;
    std::vector<std::unique_ptr<zemFatCheckItem>> m_fatItems;
    std::vector<std::unique_ptr<zemIdValuePair>> m_values;
    Refusal m_refusal;
};
