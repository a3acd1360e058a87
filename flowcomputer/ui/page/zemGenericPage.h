#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <wx/bitmap.h>
#include <wx/gbsizer.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "ui/controls/zemCodedChoice.h"
#include "ui/controls/zemHtmlControls.h"
#include "ui/controls/zemLimitedTextCtrl.h"
#include "ui/import/zemImportSetupPage.h"
#include "ui/page/zemGenericPageRules.h"
#include "ui/page/zemPage.h"

class wxBitmapButton;
class wxGridBagSizer;
class wxSizerItem;
class zemFCIdManager;
class zemGenericPage;
class zemHtmlStaticText;
class zemIdType;
class zemSetupData;

// What an id-bound row needs of an id chooser. The id widgets supply the
// window; it sends wxEVT_COMBOBOX when the user picks an id.
class zemIdChooser
{
public:
    virtual ~zemIdChooser() {}
    virtual wxWindow* GetChooserWindow() = 0;
    virtual void Fill(zemFCIdManager& ids, uint64_t include, uint64_t exclude, uint64_t options, uint32_t extra) = 0;
    virtual void SetSelectedId(zemIdType* id) = 0;
    // Never null: the dictionary's none id when nothing is chosen.
    virtual zemIdType* GetSelectedId() = 0;
};
// Makes a chooser window, a child of `parent` (the window owns the chooser).
using zemIdChooserMaker = std::function<zemIdChooser*(wxWindow* parent, wxWindowID id)>;
// Installed by the id widgets; without one, id-chooser rows are not built.
void zemSetIdChooserMaker(zemIdChooserMaker maker);

// The grid of a container. While a change is laid out, the minimum worked
// out to see whether the container keeps its size serves the container's
// own layout right after, instead of being worked out again.
class zemContainerGrid : public wxGridBagSizer
{
public:
    zemContainerGrid(int vgap, int hgap) : wxGridBagSizer(vgap, hgap) {}
    wxSize CalcMin() override;
    void RepositionChildren(const wxSize& minSize) override;
    // The next minimum worked out is given again until the grid places its
    // items, or until it is forgotten.
    void KeepMinimum() { m_keep = true; }
    void ForgetMinimum() { m_keep = m_kept = false; }

private:
    bool m_keep = false;
    bool m_kept = false;
    wxSize m_minimum;
};

// While one outer minimum is worked out nothing changes, yet a grid asks an
// item for its minimum once more for each row and column it checks, and a
// window with a sizer works its minimum out anew each time. A window that
// keeps its best size for the pass it was asked in answers the rest from it.
class zemKeptBestSize
{
public:
    // The best size of `compute` for the outermost pass this call is part of.
    template <typename Compute> wxSize Get(Compute compute) const
    {
        Pass pass;
        if (m_pass != Pass::Current())
        {
            m_size = compute();
            m_pass = Pass::Current();
        }
        return m_size;
    }

private:
    class Pass
    {
    public:
        Pass();
        ~Pass();
        static unsigned Current();
    };
    mutable unsigned m_pass = 0;
    mutable wxSize m_size;
};

// A change laid out around the windows it touched places every other
// container of their grids where it already is, with nothing inside it
// changed; the size event a placing sends would lay it all out again.
class zemKeptPlace
{
public:
    // While one is alive, a container placed as it was last time is left as
    // it is, unless it is one of `touched`.
    class Around
    {
    public:
        explicit Around(const std::vector<wxWindow*>& touched);
        explicit Around(std::vector<wxWindow*>&&) = delete; // it keeps no copy
        ~Around();
        Around(const Around&) = delete;
        Around& operator=(const Around&) = delete;

    private:
        const std::vector<wxWindow*>* m_outer;
    };
    // True when the placing may be left out; otherwise it is remembered.
    bool Repeats(const wxWindow* window, int x, int y, int width, int height, int flags);

private:
    int m_x = 0, m_y = 0, m_width = 0, m_height = 0, m_flags = 0;
    bool m_placed = false;
};

// A plain child window with keyboard navigation among its children, the
// container generic pages build their rows in.
class zemContainerWnd : public wxNavigationEnabled<wxWindow>
{
public:
    zemContainerWnd(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    virtual void OnChildFocus(wxChildFocusEvent& event);
    // The background of a notebook page (the parent's on GTK).
    static wxColour ThemeBackground(wxWindow* window);
    // The grid every container lays its rows out in (gaps 2 and 5, column 0 growing).
    static wxGridBagSizer* NewGrid();

protected:
    wxSize DoGetBestSize() const override;
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

private:
    zemKeptBestSize m_best;
    zemKeptPlace m_place;
};

// A picture cell; flags 0x10 and 0x20 stretch it to its cell.
class zemStaticBitmap : public wxWindow
{
public:
    zemStaticBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, uint32_t flags);
    void UpdateScaledBitmap();
    const wxBitmap& GetShownBitmap() const { return m_shown; }

protected:
    wxSize DoGetBestSize() const override { return m_bitmap.IsOk() ? m_bitmap.GetSize() : wxSize(0, 0); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    wxBitmap m_bitmap;
    wxBitmap m_shown;
    uint32_t m_flags;
};

class GenericPageRow;

// The setup page declared as rows of id-bound controls. A page class
// overrides BuildPage and calls the builders: every builder takes the column
// first, then the row; ids are given by pointer, by unique name (with the
// metric/imperial retry) or by key ((id number << 16) | element). Rows are
// owned by the page; ids and windows are not (windows live in the window tree).
class zemGenericPage : public zemBasePage, public zemImportSetupPage
{
public:
    // Row flags.
    enum : uint32_t
    {
        FLAG_UNITS = 0x1,
        FLAG_LABEL = 0x2,
        FLAG_PLACE = 0x4,
        FLAG_EXPANDED = 0x8,
        FLAG_STRETCH_WIDTH = 0x10,
        FLAG_STRETCH_HEIGHT = 0x20,
        FLAG_PICTURE = 0x40,
        FLAG_CHECKBOX = 0x1000000,
        FLAG_OWN_LABEL = 0x10000000,
        FLAG_OWN_UNITS = 0x20000000,
        FLAG_OWN_CHECKBOX_LABEL = 0x40000000,
    };
    static constexpr double NO_LIMIT = 1e38;
    static const char* const TAB_CTRL_NAME; // "zemGenericTabCtrl"
    static const char* const ROLLDOWN_NAME; // "zemGenericRolldownPanel"

    // Every value control, the tab control and the roll-down panel. The
    // page reaches it from a row's window by a cast.
    class GenericPageControl
    {
    public:
        explicit GenericPageControl(zemIdType* id) : m_id(id) {}
        virtual ~GenericPageControl() {}
        virtual void Extract() {}
        virtual void Store() {}
        virtual bool Validate() { return true; }
        virtual wxString GetText() { return wxString(); }
        virtual double GetValue() { return 0; }

        // Not GetId: the windows have one of their own.
        zemIdType* GetBoundId() const { return m_id; }
        zemGenericPage* GetPage() const { return m_page; }
        void SetPage(zemGenericPage* page) { m_page = page; }

    protected:
        // Controls never store on a read-only page.
        bool MayStore() const;

        zemIdType* m_id;
        zemGenericPage* m_page = nullptr;
    };

    class zemGenericTabCtrl : public wxNotebook, public GenericPageControl
    {
    public:
        explicit zemGenericTabCtrl(wxWindow* parent);
        // The container of a new page, which builders fill.
        zemContainerWnd* AddTabPage(const wxString& title);
    };

    class zemGenericRolldownPanel : public wxPanel, public GenericPageControl
    {
    public:
        static const char* const PLUS_PICTURE;
        static const char* const MINUS_PICTURE;

        zemGenericRolldownPanel(wxWindow* parent, const wxString& title, zemIdType* id, uint32_t expandedValue,
                                uint32_t collapsedValue);
        void Collapse();
        void Expand();
        bool IsExpanded() const;
        void OnToggle(wxCommandEvent& event);
        zemContainerWnd* GetInnerContainer() const { return m_inner; }
        zemContainerWnd* GetContentWindow() const { return m_content; }

        void Extract() override;
        void Store() override;
        wxString GetText() override { return IsExpanded() ? "[X]" : "[ ]"; }
        double GetValue() override { return m_kept.Read(IsExpanded()); }

    protected:
        wxSize DoGetBestSize() const override;
        void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

    private:
        void ShowPictures(const char* picture);
        void LayoutPage();

        zemKeptBestSize m_best;
        zemKeptPlace m_place;

        zemContainerWnd* m_inner = nullptr;
        zemContainerWnd* m_content = nullptr;
        wxBitmapButton* m_left = nullptr;
        zemHtmlStaticText* m_title = nullptr;
        wxBitmapButton* m_right = nullptr;
        // A value that is neither state's is kept until the user toggles.
        zemKeptFlag m_kept;
    };

    class zemGenericNumEdit : public zemLimitedTextCtrl, public GenericPageControl
    {
    public:
        static const wxColour INVALID_COLOUR; // light cyan
        static const wxColour WRONG_COLOUR;   // light red
        enum
        {
            ID_SET_TO_DEFAULT = 6000,
            ID_INVALIDATE = 6001,
        };

        zemGenericNumEdit(wxWindow* parent, zemIdType* id, double minimum, double maximum, const wxString& format);
        void Extract() override;
        void Store() override;
        bool Validate() override;
        wxString GetText() override { return wxTextCtrl::GetValue(); }
        // GetValue() gives the number; the text overload stays visible to const callers.
        using wxTextCtrl::GetValue;
        double GetValue() override;

        bool IsInvalid() const { return m_invalid; }
        // The id may be set to "not set" by the user (edit word bit 0x2).
        bool MayInvalidate() const;
        void OnInvalidate(wxCommandEvent& event);
        void OnSetToDefault(wxCommandEvent& event);
        // The entries of the context menu as (command, label); 0 for a separator.
        std::vector<std::pair<int, wxString>> GetMenuEntries();

        // Shared with the other number fields that can hold "not set".
        // The standard edit commands of a field's menu, from undo to select all.
        static std::vector<std::pair<int, wxString>> EditMenuEntries();
        // Pops up the entries, the edit commands enabled by the field's state.
        static void PopupEntries(wxTextCtrl* field, const std::vector<std::pair<int, wxString>>& entries);
        // A page whose ids have no Invalidate may let an emptied field store
        // "not set" instead of refusing it.
        void SetEmptyMeansNotSet(bool on) { m_emptyMeansNotSet = on; }

    private:
        // True when the text is empty and that means "not set" here.
        bool IsEmptyNotSet(const wxString& text) const;
        void OnTextChanged(wxCommandEvent& event);
        void OnContextMenu(wxContextMenuEvent& event);
        void OnMouse(wxMouseEvent& event);
        void OnKey(wxKeyEvent& event);
        void LeaveInvalid();
        wxColour WantedBackground(const wxString& text) const;
        void ShowColourOf(const wxString& text);

        double m_minimum;
        double m_maximum;
        wxString m_format;
        bool m_invalid;
        wxString m_remembered;
        // What Extract showed and the number behind it: the text may round it.
        wxString m_shownText;
        double m_shownValue = 0;
        bool m_extracted = false;
        bool m_emptyMeansNotSet = false;
    };

    class zemGenericTextEdit : public zemLimitedTextCtrl, public GenericPageControl
    {
    public:
        static constexpr int MAX_LENGTH = 40;
        zemGenericTextEdit(wxWindow* parent, zemIdType* id, const wxString& format);
        void Extract() override;
        void Store() override;
        wxString GetText() override { return wxTextCtrl::GetValue(); }

    private:
        void OnTextChanged(wxCommandEvent& event);

        wxString m_format;
    };

    // A value no item carries is shown as an entry of its own (its number)
    // and stored as it is until the user picks an entry.
    class zemGenericComboBox : public zemCodedList<zemHtmlComboBox>, public GenericPageControl
    {
    public:
        zemGenericComboBox(wxWindow* parent, zemIdType* id, wxWindowID windowId, const int32_t* items);
        void Extract() override;
        void Store() override;
        wxString GetText() override { return wxOwnerDrawnComboBox::GetValue(); }
        using wxOwnerDrawnComboBox::GetValue;
        double GetValue() override;
        // Ids whose unit this id selects.
        std::vector<zemIdType*> GetUnitDependentIds();
        void OnSelected(wxCommandEvent& event);

    private:
        int32_t m_remembered = 0;
        // An item carries the remembered value: it names a unit to convert from.
        bool m_rememberedOffered = false;
    };

    // Gives back the id it was given until the user picks one (a value that
    // names no id stays as it is).
    class zemGenericIDComboBox : public GenericPageControl
    {
    public:
        zemGenericIDComboBox(zemIdChooser* chooser, zemIdType* id);
        void Extract() override;
        void Store() override;
        wxString GetText() override;
        void OnSelected(wxCommandEvent& event);
        zemIdChooser* GetChooser() const { return m_chooser; }

    private:
        zemIdChooser* m_chooser; // the window's
        // What Extract showed: the chooser still showing it stores nothing.
        zemIdType* m_shown = nullptr;
        bool m_extracted = false;
    };

    // A value that is neither the checked nor the unchecked one shows
    // unchecked and is stored as it is until the user clicks.
    class zemGenericCheckbox : public zemHtmlCheckbox, public GenericPageControl
    {
    public:
        zemGenericCheckbox(wxWindow* parent, zemIdType* id, const wxString& label, uint32_t checkedValue,
                           uint32_t uncheckedValue);
        void Extract() override;
        void Store() override;
        wxString GetText() override { return zemHtmlCheckbox::GetValue() ? "[X]" : "[ ]"; }
        double GetValue() override { return m_kept.Read(zemHtmlCheckbox::GetValue()); }
        void OnClicked(wxCommandEvent& event);

    private:
        zemKeptFlag m_kept;
    };

    zemGenericPage();
    ~zemGenericPage() override;
    // A page that builds nothing.
    static zemBasePage* Create() { return new zemGenericPage(); }

    // zemPage
    void CreateControls() override;
    void Extract() override;
    void Store() override;
    bool Validate() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;
    bool CanPrint() override { return true; }
    bool Layout() override;
    void RefreshPageTree() override;

    // zemImportSetupPage
    int GetPriority() override { return 100; }
    wxString GetClassName() override;
    bool IsSameAs(zemImportBlock* other) override;
    bool AttachSource(zemImportBlock* dragged, wxWindow* window) override;
    bool HasSource() override { return m_effectiveIsSource; }
    bool Import() override;
    void SetTargetSetup(zemSetupData* setup) override;
    void SetSourceSetup(zemSetupData* setup) override { m_sourceSetup = setup; }

    // Hooks of page classes.
    virtual void OnIdRefreshed(zemIdType*) {}
    virtual void BuildPage() {}
    virtual void OnControlsCreated() {}
    virtual void OnValueChanged() {}

    // Layout rows and containers.
    wxSizerItem* AddSpacer(int column, int row, int width, int height, int columnSpan, int rowSpan);
    GenericPageRow* AddTabs(int column, int row, int columnSpan, int rowSpan, uint32_t flags);
    void CreateTabPage(const wxString& title);
    void EndTabPage() { PopContainer(); }
    void EndTabs() { m_pCurrentTabCtrl = nullptr; }
    GenericPageRow* AddGroup(int column, int row, int columnSpan, int rowSpan, const wxString& title, uint32_t flags);
    void EndGroup() { PopContainer(); }
    GenericPageRow* AddRolldownPanel(int column, int row, int columnSpan, int rowSpan, const wxString& title,
                                     zemIdType* id, uint32_t expandedValue, uint32_t collapsedValue, uint32_t flags);
    GenericPageRow* AddRolldownPanelByName(int column, int row, int columnSpan, int rowSpan, const wxString& title,
                                           const wxString& uniqueName, uint32_t expandedValue, uint32_t collapsedValue,
                                           uint32_t flags);
    void EndRolldownPanel() { PopContainer(); }
    template <class Page>
    GenericPageRow* AddButton(int column, int row, const wxString& label, void (Page::*handler)(wxCommandEvent&),
                              uint32_t flags)
    {
        Page* sink = static_cast<Page*>(this);
        return AddButtonRow(
            column, row, label, [sink, handler](wxCommandEvent& e) { (sink->*handler)(e); }, flags);
    }
    GenericPageRow* AddButtonRow(int column, int row, const wxString& label,
                                 std::function<void(wxCommandEvent&)> handler, uint32_t flags);
    GenericPageRow* AddBitmap(int column, int row, const wxBitmap& bitmap, int columnSpan, int rowSpan, uint32_t flags);
    GenericPageRow* AddTitle(int column, int row, const wxString& text, int columnSpan, uint32_t flags);
    void PushContainer(wxWindow* window);
    void PopContainer();
    void SetGridGaps(int horizontal, int vertical);

    // Id-bound rows; null (and nothing built) when the id is missing.
    GenericPageRow* AddNumEdit(int column, int row, zemIdType* id, const wxString& label, const wxString& units,
                               uint32_t flags, double minimum, double maximum, const wxString& format);
    GenericPageRow* AddNumEditByName(int column, int row, const wxString& name, const wxString& label,
                                     const wxString& units, uint32_t flags, double minimum, double maximum,
                                     const wxString& format);
    GenericPageRow* AddNumEditByKey(int column, int row, uint32_t key, const wxString& label, const wxString& units,
                                    uint32_t flags, double minimum, double maximum, const wxString& format);
    GenericPageRow* AddTextEdit(int column, int row, zemIdType* id, const wxString& label, const wxString& units,
                                uint32_t flags, double minimum, double maximum, const wxString& format);
    GenericPageRow* AddTextEditByName(int column, int row, const wxString& name, const wxString& label,
                                      const wxString& units, uint32_t flags, double minimum, double maximum,
                                      const wxString& format);
    GenericPageRow* AddTextEditByKey(int column, int row, uint32_t key, const wxString& label, const wxString& units,
                                     uint32_t flags, double minimum, double maximum, const wxString& format);
    // `items`: {text id, value} pairs ended by text id 0, or null for the id's own choices.
    GenericPageRow* AddComboBox(int column, int row, zemIdType* id, const wxString& label, uint32_t flags,
                                int columnSpan, const int32_t* items, wxWindowID windowId);
    GenericPageRow* AddComboBoxByName(int column, int row, const wxString& name, const wxString& label, uint32_t flags,
                                      int columnSpan, const int32_t* items, wxWindowID windowId);
    GenericPageRow* AddComboBoxByKey(int column, int row, uint32_t key, const wxString& label, uint32_t flags,
                                     int columnSpan, const int32_t* items, wxWindowID windowId);
    GenericPageRow* AddIDComboBox(int column, int row, zemIdType* id, const wxString& label, uint32_t flags,
                                  int columnSpan, uint64_t include, uint64_t exclude, uint64_t options, uint32_t extra);
    GenericPageRow* AddIDComboBoxByName(int column, int row, const wxString& name, const wxString& label,
                                        uint32_t flags, int columnSpan, uint64_t include, uint64_t exclude,
                                        uint64_t options, uint32_t extra);
    GenericPageRow* AddIDComboBoxByKey(int column, int row, uint32_t key, const wxString& label, uint32_t flags,
                                       int columnSpan, uint64_t include, uint64_t exclude, uint64_t options,
                                       uint32_t extra);
    GenericPageRow* AddCheckbox(int column, int row, zemIdType* id, const wxString& label, uint32_t flags,
                                uint32_t checkedValue, uint32_t uncheckedValue);
    GenericPageRow* AddCheckboxByName(int column, int row, const wxString& name, const wxString& label, uint32_t flags,
                                      uint32_t checkedValue, uint32_t uncheckedValue);
    GenericPageRow* AddCheckboxByKey(int column, int row, uint32_t key, const wxString& label, uint32_t flags,
                                     uint32_t checkedValue, uint32_t uncheckedValue);
    GenericPageRow* AddLabel(int column, int row, zemIdType* id, int columnSpan, uint32_t flags,
                             const wxString& suffix);
    GenericPageRow* AddLabelByName(int column, int row, const wxString& name, int columnSpan, uint32_t flags,
                                   const wxString& suffix);
    GenericPageRow* AddLabelByKey(int column, int row, uint32_t key, int columnSpan, uint32_t flags,
                                  const wxString& suffix);

    // Row settings: each returns the row (null in, null out). Mode 1 puts a
    // condition into the "all" list, mode 2 into the "any" list.
    GenericPageRow* DisableAlways(GenericPageRow* row);
    GenericPageRow* HideAlways(GenericPageRow* row);
    GenericPageRow* AddDisableCondition(GenericPageRow* row, zemIdType* id, double value, int mode, int comparison);
    GenericPageRow* AddDisableConditionByName(GenericPageRow* row, const wxString& name, double value, int mode,
                                              int comparison);
    GenericPageRow* AddDisableConditionByKey(GenericPageRow* row, uint32_t key, double value, int mode, int comparison);
    GenericPageRow* AddHideCondition(GenericPageRow* row, zemIdType* id, double value, int mode, int comparison);
    GenericPageRow* AddHideConditionByName(GenericPageRow* row, const wxString& name, double value, int mode,
                                           int comparison);
    GenericPageRow* AddHideConditionByKey(GenericPageRow* row, uint32_t key, double value, int mode, int comparison);
    GenericPageRow* AddEnableCondition(GenericPageRow* row, zemIdType* id, double value, int mode, int comparison);
    GenericPageRow* AddEnableConditionByName(GenericPageRow* row, const wxString& name, double value, int mode,
                                             int comparison);
    GenericPageRow* AddEnableConditionByKey(GenericPageRow* row, uint32_t key, double value, int mode, int comparison);
    GenericPageRow* AddShowCondition(GenericPageRow* row, zemIdType* id, double value, int mode, int comparison);
    GenericPageRow* AddShowConditionByName(GenericPageRow* row, const wxString& name, double value, int mode,
                                           int comparison);
    GenericPageRow* AddShowConditionByKey(GenericPageRow* row, uint32_t key, double value, int mode, int comparison);

    // The rows that depend on an id, its own rows first (cached per id).
    std::vector<GenericPageRow*> FindControls(zemIdType* id);
    // After the id's value changed: rebuilds the page for a rebuild id,
    // else refreshes the rows that depend on it.
    void RefreshControls(zemIdType* id);

    // Value access; a missing id gives 0 or "Unknown".
    double GetValue(zemIdType* id);
    double GetValueByName(const wxString& name) { return GetValue(FindIdByName(name)); }
    double GetValueByKey(uint32_t key) { return GetValue(FindIdByKey(key)); }
    wxString GetValueText(zemIdType* id);
    wxString GetValueTextByName(const wxString& name) { return GetValueText(FindIdByName(name)); }
    wxString GetValueTextByKey(uint32_t key) { return GetValueText(FindIdByKey(key)); }
    wxString GetLabelText(zemIdType* id);
    wxString GetLabelTextByName(const wxString& name) { return GetLabelText(FindIdByName(name)); }
    wxString GetLabelTextByKey(uint32_t key) { return GetLabelText(FindIdByKey(key)); }
    wxString GetUnitsText(zemIdType* id);
    wxString GetUnitsTextByName(const wxString& name) { return GetUnitsText(FindIdByName(name)); }
    wxString GetUnitsTextByKey(uint32_t key) { return GetUnitsText(FindIdByKey(key)); }
    void SetValue(zemIdType* id, double value);
    void SetValueByKey(uint32_t key, double value) { SetValue(FindIdByKey(key), value); }
    void SetValueByName(const wxString& name, double value) { SetValue(FindIdByName(name), value); }

    // Switches page `pageNumber` of this page's stream on or off in the
    // setup window; RefreshPageTree applies it.
    void SetPageState(int pageNumber, bool state);

    const std::vector<GenericPageRow*>& GetRows() const { return m_rows; }
    bool IsReady() const { return m_ready; }
    zemIdType* FindIdByName(const wxString& name);
    zemIdType* FindIdByKey(uint32_t key);

protected:
    // Ids whose change rebuilds the whole page; filled by BuildPage.
    std::vector<zemIdType*> m_rebuildIds;
    zemGenericTabCtrl* m_pCurrentTabCtrl = nullptr;

private:
    static bool IsMissing(const zemIdType* id);
    wxGridBagSizer* CurrentGrid() const;
    void EnsureColumns(wxGridBagSizer* grid, int column, int span);
    void Place(wxWindow* window, int column, int row, int rowSpan, int columnSpan, int flags, int border);
    GenericPageRow* NewRow(uint32_t flags, zemIdType* id);
    GenericPageRow* AddFieldRow(int column, int row, zemIdType* id, const wxString& label, const wxString& units,
                                uint32_t flags, bool text, double minimum, double maximum, const wxString& format);
    int PlaceLabel(GenericPageRow* row, int column, int gridRow, const wxString& label);
    wxString RowLabel(GenericPageRow* row, const wxString& label);
    GenericPageRow* AddCondition(GenericPageRow* row, zemIdType* id, double value, int mode, int comparison, int kind);
    void AddDependant(zemIdType* id, GenericPageRow* row);
    GenericPageRow* OwnRow(zemIdType* id);
    // Lays the page out again after `changed` windows took another size or
    // were shown or hidden.
    void LayoutAround(const std::vector<wxWindow*>& changed);
    bool RebuildIfNeeded(zemIdType* id);
    void DeleteRows();
    void Reveal(wxWindow* failing);
    bool IsPrintedRow(const GenericPageRow* row) const;
    GenericPageRow* EnclosingRow(wxWindow* start) const;
    static void LayoutChildren(wxWindow* window);
    static wxString UnitTextOf(zemIdType* id);

    bool m_ready = false;
    // The import's references: the own setup, or the source once attached.
    zemSetupData* m_sourceSetup = nullptr;
    int m_sourceInstance = 0;
    zemSetupData* m_ownSetup = nullptr;
    int m_ownInstance = 0;
    bool m_effectiveIsSource = false;
    wxWindow* m_currentContainer = nullptr;
    std::vector<wxWindow*> m_containerStack;
    std::unordered_map<zemIdType*, std::vector<GenericPageRow*>> m_rowCache;
    std::unordered_map<zemIdType*, std::unique_ptr<std::vector<GenericPageRow*>>> m_dependants;
    std::vector<GenericPageRow*> m_rows;
};

// One line of a generic page: up to three windows and the id its value
// control edits. Created by the builders and owned by the page.
class GenericPageRow : public zemRowConditions
{
public:
    GenericPageRow(zemGenericPage* page, zemFlowComputer* unit, uint32_t flags, zemIdType* id)
        : page(page), unit(unit), id(id), flags(flags)
    {
    }

    // Null rows count as disabled and hidden.
    static bool IsDisabled(const GenericPageRow* row) { return !row || row->zemRowConditions::IsDisabled(); }
    static bool IsHidden(const GenericPageRow* row) { return !row || row->zemRowConditions::IsHidden(); }
    // The value control's part that the page drives; null without one.
    zemGenericPage::GenericPageControl* GetControl() const;
    // Enables and shows the row's windows by its conditions; the windows
    // shown or hidden by it go into `shownOrHidden`.
    void ApplyConditions(std::vector<wxWindow*>* shownOrHidden = nullptr);

    zemGenericPage* page;
    zemFlowComputer* unit;
    zemIdType* id;
    uint32_t flags;
    wxWindow* firstWindow = nullptr;
    wxWindow* valueControl = nullptr;
    wxWindow* unitsWindow = nullptr;
    // For controls that are not windows of ours (the id chooser).
    std::unique_ptr<zemGenericPage::GenericPageControl> adapter;

private:
    mutable wxWindow* m_castWindow = nullptr;
    mutable zemGenericPage::GenericPageControl* m_control = nullptr;
};
