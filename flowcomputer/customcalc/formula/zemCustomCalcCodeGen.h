#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "customcalc/formula/zemCustomCalcTokenReader.h"

class zemCustomCalcSheet;
class zemCustomCalcTestMode;
class zemFlowComputer;
struct zemCustomCalcFunctionDef;

// The statement generator of a calculation sheet: the Lua statement of one
// compiled cell, with its invalid-value guards where the sheet checks for
// invalid values. It is a token reader of its own, reading a formula as
// the checker does, and copies no token it cannot place. A formula must
// have passed validation (and, for a sheet's program, the reference checks).
//
// The token loop writes the plain statement; with the check on it notes the
// pieces a temporary may take, and the guarded form is cut from the plain
// text, so both compute the same. A sheet's statements are made one after
// the other by the thousand: the generator's buffers keep their room from
// one to the next, and the state of a statement starts afresh with it.
class zemCustomCalcCodeGen : private zemCustomCalcTokenReader
{
public:
    // A call passes at most about 245 values in Lua 5.1 ("function or
    // expression too complex"): list calls with more go through a table,
    // which the interpreter unpacks onto a stack of at most 8000 values.
    static constexpr size_t LIST_CALL_DIRECT_VALUES = 200;

    // The test mode is told the ids and alarms the statements read (not
    // owned, may be null: then every one is at index 0).
    explicit zemCustomCalcCodeGen(zemCustomCalcTestMode* testMode);
    zemCustomCalcCodeGen(const zemCustomCalcCodeGen&) = delete;
    zemCustomCalcCodeGen& operator=(const zemCustomCalcCodeGen&) = delete;

    // Not owned: the dictionary ids, alarms and masks are looked up in.
    using zemCustomCalcTokenReader::SetUnit;

    // The statement of a compiled cell of the sheet (empty for Log Data and
    // RW-buffer cells), from a formula held anywhere (the cell's text, or
    // the sheet's record of a compiled entry), with the guards when the
    // sheet checks for invalid values; written into statement, whose room
    // it takes. The formula may be the statement's own text.
    void Generate(const zemCustomCalcCell& cell, const wxString& formula, const zemCustomCalcSheet& sheet,
                  wxString& statement);
    // The statement of a validated cell's text as the checker loads it: every
    // cell named alike, nothing told to the test mode.
    void GenerateForLoadCheck(const zemCustomCalcCell& cell, bool check, wxString& statement);
    // Whether the statement of a validated cell's text holds every token of
    // it; else the first it does not, in unread. Nothing is told to the test
    // mode.
    bool ReadsEveryToken(const zemCustomCalcCell& cell, wxString& unread);

    // A value call whose arguments the generator reads in its token loop,
    // as validation reads them: not one it reads whole, nor LOOKUP or
    // INTPOL, whose range it reads itself.
    static bool IsTokenLoopCall(const zemCustomCalcFunctionDef& def);
    // A Lua string literal whose run-time value is the text.
    static wxString LuaStringLiteral(const wxString& text);

private:
    // A piece of the plain statement that the guarded form may give a
    // temporary: an expression (a cell's value), a call, a call's argument,
    // one side of a comparison or the value SETIDVAL sets.
    struct Node
    {
        enum Kind : uint8_t
        {
            EXPRESSION,
            CALL,
            ARGUMENT,
            SIDE,
            VALUE
        };
        Kind kind = EXPRESSION;
        bool afterOperator = false; // a call that stands behind an operator
        bool hasOperator = false;   // an operator of the node's own expression
        // What a call's value is to the check: a list function's; one that
        // is the invalid value exactly when its only argument is; RND's,
        // drawn anew by every call; a check that gives one of its values as
        // it is, testing only some of them; any other.
        enum Role : uint8_t
        {
            OTHER,
            LIST,
            ONE_VALUE,
            RANDOM,
            CHOICE
        };
        Role role = OTHER;
        int parent = -1;  // the node it lies in, -1 for none
        int nesting = 0;  // calls, values: brackets open before theirs; sides: their own open ones
        size_t start = 0; // in the plain statement
        size_t end = 0;
        size_t head = 0; // SETIDVAL's value: where its call begins
    };
    // A cell named on its own, or a number that is the invalid value, at
    // its place in the plain statement, in the innermost piece holding it
    // (-1 for none).
    struct Cell
    {
        size_t at;
        wxString name;
        int node = -1;
        bool number = false;
    };
    // A cell or a piece in a piece, at its place in the plain statement.
    struct Item
    {
        bool node;
        size_t index;
        size_t at;
    };
    using Guard = std::vector<Item>;
    // Where a value an IF branch (or the statement) assigns begins or ends,
    // or where an output's temporaries go.
    struct Mark
    {
        size_t at;
        size_t root;
        bool end;
    };
    // What the guarded form is assembled from, per piece.
    struct Plan
    {
        std::vector<std::vector<Item>> items; // its cells and pieces, in text order
        std::vector<size_t> root;             // its outermost piece
        std::vector<bool> temporary;          // it takes a temporary
        std::vector<Guard> guards;            // what its own guard tests
        std::vector<wxString> names;          // its temporary's name
        std::vector<Mark> marks;              // the marks, in text order
        std::vector<int> host;                // the value whose temporaries these are
        std::vector<bool> draws;              // a piece with RND in it
        std::vector<size_t> marked;           // each mark's place in the statement cut
        std::vector<wxString> definitions;    // the temporaries each value defines
        wxString before;                      // the temporaries defined before the statement
        wxString statement;                   // the plain text, temporaries cut out
    };

    // One statement of the formula into out, whose former text goes.
    void Run(const zemCustomCalcCell& cell, const wxString& formula, bool check, wxString* into, wxString& out);
    void Start(const zemCustomCalcCell& cell, const wxString& formula, bool check, wxString* into);
    // The token loop: the plain statement, and the pieces for the guards.
    void ReadFormula();
    // The statement's end; its guarded form when the check is on.
    void Finish(wxString& out);

    // The token loop's steps.
    size_t At() const { return m_text.length() + m_pending.length(); }
    void Flush()
    {
        m_text += m_pending;
        m_pending.clear();
    }
    // Pieces are noted only for the guarded form.
    void Open(Node::Kind kind, int nestingAt = 0);
    void Close();
    // The innermost open piece, if it is of the kind.
    Node* Innermost(Node::Kind kind);
    int Innermost() const { return m_open.empty() ? -1 : m_open.back(); }
    // A number that is the invalid value, however written, is an operand
    // the guards test.
    void NoteInvalidNumber(const wxString& number);
    // The first token the generator met but could not place; it is not copied.
    void NoteUnreadToken(const wxString& token);
    // The next token into m_token, whose storage every token reuses: as
    // validation read it. A condition is read in terms where a comparison
    // may follow, behind a value outside the calls of the condition.
    void Next(bool terms);
    // The next token of the formula, for the generators that read a call's
    // arguments themselves.
    wxString ReadNext() { return ReadToken(*m_formula, m_position); }
    wxString Peek();
    // The brackets around each clause of the condition behind IF, read ahead
    // as validation groups them.
    void ScanConditionGroups();
    // From a function's name through its call's closing bracket.
    void SkipCall(int& scan);
    void Number();
    void Reference(bool single);
    void Cells(const zemCustomCalcRange& r, bool single);
    // An operator of the innermost open piece's own expression.
    void NoteOperator();
    void AndOr();
    void BeginIf();
    void Then(bool comparisonAllowed);
    void Else();
    void Quote();
    void OpeningBracket();
    void ClosingBracket();
    void Separator();
    void FunctionWithValue(const wxString& name);
    void FunctionWithoutValue(const wxString& name);
    // A call whose arguments pass through the token loop: its head goes
    // into the text behind this, then its first argument opens. tight: its
    // separators, and those of calls inside it, are written without a blank
    // (the stored form of these calls' arguments).
    void BeginCall(Node::Role role, bool tight);
    void FinishRangeCall();
    void Comparison(const wxString& token, bool comparisonAllowed);
    // A side of a comparison opens at its first token and ends where its
    // clause or comparison does.
    void OpenSide();
    void CloseSide();

    // Per-function generators: called with the position behind the name.
    wxString GenerateIdValue();
    wxString GenerateAlarmState();
    wxString GenerateColumnIndex();
    // LOOKUP and INTPOL: the range (and label) behind the value argument and
    // its comma, through the closing ")"; the value passes through the
    // token loop as every value a formula computes does.
    wxString GenerateLookupRange(bool label);
    // SETALARM's head, through the comma before its value; false with "0 "
    // for a quoted mask without its end.
    bool GenerateSetAlarmCall(wxString& head);
    wxString GenerateDebugCellCall();
    // A column label's number (1e38 for none).
    static wxString ColumnNumberText(const wxString& label);
    // The cc_tab name of the cell at a position ("cc_tab[n]").
    wxString CellTarget(int row, int column) const;
    void AppendCellTarget(wxString& out, int row, int column) const;
    uint32_t ReadMask(uint16_t idNumber, uint16_t element, bool& unterminated);
    void ResolveId(const wxString& name, uint16_t& idNumber, uint16_t& element);
    // "(", the alarm id, ",", the mask; false for a quoted mask without its end.
    bool ReadAlarm(uint16_t& idNumber, uint16_t& element, uint32_t& mask);
    // Skips to the ")" that ends the call (or a "," at the call's level);
    // returns that token, empty at the end of the text.
    wxString SkipToCallEnd(bool stopAtComma);

    // The guarded form, from the pieces of the plain statement, in steps.
    void Assemble(wxString& out);
    // A value alone, or cells and numbers joined by operators.
    void AssembleWholeValue(wxString& out);
    void SortItems();
    void PlanGuards();
    void NameTemporaries();
    void MarkValues();
    void CutTemporaries();
    void JoinValues(wxString& out);
    // The guard planning's rules, per piece.
    bool CellsGuardCall(size_t c) const;
    const Item* SingleCell(size_t argument) const;
    bool CallGuarded(size_t c) const;
    void GuardOperands(size_t x, Guard& guard);
    void GuardSingle(size_t x, Guard& guard, bool guardable, bool whole);
    void GuardCall(size_t c, Guard& guard);
    std::vector<wxString> GuardText(const Guard& guard) const;

    zemCustomCalcTestMode* const m_testMode;
    // Of one statement: where its cells are looked up (null for the load
    // check), whether the test mode is told ids and alarms.
    const zemCustomCalcSheet* m_sheet = nullptr;
    bool m_emulate = false;
    bool m_loadCheck = false;
    wxString m_unread;
    bool m_unreadSeen = false;

    // The statement's reading: the formula, the position and the token loop's state.
    const wxString* m_formula = nullptr;
    int m_position = 0;
    bool m_check = false;
    uint32_t m_allowed = 0;
    bool m_afterOperator = false; // the token before was an operator
    bool m_afterOperand = false;  // the token before ended an operand
    bool m_first = true;
    bool m_ifSeen = false, m_elseSeen = false, m_inCondition = false;
    size_t m_clauseIndex = 0;
    int m_openedInClause = 0;
    int m_nesting = 0;         // brackets open in the text written
    bool m_valueEnded = false; // a range call's generator read its ")"
    int m_side = -1;           // the open side of a comparison

    // The buffers, kept from one statement to the next.
    wxString m_token;
    wxString m_self;
    wxString m_pending;
    wxString m_text; // the statement so far, m_pending behind it
    wxString m_scratch;
    std::vector<Node> m_nodes;
    std::vector<Cell> m_cells;
    std::vector<int> m_groups;                      // brackets around each clause of a condition
    std::vector<int> m_tableCloses;                 // nesting at which a table call closes
    std::vector<int> m_calls;                       // nesting at which a call of the token loop closes
    std::vector<int> m_tightCalls;                  // nesting at which a call written tight closes
    std::vector<std::pair<int, bool>> m_rangeCalls; // LOOKUP, INTPOL: nesting, takes a label
    std::vector<int> m_open;                        // the pieces open at this point, innermost last
    Plan m_plan;
};
