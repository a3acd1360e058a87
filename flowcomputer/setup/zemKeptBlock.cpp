#include "setup/zemKeptBlock.h"

#include <algorithm>
#include <string>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/zemCommon.h"
#include "setup/zemSetupData.h"

const char* const zemKeptBlock::PAYLOAD_KEY = "KEPT_UNIT_PAYLOAD";

namespace
{
constexpr uint8_t TAG_KEY = 1, TAG_STRING = 2, TAG_BUFFER16 = 7, TAG_BUFFER32 = 8;

bool IsKeyChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

uint64_t GetLE(const std::vector<uint8_t>& bytes)
{
    uint64_t value = 0;
    for (size_t i = bytes.size(); i-- > 0;)
        value = value << 8 | bytes[i];
    return value;
}

bool ReadBytes(zemFileIn& file, std::vector<uint8_t>& bytes, uint64_t count)
{
    // A length from the file is checked against what the file still holds
    // before anything is allocated for it.
    const long at = file.Tell();
    file.Seek(2, 0);
    const long end = file.Tell();
    file.Seek(1, at);
    if (at < 0 || end < at || count > uint64_t(end - at))
        return false;
    bytes.resize(size_t(count));
    for (uint8_t& byte : bytes)
    {
        char c;
        if (!file.ReadChar(c))
            return false;
        byte = uint8_t(c);
    }
    return true;
}

void AddTabs(std::vector<zemKeptBlock::Item>& items, int count)
{
    for (int i = 0; i < count; ++i)
        items.push_back({zemKeptBlock::Item::TAB, {}, {}, 0});
}
} // namespace

uint32_t zemKeptBlock::DoGetSize()
{
    return HEADER_SIZE + uint32_t(m_payload.size());
}

void zemKeptBlock::DoRead()
{
    m_payload.resize(GetRemaining());
    Read(m_payload.data(), uint32_t(m_payload.size()));
    m_hasPayload = true;
    m_items.clear();
}

void zemKeptBlock::DoWrite()
{
    Write(m_payload.data(), uint32_t(m_payload.size()));
}

void zemKeptBlock::DoWriteFile(zemFileOut& file)
{
    if (m_items.empty())
    {
        if (!m_hasPayload)
            return;
        file.WriteKey(PAYLOAD_KEY);
        file.WriteUInt32(uint32_t(m_payload.size()));
        file.WriteBuffer(m_payload.data(), uint32_t(m_payload.size()));
        return;
    }
    const bool text = file.GetMode() == 0;
    for (const Item& item : m_items)
    {
        switch (item.kind)
        {
        case Item::KEY:
            file.WriteKey(item.text);
            break;
        case Item::LINE_BREAK:
            file.WriteKey("\n");
            break;
        case Item::TAB:
            file.WriteKey("\t");
            break;
        case Item::TEXT:
        case Item::STRING:
            file.WriteString(item.text);
            break;
        case Item::BOOL:
            file.WriteBool(item.text == "TRUE");
            break;
        case Item::BYTES:
            // The text form has no type tags: a fixed-width value is written
            // as the unsigned number of its width.
            if (text && item.tag < TAG_BUFFER16)
            {
                const uint64_t value = GetLE(item.bytes);
                switch (item.bytes.size())
                {
                case 1:
                    file.WriteUInt8(uint8_t(value));
                    break;
                case 2:
                    file.WriteUInt16(uint16_t(value));
                    break;
                case 4:
                    file.WriteUInt32(uint32_t(value));
                    break;
                default:
                    file.WriteUInt64(value);
                    break;
                }
            }
            else
                file.WriteBuffer(item.bytes.data(), uint32_t(item.bytes.size()));
            break;
        }
    }
}

void zemKeptBlock::DoReadFile(zemFileIn& file)
{
    m_items.clear();
    m_payload.clear();
    m_hasPayload = false;
    const bool read = file.GetMode() == 0 ? ReadTextItems(file) : ReadBinaryItems(file);
    if (!read)
    {
        ReportError(zemTranslate("Internal File Error"), "pFile->Switch returned -2 (zemKeptBlock::DoReadFile)");
        return;
    }
    TakePayloadFromItems();
}

// The section as tokens, up to and including "_BLOCK_DATA_END". The text
// reader skips blanks, so the layout keys are recovered from them: a line end
// is a "\n", a TAB that no value token carries is a "\t".
bool zemKeptBlock::ReadTextItems(zemFileIn& file)
{
    char c = 0;
    // The line break the block base writes after "_BLOCK_DATA_BEGIN" (CR LF
    // in files made on Windows).
    const long begin = file.Tell();
    if (file.ReadChar(c) && c == '\r')
        file.ReadChar(c);
    if (c != '\n')
        file.Seek(1, begin);
    int tabs = 0;
    while (file.ReadChar(c))
    {
        if (c == '\n')
        {
            AddTabs(m_items, tabs);
            tabs = 0;
            m_items.push_back({Item::LINE_BREAK, {}, {}, 0});
        }
        else if (c == '\t')
            ++tabs;
        else if (c == ' ' || c == '\r' || c == '\v' || c == '\f')
            continue;
        else if (c == '#')
        {
            while (file.ReadChar(c) && c != '\n')
            {
            }
        }
        else if (c == '"')
        {
            file.Seek(0, -1);
            wxString value;
            if (!file.ReadString(value))
                return false;
            // A value token begins and ends with a TAB of its own.
            AddTabs(m_items, std::max(0, tabs - 1));
            tabs = 0;
            m_items.push_back({Item::TEXT, value, {}, 0});
            if (file.ReadChar(c) && c != '\t')
                file.Seek(0, -1);
        }
        else if (IsKeyChar(c))
        {
            std::string word(1, c);
            bool more;
            while ((more = file.ReadChar(c)) && IsKeyChar(c))
                word.push_back(c);
            // A key ends in one blank, a TRUE/FALSE value in its TAB.
            const bool isBool = more && c == '\t' && (word == "TRUE" || word == "FALSE");
            if (more && c != ' ' && !isBool)
                file.Seek(0, -1);
            AddTabs(m_items, isBool ? std::max(0, tabs - 1) : tabs);
            tabs = 0;
            if (isBool)
                m_items.push_back({Item::BOOL, word, {}, 0});
            else if (word == "_BLOCK_DATA_END")
                return true;
            else if (word == "_END_BLOCK")
            {
                // A section without its end: the block base reads the frame's end.
                file.Seek(0, -long(word.size() + (more && c == ' ' ? 1 : 0)));
                return true;
            }
            else
                m_items.push_back({Item::KEY, wxString::FromAscii(word.c_str()), {}, 0});
        }
        else
            return false;
    }
    return false;
}

// Setup files in the binary form always carry type tags; each token is kept
// with its tag.
bool zemKeptBlock::ReadBinaryItems(zemFileIn& file)
{
    // An empty section is its end key alone, also in a binary file without
    // type tags, whose values could not be told apart.
    {
        const long start = file.Tell();
        const wxString key = file.ReadKey();
        if (key == "_BLOCK_DATA_END")
            return true;
        file.Seek(1, start);
        if (key == "_END_BLOCK")
            return true;
    }
    for (;;)
    {
        const long at = file.Tell();
        char c;
        if (!file.ReadChar(c))
            return false;
        const uint8_t tag = uint8_t(c);
        Item item{Item::BYTES, {}, {}, tag};
        if (tag == TAG_KEY)
        {
            file.Seek(1, at);
            item.kind = Item::KEY;
            item.text = file.ReadKey();
            if (item.text.empty())
                return false;
            if (item.text == "_BLOCK_DATA_END")
                return true;
            if (item.text == "_END_BLOCK")
            {
                file.Seek(1, at);
                return true;
            }
        }
        else if (tag == TAG_STRING)
        {
            file.Seek(1, at);
            item.kind = Item::STRING;
            if (!file.ReadString(item.text))
                return false;
        }
        else if (tag > TAG_STRING && tag < TAG_BUFFER16)
        {
            if (!ReadBytes(file, item.bytes, uint64_t(1) << (tag - 3)))
                return false;
        }
        else if (tag == TAG_BUFFER16 || tag == TAG_BUFFER32)
        {
            std::vector<uint8_t> length;
            if (!ReadBytes(file, length, tag == TAG_BUFFER16 ? 2 : 4) || !ReadBytes(file, item.bytes, GetLE(length)))
                return false;
        }
        else
            return false;
        m_items.push_back(std::move(item));
    }
}

// A section this program wrote for a block read from the unit gives the
// unit's form back.
bool zemKeptBlock::TakePayloadFromItems()
{
    std::vector<const Item*> tokens;
    for (const Item& item : m_items)
        if (item.kind != Item::LINE_BREAK && item.kind != Item::TAB)
            tokens.push_back(&item);
    if (tokens.size() < 2 || tokens[0]->kind != Item::KEY || tokens[0]->text != PAYLOAD_KEY)
        return false;
    unsigned long count = 0;
    std::vector<uint8_t> payload;
    if (tokens[1]->kind == Item::TEXT)
    {
        if (!tokens[1]->text.ToULong(&count) || count != tokens.size() - 2)
            return false;
        for (size_t i = 2; i < tokens.size(); ++i)
        {
            unsigned long byte = 0;
            if (tokens[i]->kind != Item::TEXT || !tokens[i]->text.ToULong(&byte) || byte > 0xFF)
                return false;
            payload.push_back(uint8_t(byte));
        }
    }
    else
    {
        if (tokens[1]->kind != Item::BYTES || tokens[1]->bytes.size() != 4 || tokens.size() != 3 ||
            tokens[2]->kind != Item::BYTES || GetLE(tokens[1]->bytes) != tokens[2]->bytes.size())
            return false;
        payload = tokens[2]->bytes;
    }
    m_payload = std::move(payload);
    m_hasPayload = true;
    m_items.clear();
    return true;
}

bool zemKeptBlock::IsEqual(zemSetupBlock* other)
{
    auto* kept = dynamic_cast<zemKeptBlock*>(other);
    // Whether the unit's form was ever read is no difference in content.
    return kept && kept->m_tag == m_tag && kept->m_payload == m_payload && kept->m_items == m_items;
}

bool zemKeptBlock::IsValid()
{
    if (m_hasPayload)
        return true;
    ReportError(zemTranslate("Calculations cannot be sent to the unit"),
                GetName() +
                    " was not read from a unit; this version can send calculations only as the unit gave them.");
    return false;
}

zemSetupBlock* zemKeptBlock::Clone()
{
    auto* copy = new zemKeptBlock(GetSetupData(), m_tag);
    copy->m_hasPayload = m_hasPayload;
    copy->m_payload = m_payload;
    copy->m_items = m_items;
    return copy;
}
