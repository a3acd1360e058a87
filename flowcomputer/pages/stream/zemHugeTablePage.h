#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/textctrl.h>

#include "pages/stream/zemHugeTableRules.h"
#include "pages/zemPrintedPage.h"
#include "ui/controls/zemCodedChoice.h"
#include "ui/page/zemGenericPageRules.h"

class zemIdType;

// A table of number ids over two axes: the sample counts of both axes, the
// value of every axis sample and of every cell. Row-axis samples run across
// the top, column-axis samples down the left: cell (i, j) sits below
// row-axis sample i and right of column-axis sample j. Concrete pages give
// the titles and id numbers; the limits are fixed at construction.
class zemHugeTablePage : public zemPrintedPage
{
public:
    enum
    {
        ID_ROW_COUNT = 6000,
        ID_COLUMN_COUNT = 6001,
    };

    // A number field that the user can set to "no value" (1e38), shown with a
    // check pattern instead of its text.
    class zemNumEditInvalid : public wxTextCtrl
    {
    public:
        enum
        {
            ID_SET_TO_DEFAULT = 6000,
            ID_INVALIDATE = 6001,
        };
        static const wxColour LIGHT_CYAN;
        static const wxColour LIGHT_RED;

        zemNumEditInvalid(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize);

        virtual void SetValue(double value);
        virtual double GetValue();
        virtual bool IsValid();
        virtual void UpdateColour(wxCommandEvent& event);
        void SetCanInvalidate(bool flag);

        // The text shown ("--------" while "no value").
        wxString GetText() const { return wxTextCtrl::GetValue(); }
        bool IsInvalid() const { return m_state.IsInvalid(); }
        bool CanInvalidate() const { return m_state.CanInvalidate(); }
        // The entries of the context menu as (command, label); 0 for a separator.
        std::vector<std::pair<int, wxString>> GetMenuEntries();
        void OnInvalidate(wxCommandEvent& event);
        void OnSetToDefault(wxCommandEvent& event);

    private:
        using wxTextCtrl::GetValue;
        using wxTextCtrl::SetValue;
        void ShowText(const wxString& text);
        void ApplyLook();
        void OnContextMenu(wxContextMenuEvent& event);
        void OnMouseButton(wxMouseEvent& event);
        void OnKey(wxKeyEvent& event);

        zemTableField m_state;
    };

    zemHugeTablePage(int rowLimit, int columnLimit);
    ~zemHugeTablePage() override;

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    bool Validate() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    // Writes the tables into `report`, or into a new report headed by the
    // page's title when it is null; returns the report (a new one is the caller's).
    zemReport* PrintTables(zemReport* report);
    // Shows the fields of the counts selected and fixes the corners.
    void UpdateCells();

    virtual wxString GetRowAxisTitle() = 0;
    virtual wxString GetColumnAxisTitle() = 0;
    virtual uint16_t GetRowCountId() = 0;
    virtual uint16_t GetColumnCountId() = 0;
    virtual uint16_t GetRowValueId(int i) = 0;
    virtual uint16_t GetColumnValueId(int j) = 0;
    virtual uint16_t GetCellId(int i, int j) = 0;
    // Inclusive bounds of a shown cell's value; 1e38 for none.
    virtual void GetCellLimits(double& minimum, double& maximum) { minimum = maximum = zemNumberText::NO_LIMIT; }

    int GetRowLimit() const { return m_rowLimit; }
    int GetColumnLimit() const { return m_columnLimit; }
    zemCodedChoice* GetRowCountList() const { return m_rowCount; }
    zemCodedChoice* GetColumnCountList() const { return m_columnCount; }
    zemNumEditInvalid* GetRowAxisField(int i) const { return m_rowFields[size_t(i)]; }
    zemNumEditInvalid* GetColumnAxisField(int j) const { return m_columnFields[size_t(j)]; }
    zemNumEditInvalid* GetCell(int i, int j) const { return m_cells[size_t(i)][size_t(j)]; }
    // The page's id of that number for its stream; null when the dictionary lacks it.
    zemIdType* FindId(uint16_t number);

private:
    zemCodedChoice* NewCountList(wxWindowID id, int limit, zemIdType* countId);
    zemNumEditInvalid* NewField(zemIdType* id);
    static int SelectedCount(zemCodedChoice* list);
    // A stored count the list does not offer is shown as such and kept.
    static void SelectCount(zemCodedChoice* list, zemIdType* id, int limit);
    static bool WholeCount(double stored);
    void StoreCount(zemCodedChoice* list, zemIdType* id);
    zemTableShape Shape() const;
    // Shows the message, puts the focus into the field and refuses.
    static bool Refuse(zemNumEditInvalid* field, const wxString& message);
    // Row-axis fields, column-axis fields, then cells (i outer, j inner), with their id numbers.
    void ForEachField(const std::function<void(zemNumEditInvalid*, uint16_t)>& visit);
    void OnCountSelected(wxCommandEvent& event);

    int m_rowLimit;
    int m_columnLimit;
    std::vector<zemNumEditInvalid*> m_rowFields;
    std::vector<zemNumEditInvalid*> m_columnFields;
    std::vector<std::vector<zemNumEditInvalid*>> m_cells;
    zemCodedChoice* m_rowCount = nullptr;
    zemCodedChoice* m_columnCount = nullptr;
};
