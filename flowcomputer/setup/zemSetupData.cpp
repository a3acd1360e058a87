/*
 * Keeps a setup as numbered slots in two lists: the blocks being edited, and reference copies of
 * what the unit holds. Blocks are created by tag through a registry and filled from a setup file
 * or a device image, and the same slots are written back to either. Building an image measures the
 * blocks, writes them with offsets and CRCs left open, then fills these in; reading checks the
 * whole directory before it creates a block. The object owns the blocks of both lists and keeps
 * the first error until it is cleared.
 */
#include "setup/zemSetupData.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <zlib.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemMD5.h"
#include "common/zemCommon.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupUnit.h"

namespace
{
constexpr uint32_t TAG_PRST = zemMakeTag("PRST");
constexpr uint32_t TAG_TEXT = zemMakeTag("TEXT");
constexpr uint32_t TAG_IDS = zemMakeTag("IDS ");
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");
// The blocks a setup file puts first, in this order.
constexpr uint32_t FIXED_TAGS[] = {zemMakeTag("NAME"), zemMakeTag("HARD"), zemMakeTag("TIME"),
                                   TAG_PRST,           TAG_TEXT,           TAG_IDS};
static_assert(std::size(FIXED_TAGS) == 6, "one place per fixed tag while a file is read");

zemSetupBlock* CreateTextBlock(zemSetupData* owner)
{
    return new zemCustomIdTextBlock(owner);
}

struct Factory
{
    std::mutex lock;
    // The text block is known from the start; any other type needs a call of zemRegisterSetupBlock
    // before CreateBlock can make it.
    std::map<uint32_t, zemSetupBlockCreator> creators{{TAG_TEXT, &CreateTextBlock}};
};

Factory& GetFactory()
{
    // Built on first use, so a registration made while other sources initialise their static
    // objects finds it ready.
    static Factory factory;
    return factory;
}

uint32_t GetBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void PutBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t SumOfOffsets(const uint8_t* image)
{
    // Each directory entry has 8 bytes, the tag and then the offset, and only the offsets are
    // added, wrapping at 32 bits. BuildImage stores the sum after the offsets are filled in;
    // ReadTheSetup computes it again to compare.
    uint32_t sum = 0;
    for (int k = 0; k < zemSetupData::MAX_BLOCKS; ++k)
        sum += GetBE32(image + zemSetupData::IMAGE_HEADER_SIZE + 8 * k + 4);
    return sum;
}
} // namespace

zemSetupBlockCreator zemRegisterSetupBlock(uint32_t tag, zemSetupBlockCreator creator)
{
    Factory& factory = GetFactory();
    std::lock_guard<std::mutex> guard(factory.lock);
    // A null creator removes the tag. The creator returned is the one that was replaced, so a
    // caller can register it again later.
    zemSetupBlockCreator previous = nullptr;
    auto it = factory.creators.find(tag);
    if (it != factory.creators.end())
    {
        previous = it->second;
        factory.creators.erase(it);
    }
    if (creator)
        factory.creators[tag] = creator;
    return previous;
}

std::vector<uint32_t> zemRegisteredSetupTags()
{
    Factory& factory = GetFactory();
    std::lock_guard<std::mutex> guard(factory.lock);
    std::vector<uint32_t> tags;
    for (const auto& entry : factory.creators)
        tags.push_back(entry.first);
    return tags;
}

int zemReadKeyChoice(zemFileIn& file, const char* const* candidates)
{
    for (;;)
    {
        const long at = file.Tell();
        const int key = file.ReadKeyChoice(candidates);
        // In mode 0 an item that is none of the candidates is stepped over: the read goes back to
        // where it stood, takes the item as a string and tries the next one. In other modes, or
        // when no string can be read, the caller gets the -2 and treats it as an error.
        if (key != -2 || file.GetMode() != 0 || at < 0)
            return key;
        file.Seek(1, at);
        wxString value;
        if (!file.ReadString(value))
            return -2;
    }
}

zemSetupData::zemSetupData(zemSetupUnit* unit) : m_unit(unit) {}

zemSetupData::~zemSetupData()
{
    DeleteAllBlocks();
}

int zemSetupData::CountBlocks() const
{
    return int(std::count_if(m_current.begin(), m_current.end(), [](zemSetupBlock* b) { return b != nullptr; }));
}

zemSetupBlock* zemSetupData::GetBlock(int slot) const
{
    return slot >= 0 && size_t(slot) < m_current.size() ? m_current[slot] : nullptr;
}

zemSetupBlock* zemSetupData::GetReferenceBlock(int slot) const
{
    return slot >= 0 && size_t(slot) < m_reference.size() ? m_reference[slot] : nullptr;
}

zemSetupBlock* zemSetupData::CreateBlock(uint32_t tag)
{
    // The creator is copied out under the lock and called after the lock is released. The mutex is
    // not recursive, so a block whose constructor used the registry would otherwise hang.
    zemSetupBlockCreator creator = nullptr;
    {
        Factory& factory = GetFactory();
        std::lock_guard<std::mutex> guard(factory.lock);
        auto it = factory.creators.find(tag);
        if (it != factory.creators.end())
            creator = it->second;
    }
    // NULL and END mark directory entries and never name a block, even if someone registered them.
    if (!creator || IsSameTag(tag, ZEM_TAG_NULL) || IsSameTag(tag, ZEM_TAG_END))
        return nullptr;
    return creator(this);
}

bool zemSetupData::AddBlock(zemSetupBlock* block)
{
    if (block)
        block->SetSetupData(this);
    for (size_t i = 0; i < m_current.size(); ++i)
    {
        if (m_reference.size() < i + 1)
            m_reference.push_back(nullptr);
        // A slot is free only when both lists are empty there. A removed block leaves its
        // reference behind, and putting a new block into that slot would hide the removal from
        // GetChangedSlots.
        if (!m_current[i] && !m_reference[i])
        {
            m_current[i] = block;
            return true;
        }
    }
    // One directory entry must remain for the end mark, so the list stops at MAX_BLOCKS - 1 slots.
    // On false the block is in no slot and still belongs to the caller.
    if (m_current.size() >= size_t(MAX_BLOCKS - 1))
        return false;
    m_current.push_back(block);
    m_reference.push_back(nullptr);
    return true;
}

void zemSetupData::ReplaceBlock(zemSetupBlock* oldBlock, zemSetupBlock* newBlock)
{
    if (!oldBlock)
    {
        if (newBlock)
            AddBlock(newBlock);
        return;
    }
    // Only the pointer in the slot changes; the old block is not deleted and is the caller's to
    // free. A null new block empties the slot, and an old block that is not listed makes the new
    // one an addition.
    auto it = std::find(m_current.begin(), m_current.end(), oldBlock);
    if (it != m_current.end())
        *it = newBlock;
    else
        AddBlock(newBlock);
}

void zemSetupData::RemoveBlock(zemSetupBlock* block)
{
    // The slot is emptied but not closed up, so later blocks keep their numbers and still line up
    // with their references. The block itself is not deleted.
    auto it = std::find(m_current.begin(), m_current.end(), block);
    if (block && it != m_current.end())
        *it = nullptr;
}

zemSetupBlock* zemSetupData::FindBlock(uint32_t tag) const
{
    if (IsSameTag(tag, ZEM_TAG_END))
        return nullptr;
    for (zemSetupBlock* block : m_current)
        if (block && IsSameTag(block->GetType(), tag))
            return block;
    return nullptr;
}

std::vector<zemSetupBlock*> zemSetupData::FindBlocks(std::initializer_list<uint32_t> tags) const
{
    std::vector<uint32_t> wanted;
    for (uint32_t tag : tags)
    {
        if (IsSameTag(tag, ZEM_TAG_END))
            break;
        wanted.push_back(tag);
    }
    std::vector<zemSetupBlock*> found;
    // The result is in slot order, whatever the order of the tags; an END tag in the list cuts off
    // the tags behind it.
    for (zemSetupBlock* block : m_current)
    {
        if (!block)
            continue;
        for (uint32_t tag : wanted)
            if (IsSameTag(block->GetType(), tag))
                found.push_back(block);
    }
    return found;
}

void zemSetupData::DeleteAllBlocks()
{
    for (zemSetupBlock* block : m_current)
        delete block;
    m_current.clear();
    for (zemSetupBlock* block : m_reference)
        delete block;
    m_reference.clear();
}

// The unit's copy is read from the image, which keeps less than a block may
// hold (a text cut to its field, a list to its slots): a block differs from
// it only where its own copy through the image does. Copied only when they
// differ, so an unchanged block costs no image.
namespace
{
bool IsKeptAs(zemSetupBlock* current, zemSetupBlock* reference)
{
    if (current->IsEqual(reference))
        return true;
    // Clone hands over ownership, so the copy is freed here. A block that cannot be cloned counts
    // as changed.
    const std::unique_ptr<zemSetupBlock> kept(current->Clone());
    return kept && kept->IsEqual(reference);
}
} // namespace

std::vector<bool> zemSetupData::GetChangedSlots() const
{
    std::vector<bool> changed(MAX_BLOCKS, false);
    // For an offline unit all MAX_BLOCKS entries are true, those of empty slots too.
    if (m_unit && m_unit->IsOffline())
        return std::vector<bool>(MAX_BLOCKS, true);
    for (size_t i = 0; i < m_current.size() && i < changed.size(); ++i)
    {
        zemSetupBlock* current = m_current[i];
        zemSetupBlock* reference = GetReferenceBlock(int(i));
        if (!current && !reference)
            continue;
        // A block on one side only was added or removed since the reference was taken, and a
        // different tag means that the slot was given to another type.
        if (!current || !reference)
            changed[i] = true;
        else if (IsOtherTag(current->GetType(), reference->GetType()))
            changed[i] = true;
        else
            changed[i] = !IsKeptAs(current, reference);
    }
    return changed;
}

bool zemSetupData::Validate()
{
    // Cleared first, so an old error does not count against this check. A block can fail it by
    // returning false, which ends the pass, or by reporting an error and returning true.
    ClearError();
    for (zemSetupBlock* block : m_current)
        if (block && !block->IsValid())
            return false;
    return !m_hasError;
}

void zemSetupData::ApplyIdValues()
{
    for (zemSetupBlock* block : m_current)
        if (block)
            block->ApplyIdValues();
}

void zemSetupData::SetError(const wxString& message, const wxString& detail)
{
    // The first error stays, so the cause found deep in a block is not overwritten by a more
    // general message from its callers.
    if (m_hasError)
        return;
    m_errorMessage = message;
    m_errorDetail = detail;
    m_hasError = true;
}

bool zemSetupData::GetLastError(wxString* message, wxString* detail) const
{
    if (message)
        *message = m_errorMessage;
    if (detail)
        *detail = m_errorDetail;
    return m_hasError;
}

void zemSetupData::ClearError()
{
    m_errorMessage.clear();
    m_errorDetail.clear();
    m_hasError = false;
}

uint32_t zemSetupData::CalcCrc(const uint8_t* data, size_t length)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (length)
    {
        // zlib takes the length as a uInt, so longer data goes in pieces of at most 1 GiB; handing
        // on the running value gives the same CRC as a single call. Data of length 0 gives 0.
        const uInt chunk = length > 0x40000000u ? 0x40000000u : uInt(length);
        crc = crc32(crc, data, chunk);
        data += chunk;
        length -= chunk;
    }
    return uint32_t(crc);
}

// ---- Setup file section ----

bool zemSetupData::WriteFile(zemFileOut& file)
{
    zemWriteLineString(file, "_WINVER", "0.9.0.10");
    // Empty slots are written as well, with a NULL tag. RestoreCurrentBlocks needs them to bring
    // each block back to its own slot number; ReadFile closes the gaps afterwards.
    for (size_t i = 0; i < m_current.size(); ++i)
    {
        file.WriteKey("_BLOCK");
        file.WriteUInt32(uint32_t(i));
        if (m_current[i])
        {
            m_current[i]->WriteFileSection(file);
            continue;
        }
        uint8_t tag[4];
        zemTagToBytes(ZEM_TAG_NULL, tag);
        file.WriteKey("_BLOCK_TYPE");
        file.WriteBuffer(tag, 4);
        file.WriteKey("_END_BLOCK");
        file.WriteKey("\n");
    }
    return file.WriteKey("_END_SETUP");
}

bool zemSetupData::ReadFile(zemFileIn& file)
{
    ClearError();
    // The old setup goes before the first key is read, references included, so a failed read does
    // not bring it back. RestoreCurrentBlocks is the way that keeps it.
    DeleteAllBlocks();
    if (!ReadSlotsToEnd(file, true))
        return false;
    ArrangeFileSlots();
    return !m_hasError;
}

bool zemSetupData::ReadSlotsToEnd(zemFileIn& file, bool arranged)
{
    static const char* const keys[] = {"_END_SETUP", "_BLOCK", "_WINVER", nullptr};
    FileSlots slots;
    slots.arranged = arranged;
    if (arranged)
    {
        // ArrangeFileSlots adds a text and an ids block to a file without them.
        for (uint32_t tag : {TAG_TEXT, TAG_IDS})
        {
            // A trial block shows whether the type can be made and is deleted at once. The count
            // keeps a place free for each such block; CountFileSlot gives the place back when the
            // file brings the block itself.
            std::unique_ptr<zemSetupBlock> made(CreateBlock(tag));
            slots.added += made ? 1 : 0;
        }
    }
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return true;
        case 1:
            // Counted right after it is read, so a file with too many blocks stops at the limit
            // and not after all of them are in memory.
            if (!ReadSlotFromFile(file) || !CountFileSlot(slots))
                return false;
            break;
        case 2: {
            wxString version;
            file.ReadString(version);
            break;
        }
        case -2:
            SetError(zemTranslate("Internal File Error"), "pFile->Switch returned -2 (zemSetupData::ReadFile)");
            return false;
        default:
            break;
        }
    }
}

bool zemSetupData::SaveCurrentBlocks(zemFileOut& file)
{
    return WriteFile(file);
}

wxString zemSetupData::GetContentDigest()
{
    // Blocks can write only to a zemFileOut, so the content goes through a temporary file that is
    // read back and hashed. An empty result means that no digest could be made; it does not stand
    // for an empty setup.
    const wxString path = wxFileName::CreateTempFileName("zemDigest");
    if (path.empty())
        return wxString();
    wxString digest;
    zemFileOut* out = CFileOut::Create();
    if (out)
    {
        out->SetTyped(true);
        bool written = out->Open(path, 1);
        // In slot order; where a block sits, and blocks that say nothing, are no setting.
        for (zemSetupBlock* block : m_current)
        {
            if (!written || !block || block->SaysNothing())
                continue;
            uint8_t tag[4];
            zemTagToBytes(block->GetType(), tag);
            out->WriteKey("_BLOCK_TYPE");
            out->WriteBuffer(tag, 4);
            block->WriteComparable(*out);
            written = out->WriteKey("_END_BLOCK");
        }
        // Close stands first in the expression so that a failed write cannot skip it. Its own
        // result counts too, as data may reach the disk only then.
        written = out->Close(!written) && written;
        out->Release();
        wxFFile in;
        if (written && in.Open(path, "rb"))
        {
            std::vector<unsigned char> bytes(size_t(std::max<wxFileOffset>(0, in.Length())));
            if (in.Read(bytes.data(), bytes.size()) == bytes.size())
                digest = zemMD5Hex(bytes.data(), bytes.size());
        }
    }
    // The reader above is closed by the end of its scope before this line; Windows would not
    // remove a file that is still open.
    wxRemoveFile(path);
    return digest;
}

bool zemSetupData::RestoreCurrentBlocks(zemFileIn& file)
{
    // The live lists are set aside and the file is read into empty ones. If that works, `current`
    // holds the old blocks; if it fails, the second swap puts them back and `current` holds the
    // partly read ones. Either way, what it holds is deleted.
    std::vector<zemSetupBlock*> current;
    std::vector<zemSetupBlock*> reference;
    current.swap(m_current);
    reference.swap(m_reference);
    ClearError();
    const bool read = ReadSlotsToEnd(file, false) && !m_hasError;
    if (!read)
        current.swap(m_current);
    for (zemSetupBlock* block : current)
        delete block;
    // Reading gave this list a null for each slot. The saved references return in both cases, so
    // changes are still measured against the unit and not against the file.
    for (zemSetupBlock* block : m_reference)
        delete block;
    m_reference.swap(reference);
    return read;
}

bool zemSetupData::CountFileSlot(FileSlots& slots)
{
    const size_t slot = m_current.size() - 1;
    zemSetupBlock* block = m_current[slot];
    // A restore counts each slot, empty ones too, because it keeps their numbers. An arranged read
    // counts blocks only, as ArrangeFileSlots drops the empty slots.
    int limit = MAX_BLOCKS;
    if (slots.arranged)
    {
        // One slot fewer: the image's end mark needs the last.
        limit = MAX_BLOCKS - 1;
        if (!block)
            return true;
        const uint32_t tag = block->GetType();
        auto it = std::find(std::begin(FIXED_TAGS), std::end(FIXED_TAGS), tag);
        if (it != std::end(FIXED_TAGS))
        {
            const size_t k = size_t(it - std::begin(FIXED_TAGS));
            int& earlier = slots.fixedSlot[k];
            if (earlier >= 0)
            {
                // A later block of the same tag wins: the earlier one goes now.
                delete m_current[size_t(earlier)];
                m_current[size_t(earlier)] = nullptr;
                earlier = int(slot);
                // The two blocks need one place between them, so the count stays as it is.
                return true;
            }
            earlier = int(slot);
            // This is the first block of its tag, so the place kept for an added one is released;
            // the step below takes it again and the sum does not change.
            if (IsSameTag(tag, TAG_TEXT) || IsSameTag(tag, TAG_IDS))
                --slots.added;
        }
    }
    ++slots.taken;
    if (slots.taken + slots.added <= limit)
        return true;
    SetError(
        zemTranslate("Internal File Error"),
        wxString::Format("Block %u of the file is one more than the %d that fit into a setup", unsigned(slot), limit));
    return false;
}

bool zemSetupData::ReadSlotFromFile(zemFileIn& file)
{
    // Read only to get past it: the slot number follows from the order in the file.
    uint32_t index = 0;
    file.ReadUInt32(index);
    static const char* const blockType[] = {"_BLOCK_TYPE", nullptr};
    if (file.ReadKeyChoice(blockType) != 0)
    {
        SetError(zemTranslate("Internal File Error"), "_BLOCK_TYPE expected!");
        return false;
    }
    uint8_t tagBytes[4] = {0, 0, 0, 0};
    file.ReadBuffer(tagBytes, 4);
    const uint32_t tag = zemTagFromBytes(tagBytes);
    static const char* const endBlock[] = {"_END_BLOCK", nullptr};
    if (IsSameTag(tag, ZEM_TAG_NULL))
    {
        if (file.ReadKeyChoice(endBlock) != 0)
        {
            SetError(zemTranslate("Internal File Error"), "_END_BLOCK expected!");
            return false;
        }
        m_current.push_back(nullptr);
        m_reference.push_back(nullptr);
        return true;
    }
    zemSetupBlock* block = CreateBlock(tag);
    if (block)
    {
        // The block is in its slot while it reads its section. If that fails, both entries are
        // taken back before the block is deleted, so no list keeps a dangling pointer.
        m_current.push_back(block);
        m_reference.push_back(nullptr);
        if (!block->InitReadFile(file))
        {
            m_current.pop_back();
            m_reference.pop_back();
            delete block;
            return false;
        }
        return true;
    }
    // A block this build does not know: its section is dropped.
    m_current.push_back(nullptr);
    m_reference.push_back(nullptr);
    // The unknown section is passed over item by item up to its "_END_BLOCK". Its slot stays
    // empty, so the numbers of the slots behind it still hold.
    for (;;)
    {
        const int key = zemReadKeyChoice(file, endBlock);
        if (key == 0)
            return true;
        if (key == -2)
        {
            SetError(zemTranslate("Internal File Error"),
                     "_END_BLOCK expected, pFile->Switch returned -2! (zemSetupData::ReadFile, inner)");
            return false;
        }
    }
}

void zemSetupData::ArrangeFileSlots()
{
    // Sorts the blocks into three groups: the fixed tags in their set order, then the others, then
    // the CCAL blocks, the last two groups in file order. A file with CCAL, HARD, an empty slot
    // and NAME ends as NAME, HARD, TEXT, IDS, CCAL, provided an IDS block can be made.
    std::vector<zemSetupBlock*> fixed(std::size(FIXED_TAGS), nullptr);
    std::vector<zemSetupBlock*> others;
    std::vector<zemSetupBlock*> sheets;
    for (zemSetupBlock* block : m_current)
    {
        if (!block)
            continue; // empty slots leave no slot behind
        const uint32_t tag = block->GetType();
        auto it = std::find(std::begin(FIXED_TAGS), std::end(FIXED_TAGS), tag);
        if (it != std::end(FIXED_TAGS))
        {
            zemSetupBlock*& place = fixed[size_t(it - std::begin(FIXED_TAGS))];
            delete place; // a later block of the same tag wins
            place = block;
        }
        else if (IsSameTag(tag, TAG_CCAL))
            sheets.push_back(block);
        else
            others.push_back(block);
    }
    m_current.clear();
    for (zemSetupBlock* block : m_reference)
        delete block;
    m_reference.clear();

    // Indexes 4 and 5 are the places of TEXT and IDS in FIXED_TAGS; a change of that order must
    // change them here as well.
    if (!fixed[4])
    {
        zemCustomIdTextBlock* text = dynamic_cast<zemCustomIdTextBlock*>(CreateBlock(TAG_TEXT));
        if (text)
            text->AddText("dummy");
        fixed[4] = text;
    }
    if (!fixed[5])
        fixed[5] = CreateBlock(TAG_IDS);

    for (zemSetupBlock* block : fixed)
        if (block)
            m_current.push_back(block);
    m_current.insert(m_current.end(), others.begin(), others.end());
    m_reference.assign(m_current.size(), nullptr);
    m_current.insert(m_current.end(), sheets.begin(), sheets.end());
    if (m_current.size() >= size_t(MAX_BLOCKS))
    {
        // Such a setup has no room for the image's end mark.
        SetError(zemTranslate("Internal File Error"),
                 wxString::Format("%d blocks, at most %d fit into a setup", int(m_current.size()), MAX_BLOCKS - 1));
    }
}

// ---- Device setup image ----

uint32_t zemSetupData::GetImageSize()
{
    // Each block is measured afresh, as it may have been edited, and the sizes stay cached for the
    // build that follows. The sum has 64 bits and is capped, so a huge setup cannot wrap round to
    // a small buffer.
    uint64_t sum = 0;
    for (zemSetupBlock* block : m_current)
    {
        if (!block)
            continue;
        block->ResetCachedSize();
        sum += block->GetCachedSize();
    }
    sum += DIRECTORY_SIZE + IMAGE_HEADER_SIZE + FOOTER_SIZE;
    return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(sum);
}

uint8_t* zemSetupData::BuildImage(uint32_t* sizeOut)
{
    ClearError();
    ClearFixups();
    if (sizeOut)
        *sizeOut = 0;
    if (m_current.size() >= size_t(MAX_BLOCKS))
    {
        SetError(zemTranslate("Internal Error #3"),
                 wxString::Format("%d slots, at most %d fit into an image", int(m_current.size()), MAX_BLOCKS - 1));
        return nullptr;
    }
    const uint32_t size = GetImageSize();
    // Zeroed memory gives bytes that no block writes a fixed value. It comes from calloc, so the
    // caller must release the image with free, as RefreshReference does.
    uint8_t* image = static_cast<uint8_t*>(calloc(size, 1));
    if (!image)
    {
        SetError(zemTranslate("Internal Error #3"), wxString::Format("No memory for an image of %u bytes", size));
        return nullptr;
    }
    m_imageBase = image;
    zemTagToBytes(zemMakeTag("SETP"), image);
    PutBE32(image + 4, size);
    PutBE32(image + 8, 0);
    // An offline unit's image carries the counter 1; otherwise it is m_setupCounter, which
    // ReadTheSetup takes from the unit's image.
    PutBE32(image + 12, m_unit && m_unit->IsOffline() ? 1u : m_setupCounter);

    uint8_t* directory = image + IMAGE_HEADER_SIZE;
    int endEntry = -1;
    for (int k = 0; k < MAX_BLOCKS; ++k)
    {
        uint8_t* entry = directory + 8 * k;
        zemSetupBlock* block = size_t(k) < m_current.size() ? m_current[k] : nullptr;
        // The first entry behind the slots becomes the end mark. Only its number is noted here,
        // since the next statement gives every entry without a block the NULL tag; END is written
        // over it after the loop.
        if (size_t(k) >= m_current.size() && endEntry < 0)
            endEntry = k;
        zemTagToBytes(block ? block->GetType() : ZEM_TAG_NULL, entry);
        PutBE32(entry + 4, 0);
        // The block's place is not known yet. Its address serves as the key that joins this field
        // to the target added when the block is written.
        if (block)
            AddPointerFixup(entry + 4, block);
    }
    if (endEntry >= 0)
        zemTagToBytes(ZEM_TAG_END, directory + 8 * endEntry);

    // Blocks follow one another without gaps and empty slots take no room: after blocks of 100 and
    // 40 bytes the third starts 140 bytes behind the first.
    uint32_t offset = FIRST_BLOCK_OFFSET;
    for (zemSetupBlock* block : m_current)
    {
        if (!block)
            continue;
        AddPointerTarget(image + offset, block);
        block->WriteImage(image + offset);
        offset += block->GetCachedSize();
    }
    // The order matters. The offsets and block CRCs are filled in first, then the offsets are
    // summed for the header, and last the image CRC is taken over everything except the final 8
    // bytes, which hold the "FOOT" tag and that CRC.
    ResolveFixups();
    PutBE32(image + 16, SumOfOffsets(image));
    zemTagToBytes(zemMakeTag("FOOT"), image + size - 8);
    const uint32_t crc = CalcCrc(image, size - 8);
    // Lowest byte first, unlike the fields that PutBE32 writes.
    for (int i = 0; i < 4; ++i)
        image[size - 4 + i] = uint8_t(crc >> (8 * i));
    ClearFixups();
    m_imageBase = nullptr;
    if (sizeOut)
        *sizeOut = size;
    return image;
}

bool zemSetupData::CheckDirectory(const uint8_t* image, size_t length)
{
    for (int k = 0; k < MAX_BLOCKS; ++k)
    {
        const uint8_t* entry = image + IMAGE_HEADER_SIZE + 8 * k;
        const uint32_t tag = zemTagFromBytes(entry);
        if (IsSameTag(tag, ZEM_TAG_END))
            break;
        if (IsSameTag(tag, ZEM_TAG_NULL))
            continue;
        // Held in 64 bits so that the sums below cannot wrap: offset 0xFFFFFFF8 plus a 16-byte
        // header is 0x100000008 and fails the test, where 32 bits would give 8 and pass.
        const uint64_t offset = GetBE32(entry + 4);
        uint64_t size = 0;
        bool fits = offset + zemSetupBlock::HEADER_SIZE <= length;
        // The size field is read only once the header is known to lie inside the image.
        if (fits)
        {
            size = GetBE32(image + offset + 4);
            fits = size >= zemSetupBlock::HEADER_SIZE && offset + size <= length;
        }
        if (!fits)
        {
            SetError(zemTranslate("Corrupted setup!"),
                     wxString::Format("Block %d \"%s\" at offset %u, size %u, does not fit into the image of %u bytes",
                                      k, zemTagText(tag), unsigned(offset), unsigned(size), unsigned(length)));
            return false;
        }
    }
    return true;
}

void zemSetupData::ReadTheSetup(const uint8_t* image, size_t length, bool referenceOnly)
{
    wxLogDebug("zemSetupData::Read start");
    if (!image || length < FIRST_BLOCK_OFFSET)
    {
        SetError(zemTranslate("Corrupted setup!"),
                 wxString::Format("Image of %u bytes is shorter than its directory", unsigned(image ? length : 0)));
        return;
    }
    // A reference-only read leaves the counter alone and skips the offset checksum;
    // RefreshReference uses it with an image that was built a moment before.
    if (!referenceOnly)
    {
        // The counter is kept first: an image that fails the checks below
        // still tells how often the unit's setup was written.
        m_setupCounter = GetBE32(image + 12);
        const uint32_t stored = GetBE32(image + 16);
        const uint32_t computed = SumOfOffsets(image);
        if (stored != computed)
        {
            SetError(zemTranslate("Corrupted setup!"),
                     wxString::Format(zemTranslate("Pointer checksum mismatch, read %08X calculated %08X"), stored,
                                      computed));
            return;
        }
    }
    if (!CheckDirectory(image, length))
        return;
    m_imageBase = image;
    ReadDirectory(image, length, referenceOnly);
    m_imageBase = nullptr;
}

void zemSetupData::ReadDirectory(const uint8_t* image, size_t length, bool referenceOnly)
{
    enum class Mode
    {
        Rebuild,
        Fresh,
        Refresh,
        None
    };
    // Rebuild fills an empty reference list and leaves the current blocks alone. Fresh fills both
    // lists on a first read. Refresh goes through filled lists and replaces only blocks whose
    // payload changed. If just one list is filled and this is no rebuild, nothing is read.
    Mode mode = Mode::None;
    if (referenceOnly && m_reference.empty())
        mode = Mode::Rebuild;
    else if (m_current.empty() && m_reference.empty())
        mode = Mode::Fresh;
    else if (!m_current.empty() && !m_reference.empty())
        mode = Mode::Refresh;
    if (mode == Mode::None)
        return;
    const zemVersionNumber unitVersion = m_unit ? m_unit->GetVersion() : zemVersionNumber(0);

    for (int i = 0; i < MAX_BLOCKS; ++i)
    {
        const uint8_t* entry = image + IMAGE_HEADER_SIZE + 8 * i;
        const uint32_t tag = zemTagFromBytes(entry);
        if (IsSameTag(tag, ZEM_TAG_END))
            break;
        const bool empty = IsSameTag(tag, ZEM_TAG_NULL);
        const uint32_t offset = GetBE32(entry + 4);
        const uint8_t* blockImage = image + offset;
        // CheckDirectory has shown that a used entry lies inside the image, so the difference
        // cannot wrap. NULL entries were not checked there and get 0.
        const size_t available = empty ? 0 : length - offset;

        if (mode == Mode::Rebuild)
        {
            zemSetupBlock* block = empty ? nullptr : CreateBlock(tag);
            if (block)
                block->ReadImage(blockImage, available);
            // A null is pushed too, so each reference keeps the number of its slot.
            m_reference.push_back(block);
        }
        else if (mode == Mode::Fresh)
        {
            if (empty)
            {
                m_current.push_back(nullptr);
                m_reference.push_back(nullptr);
                continue;
            }
            zemSetupBlock* block = CreateBlock(tag);
            if (!block)
            {
                SetError(zemTranslate("Unknown Module"),
                         zemTranslate("Cannot connect to unit, an unknown module was found. Edit offline and update "
                                      "with a valid configuration."));
                return;
            }
            // A block that failed its checks may still carry a compatible
            // version (a unit of version 0.0.0.x), so the result counts too.
            if (!block->ReadImage(blockImage, available) || !block->GetVersion().IsCompatible(unitVersion))
            {
                delete block;
                return;
            }
            // The reference is a block of its own, read from the same bytes, so editing the
            // current one cannot change it.
            zemSetupBlock* reference = CreateBlock(tag);
            if (reference)
                reference->ReadImage(blockImage, available);
            m_current.push_back(block);
            m_reference.push_back(reference);
            // Done as soon as the preset block is listed, so the unit has its machine type before
            // the blocks behind it are read.
            if (IsSameTag(tag, TAG_PRST) && m_unit)
                m_unit->SetMachineTypeFromSetup();
        }
        else
        {
            zemSetupBlock* probe = empty ? nullptr : CreateBlock(tag);
            zemSetupBlock* current = GetBlock(i);
            // A refresh neither adds nor removes blocks: a slot that is empty on either side, or
            // whose tag has no creator, stays as it is.
            if (!probe || !current)
            {
                delete probe;
                continue;
            }
            // The stored CRC belongs to the image the current block was read from. If the unit's
            // payload still has that CRC, the block stays, along with any edits made to it since;
            // if not, the unit's content replaces it and those edits are lost.
            if (current->HasStoredCrc() && probe->ReadHeader(blockImage, available) == current->GetStoredCrc())
            {
                delete probe;
                continue;
            }
            // A probe that fails its checks would replace good content with nothing.
            if (!probe->ReadImage(blockImage, available))
            {
                delete probe;
                continue;
            }
            // ReplaceBlock finds the slot by the old pointer, so the old block may be deleted only
            // afterwards.
            ReplaceBlock(current, probe);
            delete current;
            zemSetupBlock* copy = probe->Clone();
            if (size_t(i) < m_reference.size())
            {
                delete m_reference[i];
                m_reference[i] = copy;
            }
            else
            {
                // Fills up with nulls so that the copy lands at index i: three references and i =
                // 5 give a list of five, and the copy becomes entry 5.
                m_reference.resize(size_t(i), nullptr);
                m_reference.push_back(copy);
            }
        }
    }
}

void zemSetupData::RefreshReference()
{
    // The references are made by a round trip through an image, so they hold the content as the
    // image keeps it. If no image can be built, the old references stay.
    uint32_t size = 0;
    uint8_t* image = BuildImage(&size);
    if (!image)
        return;
    for (zemSetupBlock* block : m_reference)
        delete block;
    // Must be empty here, because ReadDirectory rebuilds the references alone only when it finds
    // none.
    m_reference.clear();
    ReadTheSetup(image, size, true);
    free(image);
}

void zemSetupData::RevertToReference()
{
    // A setup never read from the unit (loaded from a file) has nothing to go
    // back to: emptied, the next read is a fresh one.
    if (std::none_of(m_reference.begin(), m_reference.end(), [](zemSetupBlock* block) { return block != nullptr; }))
    {
        DeleteAllBlocks();
        return;
    }
    // The references are cloned, not moved, so they remain for later comparisons. All copies exist
    // before the current blocks are deleted; pointers to those blocks held elsewhere are invalid
    // from then on.
    std::vector<zemSetupBlock*> copies;
    copies.reserve(m_reference.size());
    for (zemSetupBlock* reference : m_reference)
        copies.push_back(reference ? reference->Clone() : nullptr);
    for (zemSetupBlock* block : m_current)
        delete block;
    m_current.swap(copies);
}

void zemSetupData::RefreshAfterStore()
{
    // Call this only once the unit has stored the image. After an unfinished send the new
    // references would match the edited blocks, and GetChangedSlots would no longer report what
    // the unit never got.
    RefreshReference();
    for (zemSetupBlock* block : m_current)
        if (block)
            block->KeepSentValues();
}

void zemSetupData::AddPointerFixup(uint8_t* field, const void* key)
{
    m_pointerFixups.push_back({field, key});
}

void zemSetupData::AddPointerTarget(const uint8_t* target, const void* key)
{
    // A key may have one target only, otherwise its offset would be ambiguous; the first one
    // stays. The offset is counted from m_imageBase, which must therefore be set by then.
    for (const PointerTarget& known : m_pointerTargets)
    {
        if (known.key == key)
        {
            SetError(zemTranslate("Internal Error #2"), "Pointer already resolved!");
            return;
        }
    }
    m_pointerTargets.push_back({uint32_t(target - m_imageBase), key});
}

void zemSetupData::AddCrcFixup(uint8_t* field, const uint8_t* data, uint32_t length)
{
    m_crcFixups.push_back({field, data, length});
}

void zemSetupData::ResolveFixups()
{
    // Runs from the back, so erasing an entry does not shift those still to be visited. Whatever
    // is left afterwards had no target and is reported.
    for (size_t i = m_pointerFixups.size(); i-- > 0;)
    {
        const PointerFixup fixup = m_pointerFixups[i];
        auto target = std::find_if(m_pointerTargets.begin(), m_pointerTargets.end(),
                                   [&](const PointerTarget& t) { return t.key == fixup.key; });
        if (target == m_pointerTargets.end())
            continue;
        PutBE32(fixup.field, target->offset);
        m_pointerFixups.erase(m_pointerFixups.begin() + long(i));
    }
    if (!m_pointerFixups.empty())
        SetError(zemTranslate("Internal Error #1"),
                 wxString::Format("%d unresolved pointers!", int(m_pointerFixups.size())));
    // CRCs come after the pointers, since an offset inside a payload is part of what its CRC
    // covers.
    for (const CrcFixup& fixup : m_crcFixups)
        PutBE32(fixup.field, CalcCrc(fixup.data, fixup.length));
    m_crcFixups.clear();
}

void zemSetupData::ClearFixups()
{
    m_pointerFixups.clear();
    m_pointerTargets.clear();
    m_crcFixups.clear();
}

void zemSetupData::DropCrcFixups(size_t keep)
{
    // A larger `keep` does nothing, so the resize can only shorten the queue and never adds blank
    // entries.
    if (keep < m_crcFixups.size())
        m_crcFixups.resize(keep);
}
