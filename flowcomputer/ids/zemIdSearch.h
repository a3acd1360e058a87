#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "ids/zemMemMngr.h"

class zemFCIdManager;
class zemIdType;

// The progress bar of the search (the caller's progress control).
class zemSearchProgress
{
public:
    virtual ~zemSearchProgress() = default;
    virtual void Start(double total) = 0;
    virtual void Step(double amount) = 0;
};

// Asked whether an id counts in search results; the unit implements it. A
// unit without it accepts every id.
class zemIdSupport
{
public:
    virtual ~zemIdSupport() = default;
    virtual bool IsIdSupported(zemIdType* id) = 0;
};

struct SH_word
{
    wxString word;
    SH_word* next = nullptr;
    uint32_t hash = 0; // the word's whole hash, so that a chain is walked without comparing texts
    int32_t poolBlock = 0;
    int32_t poolSlot = 0;
};

struct idSearchEntry
{
    SH_word* word = nullptr;
    zemIdType* id = nullptr;
    idSearchEntry* next = nullptr;
    int32_t poolBlock = 0;
    int32_t poolSlot = 0;
};

// Word index over the lower-cased search texts of the ids.
class zemIdSearchIndex
{
public:
    static constexpr uint32_t BUCKETS = 2500;
    static constexpr int32_t ENTRIES_PER_BLOCK = 102400;
    static constexpr int32_t WORDS_PER_BLOCK = 2048;

    struct QueryWord
    {
        wxString word;
        int32_t hits = 0;
    };

    explicit zemIdSearchIndex(zemFCIdManager* manager);
    zemIdSearchIndex(const zemIdSearchIndex&) = delete;
    zemIdSearchIndex& operator=(const zemIdSearchIndex&) = delete;

    // FNV-1a over the UTF-16 units, modulo the bucket count.
    static uint32_t HashWord(const wxString& word);

    void AddText(const wxString& text, zemIdType* id);
    // Ids best first. Without `anyWord` only the ids that matched the most
    // query words are returned.
    const std::vector<zemIdType*>& Search(const wxString& query, zemSearchProgress* progress, bool anyWord);
    size_t GetResultCount() const { return m_results.size(); }
    const std::vector<zemIdType*>& GetResults() const { return m_results; }
    const std::vector<QueryWord>& GetQueryWords() const { return m_queryWords; }

private:
    std::vector<wxString> Split(const wxString& text) const;
    // Registration order of an id (pool position); ids outside the pool last.
    size_t OrderOf(zemIdType* id) const;

    zemMemMngr<idSearchEntry> m_entryPool{ENTRIES_PER_BLOCK};
    zemMemMngr<SH_word> m_wordPool{WORDS_PER_BLOCK};
    zemFCIdManager* m_manager;
    std::vector<idSearchEntry*> m_heads;
    std::vector<idSearchEntry*> m_tails;
    std::vector<SH_word*> m_words;
    std::vector<zemIdType*> m_results;
    std::vector<QueryWord> m_queryWords;
    std::vector<int32_t> m_counts;                 // by pool position, all zero between searches
    std::vector<std::pair<size_t, size_t>> m_seen; // AddText's words of one text, kept for its capacity
    wxString m_separators;
};
