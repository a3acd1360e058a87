#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "pages/zemPageSupport.h"
#include "pages/zemPrintedPage.h"
#include "ui/import/zemImportSetupPage.h"
#include "ui/page/zemPage.h"

class wxCheckBox;
class wxTextCtrl;
class zemFCIdManager;
class zemIdType;

// The eight flow states a counter counts in, in the page's order.
struct zemCounterState
{
    const char* title; // the group title
    const char* code;  // part of the id name
};
constexpr int zemCOUNTER_STATE_COUNT = 8;
extern const zemCounterState zemCounterStates[zemCOUNTER_STATE_COUNT];
constexpr int zemCOUNTER_QUANTITY_COUNT = 10;
extern const char* const zemCounterQuantities[zemCOUNTER_QUANTITY_COUNT];

// Whether a counter with these id flags is offered under the include mask:
// ids tied to a stream kind (high-word bits 0x2FF10000) only when they share
// a bit with the mask, every other id always.
bool zemCounterShown(uint64_t flags, uint64_t include);

// One counter of the page: its id (the dictionary's) and its state group.
struct zemCounterSlot
{
    zemIdType* id = nullptr;
    int state = 0;
    bool imperial = false;
};

// The counters a page offers, metric states first then imperial, each state
// with its quantities in order; names the dictionary lacks give none.
std::vector<zemCounterSlot> zemCollectCounters(zemFCIdManager& ids, const wxString& metricPrefix,
                                               const wxString& metricSuffix, const wxString& imperialPrefix,
                                               const wxString& imperialSuffix, uint64_t include);

// The start values of chosen counters, kept in the setup's counter-preset
// block and written into the unit's counters at the next upload. A variant
// names its counters and filters them.
class zemPresetCounterPage : public zemPrintedPage, public zemImportSetupPage
{
public:
    // One row of the page; the windows are null on a page without controls.
    struct Row
    {
        zemCounterSlot counter;
        wxTextCtrl* value = nullptr;
        wxCheckBox* set = nullptr;
        // The value as Extract showed it, in the id's format.
        zemShownNumber shown;
    };

    ~zemPresetCounterPage() override;

    // The variant's part; slot order is fixed, append only.
    virtual wxString GetMetricPrefix() = 0;
    virtual wxString GetMetricSuffix() = 0;
    virtual wxString GetImperialPrefix() = 0;
    virtual wxString GetImperialSuffix() = 0;
    // Adds the variant's bits to the masks; `exclude` may be null.
    virtual void GetCounterFilter(uint64_t& include, uint64_t* exclude) = 0;

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    bool Validate() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    int GetPriority() override { return 100; }
    wxString GetClassName() override;
    bool IsSameAs(zemImportBlock* other) override { return other && other->GetClassName() == GetClassName(); }
    bool HasSource() override { return m_attached; }
    // Over a window, asks for the element the copied presets go to.
    bool AttachSource(zemImportBlock* dragged, wxWindow* window) override;
    bool Import() override;
    void SetTargetSetup(zemSetupData* setup) override;
    void SetSourceSetup(zemSetupData* setup) override { m_source = setup; }

    const std::vector<Row>& GetPageRows() const { return m_rows; }
    // The element chosen for an import, -1 for none.
    int GetIndexChange() const { return m_indexChange; }

private:
    // The counters, without windows, when CreateControls has not made them.
    const std::vector<Row>& Counters();
    zemSetupData* Target();

    std::vector<Row> m_rows;
    bool m_haveRows = false;
    zemSetupData* m_target = nullptr;
    zemSetupData* m_source = nullptr;
    bool m_attached = false;
    int m_indexChange = -1;
};

// "Preset Counters" of one stream: the stream is the value of the page's record.
class zemPresetCountersStream : public zemPresetCounterPage
{
public:
    static zemBasePage* Create() { return new zemPresetCountersStream(); }

    wxString GetMetricPrefix() override { return "id_sbv_metric_ctr_"; }
    wxString GetMetricSuffix() override { return wxString(); }
    wxString GetImperialPrefix() override { return "id_sbv_imperial_ctr_"; }
    wxString GetImperialSuffix() override { return wxString(); }
    void GetCounterFilter(uint64_t& include, uint64_t* exclude) override;
};
