#pragma once

#include <vector>

#include "pages/zemPageSupport.h"
#include "pages/zemPrintedPage.h"

class zemImportNamedPart;
struct zemImportNamedRef;

// A page of named blocks that also import one by one (reports, languages):
// its import entry lists one part per block and takes a single part dropped
// on it as a new block.
class zemNamedPartsPage : public zemPrintedPage, public zemBlockImportPart
{
public:
    // Also takes a single part, dropped on the page while it lists none.
    bool IsSameAs(zemImportBlock* other) override;
    // A single part dropped with a window asks for the copy's options and is
    // chosen as a new part instead; the page stays without a source (false).
    bool AttachSource(zemImportBlock* dragged, wxWindow* window) override;
    // The page's entry and, below it, one part per block of the setup it
    // stands for.
    std::vector<zemImportBlock*> AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree) override;

protected:
    // A part of the page's kind; the caller owns it.
    virtual zemImportNamedPart* MakePart(const zemImportNamedRef& ref) const = 0;
    virtual wxString GetPartClassName() const = 0;
    // The indexes of the parts listed for the setup (which may be null).
    virtual std::vector<int> GetPartIndexes(zemSetupData* setup) const = 0;
    // Asks over `window` for the name (and options) of a copy of `from`;
    // false when the user gave none.
    virtual bool AskCopy(const zemImportNamedRef& from, wxWindow* window, zemImportNamedRef& copy) = 0;
};
