#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <wx/string.h>

#include "common/threads/zemProgressThread.h"

class zemCustomCalcEngine;
class zemCustomCalcSheet;
class zemCustomCalcSheetNames;

// The two checks the sheet page runs over the sheet it shows.
// VALIDATE (the page's Validate): the error list emptied and every emulated
// id unused, both checks, the cells compiled whatever the checks found and,
// when they passed, the program built and loaded.
// STORE (before the sheet is written back): stops at the first check that
// fails, else compiles and builds the program the block keeps, its lists
// holding exactly the ids and alarms it reads, and loads it.
// Linking the blocks to the emulated logs and buffers, which VALIDATE does
// first, is the caller's: it may need the emulation clock and a message box.
enum class zemCustomCalcCheckKind
{
    VALIDATE,
    STORE,
};

struct zemCustomCalcCheckOutcome
{
    bool cellsPassed = false;
    bool referencesPassed = false;
    // The cells were compiled (STORE: only after both checks passed).
    bool compiled = false;
    // The program was built and loads (only after both checks passed).
    bool programLoads = false;
    // STORE: the program the block takes.
    wxString program;
    // The stop said so: the engine and sheet are half-way, to be thrown away.
    bool stopped = false;

    bool Passed() const { return cellsPassed && referencesPassed && programLoads; }
};

// What a check tells while it runs: the page's status row shows it, a
// worker's progress window the step.
class zemCustomCalcCheckSteps
{
public:
    virtual ~zemCustomCalcCheckSteps() = default;
    // A step begins ("Compiling LUA script...").
    virtual void OnStep(const wxString&) {}
    // A check found errors, now in the engine's list (VALIDATE goes on).
    virtual void OnCheckFailed() {}
    // The cells are compiled: the errors listed are those of the checks.
    virtual void OnCompiled() {}
};

// Runs the check over the used cells of the engine's sheet (its view set).
// `stop` is asked at every progress step and while the program loads; once
// it says stop, the outcome says so.
zemCustomCalcCheckOutcome zemCustomCalcCheckSheet(zemCustomCalcCheckKind kind, zemCustomCalcEngine& engine,
                                                  zemCustomCalcCheckSteps& steps,
                                                  const std::function<bool()>& stop = {});

// What a check of the sheet costs: a unit for each used cell and for every
// 16 characters of their texts. Either check of the sheets of
// BM_CustomCalcSheetStore takes 3 to 4 us a unit in a Release build.
size_t zemCustomCalcCheckWork(const zemCustomCalcSheet& sheet);
// From this much work (about 0.2 s) the sheet page checks on a worker under
// the progress window with its Abort; below it, where the window would only
// flash, on the window's thread.
constexpr size_t ZEM_CUSTOMCALC_CHECK_WORKER_WORK = 60000;

// A check on a worker, over an engine of copies made when the thread is
// made, on the window's thread: the sheet (but its undo history), what its
// test mode's checks read and write, its checker's settings and the names
// of the page's sheets. Nothing the thread reads belongs to a window; the unit's
// ids and setup blocks are only read. The copies go with the thread unless
// the run ended neither cancelled nor failed: then the sheet and engine
// they came from take the results (GiveResults), as if the check had run
// on them.
//
// The creator runs it under the progress window and deletes it afterwards.
class zemCustomCalcCheckThread : public zemProgressThread
{
public:
    zemCustomCalcCheckThread(zemCustomCalcCheckKind kind, const zemCustomCalcEngine& engine,
                             const zemCustomCalcSheetNames* sheetNames, int32_t currentSheet);
    ~zemCustomCalcCheckThread() override;

    // The copies, for what the caller does to them on the window's thread
    // before the run (VALIDATE's links).
    zemCustomCalcEngine& GetEngine();

    // The run began: false when the host could not start the thread.
    bool HasRun() const { return m_ran; }
    // The check ran to its end: neither stopped nor failed.
    bool HasChecked() const { return m_checked; }
    const zemCustomCalcCheckOutcome& GetOutcome() const { return m_outcome; }
    zemCustomCalcCheckOutcome& GetOutcome() { return m_outcome; }
    // Once checked and not cancelled: the checked records and blocks go into
    // the engine's sheet, the compiled list, errors and emulated lists into
    // its test mode. False, with nothing changed, when that is not so or the
    // sheet does not hold the records copied.
    bool GiveResults(zemCustomCalcEngine& engine);

protected:
    ExitCode Work() override;

private:
    struct Copy;
    std::unique_ptr<Copy> m_copy;
    zemCustomCalcCheckKind m_kind;
    zemCustomCalcCheckOutcome m_outcome;
    bool m_ran = false;
    bool m_checked = false;
};
