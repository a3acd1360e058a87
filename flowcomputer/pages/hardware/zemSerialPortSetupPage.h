#pragma once

#include <cstdint>
#include <vector>

#include "pages/zemPrintedPage.h"

class wxComboBox;
class wxCommandEvent;
class wxFlexGridSizer;
class zemCommsBlock;
class zemSetupBlock;
class zemValidatedPage;

// What one serial port does: nothing, Modbus master (MBMA) or Modbus slave
// (MBSL), with the chosen protocol block's own configuration page below the
// type choice. The page edits blocks of its own, one per type (the port's
// type starts as a copy of the port's block), so that a read of the setup
// that replaces the port's block while the page is shown frees nothing the
// page holds. Store makes the chosen type's block the port's block.
class zemSerialPortSetupPage : public zemPrintedPage
{
public:
    static constexpr int ID_TYPE = 6000;

    static zemBasePage* Create() { return new zemSerialPortSetupPage(); }
    zemSerialPortSetupPage();
    // Deletes the page's blocks and the blocks Store took out of the setup.
    ~zemSerialPortSetupPage() override;

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    bool Validate() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    void OnTypeSelected(wxCommandEvent& event);
    // The first master on the port, else the first slave.
    zemCommsBlock* FindPortBlock();

    int GetPort() const { return m_port; }
    wxComboBox* GetTypeChoice() const { return m_type; }
    // The page's block whose settings it shows (the combo's selection), or null.
    zemCommsBlock* GetCurrentBlock() const { return m_current; }
    zemValidatedPage* GetConfigurationPage() const { return m_config; }

private:
    void AddTypeChoice(const char* text, uint32_t tag, zemCommsBlock* portBlock);
    void CommitSelection(zemCommsBlock* chosen);
    // A read of the setup (a tool's too) may bring a new port block while
    // the page is shown: a page the user left as it loaded shows the new
    // block, an edited one keeps the user's entries for Store. True when the
    // page loaded again.
    bool FollowNewRead();
    // A copy of the port's block as it is now, or null.
    zemCommsBlock* Snapshot(zemCommsBlock* block);
    // Whether `block` holds what the page loaded or stored last.
    bool IsAsLoaded(zemCommsBlock* block);
    void CloseConfigurationPage(bool save);
    void ForgetBlocks();

    int m_port = 0;
    wxComboBox* m_type = nullptr;
    wxFlexGridSizer* m_grid = nullptr;
    zemValidatedPage* m_config = nullptr;
    zemCommsBlock* m_current = nullptr;
    // The page's own blocks, one per type offered.
    std::vector<zemCommsBlock*> m_working;
    // Blocks that left the setup on Store: they are the page's to delete.
    std::vector<zemSetupBlock*> m_released;
    // The port's block as the page last loaded or stored it (a copy), or null.
    zemCommsBlock* m_loaded = nullptr;
};
