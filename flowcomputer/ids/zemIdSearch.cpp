/*
 * Finds ids by the words of their texts. AddText cuts a text at the separators and files one entry
 * per distinct word in the word's bucket; Search cuts the query at the same separators, walks the
 * buckets of its words and ranks ids by how many of them they hold. Both sides hash through
 * HashUnits, so they meet in the same bucket. Working buffers and results are members reused from
 * call to call, so a search overwrites the list returned by the one before.
 */
#include "ids/zemIdSearch.h"

#include <algorithm>
#include <cwchar>

#include "ids/zemFCIdManager.h"

zemIdSearchIndex::zemIdSearchIndex(zemFCIdManager* manager)
    : m_manager(manager), m_heads(BUCKETS, nullptr), m_tails(BUCKETS, nullptr), m_words(BUCKETS, nullptr),
      m_separators(" .<>/,_")
{
}

namespace
{
// FNV-1a over the UTF-16 units of [begin, end), code points mapped as the
// text codec maps them.
uint32_t HashUnits(const wchar_t* begin, const wchar_t* end)
{
    uint32_t hash = 2166136261u;
    const auto mix = [&hash](uint32_t unit) {
        hash ^= unit;
        hash *= 16777619u;
    };
    for (; begin != end; ++begin)
    {
        uint32_t cp = uint32_t(*begin);
        // A code point above 0xFFFF is mixed as its two surrogates: 0x1F600 leaves 0xF600 after
        // the subtraction, which gives 0xD83D and 0xDE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF)
        {
            cp -= 0x10000;
            mix(0xD800 + (cp >> 10));
            mix(0xDC00 + (cp & 0x3FF));
        }
        else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            mix(0xFFFD);
        else
            mix(cp);
    }
    return hash;
}

bool SameWord(const wxString& word, const wchar_t* begin, size_t length)
{
    return word.length() == length && std::wmemcmp(word.wc_str(), begin, length) == 0;
}
} // namespace

// Gives the bucket, not the full hash; it must reduce the hash exactly as AddText does.
uint32_t zemIdSearchIndex::HashWord(const wxString& word)
{
    const wchar_t* begin = word.wc_str();
    return HashUnits(begin, begin + word.length()) % BUCKETS;
}

// Keeps empty pieces: "a, b" gives "a", "" and "b". AddText stores no empty word, so such a piece
// matches nothing but still gets its place in m_queryWords with 0 hits.
std::vector<wxString> zemIdSearchIndex::Split(const wxString& text) const
{
    std::vector<wxString> pieces;
    wxString piece;
    for (wxUniChar c : text)
    {
        if (m_separators.Find(c) != wxNOT_FOUND)
        {
            pieces.push_back(piece);
            piece.clear();
        }
        else
            piece += c;
    }
    pieces.push_back(piece);
    return pieces;
}

// Every id's texts pass through here when the dictionary is indexed (over
// 70,000 with a large custom array): words are taken in place, and only a
// word new to its bucket is copied.
void zemIdSearchIndex::AddText(const wxString& text, zemIdType* id)
{
    const wchar_t* const all = text.wc_str();
    const wchar_t* const separators = m_separators.wc_str();
    const size_t length = text.length();
    std::vector<std::pair<size_t, size_t>>& seen = m_seen; // start and length of the words taken
    seen.clear();
    for (size_t start = 0; start <= length;)
    {
        size_t end = start;
        // wcschr also finds the terminator, so without the test for 0 a null character inside the
        // text would end a word.
        while (end < length && (all[end] == 0 || !std::wcschr(separators, all[end])))
            ++end;
        const wchar_t* word = all + start;
        const size_t size = end - start;
        start = end + 1;
        // A word repeated in the text is taken once, or Search would count it again for the same
        // id: "flow rate flow" leaves two entries.
        if (size == 0 || std::any_of(seen.begin(), seen.end(), [&](const std::pair<size_t, size_t>& s) {
                return s.second == size && std::wmemcmp(all + s.first, word, size) == 0;
            }))
            continue;
        seen.emplace_back(size_t(word - all), size);
        const uint32_t hash = HashUnits(word, word + size);
        const uint32_t bucket = hash % BUCKETS;
        SH_word* found = nullptr;
        SH_word* last = nullptr;
        for (SH_word* w = m_words[bucket]; w; w = w->next)
        {
            last = w;
            if (w->hash == hash && SameWord(w->word, word, size))
            {
                found = w;
                break;
            }
        }
        if (!found)
        {
            found = m_wordPool.Allocate();
            found->word = wxString(word, size);
            found->hash = hash;
            found->next = nullptr;
            if (last)
                last->next = found;
            else
                m_words[bucket] = found;
        }
        // Entries join the end of the bucket's chain and so keep the order in which they were
        // added. Different words can share a chain, which is why Search compares the word too.
        idSearchEntry* entry = m_entryPool.Allocate();
        entry->word = found;
        entry->id = id;
        entry->next = nullptr;
        if (m_tails[bucket])
            m_tails[bucket]->next = entry;
        else
            m_heads[bucket] = entry;
        m_tails[bucket] = entry;
    }
}

size_t zemIdSearchIndex::OrderOf(zemIdType* id) const
{
    if (m_manager)
    {
        zemIdType* pool = m_manager->GetIdPool();
        const size_t used = m_manager->GetIdPoolCount();
        if (pool && id >= pool && id < pool + used)
            return size_t(id - pool);
    }
    // Never below the pool count, so Search counts such an id in its outside list.
    return SIZE_MAX;
}

const std::vector<zemIdType*>& zemIdSearchIndex::Search(const wxString& query, zemSearchProgress* progress,
                                                        bool anyWord)
{
    m_results.clear();
    m_queryWords.clear();

    std::vector<std::pair<zemIdType*, size_t>> matches;
    const std::vector<wxString> pieces = Split(query);
    for (size_t t = 0; t < pieces.size(); ++t)
    {
        // Only whole words match. A word given twice in the query counts twice for each id that
        // holds it.
        m_queryWords.push_back({pieces[t], 0});
        for (idSearchEntry* e = m_heads[HashWord(pieces[t])]; e; e = e->next)
            if (e->word->word == pieces[t])
                matches.emplace_back(e->id, t);
    }

    const size_t m = matches.size();
    if (progress)
        progress->Start(3.0 * double(m) * 1.03);

    // Without a manager, or with a unit that does not implement zemIdSupport, no id is filtered
    // out.
    zemIdSupport* support = m_manager ? dynamic_cast<zemIdSupport*>(m_manager->GetUnit()) : nullptr;
    // Counts by registration order: pool ids by their position, others after them.
    zemIdType* pool = m_manager ? m_manager->GetIdPool() : nullptr;
    const size_t poolCount = m_manager ? m_manager->GetIdPoolCount() : 0;
    // m_counts is all zero between searches, because the loop after the sort clears each touched
    // place. An exit added before that loop would spoil the next search.
    if (m_counts.size() < poolCount)
        m_counts.assign(poolCount, 0);
    std::vector<size_t> touched;
    std::vector<std::pair<zemIdType*, int32_t>> outside;
    for (const auto& match : matches)
    {
        if (!support || support->IsIdSupported(match.first))
        {
            ++m_queryWords[match.second].hits;
            const size_t pos = OrderOf(match.first);
            if (pos < poolCount)
            {
                if (m_counts[pos]++ == 0)
                    touched.push_back(pos);
            }
            else
            {
                auto it = std::find_if(outside.begin(), outside.end(),
                                       [&](const std::pair<zemIdType*, int32_t>& o) { return o.first == match.first; });
                if (it == outside.end())
                    outside.emplace_back(match.first, 1);
                else
                    ++it->second;
            }
        }
        if (progress)
            progress->Step(3);
    }
    std::sort(touched.begin(), touched.end());
    std::vector<std::pair<zemIdType*, int32_t>> counted;
    counted.reserve(touched.size() + outside.size());
    for (size_t pos : touched)
    {
        counted.emplace_back(pool + pos, m_counts[pos]);
        m_counts[pos] = 0;
    }
    counted.insert(counted.end(), outside.begin(), outside.end());

    // The highest count reached, not the number of query words: if no id holds all three words of
    // a query, those with two still come back. With counts A 1, B 3, C 2 and D 1, anyWord gives B,
    // C, A, D and the other mode only B.
    int32_t best = 1;
    for (const auto& c : counted)
        best = std::max(best, c.second);

    m_results.reserve(m);
    if (anyWord)
    {
        for (int32_t level = best; level >= 1; --level)
            for (const auto& c : counted)
                if (c.second == level)
                {
                    m_results.push_back(c.first);
                    if (progress)
                        progress->Step(1);
                }
    }
    else
    {
        for (const auto& c : counted)
        {
            if (c.second == best)
                m_results.push_back(c.first);
            if (progress)
                progress->Step(1);
        }
    }
    return m_results;
}
