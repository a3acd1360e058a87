#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <wx/string.h>

#include "setup/zemSetupTag.h"

class zemFileIn;
class zemFileOut;
class zemSetupBlock;
class zemSetupData;
class zemSetupUnit;

// Makes a block of one tag with its constructor's content.
using zemSetupBlockCreator = zemSetupBlock* (*)(zemSetupData* owner);

// Block classes register their tag with the factory as they are built.
// Returns the creator registered before (null when none), so a test can
// restore it; a null creator removes the tag.
zemSetupBlockCreator zemRegisterSetupBlock(uint32_t tag, zemSetupBlockCreator creator);
// The tags the factory makes blocks of, in tag order: sweeps over every block.
std::vector<uint32_t> zemRegisteredSetupTags();

// ReadKeyChoice that also steps over a value standing where a key is
// expected: the text form's reader gives -2 for a quoted value there, so a
// section with keys (and values) the reader does not know would end the file.
int zemReadKeyChoice(zemFileIn& file, const char* const* candidates);

// One unit's whole setup: up to 200 slots, each a current block and the
// reference copy last read from or sent to the unit. Its forms are the
// section of a setup file and the big-endian device setup image. No locks:
// one thread at a time (a worker while the GUI waits, or the GUI).
class zemSetupData
{
public:
    static constexpr int MAX_BLOCKS = 200;
    static constexpr uint32_t IMAGE_HEADER_SIZE = 20;
    static constexpr uint32_t DIRECTORY_SIZE = 8 * MAX_BLOCKS;
    static constexpr uint32_t FIRST_BLOCK_OFFSET = IMAGE_HEADER_SIZE + DIRECTORY_SIZE;
    static constexpr uint32_t FOOTER_SIZE = 8;

    explicit zemSetupData(zemSetupUnit* unit);
    virtual ~zemSetupData();
    zemSetupData(const zemSetupData&) = delete;
    zemSetupData& operator=(const zemSetupData&) = delete;

    zemSetupUnit* GetUnit() const { return m_unit; }
    int GetMaxBlocks() const { return MAX_BLOCKS; }
    int CountBlocks() const;
    int GetSlotCount() const { return int(m_current.size()); }
    zemSetupBlock* GetBlock(int slot) const;
    zemSetupBlock* GetReferenceBlock(int slot) const;

    // A new block (the caller owns it) or null for a tag the factory does not know.
    zemSetupBlock* CreateBlock(uint32_t tag);
    // False when the setup is full; the block then stays the caller's.
    bool AddBlock(zemSetupBlock* block);
    // The old block leaves the setup and belongs to the caller again.
    void ReplaceBlock(zemSetupBlock* oldBlock, zemSetupBlock* newBlock);
    void RemoveBlock(zemSetupBlock* block);
    zemSetupBlock* FindBlock(uint32_t tag) const;
    // Tags up to the first "END ".
    std::vector<zemSetupBlock*> FindBlocks(std::initializer_list<uint32_t> tags) const;
    void DeleteAllBlocks();
    std::vector<bool> GetChangedSlots() const;
    bool Validate();
    void ApplyIdValues();

    void SetError(const wxString& message, const wxString& detail);
    bool GetLastError(wxString* message, wxString* detail) const;
    void ClearError();
    static uint32_t CalcCrc(const uint8_t* data, size_t length);

    uint32_t GetSetupCounter() const { return m_setupCounter; }
    void SetSetupCounter(uint32_t counter) { m_setupCounter = counter; }

    // The setup file section; the result of the last key write.
    bool WriteFile(zemFileOut& file);
    // Replaces the whole setup; true when read to "_END_SETUP" without error.
    bool ReadFile(zemFileIn& file);
    // The current blocks in their slots, in the file form (which keeps what
    // the image cannot); RestoreCurrentBlocks puts such a copy back in the
    // same slots and leaves the reference blocks alone. False when the copy
    // could not be read back; the setup is then unchanged.
    bool SaveCurrentBlocks(zemFileOut& file);
    bool RestoreCurrentBlocks(zemFileIn& file);
    // A digest of the current blocks' settings (WriteComparable), preset
    // values included: equal digests, equal setups. Empty when it could not
    // be made.
    wxString GetContentDigest();

    uint32_t GetImageSize();
    // A new image (release with free()), null when none could be built; its
    // size in *size. Errors in GetLastError.
    uint8_t* BuildImage(uint32_t* size = nullptr);
    // `length` is the number of bytes of the image. Every directory entry is
    // checked against it before anything is read; a corrupt image changes nothing.
    void ReadTheSetup(const uint8_t* image, size_t length, bool referenceOnly);
    // The reference copies made again from the setup as it is now; the blocks
    // themselves stay as they are.
    void RefreshReference();
    // Drops every edit: each slot's current block becomes a copy of its
    // reference block (the setup as last read from or stored on the unit)
    // and slots added since go. The copies carry no checksum of the unit's,
    // so the next read of the unit replaces each of them. A setup whose
    // reference holds no block (loaded from a file) is emptied.
    void RevertToReference();
    // The unit stored an image of this setup, built from it as it is now: the
    // reference copies become that setup and every block keeps what it sent
    // (zemSetupBlock::KeepSentValues).
    void RefreshAfterStore();

    void AddPointerFixup(uint8_t* field, const void* key);
    void AddPointerTarget(const uint8_t* target, const void* key);
    void AddCrcFixup(uint8_t* field, const uint8_t* data, uint32_t length);
    void ResolveFixups();
    void ClearFixups();
    size_t GetCrcFixupCount() const { return m_crcFixups.size(); }
    // Drops the CRC requests queued after the first `keep`.
    void DropCrcFixups(size_t keep);

private:
    struct PointerFixup
    {
        uint8_t* field;
        const void* key;
    };
    struct PointerTarget
    {
        uint32_t offset;
        const void* key;
    };
    struct CrcFixup
    {
        uint8_t* field;
        const uint8_t* data;
        uint32_t length;
    };

    bool CheckDirectory(const uint8_t* image, size_t length);
    void ReadDirectory(const uint8_t* image, size_t length, bool referenceOnly);
    // The slots a file's blocks take, counted while it is read: arranged
    // (ReadFile), a later block of a fixed tag replaces the one before at
    // once and empty slots leave none; kept as they are (a restored copy),
    // every slot counts.
    struct FileSlots
    {
        bool arranged = false;
        int taken = 0;
        int fixedSlot[6] = {-1, -1, -1, -1, -1, -1};
        int added = 0; // the fixed blocks ArrangeFileSlots adds when the file has none
    };
    // Reads "_BLOCK" slots up to "_END_SETUP"; false when the file ends or a
    // slot fails first, or at the slot that passes what a setup holds.
    bool ReadSlotsToEnd(zemFileIn& file, bool arranged);
    bool ReadSlotFromFile(zemFileIn& file);
    // False, with the error set, when the slot just read is one more than a
    // setup holds.
    bool CountFileSlot(FileSlots& slots);
    void ArrangeFileSlots();

    std::vector<PointerFixup> m_pointerFixups;
    std::vector<PointerTarget> m_pointerTargets;
    std::vector<CrcFixup> m_crcFixups;
    std::vector<zemSetupBlock*> m_current;
    std::vector<zemSetupBlock*> m_reference;
    const uint8_t* m_imageBase = nullptr;
    zemSetupUnit* m_unit;
    wxString m_errorMessage;
    wxString m_errorDetail;
    bool m_hasError = false;
    uint32_t m_setupCounter = 0;
};
