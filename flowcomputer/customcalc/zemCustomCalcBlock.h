#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcRecords.h"
#include "customcalc/zemCustomCalcRunSettings.h"
#include "ids/zemIdType.h"
#include "setup/zemSetupBlock.h"

class zemFCIdManager;

// One calculation sheet of the setup ('CCAL'). Its device image carries the
// texts by reference (offsets patched in after the script); its file section
// stores ids by unique name. The emulated id and alarm lists follow the
// formulas: every writer prunes them to what the cells reference. Its run
// and emulation settings are its zemCustomCalcRunSettings and
// zemCustomCalcEmuSettings.
class zemCustomCalcBlock : public zemSetupBlock, public zemCustomCalcRunSettings, public zemCustomCalcEmuSettings
{
public:
    static constexpr uint32_t MARKER = 0xFF59A6B3u;
    static constexpr uint32_t SALT_UNITS = 24;
    static const wchar_t* const DEFAULT_SALT;

    explicit zemCustomCalcBlock(zemSetupData* owner);

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    // The bytes one cell's record takes in the image, its text included.
    static uint64_t GetCellImageSize(const zemCustomCalcCell& cell);
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    // False for a sheet read from a file of another firmware major or minor
    // version: its program was generated for that firmware.
    bool IsValid() override;
    zemSetupBlock* Clone() override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    // Counts the id and status-bit references of one formula into the lists.
    void ScanFormulaIds(const zemCustomCalcCell& cell);
    uint32_t FindAlarmMask(uint16_t idNumber, uint16_t element, const wxString& bitName);

    // Process-wide counters; tests reset them.
    static uint32_t GetSheetIdCounter();
    static void ResetCountersForTest(uint32_t sheetIds = 0, uint32_t seeds = 10);
    // The salt of the no-password digest: a setting whose default is
    // DEFAULT_SALT. A text of another length is refused.
    static bool SetSalt(const wxString& salt);
    // Takes the salt from the setting SALT_SETTING (default DEFAULT_SALT);
    // a setting of another length leaves the default in place.
    static bool LoadSaltSetting();
    static const char* const SALT_SETTING;
    static wxString GetSalt();

    void ComputeNoPasswordDigest(uint8_t digest[16]) const;

    // The version of the setup file the sheet was read from against the
    // unit's firmware; another major or minor version needs a new program.
    void SetFileVersion(zemVersionNumber file, zemVersionNumber firmware);
    bool NeedsRegeneration() const { return m_needsRegeneration; }
    // A program was made for this unit's firmware and stored (the sheet page's compile).
    void SetProgramRegenerated() { m_needsRegeneration = false; }
    // Runs the script compile thread under the host's progress window; true
    // when the program was generated again (the sheet then fits the unit).
    bool RegenerateScript();
    static constexpr int REGENERATION_PROGRESS_STYLE = 47;

    // An image this build could not interpret: kept and sent back as it came.
    bool IsKeptImage() const { return m_keptValid; }
    // The Log Data and RW-buffer blocks (deleted ones too, which undo brings
    // back) and the emulated logs and buffers keep the places of the ids and
    // columns they read; false for a kept image, which cannot follow.
    bool FollowListChange(const zemListChange& change) override;

    wxString name;
    uint32_t sheetId = 0;
    std::vector<std::pair<uint16_t, uint16_t>> columnWidths;
    std::vector<std::pair<uint16_t, uint16_t>> rowHeights;
    std::vector<zemCustomCalcEmuId> emuIds;
    std::vector<zemCustomCalcEmuAlarm> emuAlarms;
    std::vector<zemCustomCalcEmuLog> emuLogs;
    std::vector<zemCustomCalcEmuRWBuffer> emuRWBuffers;
    std::vector<zemCustomCalcCell> cells;
    std::vector<uint16_t> usedCells;
    std::vector<zemCustomCalcLogBlock> logBlocks;
    std::vector<zemCustomCalcRWBufBlock> rwBufBlocks;
    wxString script;
    bool passwordEnabled = false;
    uint8_t digest[16] = {};
    // Kept while the setup is edited, never written: the sheet page's undo
    // history, its position, and the cursor row and column and scroll
    // positions of the grid.
    std::vector<zemCustomCalcUndoEntry> undoHistory;
    int32_t undoPosition = -1;
    int32_t viewState[4] = {0, 0, 0, 0};
    bool forcedChanged = false;

private:
    struct Pending
    {
        uint32_t at;
        wxString text;
    };
    // The scan of cells into given lists, advancing a seed counter.
    class Scanner;
    // The image's writer reads each formula as far as the image holds it.
    void Prune(bool asImage = false);
    void RemoveUnusedLogsAndBuffers();
    void MarkRepaired();
    void RaiseSheetIdCounter(uint32_t id);
    zemFCIdManager* GetIdManager() const;
    zemIdReference Resolve(const zemIdReference& ref) const;
    wxString UniqueName(const zemIdReference& ref) const;
    zemIdReference ByName(const wxString& name) const;

    void WriteTextRef(const wxString& text);
    bool ReadTextAt(uint32_t offset, wxString& text);
    bool ParseImage();
    // Reads the image held in `payload` as if the unit had sent it.
    bool ReadPayload(const std::vector<uint8_t>& payload);

    // 1 at the section's end key, 0 at the block's, -1 after a failure.
    int ReadSetupSection(zemFileIn& file);
    int ReadEmuSection(zemFileIn& file);
    template <class Part> int ReadSection(zemFileIn& file, Part& part, const char* end);
    template <class T> bool HeldWithinFile(zemFileIn& file, const char* what, uint32_t count, std::vector<T>& list);
    // The file's EMU_SETUP section: the emulation settings and the four
    // emulated lists (`B` const for the writers).
    template <class B> struct EmuSection;
    // The whole file section (`B` const for the writer).
    template <class B> struct FileSection;

    // The image's forms of the record fields (texts by offset), and its
    // lists from the Log Data blocks to the emulated buffers.
    struct ImageOut;
    struct ImageIn;
    struct ImageSize;
    template <class Io, class B> static void ImageLists(Io& io, B& b);

    void CheckFileVersion();

    std::vector<Pending> m_pending;
    bool m_needsRegeneration = false;
    zemVersionNumber m_madeFor;
    uint32_t m_payloadStart = 0;
    // While an image is read: which payload bytes the texts read so far
    // take and where each of them starts (two bits a byte, so that a text
    // named twice or overlapping another is found in the time its reading
    // takes anyway), and why the image was refused.
    std::vector<bool> m_textBytes;
    std::vector<bool> m_textStarts;
    wxString m_refusal;
    bool m_keptValid = false;
    std::vector<uint8_t> m_kept;
};
