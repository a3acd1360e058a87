#pragma once

#include "common/threads/zemProgressThread.h"

class zemCustomCalcBlock;
class zemFlowComputer;

// Generates a calculation sheet's program again (a sheet read from a file of
// another firmware version) on a worker: the block's cells go into an
// off-screen sheet, are validated and compiled, and the program replaces the
// block's script, with the id and alarm lists and the covered cells it was
// made from. Validation errors are reported one per cell; the program is
// stored whatever they were, unless it does not load in the interpreter, when
// the block keeps its script and lists. No window is made or touched.
//
// The creator sets the unit and block, runs the thread under the progress
// window and deletes it afterwards, whatever the run did.
class zemCompileScriptThread : public zemProgressThread
{
public:
    zemCompileScriptThread() = default;

    // Neither is owned.
    void SetUnit(zemFlowComputer* unit) { m_unit = unit; }
    void SetBlock(zemCustomCalcBlock* block) { m_block = block; }

    // True when the run was neither cancelled nor failed.
    bool GetResult() const { return m_result; }
    // True once the run has built a program for the block: false when the
    // host could not start the thread.
    bool HasRun() const { return m_ran; }
    // True when the run stored its program: it loads in the interpreter.
    bool HasStored() const { return m_stored; }

protected:
    ExitCode Work() override;

private:
    zemFlowComputer* m_unit = nullptr;
    zemCustomCalcBlock* m_block = nullptr;
    bool m_result = false;
    bool m_ran = false;
    bool m_stored = false;
};
