#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "setup/zemFieldBlock.h"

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
class zemTextBlock : public zemFieldBlock<zemTextBlock>
{
    friend struct zemSetupFieldAccess;

public:
    explicit zemTextBlock(zemSetupData* owner) : zemFieldBlock(owner) {}

    uint32_t GetType() const override;
    void SetDefaults() override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    wxString GetLanguageName() const { return m_languageName; }
    void SetLanguageName(const wxString& name) { m_languageName = name; }
    // Empty when the id has no translation.
    wxString GetText(uint32_t textId) const;
    // An empty text removes the translation; ids outside the text table are ignored.
    void SetText(uint32_t textId, const wxString& text) { PutText(m_texts, textId, text); }
    void ClearTexts() { m_texts.clear(); }
    void MarkHidden() { m_hidden = 1; }

    // The setup's default language, not listed by the translation page.
    uint8_t m_hidden = 0;
    // "Select to use this language in the configuration software."
    uint8_t m_used = 0;

private:
    using Texts = std::map<uint32_t, wxString>;

    // The image: a flags byte (used before hidden), the name's offset, the
    // highest id and a table of offsets from id 1 on (0: no text), then
    // the name and the texts at their offsets from the payload's start.
    struct Layout : zemFieldKind<Layout, zemTextBlock>
    {
        bool ReadImage(zemDataBlock& image, zemTextBlock& v) const;
        void WriteImage(zemDataBlock& image, const zemTextBlock& v) const;
    };
    // A flag a key without values sets; written, on a line of its own,
    // while it is set and `unless` is not.
    struct KeyFlag : zemFieldKind<KeyFlag, uint8_t>
    {
        bool ReadFile(zemFileIn&, uint8_t& v) const
        {
            v = 1;
            return true;
        }
        void WriteFile(const zemFieldLine& line, const uint8_t& v) const;

        const uint8_t* unless;
    };
    // The texts by the symbol of their id in the unit's text table, or by
    // their number in older files.
    struct Translations : zemFieldKind<Translations, Texts>
    {
        static constexpr const char* NUMBER_KEY = "TEXTID";
        int FileKeyCount() const { return 2; }
        void FileKeys(const char* key, std::vector<const char*>& keys) const;
        bool ReadFileKey(zemFileIn& file, Texts& v, const zemFieldKeyRead& read) const;
        void WriteFile(const zemFieldLine& line, const Texts& v) const;
        void StartFile(Texts& v) const { v.clear(); }

        const zemTextTable& table;
    };

    const char* GetClassName() const override { return "zemTextBlock"; }
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.Field(nullptr, b, Layout(), zemField::IMAGE | zemField::UNCOMPARED);
        io.Text("LANGUAGENAME", b.m_languageName, zemField::FILE);
        io.Field("HIDDEN", b.m_hidden, KeyFlag{{}, nullptr}, zemField::FILE);
        io.Field("USED", b.m_used, KeyFlag{{}, &b.m_hidden}, zemField::FILE);
        io.Field("TEXTIDTXT", b.m_texts, Translations{{}, b.GetTextTable()}, zemField::FILE);
    }
    static void PutText(Texts& texts, uint32_t textId, const wxString& text);
    uint32_t GetHighestTextId() const;
    // The unit's text table, or the built-in one without a unit that has it.
    const zemTextTable& GetTextTable() const;

    Texts m_texts;
    wxString m_languageName;
};
