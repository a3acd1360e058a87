#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ids/zemIdType.h"
#include "pages/zemPrintedPage.h"
#include "ui/import/zemImportSetupPage.h"

class wxCheckBox;
class wxFlexGridSizer;
class wxSizer;
class wxTextCtrl;
class zemCheckStatusBitTree;
class zemIDList;
class zemIDTree;
class zemSetupBlock;
class zemSetupData;

// What the alarm details, alarm list, audit log and power log pages share:
// the id chooser (tree of loggable ids, list of at most `maxIds`), the
// access-level pair and the import part.
class zemFixedLogPage : public zemPrintedPage, public zemImportSetupPage
{
public:
    static constexpr int ID_LIST = 6000;
    // Ids these pages offer.
    static constexpr uint64_t ID_MASK = 0x18000;

    void CreateControls() override;
    bool Validate() override;

    // Import part.
    int GetPriority() override { return 100; }
    bool IsSameAs(zemImportBlock* other) override;
    wxString GetClassName() override;
    bool HasSource() override { return m_sourceActive; }
    bool AttachSource(zemImportBlock* dragged, wxWindow* window) override;
    void SetTargetSetup(zemSetupData* setup) override;
    void SetSourceSetup(zemSetupData* setup) override { m_sourceSetup = setup; }

    zemIDTree* GetTree() const { return m_tree; }
    zemIDList* GetIdList() const { return m_list; }
    wxTextCtrl* GetReadField() const { return m_read; }
    wxTextCtrl* GetWriteField() const { return m_write; }
    uint16_t GetReadLevel() const { return m_readLevel; }
    uint16_t GetWriteLevel() const { return m_writeLevel; }

protected:
    zemFixedLogPage(int maxIds, const char* initialRead, const char* initialWrite, uint32_t tag);

    // Controls above the id list (the audit log's boxes).
    virtual void AddControlsAboveList(wxSizer*) {}
    // Controls below the access levels (the alarm details' trigger tree).
    virtual void AddControlsBelowAccess(wxSizer*) {}

    zemSetupData* Setup() const;
    zemFCIdManager* Dictionary() const;
    zemSetupBlock* FindOwnBlock(zemSetupData* setup) const;
    // The block of the page's tag, made and added when missing; null when
    // the setup has no room.
    zemSetupBlock* FindOrAddOwnBlock(zemSetupData* setup) const;
    // The setup an import writes into.
    zemSetupData* TargetSetup() const;
    zemSetupData* SourceSetup() const { return m_sourceSetup; }

    // The list shows `ids`; they are kept to give unknown ids back at Store.
    void ShowIds(const std::vector<zemIdReference>& ids);
    std::vector<zemIdReference> ListedIds() const;
    void ShowLevels(uint16_t read, uint16_t write);
    // The levels as typed; a level that is no number keeps `read` or `write`.
    void ReadLevels(uint16_t& read, uint16_t& write) const;
    // The block a page shows: its own, added when missing unless the page is
    // read-only; when none is added, a new one held in `scratch`.
    zemSetupBlock* FindOrShowOwnBlock(std::unique_ptr<zemSetupBlock>& scratch);
    // Validate's refusal of a new block the setup has no room for, when the
    // page holds something to store in it (by default: a listed id).
    bool RefuseNewBlockWithoutRoom();
    bool RefuseNewBlockWithoutRoom(bool holdsSettings);
    // Whether the levels typed (as Validate read them) or the list differ
    // from what a new block holds.
    bool HoldsFixedLogSettings() const;
    void PrintIdTable(zemReport* report);

    uint32_t m_tag;

private:
    int m_maxIds;
    const char* m_initialRead;
    const char* m_initialWrite;
    zemIDTree* m_tree = nullptr;
    zemIDList* m_list = nullptr;
    wxTextCtrl* m_read = nullptr;
    wxTextCtrl* m_write = nullptr;
    uint16_t m_readLevel = 100;
    uint16_t m_writeLevel = 0;
    zemSetupData* m_targetSetup = nullptr;
    zemSetupData* m_sourceSetup = nullptr;
    bool m_sourceActive = false;
};

// "Audit Log": the alarm classes, up to 10 ids and the access levels of 'AUD '.
class zemAuditLogPage : public zemFixedLogPage
{
public:
    static zemBasePage* Create() { return new zemAuditLogPage(); }
    zemAuditLogPage();

    void Extract() override;
    bool Validate() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;
    bool Import() override;

    // The boxes in mask-bit order: Faults 0x1, Accountable 0x2, Non-Accountable 0x4, Warnings 0x8.
    wxCheckBox* GetBox(int bit) const { return m_boxes[bit]; }

protected:
    void AddControlsAboveList(wxSizer* column) override;

private:
    wxCheckBox* m_boxes[4] = {};
};

// "Power Log": up to 10 ids and the access levels of 'POW '.
class zemPowerLogPage : public zemFixedLogPage
{
public:
    static zemBasePage* Create() { return new zemPowerLogPage(); }
    zemPowerLogPage();

    void Extract() override;
    bool Validate() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;
    bool Import() override;
};

// "Alarm List": up to 20 ids and the access levels of 'ALIS', which goes
// when the list is empty.
class zemAlarmListPage : public zemFixedLogPage
{
public:
    static zemBasePage* Create() { return new zemAlarmListPage(); }
    zemAlarmListPage();

    void Extract() override;
    bool Validate() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;
    bool Import() override;
};

// "Alarm Details": up to 55 ids recorded with an alarm's details, the alarm
// bits that trigger such a record and the access levels of 'ADET'. The
// block stays only while an id is listed and a bit is ticked.
class zemAlarmDetailsPage : public zemFixedLogPage
{
public:
    static zemBasePage* Create() { return new zemAlarmDetailsPage(); }
    zemAlarmDetailsPage();

    void Extract() override;
    bool Validate() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;
    bool Import() override;

    zemCheckStatusBitTree* GetTriggerTree() const { return m_triggers; }

protected:
    void AddControlsBelowAccess(wxSizer* column) override;

private:
    zemCheckStatusBitTree* m_triggers = nullptr;
};
