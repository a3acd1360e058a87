#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "setup/zemSetupBlock.h"

// A block whose content this program cannot interpret: its payload and its
// setup-file section are kept exactly as they came and written back
// unchanged, so reading and saving a setup loses nothing. Setups saved while
// the calculation blocks were kept carry their image under PAYLOAD_KEY; the
// calculation classes read such sections as that image.
class zemKeptBlock : public zemSetupBlock
{
public:
    // Where a device-read block keeps its payload in a setup file, so a saved
    // setup still carries the unit's form.
    static const char* const PAYLOAD_KEY;

    // One token of a file section. Text-form values keep their text, typed
    // binary values their type tag and bytes, so either form is written back
    // as it was read.
    struct Item
    {
        enum Kind
        {
            KEY,
            LINE_BREAK, // the "\n" layout key of the text form
            TAB,        // the "\t" layout key of the text form
            TEXT,       // a quoted text-form token
            BOOL,       // a TRUE/FALSE text-form token
            STRING,     // a typed binary string
            BYTES,      // a typed binary value: tag 3 to 8 and its bytes
        };
        Kind kind;
        wxString text;
        std::vector<uint8_t> bytes;
        uint8_t tag = 0;
        bool operator==(const Item& other) const
        {
            return kind == other.kind && text == other.text && bytes == other.bytes && tag == other.tag;
        }
    };

    zemKeptBlock(zemSetupData* owner, uint32_t tag) : zemSetupBlock(owner), m_tag(tag) {}

    uint32_t GetType() const override { return m_tag; }
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    // Only a block that holds the unit's form may be sent: a section read from
    // a setup file needs the calculation classes to become that form.
    bool IsValid() override;
    zemSetupBlock* Clone() override;

    bool HasPayload() const { return m_hasPayload; }
    const std::vector<uint8_t>& GetPayload() const { return m_payload; }
    const std::vector<Item>& GetFileItems() const { return m_items; }

private:
    bool ReadTextItems(zemFileIn& file);
    bool ReadBinaryItems(zemFileIn& file);
    bool TakePayloadFromItems();

    uint32_t m_tag;
    bool m_hasPayload = false;
    std::vector<uint8_t> m_payload;
    std::vector<Item> m_items;
};
