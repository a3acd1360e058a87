#pragma once

#include <memory>
#include <vector>

#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/generic/dragimgg.h>
#include <wx/odcombo.h>

class zemHtmlHelper;

// A check box whose label is HTML; the box is one of two 16 x 16 pictures of
// the host's resources. It sends wxEVT_CHECKBOX (the new value as its
// integer) after every change the user makes, never for SetValue or Command.
class zemHtmlCheckbox : public wxControl
{
public:
    static constexpr int BOX_SIZE = 16;
    static const char* const TICK_PICTURE;
    static const char* const STOP_PICTURE;

    zemHtmlCheckbox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0);
    ~zemHtmlCheckbox() override;

    bool GetValue() const { return m_value; }
    void SetValue(bool value);
    virtual void SetHtmlLabel(const wxString& label);
    zemHtmlHelper& GetLabelRenderer() { return *m_renderer; }

    bool Enable(bool enable = true) override;
    bool HasTransparentBackground() override { return true; }
    void Command(wxCommandEvent& event) override;

    // Where the box and the label go in a client area of this size.
    void GetPlacement(const wxSize& client, wxPoint* box, wxPoint* label, int* labelWidth);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void Toggle();

    bool m_value = false;
    std::unique_ptr<zemHtmlHelper> m_renderer;
};

// A read-only choice whose items are HTML, measured item by item and cached
// until an item, the list or the control's best width changes.
class zemHtmlComboBox : public wxOwnerDrawnComboBox
{
public:
    struct ItemSize
    {
        int layoutWidth = -1;
        int width = -1;
        int height = -1;
    };

    zemHtmlComboBox() = default;
    zemHtmlComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size,
                    int n, const wxString choices[], long style = 0, const wxValidator& validator = wxDefaultValidator,
                    const wxString& name = wxASCII_STR(wxComboBoxNameStr));
    zemHtmlComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos, const wxSize& size,
                    const wxArrayString& choices, long style = 0, const wxValidator& validator = wxDefaultValidator,
                    const wxString& name = wxASCII_STR(wxComboBoxNameStr));
    ~zemHtmlComboBox() override;

    bool Enable(bool enable = true) override;
    void SetString(unsigned int index, const wxString& text) override;
    const ItemSize* GetItemSize(unsigned int index) const
    {
        return index < m_sizes.size() ? m_sizes[index].get() : nullptr;
    }

    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;
    wxCoord OnMeasureItemWidth(size_t item) const override;

protected:
    wxSize DoGetBestSize() const override;
    int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                      wxClientDataType type) override;
    void DoClear() override;
    void DoDeleteOneItem(unsigned int index) override;

private:
    void Measure(size_t item, ItemSize& size) const;

    // Mutable: the base measures from const operations.
    mutable std::vector<std::unique_ptr<ItemSize>> m_sizes;
};

// The picture that follows the mouse while an entry of an id or status tree
// is dragged: the entry's text drawn as HTML.
class zemHtmlDragImage : public wxGenericDragImage
{
public:
    zemHtmlDragImage(const wxString& html, const wxCursor& cursor);
    ~zemHtmlDragImage() override;

    wxRect GetImageRect(const wxPoint& pos) const override;
    bool DoDrawImage(wxDC& dc, const wxPoint& pos) const override;
    bool RedrawImage(const wxPoint& oldPos, const wxPoint& newPos, bool eraseOld, bool drawNew) override;

private:
    void EnsureRenderer() const;

    wxString m_html;
    mutable std::unique_ptr<zemHtmlHelper> m_renderer;
};
