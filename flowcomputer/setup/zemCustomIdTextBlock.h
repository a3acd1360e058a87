#pragma once

#include <array>
#include <vector>

#include "setup/zemFieldBlock.h"

// The "TEXT" block: display texts of custom ids, groups and alarm bits. The
// text at position i has the text id 6717 + i, after the built-in texts.
class zemCustomIdTextBlock : public zemFieldBlock<zemCustomIdTextBlock>
{
    friend struct zemSetupFieldAccess;

public:
    static constexpr uint32_t FIRST_TEXT_ID = 6717;
    using Text = std::array<char16_t, ID_STRING_UNITS>;

    explicit zemCustomIdTextBlock(zemSetupData* owner) : zemFieldBlock(owner) {}

    uint32_t GetType() const override;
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
    using Texts = std::vector<Text>;
    // The image holds a u32 count and the 40-unit texts, kept unit for unit;
    // the file one key per text. Both forms add to the list; texts compare
    // up to their end.
    struct TextList : zemFieldKind<TextList, Texts>
    {
        bool ReadImage(zemDataBlock& image, Texts& v) const;
        void WriteImage(zemDataBlock& image, const Texts& v) const;
        bool ReadFile(zemFileIn& file, Texts& v) const;
        void WriteFile(const zemFieldLine& line, const Texts& v) const;
        bool Same(const Texts& a, const Texts& b) const;
    };

    static wxString TextOf(const Text& units);
    const char* GetClassName() const override { return "zemCustomIdTextBlock"; }
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.OneLine();
        io.Field("NUM_CUSTOM_ID_TEXT", b.m_texts, zemFieldCountHint<Texts>(), zemField::FILE | zemField::UNCOMPARED);
        io.Field("CUSTOM_ID_TEXT", b.m_texts, TextList());
    }

    Texts m_texts;
};
