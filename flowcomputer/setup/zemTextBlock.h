#pragma once

#include <cstdint>
#include <map>

#include "setup/zemSetupBlock.h"

class zemTextTable;

// What the language block needs of its unit besides zemSetupUnit: the text
// table whose symbols name the text ids in setup files. The unit object
// implements it next to zemSetupUnit.
class zemSetupTextTableSource
{
public:
    virtual ~zemSetupTextTableSource() = default;
    virtual const zemTextTable* GetTextTable() = 0;
};

// The "LANG" block: one language of user translations of the built-in
// texts. Only built-in text ids (1 to zemTextTable::COUNT) are held: the
// image's offset table grows with the highest id.
class zemTextBlock : public zemSetupBlock
{
public:
    explicit zemTextBlock(zemSetupData* owner) : zemSetupBlock(owner) {}

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void SetDefaults() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    wxString GetLanguageName() const { return m_languageName; }
    void SetLanguageName(const wxString& name) { m_languageName = name; }
    // Empty when the id has no translation.
    wxString GetText(uint32_t textId) const;
    // An empty text removes the translation; ids outside the text table are ignored.
    void SetText(uint32_t textId, const wxString& text);
    void ClearTexts() { m_texts.clear(); }
    void MarkHidden() { m_hidden = 1; }

    // The setup's default language, not listed by the translation page.
    uint8_t m_hidden = 0;
    // "Select to use this language in the configuration software."
    uint8_t m_used = 0;

private:
    uint32_t GetHighestTextId() const;
    // The unit's text table, or the built-in one without a unit that has it.
    const zemTextTable& GetTextTable() const;
    // A wide string at a payload offset; false when it does not lie inside.
    bool ReadStringAt(uint32_t offset, wxString& text);

    std::map<uint32_t, wxString> m_texts;
    wxString m_languageName;
};
