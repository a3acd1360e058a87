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
// type choice. Each type keeps its entries while the page is open; Store
// makes the chosen type's block the port's block in the setup.
class zemSerialPortSetupPage : public zemPrintedPage
{
public:
    static constexpr int ID_TYPE = 6000;

    static zemBasePage* Create() { return new zemSerialPortSetupPage(); }
    zemSerialPortSetupPage();
    // Deletes the scratch blocks and the blocks Store took out of the setup;
    // never a block the setup holds or has freed on a new read.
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
    // The block whose settings the page shows (the combo's selection), or null.
    zemCommsBlock* GetCurrentBlock() const { return m_current; }
    zemValidatedPage* GetConfigurationPage() const { return m_config; }

private:
    void AddTypeChoice(const char* text, uint32_t tag);
    void CommitSelection(zemCommsBlock* chosen);
    // A read of the setup (a tool's too) can replace and free the port's
    // block while the page is shown: the page then loads the new one before
    // it checks, stores or switches. True when it did.
    bool FollowNewRead();
    void CloseConfigurationPage(bool save);
    void ForgetBlocks();

    int m_port = 0;
    wxComboBox* m_type = nullptr;
    wxFlexGridSizer* m_grid = nullptr;
    zemValidatedPage* m_config = nullptr;
    zemCommsBlock* m_current = nullptr;
    // The page's own blocks of the types the port does not have.
    std::vector<zemCommsBlock*> m_working;
    // Blocks that left the setup on Store: they are the page's to delete.
    std::vector<zemSetupBlock*> m_released;
    // The port's block in the setup as the page last loaded or stored it.
    zemCommsBlock* m_portBlock = nullptr;
};
