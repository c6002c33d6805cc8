#include "instruments/IntegerTerm.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <string_view>

ETermError::ETermError(const std::string& message, int32_t pos, int32_t len)
    : std::runtime_error(message), Pos(pos), Len(len)
{
}

ETermError::ETermError(const std::string& message)
    : std::runtime_error(message)
{
}

namespace {

// In the order the text is searched for them: the weakest binding first.
enum class TOperator : uint8_t { Add, Sub, Mul, Div, Shr, Shl, And, Or, Xor };
constexpr size_t OperatorCount = 9;
constexpr std::array<std::string_view, OperatorCount> OperatorTexts = {"+", "-", "*", "/", ">>", "<<", "&", "|", "~"};

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int HexDigitValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    const char folded = FoldCase(c);
    return folded >= 'a' && folded <= 'f' ? folded - 'a' + 10 : -1;
}

// Positions are reported in characters, so UTF-8 continuation bytes do not count.
int32_t CharCount(std::string_view text)
{
    return static_cast<int32_t>(std::count_if(text.begin(), text.end(),
        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// ErrorPos is a 32-bit value; longer texts could not report their positions.
void CheckLength(const std::string& term)
{
    if (term.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw ETermError("Der Berechnungs Term ist zu lang.");
}

ETermError SyntaxError(std::string_view term, size_t begin, size_t length, const std::string& message)
{
    return ETermError(message, CharCount(term.substr(0, begin)) + 1, CharCount(term.substr(begin, length)));
}

ETermError EmptyOperand() { return ETermError("Leerer Operand im Berechnungs Term."); }

// Raising is kept out of line so that the arithmetic stays small enough to inline.
[[noreturn]] void FailDivision(int32_t right)
{
    throw ETermError(right == 0 ? "Division durch Null." : "Überlauf bei der Division.");
}

[[noreturn]] void FailUnknownVariable(std::string_view term, size_t begin, size_t end)
{
    const std::string_view name = term.substr(begin, end - begin);
    throw SyntaxError(term, begin, name.size(), "Syntax Fehler, Variable \"" + std::string(name) + "\" unbekannt.");
}

inline int32_t Combine(TOperator op, int32_t left, int32_t right)
{
    // Unsigned arithmetic wraps modulo 2^32 instead of overflowing.
    const uint32_t a = static_cast<uint32_t>(left);
    const uint32_t b = static_cast<uint32_t>(right);
    switch (op) {
    case TOperator::Add: return static_cast<int32_t>(a + b);
    case TOperator::Sub: return static_cast<int32_t>(a - b);
    case TOperator::Mul: return static_cast<int32_t>(a * b);
    case TOperator::Div:
        if (right == 0 || (left == std::numeric_limits<int32_t>::min() && right == -1))
            FailDivision(right);
        return left / right;
    case TOperator::Shr: return static_cast<int32_t>(a >> (b & 31));
    case TOperator::Shl: return static_cast<int32_t>(a << (b & 31));
    case TOperator::And: return static_cast<int32_t>(a & b);
    case TOperator::Or: return static_cast<int32_t>(a | b);
    case TOperator::Xor: return static_cast<int32_t>(a ^ b);
    }
    return 0;
}

inline bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

// The name is looked up anew on every read, since the list may differ from call to call.
inline int32_t ReadVariable(std::string_view term, size_t begin, size_t end, const std::vector<TTermVariable>& variables)
{
    const std::string_view name(term.data() + begin, end - begin);
    for (const TTermVariable& variable : variables)
        if (SameName(variable.Name, name))
            return variable.Value;
    FailUnknownVariable(term, begin, end);
}

std::optional<int32_t> ParseNumber(std::string_view text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint64_t value = 0;
        for (const char c : text.substr(2)) {
            const int digit = HexDigitValue(c);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<uint64_t>(digit);
            if (value > std::numeric_limits<uint32_t>::max())
                return std::nullopt;
        }
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    int64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max())
            return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// Outcome of searching a piece for the operator that splits it.
struct TSplit
{
    enum TKind { None, Found, UnmatchedClose, Unclosed } Kind = None;
    TOperator Op = TOperator::Add;
    size_t Pos = 0; // of the operator, or of the offending parenthesis
};

// Searches the way the term is defined: one scan per operator, weakest first,
// for its leftmost occurrence outside parentheses.
class TScanningSearch
{
public:
    explicit TScanningSearch(std::string_view term) : Term(term) {}

    TSplit Find(size_t begin, size_t end) const
    {
        for (size_t op = 0; op < OperatorCount; ++op) {
            TSplit split = FindTopLevel(begin, end, OperatorTexts[op]);
            if (split.Kind != TSplit::None) {
                split.Op = static_cast<TOperator>(op);
                return split;
            }
        }
        return {};
    }

private:
    TSplit FindTopLevel(size_t begin, size_t end, std::string_view op) const
    {
        int64_t depth = 0;
        size_t lastOpen = begin;
        for (size_t i = begin; i < end; ++i) {
            if (Term[i] == '(') {
                if (depth == 0)
                    lastOpen = i;
                ++depth;
            } else if (Term[i] == ')' && --depth < 0) {
                return {TSplit::UnmatchedClose, TOperator::Add, i};
            }
            if (depth == 0 && Term.substr(i, end - i).starts_with(op))
                return {TSplit::Found, TOperator::Add, i};
        }
        if (depth > 0)
            return {TSplit::Unclosed, TOperator::Add, lastOpen};
        return {};
    }

    std::string_view Term;
};

// Gives the same answers as TScanningSearch with a few binary searches per
// piece, so that analysing a long term does not take quadratic time.
// Every operator and parenthesis is indexed by the nesting depth in front of it.
class TIndexedSearch
{
public:
    explicit TIndexedSearch(std::string_view term) : Depth(term.size() + 1)
    {
        int32_t depth = 0;
        for (size_t i = 0; i < term.size(); ++i) {
            Depth[i] = depth;
            const int mark = MarkAt(term, i);
            if (mark >= 0)
                Marks[static_cast<size_t>(mark)].push_back(Key(depth, i));
            if (mark == Open)
                ++depth;
            else if (mark == Close)
                --depth;
        }
        Depth[term.size()] = depth;
        for (std::vector<uint64_t>& positions : Marks)
            std::sort(positions.begin(), positions.end());
    }

    TSplit Find(size_t begin, size_t end) const
    {
        // Only the first scan, for "+", can meet a parenthesis error: when it
        // passes the whole piece unharmed, the parentheses are balanced.
        const int32_t depth = Depth[begin];
        const std::optional<size_t> close = First(Close, depth, begin, end);
        if (const std::optional<size_t> plus = First(0, depth, begin, close.value_or(end)))
            return {TSplit::Found, TOperator::Add, *plus};
        if (close)
            return {TSplit::UnmatchedClose, TOperator::Add, *close};
        if (Depth[end] != depth)
            return {TSplit::Unclosed, TOperator::Add, LastOpenBefore(depth, end)};
        for (size_t op = 1; op < OperatorCount; ++op) {
            const std::optional<size_t> at = First(static_cast<int>(op), depth, begin, end);
            if (at && *at + OperatorTexts[op].size() <= end)
                return {TSplit::Found, static_cast<TOperator>(op), *at};
        }
        return {};
    }

private:
    // Marks 0 to 8 are the operators, in search order.
    enum { Open = OperatorCount, Close, MarkCount };

    static int MarkAt(std::string_view term, size_t i)
    {
        if (term[i] == '(')
            return Open;
        if (term[i] == ')')
            return Close;
        for (size_t op = 0; op < OperatorCount; ++op)
            if (term[i] == OperatorTexts[op][0] && term.substr(i).starts_with(OperatorTexts[op]))
                return static_cast<int>(op);
        return -1;
    }

    // Orders by depth, then by position.
    static uint64_t Key(int32_t depth, size_t pos)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(depth) ^ 0x80000000u) << 32) | pos;
    }

    std::optional<size_t> First(int mark, int32_t depth, size_t from, size_t to) const
    {
        const std::vector<uint64_t>& positions = Marks[static_cast<size_t>(mark)];
        const auto it = std::lower_bound(positions.begin(), positions.end(), Key(depth, from));
        if (it == positions.end() || *it >= Key(depth, to))
            return std::nullopt;
        return static_cast<size_t>(*it & 0xFFFFFFFFu);
    }

    // Only asked for a piece that never falls below its starting depth and
    // ends deeper: its last "(" at that depth is there and is never closed.
    size_t LastOpenBefore(int32_t depth, size_t to) const
    {
        const std::vector<uint64_t>& positions = Marks[Open];
        const auto it = std::lower_bound(positions.begin(), positions.end(), Key(depth, to));
        return static_cast<size_t>(*std::prev(it) & 0xFFFFFFFFu);
    }

    std::vector<int32_t> Depth; // in front of each byte, and at the end
    std::array<std::vector<uint64_t>, MarkCount> Marks;
};

// What one piece of the term is; its parts are byte ranges of the whole term.
struct TPieceForm
{
    enum TKind { Operation, Group, Variable, Number } Kind = Number;
    size_t Begin = 0; // Operation: the piece; Group: its inside; Variable: the name
    size_t End = 0;
    TOperator Op = TOperator::Add;
    size_t OpPos = 0;
    int32_t Value = 0;

    size_t RightBegin() const { return OpPos + OperatorTexts[static_cast<size_t>(Op)].size(); }
};

// Classifies the piece [begin, end), throwing the errors that its text alone decides.
template <class TSearch>
TPieceForm AnalysePiece(std::string_view term, size_t begin, size_t end, const TSearch& search)
{
    while (begin < end && IsBlank(term[begin]))
        ++begin;
    while (end > begin && IsBlank(term[end - 1]))
        --end;

    TPieceForm form;
    const TSplit split = search.Find(begin, end);
    switch (split.Kind) {
    case TSplit::Found:
        form.Kind = TPieceForm::Operation;
        form.Begin = begin;
        form.End = end;
        form.Op = split.Op;
        form.OpPos = split.Pos;
        return form;
    case TSplit::UnmatchedClose:
        throw SyntaxError(term, split.Pos, 1, "Klammer nicht geöffnet.");
    case TSplit::Unclosed:
        throw SyntaxError(term, split.Pos, 1, "Öffnende Klammer gefunden, die nicht geschlossen wird.");
    case TSplit::None:
        break;
    }

    if (begin == end)
        throw EmptyOperand();
    const char first = term[begin];
    if (first == '(' && term[end - 1] == ')') {
        form.Kind = TPieceForm::Group;
        form.Begin = begin + 1;
        form.End = end - 1;
    } else if (IsNameStart(first)) {
        // Whatever follows the name within the piece is not looked at.
        form.Kind = TPieceForm::Variable;
        form.Begin = begin;
        form.End = begin + 1;
        while (form.End < end && IsNameChar(term[form.End]))
            ++form.End;
    } else if (IsDigit(first)) {
        const std::optional<int32_t> value = ParseNumber(term.substr(begin, end - begin));
        if (!value)
            throw SyntaxError(term, begin, end - begin,
                "Syntax Fehler, \"" + std::string(term.substr(begin, end - begin)) + "\" ist keine gültige Zahl.");
        form.Value = *value;
    }
    // Any other first character, such as "$", makes the piece worth 0.
    return form;
}

int32_t WalkPiece(std::string_view term, size_t begin, size_t end, const TScanningSearch& search,
    const std::vector<TTermVariable>& variables)
{
    const TPieceForm form = AnalysePiece(term, begin, end, search);
    switch (form.Kind) {
    case TPieceForm::Operation: {
        const int32_t left = WalkPiece(term, form.Begin, form.OpPos, search, variables);
        const int32_t right = WalkPiece(term, form.RightBegin(), form.End, search, variables);
        return Combine(form.Op, left, right);
    }
    case TPieceForm::Group:
        return WalkPiece(term, form.Begin, form.End, search, variables);
    case TPieceForm::Variable:
        return ReadVariable(term, form.Begin, form.End, variables);
    case TPieceForm::Number:
        break;
    }
    return form.Value;
}

} // namespace

// The term as a stack program in evaluation order: left operand, right operand,
// operator. A part whose text is faulty ends the program with its error, since
// evaluation stops there; everything after it is never reached.
struct TIntTerm::TProgram
{
    // Where a step takes its operand from. An operator whose right operand is a
    // number or a variable reads it itself, which saves a step per operator.
    enum class TSource : uint8_t { Number, Variable, Stack };
    static constexpr uint8_t Push = OperatorCount; // in place of an operator

    struct TStep
    {
        uint8_t Op; // a TOperator applied to the topmost value and the operand, or Push
        TSource Source;
        int32_t Value; // the number, or where the variable's name begins in the term
        uint32_t NameLength;
    };

    std::vector<TStep> Steps;
    std::optional<ETermError> Failure;
    std::vector<int32_t> Stack;

    explicit TProgram(std::string_view term);
    int32_t Run(std::string_view term, const std::vector<TTermVariable>& variables);

private:
    void AddOperator(TOperator op);
};

TIntTerm::TProgram::TProgram(std::string_view term)
{
    const TIndexedSearch search(term);
    // An explicit work list instead of recursion: the nesting depth is unbounded.
    struct TWork
    {
        size_t Begin;
        size_t End;
        int Op; // negative: analyse the piece; otherwise: add this operator
    };
    std::vector<TWork> work{{0, term.size(), -1}};
    size_t depth = 0;
    size_t maxDepth = 1;
    while (!work.empty()) {
        const TWork item = work.back();
        work.pop_back();
        if (item.Op >= 0) {
            AddOperator(static_cast<TOperator>(item.Op));
            --depth;
            continue;
        }
        TPieceForm form;
        try {
            form = AnalysePiece(term, item.Begin, item.End, search);
        } catch (const ETermError& error) {
            Failure = error;
            break;
        }
        switch (form.Kind) {
        case TPieceForm::Operation:
            work.push_back({0, 0, static_cast<int>(form.Op)});
            work.push_back({form.RightBegin(), form.End, -1});
            work.push_back({form.Begin, form.OpPos, -1});
            continue;
        case TPieceForm::Group:
            work.push_back({form.Begin, form.End, -1});
            continue;
        case TPieceForm::Variable:
            Steps.push_back({Push, TSource::Variable, static_cast<int32_t>(form.Begin),
                static_cast<uint32_t>(form.End - form.Begin)});
            break;
        case TPieceForm::Number:
            Steps.push_back({Push, TSource::Number, form.Value, 0});
            break;
        }
        maxDepth = std::max(maxDepth, ++depth);
    }
    Stack.resize(maxDepth);
}

void TIntTerm::TProgram::AddOperator(TOperator op)
{
    // The step just before an operator is the end of its right operand; a lone
    // push there is the whole right operand and can be merged into the operator.
    TStep& last = Steps.back();
    if (last.Op == Push && last.Source != TSource::Stack)
        last.Op = static_cast<uint8_t>(op);
    else
        Steps.push_back({static_cast<uint8_t>(op), TSource::Stack, 0, 0});
}

int32_t TIntTerm::TProgram::Run(std::string_view term, const std::vector<TTermVariable>& variables)
{
    int32_t* top = Stack.data(); // one past the topmost value
    for (const TStep& step : Steps) {
        int32_t operand = 0;
        switch (step.Source) {
        case TSource::Number:
            operand = step.Value;
            break;
        case TSource::Variable: {
            const size_t begin = static_cast<size_t>(step.Value);
            operand = ReadVariable(term, begin, begin + step.NameLength, variables);
            break;
        }
        case TSource::Stack:
            operand = *--top;
            break;
        }
        if (step.Op == Push)
            *top++ = operand;
        else
            top[-1] = Combine(static_cast<TOperator>(step.Op), top[-1], operand);
    }
    if (Failure)
        throw *Failure;
    return Stack[0];
}

TIntTerm::TIntTerm() = default;
TIntTerm::~TIntTerm() = default;

int32_t TIntTerm::Evaluate(const std::string& term, const std::vector<TTermVariable>& variables)
{
    ErrorPos = 0;
    ErrorLen = 0;
    ErrorText.clear();
    try {
        if (!CompiledTerm || *CompiledTerm != term) {
            CheckLength(term);
            std::string text = term;
            auto program = std::make_unique<TProgram>(text);
            CompiledTerm = std::move(text);
            Program = std::move(program);
        }
        return Program->Run(*CompiledTerm, variables);
    } catch (const ETermError& error) {
        if (error.IsSyntaxError()) {
            ErrorPos = error.GetPos();
            ErrorLen = error.GetLen();
            ErrorText = error.what();
        }
        throw;
    }
}

bool TIntTerm::GetErrorPos(int32_t& pos, int32_t& len) const
{
    pos = ErrorPos;
    len = ErrorLen;
    return ErrorPos > 0;
}

std::string TIntTerm::GetErrorText() const
{
    return ErrorText;
}

int32_t EvaluateTermByWalkingText(const std::string& term, const std::vector<TTermVariable>& variables)
{
    CheckLength(term);
    return WalkPiece(term, 0, term.size(), TScanningSearch(term), variables);
}
