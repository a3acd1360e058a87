/*
 * Keeps held cell positions right while their sheet changes. During a write, CellsMoved shifts a
 * place or marks it gone; when Tell reports the finished write, the place turns those marks into
 * at most one notice. Listener and list point at each other, and whichever goes first clears the
 * other's pointer.
 */
#include "customcalc/zemCustomCalcPlaces.h"

#include <algorithm>
#include <utility>

#include "customcalc/zemCustomCalcSheet.h"

zemCustomCalcSheetListener::~zemCustomCalcSheetListener()
{
    Listen(nullptr);
}

void zemCustomCalcSheetListener::Listen(zemCustomCalcSheet* sheet)
{
    if (sheet == m_sheet)
        return;
    if (m_sheet)
        m_sheet->Places().Remove(this);
    m_sheet = sheet;
    if (m_sheet)
        m_sheet->Places().Add(this);
}

void zemCustomCalcPlace::Hold(zemCustomCalcSheet& sheet, int row, int column)
{
    Listen(&sheet);
    m_held = true;
    m_row = row;
    m_column = column;
    m_moved = m_gone = false;
}

void zemCustomCalcPlace::Release()
{
    Listen(nullptr);
    m_held = false;
    m_moved = m_gone = false;
}

// Each call starts from the position the last one left: row 5 becomes 6 after a row is inserted
// above, then 7 after another, with one move to report. Once the cell is gone its old position is
// mapped no further.
void zemCustomCalcPlace::CellsMoved(const std::function<bool(int& row, int& column)>& where)
{
    if (!m_held || m_gone)
        return;
    int row = m_row, column = m_column;
    if (!where(row, column))
    {
        m_gone = true;
        return;
    }
    if (row != m_row || column != m_column)
    {
        m_row = row;
        m_column = column;
        m_moved = true;
    }
}

void zemCustomCalcPlace::SheetWritten(const zemCustomCalcSheetWrite& write)
{
    if (!m_held)
        return;
    const bool gone = m_gone || write.Reloaded();
    // Cleared even when quiet, or the holder's own move would be reported after the next write.
    const bool moved = std::exchange(m_moved, false);
    const bool rewritten = !gone && write.Wrote(m_row, m_column);
    // Let go before the notice, so the holder may call Hold again from inside it.
    if (gone)
        Release();
    if (m_quiet || !m_notice)
        return;
    // The notice may end the holder, and this place with it.
    const Notice notice = m_notice;
    if (gone)
        notice(Change::GONE);
    else if (moved)
        notice(Change::MOVED);
    else if (rewritten)
        notice(Change::REWRITTEN);
}

zemCustomCalcPlaces::~zemCustomCalcPlaces()
{
    for (zemCustomCalcSheetListener* listener : m_listeners)
        listener->m_sheet = nullptr;
}

void zemCustomCalcPlaces::Add(zemCustomCalcSheetListener* listener)
{
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void zemCustomCalcPlaces::Remove(zemCustomCalcSheetListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void zemCustomCalcPlaces::CellsMoved(const std::function<bool(int& row, int& column)>& where)
{
    // This walks the live list, so an override must not start or stop listening here.
    for (zemCustomCalcSheetListener* listener : m_listeners)
        listener->CellsMoved(where);
}

void zemCustomCalcPlaces::Tell(const zemCustomCalcSheetWrite& write)
{
    // A notice can add or remove listeners, so the loop runs over a copy; one added meanwhile
    // first hears of the next write.
    const std::vector<zemCustomCalcSheetListener*> listeners = m_listeners;
    for (zemCustomCalcSheetListener* listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->SheetWritten(write);
}
