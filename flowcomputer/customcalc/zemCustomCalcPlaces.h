#pragma once

#include <functional>
#include <vector>

class zemCustomCalcSheet;

// What one finished write of a sheet did, as the holders of places on the
// sheet see it.
class zemCustomCalcSheetWrite
{
public:
    virtual ~zemCustomCalcSheetWrite() = default;
    // Whether the write put, emptied, moved or reformatted a cell at the
    // position, as the sheet stands now.
    virtual bool Wrote(int row, int column) const = 0;
    // The sheet was emptied to be loaded anew: no place on it is left.
    virtual bool Reloaded() const { return false; }
};

// What a window, dialog or page keeps of a sheet across a return to the
// event loop (the equation helper's cell, the formula box's cell, the
// emulation window's lists): told once after every write of the sheet,
// whatever the road, by the sheet's one write path. It stops listening
// when it goes, or when the sheet goes first.
class zemCustomCalcSheetListener
{
public:
    zemCustomCalcSheetListener() = default;
    zemCustomCalcSheetListener(const zemCustomCalcSheetListener&) = delete;
    zemCustomCalcSheetListener& operator=(const zemCustomCalcSheetListener&) = delete;
    virtual ~zemCustomCalcSheetListener();

    // Listens to the sheet (null: to none).
    void Listen(zemCustomCalcSheet* sheet);
    zemCustomCalcSheet* GetListenedSheet() const { return m_sheet; }

    virtual void SheetWritten(const zemCustomCalcSheetWrite& write) = 0;
    // Cells changed place (rows or columns inserted or deleted, a move):
    // `where` takes a position the sheet had before to where its cell now
    // stands, false when its row or column was deleted. Told before the
    // write's end, as the road that moves them sees it.
    virtual void CellsMoved(const std::function<bool(int& row, int& column)>&) {}

private:
    friend class zemCustomCalcPlaces;
    zemCustomCalcSheet* m_sheet = nullptr;
};

// A cell's place held across events: it moves with its cell as a
// persistent model index follows its rows, and is gone when the cell's row
// or column is deleted or the sheet is loaded anew. The holder is told once
// a write is done: its cell moved, was rewritten (by another road), or is
// gone (then the place is let go).
class zemCustomCalcPlace : public zemCustomCalcSheetListener
{
public:
    enum class Change
    {
        MOVED,
        REWRITTEN,
        GONE,
    };
    using Notice = std::function<void(Change)>;

    explicit zemCustomCalcPlace(Notice notice = {}) : m_notice(std::move(notice)) {}
    void SetNotice(Notice notice) { m_notice = std::move(notice); }

    void Hold(zemCustomCalcSheet& sheet, int row, int column);
    // Lets go without a word.
    void Release();
    bool IsHeld() const { return m_held; }
    int GetRow() const { return m_row; }
    int GetColumn() const { return m_column; }
    // While set (the holder's own write) the place follows what is written
    // but its holder is not told.
    void SetQuiet(bool quiet) { m_quiet = quiet; }

    void SheetWritten(const zemCustomCalcSheetWrite& write) override;
    void CellsMoved(const std::function<bool(int& row, int& column)>& where) override;

private:
    Notice m_notice;
    bool m_held = false;
    bool m_quiet = false;
    int m_row = 0;
    int m_column = 0;
    // Since the last write ended.
    bool m_moved = false;
    bool m_gone = false;
};

// The listeners of one sheet, which its write path tells.
class zemCustomCalcPlaces
{
public:
    zemCustomCalcPlaces() = default;
    zemCustomCalcPlaces(const zemCustomCalcPlaces&) = delete;
    zemCustomCalcPlaces& operator=(const zemCustomCalcPlaces&) = delete;
    // Every listener left stops listening.
    ~zemCustomCalcPlaces();

    bool Empty() const { return m_listeners.empty(); }
    void CellsMoved(const std::function<bool(int& row, int& column)>& where);
    // Each listener once, in the order they came; one that stops listening
    // meanwhile is not told.
    void Tell(const zemCustomCalcSheetWrite& write);

private:
    friend class zemCustomCalcSheetListener;
    void Add(zemCustomCalcSheetListener* listener);
    void Remove(zemCustomCalcSheetListener* listener);

    std::vector<zemCustomCalcSheetListener*> m_listeners;
};
