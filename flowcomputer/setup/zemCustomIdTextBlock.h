#pragma once

#include <array>
#include <vector>

#include "setup/zemSetupBlock.h"

// The "TEXT" block: display texts of custom ids, groups and alarm bits. The
// text at position i has the text id 6717 + i, after the built-in texts.
class zemCustomIdTextBlock : public zemSetupBlock
{
public:
    static constexpr uint32_t FIRST_TEXT_ID = 6717;
    using Text = std::array<char16_t, ID_STRING_UNITS>;

    explicit zemCustomIdTextBlock(zemSetupData* owner) : zemSetupBlock(owner) {}

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;

    // Empty for an id outside the block's range.
    wxString GetText(uint32_t textId) const;
    // Ignored for an id outside the block's range.
    void SetText(uint32_t textId, const wxString& text);
    // The new text's id.
    uint32_t AddText(const wxString& text);
    size_t GetTextCount() const { return m_texts.size(); }

private:
    std::vector<Text> m_texts;
};
