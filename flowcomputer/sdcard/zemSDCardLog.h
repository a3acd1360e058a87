#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/logs/zemLog.h"
#include "ids/zemIdType.h"

class zemFCIdManager;
class zemRecordUnit;

// A data log of an SD card or backup: the records' bytes as read, held once,
// and for each record that holds data a row of a few words (where it lies,
// its number and time). A cell's text is made when it is asked for, from the
// record's bytes and the id of its column, looked up again in the dictionary
// each time: a custom id may have been replaced since the log was read, and a
// column whose id now has another type shows as invalid. The dictionary is the
// unit's, which outlives its views and so the log.
class zemSDCardLog : public zemLog
{
public:
    // One column per id, in order, titled with the id's full name. Null when
    // memory is exhausted. Released through Release().
    static zemSDCardLog* Create(zemFCIdManager& dictionary, const std::vector<zemIdType*>& ids);

    ~zemSDCardLog() override;
    zemSDCardLog(const zemSDCardLog&) = delete;
    zemSDCardLog& operator=(const zemSDCardLog&) = delete;

    // Room for the rows of `bytes` bytes of records; false when memory is
    // exhausted.
    bool Reserve(size_t bytes);
    // Adds a row for each whole record of `bytes` up to `end` that holds data,
    // going on where the last call ended; false when memory is exhausted (the
    // rows added before stay). The rows read the bytes once they are kept.
    bool AddRecords(zemRecordUnit& unit, const std::vector<uint8_t>& bytes, size_t end);
    // The bytes the rows were added from, kept from now on: the same bytes,
    // perhaps moved into shared hands.
    void KeepBytes(std::shared_ptr<const std::vector<uint8_t>> bytes);

    int32_t GetKind() const override { return m_kind; }
    void SetKind(int32_t kind) override { m_kind = kind; }
    void Release() override;
    void AddColumnName(const wxString& title) override;
    // A row added from outside comes after the card's rows.
    void AddRow(zemLogRow* row) override;
    unsigned GetColumnCount() const override { return unsigned(m_titles.size()); }
    wxString GetColumnName(unsigned index) const override;
    unsigned GetRowCount() const override { return unsigned(m_rows.size() + m_added.size()); }
    zemLogRow* GetRow(unsigned index) const override;

private:
    struct Column
    {
        zemIdReference id;
        uint16_t type = 0;
        uint32_t offset = 0, size = 0;
    };

    // A record's row: it holds no cells of its own, and the adding
    // operations add nothing.
    class Row : public zemLogRow
    {
    public:
        Row(const zemSDCardLog& log, uint32_t offset, uint32_t number, const wxDateTime& time)
            : m_log(&log), m_offset(offset), m_number(number), m_time(time)
        {
        }
        void Release() override {}
        uint32_t GetNumber() const override { return m_number; }
        wxDateTime GetTime() const override { return m_time; }
        wxString GetCellText(unsigned index) const override;
        int32_t GetCellState(unsigned index) const override;
        void AddEmpty(unsigned, int32_t) override {}
        void AddInt8(unsigned, int8_t) override {}
        void AddInt16(unsigned, int16_t) override {}
        void AddInt32(unsigned, int32_t) override {}
        void AddInt64(unsigned, int64_t) override {}
        void AddUInt8(unsigned, uint8_t) override {}
        void AddUInt16(unsigned, uint16_t) override {}
        void AddUInt32(unsigned, uint32_t) override {}
        void AddUInt64(unsigned, uint64_t) override {}
        void AddFloat(unsigned, float) override {}
        void AddDouble(unsigned, double) override {}
        void AddText(unsigned, const wxString&) override {}
        void AddHexInt8(unsigned, int8_t) override {}
        void AddHexInt16(unsigned, int16_t) override {}
        void AddHexInt32(unsigned, int32_t) override {}
        void AddHexInt64(unsigned, int64_t) override {}
        void AddHexUInt8(unsigned, uint8_t) override {}
        void AddHexUInt16(unsigned, uint16_t) override {}
        void AddHexUInt32(unsigned, uint32_t) override {}
        void AddHexUInt64(unsigned, uint64_t) override {}

    private:
        const zemSDCardLog* m_log;
        uint32_t m_offset;
        uint32_t m_number;
        wxDateTime m_time;
    };

    explicit zemSDCardLog(zemFCIdManager& dictionary) : m_dictionary(dictionary) {}
    // The id of the column when it still has the type the bytes were read
    // by, else null.
    zemIdType* ColumnId(unsigned index) const;
    wxString CellText(uint32_t offset, unsigned index) const;

    zemFCIdManager& m_dictionary;
    std::vector<wxString> m_titles;
    std::vector<Column> m_columns;
    uint32_t m_recordSize = 16;
    std::vector<Row> m_rows;
    size_t m_decoded = 0; // bytes of records looked at
    std::shared_ptr<const std::vector<uint8_t>> m_bytes;
    std::vector<zemLogRow*> m_added;
    int32_t m_kind = 0;
};
