#include "setup/zemAdditionalDataBlock.h"

#include <algorithm>
#include <cstring>

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemTextCodec.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_ADDD = zemMakeTag("ADDD");
constexpr uint32_t TAG_CALC = zemMakeTag("CALC");
constexpr uint32_t FAT_ITEM_BYTES = 13;
constexpr uint32_t FAT_PAIR_BYTES = 12;
constexpr uint32_t PAIR_MIN_BYTES = 4;
constexpr const char* FILE_ERROR = "Internal File Error";

zemSetupBlock* CreateAdditionalData(zemSetupData* owner)
{
    return new zemAdditionalDataBlock(owner);
}

struct Registrar
{
    Registrar() { zemRegisterSetupBlock(TAG_ADDD, &CreateAdditionalData); }
} s_registrar;

// A pair without an id stands for the dictionary's none id (an unsigned long).
uint16_t ValueType(const zemIdValuePair& pair)
{
    return pair.id ? pair.id->GetType() : uint16_t(ZEM_TYPE_ULONG);
}

uint32_t ValueSize(const zemIdValuePair& pair)
{
    return pair.id ? pair.id->GetSize() : zemIdTypeSize(ZEM_TYPE_ULONG);
}

zemIdReference ReferenceOf(const zemIdValuePair& pair)
{
    return pair.id ? pair.id->GetReference() : zemIdReference();
}

wxString NameOf(const zemIdValuePair& pair)
{
    return pair.id ? pair.id->GetUniqueName() : wxString();
}

uint32_t NameUnits(const wxString& name)
{
    return uint32_t(std::min<size_t>(zemUtf16Length(name), zemDataBlock::MAX_WIDE_STRING_UNITS));
}

bool SameId(const zemIdValuePair& a, const zemIdValuePair& b)
{
    return ReferenceOf(a) == ReferenceOf(b);
}

// The value in the file form; without a dictionary its bytes are stepped over.
bool ReadFileValue(zemFileIn& file, zemFCIdManager* manager, zemIdValue& value)
{
    if (manager)
    {
        zemTypedFileIdReader reader(&file);
        return value.ReadFile(reader, *manager);
    }
    uint8_t type = 0, length = 0;
    uint8_t bytes[256];
    return file.ReadUInt8(type) && file.ReadUInt8(length) && file.ReadBuffer(bytes, length);
}

void WriteFileValue(zemFileOut& file, const zemIdValuePair& pair)
{
    zemTypedFileIdWriter writer(&file);
    pair.value.WriteFile(ValueType(pair), writer);
}

// A name, a value and, for counters, the set flag; null when the dictionary
// does not hold the name (the values are read all the same).
std::unique_ptr<zemIdValuePair> ReadFilePair(zemFileIn& file, zemFCIdManager* manager, bool withFlag)
{
    wxString name;
    if (!file.ReadString(name))
        return nullptr;
    std::unique_ptr<zemIdValuePair> pair(new zemIdValuePair);
    pair->id = manager ? manager->FindByName(name, true) : nullptr;
    ReadFileValue(file, manager, pair->value);
    if (withFlag)
        file.ReadBool(pair->set);
    if (zemIdType::IsEmptyId(pair->id))
        return nullptr;
    return pair;
}
} // namespace

uint8_t zemFatCheckItem::GetFlagByte() const
{
    const bool flags[8] = {resume,           checkHour, checkMinute, checkSecond,
                           checkMillisecond, checkDay,  checkMonth,  checkYear};
    uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (flags[bit])
            byte |= uint8_t(1u << bit);
    return byte;
}

void zemFatCheckItem::SetFlagByte(uint8_t flags)
{
    bool* targets[8] = {&resume,           &checkHour, &checkMinute, &checkSecond,
                        &checkMillisecond, &checkDay,  &checkMonth,  &checkYear};
    for (int bit = 0; bit < 8; ++bit)
        *targets[bit] = (flags >> bit & 1u) != 0;
}

uint32_t zemAdditionalDataBlock::GetType() const
{
    return TAG_ADDD;
}

size_t zemAdditionalDataBlock::WrittenFileCount() const
{
    return std::min(m_files.size(), MAX_FILES);
}

uint32_t zemAdditionalDataBlock::DoGetSize()
{
    uint32_t size = HEADER_SIZE + 1;
    switch (m_type)
    {
    case TYPE_FILES:
        size += 1;
        for (size_t i = 0; i < WrittenFileCount(); ++i)
            size += m_files[i]->GetSize() + 2 * NameUnits(m_files[i]->name) + 4 + 4;
        break;
    case TYPE_COUNTERS:
    case TYPE_VALUES:
        size += 4;
        for (const auto& pair : m_type == TYPE_COUNTERS ? m_counters : m_values)
            size += 4 + ValueSize(*pair);
        break;
    case TYPE_FAT:
        size += 4;
        for (const auto& item : m_fatItems)
            size += FAT_ITEM_BYTES + FAT_PAIR_BYTES * uint32_t(item->values.size());
        break;
    default:
        break;
    }
    return size;
}

void zemAdditionalDataBlock::DoWrite()
{
    WriteU8(m_type);
    switch (m_type)
    {
    case TYPE_FILES:
        WriteU8(uint8_t(WrittenFileCount()));
        for (size_t i = 0; i < WrittenFileCount(); ++i)
        {
            const zemFile& file = *m_files[i];
            WriteWideString(file.name);
            WriteU32(file.GetSize());
            if (!file.data.empty())
                Write(file.data.data(), file.GetSize());
        }
        break;
    case TYPE_COUNTERS:
        WritePairs(m_counters);
        break;
    case TYPE_VALUES:
        WritePairs(m_values);
        break;
    case TYPE_FAT:
        WriteU32(uint32_t(m_fatItems.size()));
        for (const auto& item : m_fatItems)
        {
            Write(item->timeDate.data(), uint32_t(item->timeDate.size()));
            WriteU8(item->GetFlagByte());
            WriteU32(uint32_t(item->values.size()));
            for (const auto& pair : item->values)
            {
                const zemIdReference ref = ReferenceOf(*pair);
                WriteU16(ref.GetIdNumber());
                WriteU16(ref.GetElementIndex());
                WriteDouble(pair->value.GetDouble());
            }
        }
        break;
    default:
        break;
    }
}

void zemAdditionalDataBlock::WritePairs(const std::vector<std::unique_ptr<zemIdValuePair>>& list)
{
    WriteU32(uint32_t(list.size()));
    for (const auto& pair : list)
    {
        const zemIdReference ref = ReferenceOf(*pair);
        WriteU16(ref.GetIdNumber());
        WriteU16(ref.GetElementIndex());
        const uint32_t size = ValueSize(*pair);
        std::vector<uint8_t> bytes(size, 0);
        pair->value.Write(ValueType(*pair), bytes.data(), bytes.size());
        Write(bytes.data(), size);
    }
}

void zemAdditionalDataBlock::DoRead()
{
    ReadU8(m_type);
    zemFCIdManager* manager = zemGetBlockIdManager(*this);
    switch (m_type)
    {
    case TYPE_FILES: {
        uint8_t count = 0;
        ReadU8(count);
        for (uint32_t i = 0; i < count && GetRemaining() > 0; ++i)
        {
            std::unique_ptr<zemFile> file(new zemFile);
            ReadWideString(file->name);
            uint32_t size = 0;
            ReadU32(size);
            // Never more than the payload still holds.
            file->data.resize(std::min(size, GetRemaining()));
            if (!file->data.empty())
                Read(file->data.data(), file->GetSize());
            m_files.push_back(std::move(file));
        }
        break;
    }
    case TYPE_COUNTERS:
        ReadPairs(m_counters);
        break;
    case TYPE_VALUES:
        ReadPairs(m_values);
        break;
    case TYPE_FAT: {
        uint32_t count = 0;
        ReadU32(count);
        count = std::min(count, GetRemaining() / FAT_ITEM_BYTES);
        for (uint32_t i = 0; i < count; ++i)
        {
            std::unique_ptr<zemFatCheckItem> item(new zemFatCheckItem);
            Read(item->timeDate.data(), uint32_t(item->timeDate.size()));
            uint8_t flags = 0;
            ReadU8(flags);
            item->SetFlagByte(flags);
            uint32_t pairs = 0;
            ReadU32(pairs);
            pairs = std::min(pairs, GetRemaining() / FAT_PAIR_BYTES);
            for (uint32_t p = 0; p < pairs; ++p)
            {
                uint16_t idNumber = 0, element = 0;
                ReadU16(idNumber);
                ReadU16(element);
                double value = 0.0;
                ReadDouble(value);
                std::unique_ptr<zemIdValuePair> pair(new zemIdValuePair);
                pair->id = manager ? manager->FindById(idNumber, element) : nullptr;
                pair->value.SetDouble(value);
                item->values.push_back(std::move(pair));
            }
            m_fatItems.push_back(std::move(item));
        }
        break;
    }
    default:
        break;
    }
}

void zemAdditionalDataBlock::ReadPairs(std::vector<std::unique_ptr<zemIdValuePair>>& list)
{
    zemFCIdManager* manager = zemGetBlockIdManager(*this);
    uint32_t count = 0;
    ReadU32(count);
    // Without a dictionary the width of a value is not known.
    if (!manager)
        return;
    count = std::min(count, GetRemaining() / PAIR_MIN_BYTES);
    for (uint32_t i = 0; i < count && GetRemaining() >= PAIR_MIN_BYTES; ++i)
    {
        uint16_t idNumber = 0, element = 0;
        ReadU16(idNumber);
        ReadU16(element);
        std::unique_ptr<zemIdValuePair> pair(new zemIdValuePair);
        pair->id = manager->FindById(idNumber, element);
        std::vector<uint8_t> bytes(ValueSize(*pair), 0);
        Read(bytes.data(), uint32_t(bytes.size()));
        pair->value.Read(ValueType(*pair), bytes.data(), bytes.size(), *manager);
        list.push_back(std::move(pair));
    }
}

void zemAdditionalDataBlock::DoWriteFile(zemFileOut& file)
{
    file.WriteKey("TYPE");
    file.WriteUInt8(m_type);
    switch (m_type)
    {
    case TYPE_FILES:
        for (const auto& attached : m_files)
        {
            file.WriteKey("BEGINFILE");
            file.WriteKey("NAME");
            file.WriteString(attached->name);
            file.WriteKey("SIZE");
            file.WriteUInt32(attached->GetSize());
            file.WriteKey("DATA");
            file.WriteBuffer(attached->data.data(), attached->GetSize());
            file.WriteKey("ENDFILE");
        }
        break;
    case TYPE_COUNTERS:
        for (const auto& pair : m_counters)
        {
            file.WriteKey("CTR");
            file.WriteString(NameOf(*pair));
            WriteFileValue(file, *pair);
            file.WriteBool(pair->set);
        }
        break;
    case TYPE_VALUES:
        for (const auto& pair : m_values)
        {
            file.WriteKey("CVAR");
            file.WriteString(NameOf(*pair));
            WriteFileValue(file, *pair);
        }
        break;
    case TYPE_FAT:
        for (const auto& item : m_fatItems)
        {
            file.WriteKey("FAT");
            file.WriteKey("TIMEDATE");
            file.WriteBuffer(item->timeDate.data(), uint32_t(item->timeDate.size()));
            const std::pair<const char*, bool> flags[] = {
                {"ISLAST", item->resume},       {"CHK_HR", item->checkHour},          {"CHK_MIN", item->checkMinute},
                {"CHK_SEC", item->checkSecond}, {"CHK_MSEC", item->checkMillisecond}, {"CHK_DAY", item->checkDay},
                {"CHK_MON", item->checkMonth},  {"CHK_YEA", item->checkYear}};
            for (const auto& flag : flags)
            {
                file.WriteKey(flag.first);
                file.WriteUInt8(flag.second ? 1 : 0);
            }
            for (const auto& pair : item->values)
            {
                file.WriteKey("ID");
                file.WriteString(NameOf(*pair));
                WriteFileValue(file, *pair);
                file.WriteKey("\n");
            }
            file.WriteKey("ENDFAT");
        }
        break;
    default:
        break;
    }
}

void zemAdditionalDataBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "TYPE", "BEGINFILE", "CTR", "CVAR", "FAT", nullptr};
    zemFCIdManager* manager = zemGetBlockIdManager(*this);
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            if (zemSetupData* setup = GetSetupData())
                if (auto* script = dynamic_cast<zemFatCheckScriptOwner*>(setup->FindBlock(TAG_CALC)))
                    script->RebuildScript();
            return;
        case 1:
            file.ReadUInt8(m_type);
            break;
        case 2:
            if (!ReadFileSection(file))
                return;
            break;
        case 3:
            if (auto pair = ReadFilePair(file, manager, true))
                m_counters.push_back(std::move(pair));
            break;
        case 4:
            if (auto pair = ReadFilePair(file, manager, false))
                m_values.push_back(std::move(pair));
            break;
        case 5:
            if (!ReadFatSection(file))
                return;
            break;
        case -2:
            ReportError(zemTranslate(FILE_ERROR), "pFile->Switch returned -2 (zemAdditionalDataBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

// One file between "BEGINFILE" and "ENDFILE"; false when reading must stop.
bool zemAdditionalDataBlock::ReadFileSection(zemFileIn& file)
{
    static const char* const keys[] = {"ENDFILE", "NAME", "SIZE", "DATA", nullptr};
    std::unique_ptr<zemFile> attached(new zemFile);
    uint32_t size = 0;
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            if (m_files.size() >= MAX_FILES)
            {
                // The image counts files in one byte: a further file would be lost there.
                ReportError(zemTranslate("Too many attached files!"),
                            wxString::Format("More than %u files (zemAdditionalDataBlock::DoReadFile, 2)",
                                             unsigned(MAX_FILES)));
                return false;
            }
            m_files.push_back(std::move(attached));
            return true;
        case 1:
            zemReadImageText(file, attached->name);
            break;
        case 2:
            file.ReadUInt32(size);
            break;
        case 3:
            if (size > zemRemainingFileBytes(file))
            {
                ReportError(zemTranslate(FILE_ERROR),
                            wxString::Format("File data of %u bytes beyond the end of the file "
                                             "(zemAdditionalDataBlock::DoReadFile, 2)",
                                             size));
                return false;
            }
            attached->data.assign(size, 0);
            if (!file.ReadBuffer(attached->data.data(), size))
                attached->data.clear();
            break;
        case -2:
            ReportError(zemTranslate(FILE_ERROR), "pFile->Switch returned -2 (zemAdditionalDataBlock::DoReadFile, 2)");
            return false;
        default:
            break;
        }
    }
}

// One item between "FAT" and "ENDFAT"; false when reading must stop.
bool zemAdditionalDataBlock::ReadFatSection(zemFileIn& file)
{
    static const char* const keys[] = {"ENDFAT",  "TIMEDATE", "ISLAST",  "ID",      "CHK_HR",  "CHK_MIN",
                                       "CHK_SEC", "CHK_MSEC", "CHK_DAY", "CHK_MON", "CHK_YEA", nullptr};
    std::unique_ptr<zemFatCheckItem> item(new zemFatCheckItem);
    zemFCIdManager* manager = zemGetBlockIdManager(*this);
    bool* flags[] = {
        &item->resume,           nullptr,         &item->checkHour,  &item->checkMinute, &item->checkSecond,
        &item->checkMillisecond, &item->checkDay, &item->checkMonth, &item->checkYear};
    for (;;)
    {
        const int key = zemReadKeyChoice(file, keys);
        switch (key)
        {
        case 0:
            m_fatItems.push_back(std::move(item));
            return true;
        case 1:
            file.ReadBuffer(item->timeDate.data(), uint32_t(item->timeDate.size()));
            break;
        case 3:
            if (auto pair = ReadFilePair(file, manager, false))
                item->values.push_back(std::move(pair));
            break;
        case -2:
            ReportError(zemTranslate(FILE_ERROR), "pFile->Switch returned -2 (zemAdditionalDataBlock::DoReadFile, 3)");
            return false;
        default:
            if (key >= 2 && key <= 10 && flags[key - 2])
            {
                uint8_t value = 0;
                if (file.ReadUInt8(value))
                    *flags[key - 2] = value != 0;
            }
            break;
        }
    }
}

bool zemAdditionalDataBlock::IsEqual(zemSetupBlock* other)
{
    zemAdditionalDataBlock* b = dynamic_cast<zemAdditionalDataBlock*>(other);
    if (!b || b->m_type != m_type)
        return false;
    auto samePairs = [](const std::vector<std::unique_ptr<zemIdValuePair>>& x,
                        const std::vector<std::unique_ptr<zemIdValuePair>>& y) {
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!SameId(*x[i], *y[i]) || x[i]->value.GetDouble() != y[i]->value.GetDouble())
                return false;
        return true;
    };
    switch (m_type)
    {
    case TYPE_FILES:
        if (m_files.size() != b->m_files.size())
            return false;
        for (size_t i = 0; i < m_files.size(); ++i)
            if (m_files[i]->name != b->m_files[i]->name || m_files[i]->data != b->m_files[i]->data)
                return false;
        return true;
    case TYPE_COUNTERS:
        if (m_counters.size() != b->m_counters.size())
            return false;
        // A pending preset always counts as a change.
        for (const auto& pair : m_counters)
            if (pair->set)
                return false;
        return samePairs(m_counters, b->m_counters);
    case TYPE_VALUES:
        return samePairs(m_values, b->m_values);
    case TYPE_FAT:
        if (m_fatItems.size() != b->m_fatItems.size())
            return false;
        for (size_t i = 0; i < m_fatItems.size(); ++i)
        {
            const zemFatCheckItem& x = *m_fatItems[i];
            const zemFatCheckItem& y = *b->m_fatItems[i];
            if (x.timeDate != y.timeDate || x.GetFlagByte() != y.GetFlagByte() || !samePairs(x.values, y.values))
                return false;
        }
        return true;
    default:
        return true;
    }
}
