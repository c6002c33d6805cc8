/*
 * Checks integer term evaluation along two paths, a TIntTerm that keeps the last error and the
 * free function EvaluateTermByWalkingText, which must agree. Hand-written tables fix values, error
 * texts and positions. For errors and random terms, both paths are folded into one TOutcome, so a
 * single comparison covers value, record, position and message. The tests reuse one evaluator over
 * many terms, which also shows that nothing of an earlier term or error carries over into the next
 * call.
 */
#include "instruments/IntegerTerm.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

constexpr int32_t MinInt = std::numeric_limits<int32_t>::min();
constexpr int32_t MaxInt = std::numeric_limits<int32_t>::max();

// d0 to d7 as an instrument binds them: the given bytes first, the rest 0.
std::vector<TTermVariable> DataBytes(std::vector<int32_t> values)
{
    // Pads with zeros and would cut a longer list, so eight names are bound whatever is passed:
    // {3, 5} gives d0=3, d1=5 and d2 to d7=0. The cases that expect d8 and d9 to be unknown rely
    // on this.
    values.resize(8);
    std::vector<TTermVariable> variables;
    for (size_t i = 0; i < values.size(); ++i)
        variables.push_back({std::string("d").append(std::to_string(i)), values[i]});
    return variables;
}

// Everything an evaluation tells its caller, to compare two evaluations whole.
struct TOutcome
{
    bool Ok = false;
    int32_t Value = 0;
    bool Recorded = false;
    int32_t Pos = 0;
    int32_t Len = 0;
    std::string Text;
    std::string What;

    // Compares every field, so both evaluation helpers must leave the fields that do not apply at
    // their defaults; a stray Pos after a success already counts as a difference.
    bool operator==(const TOutcome&) const = default;
};

// gtest prints through this operator when a comparison of outcomes fails. A success shows the
// value alone, an error shows everything that was recorded.
std::ostream& operator<<(std::ostream& out, const TOutcome& outcome)
{
    if (outcome.Ok)
        return out << "value " << outcome.Value;
    return out << "error \"" << outcome.What << "\" recorded=" << outcome.Recorded << " pos=" << outcome.Pos
               << " len=" << outcome.Len << " text=\"" << outcome.Text << "\"";
}

// Catches ETermError and nothing else, so an exception of another type escapes and fails the test
// instead of passing as a term error.
TOutcome EvaluateCompiled(TIntTerm& evaluator, const std::string& term, const std::vector<TTermVariable>& variables)
{
    TOutcome outcome;
    try {
        // When Evaluate throws, neither Value nor Ok is assigned, so a failed outcome keeps 0 and
        // false.
        outcome.Value = evaluator.Evaluate(term, variables);
        outcome.Ok = true;
    } catch (const ETermError& error) {
        outcome.What = error.what();
    }
    // Read outside the try block, after a success too: a record left over from an earlier term
    // then shows up as a difference from the walking outcome.
    outcome.Recorded = evaluator.GetErrorPos(outcome.Pos, outcome.Len);
    outcome.Text = evaluator.GetErrorText();
    return outcome;
}

// This path has no object that remembers an error, so the record is rebuilt from the exception to
// match what EvaluateCompiled reads from its evaluator.
TOutcome EvaluateWalking(const std::string& term, const std::vector<TTermVariable>& variables)
{
    TOutcome outcome;
    try {
        outcome.Value = EvaluateTermByWalkingText(term, variables);
        outcome.Ok = true;
    } catch (const ETermError& error) {
        outcome.What = error.what();
        outcome.Recorded = error.IsSyntaxError();
        // Taken for errors of every kind; those that are not syntax errors must therefore carry 0
        // here, as the evaluator reports 0 for them.
        outcome.Pos = error.GetPos();
        outcome.Len = error.GetLen();
        if (outcome.Recorded)
            outcome.Text = error.what();
    }
    return outcome;
}

struct TValueCase
{
    std::string Term;
    std::vector<int32_t> Data;
    int32_t Expected;
};

// Equal operators group to the right: 8-2-1 is 8-(2-1)=7 and 16/4/2 is 16/(4/2)=8. Some neighbours
// do not share a level: 10-4+1 splits at "+" first, giving (10-4)+1=7, and 8/4*2 splits at "*",
// giving 4. Shifts and "&" bind tighter than "+", unlike in C++: with d0=1 and d1=2, d0 << 8 + d1
// is 256+2=258.
TEST(IntegerTerm, EvaluatesWithOperatorOrderAndRightGrouping)
{
    // ">>" shifts in zeros, so (0-8) >> 1 is 0xFFFFFFF8 >> 1 = 2147483644. Shift counts wrap at
    // 32: 1 << 33 is 1 << 1. Sums and products wrap at 32 bits, so 65536 * 65536 gives 0. A
    // leading 0 does not mean octal. An operand that begins with neither letter nor digit, such as
    // "$10", counts as 0.
    const std::vector<TValueCase> cases = {
        {"(d0 << 8) + d1", {1, 2}, 258},
        {"d0 << 8 + d1", {1, 2}, 258},
        {"2*3+4", {}, 10},
        {"2+3*4", {}, 14},
        {"7/2", {}, 3},
        {"(0-7)/2", {}, -3},
        {"7/(0-2)", {}, -3},
        {"(0-7)/(0-2)", {}, 3},
        {"(0-1) >> 28", {}, 15},
        {"(0-8) >> 1", {}, 2147483644},
        {"1 << 33", {}, 2},
        {"1 << 32", {}, 1},
        {"1 << 31", {}, MinInt},
        {"0x1F & d0", {171}, 11},
        {"d0 ~ 255", {15}, 240},
        {"D1", {1, 2}, 2},
        {"2147483647 + 1", {}, MinInt},
        {"65536 * 65536", {}, 0},
        {"(0-2147483647) - 1", {}, MinInt},
        {"8-2-1", {}, 7},
        {"16/4/2", {}, 8},
        {"10-4+1", {}, 7},
        {"8*6/4", {}, 8},
        {"8/4*2", {}, 4},
        {"8 >> 1 << 2", {}, 0},
        {"d0 & 15 + 1", {0x37}, 8},
        {"6 & 3 | 1", {}, 2},
        {"d0 | 6 ~ 3", {1}, 5},
        {"8>>>1", {}, 8}, // leftmost ">>" splits; ">1" begins with neither letter nor digit
        {"((d0))", {9}, 9},
        {"(1)+(2)", {}, 3},
        {"  ( d1 )  ", {1, 2}, 2},
        {"010", {}, 10},
        {"0x10", {}, 16},
        {"0X10", {}, 16},
        {"0xFFFFFFFF", {}, -1},
        {"0xffffffff", {}, -1},
        {"0x0000000000FF", {}, 255},
        {"00000000002147483647", {}, MaxInt},
        {"$10", {}, 0},
        {"(d0)x", {5}, 0},
        {"d0 d1", {5, 6}, 5}, // text after a name in the same operand is not looked at
    };
    TIntTerm evaluator;
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.Term);
        // Called without a catch, so an unexpected error ends the whole test at this row instead
        // of moving on to the next.
        EXPECT_EQ(evaluator.Evaluate(c.Term, DataBytes(c.Data)), c.Expected);
        EXPECT_EQ(EvaluateTermByWalkingText(c.Term, DataBytes(c.Data)), c.Expected);
    }
}

struct TSyntaxErrorCase
{
    std::string Term;
    std::string Text;
    // Counted from 1 in the whole term, even for an operand inside parentheses: in "( d9)" the
    // name starts at 3.
    int32_t Pos;
    int32_t Len;
};

const std::string NotOpened = "Klammer nicht geöffnet.";
const std::string NotClosed = "Öffnende Klammer gefunden, die nicht geschlossen wird.";

std::string Unknown(const std::string& name) { return "Syntax Fehler, Variable \"" + name + "\" unbekannt."; }
// The quoted text is the operand without its surrounding blanks but with inner ones: "  12a  + 1"
// reports "12a" at 3, while "1 2" is reported whole.
std::string BadNumber(const std::string& text) { return "Syntax Fehler, \"" + text + "\" ist keine gültige Zahl."; }

TEST(IntegerTerm, RecordsSyntaxErrorsWithTextPositionAndLength)
{
    // For an unclosed parenthesis the outermost one is reported: "((1)" gives 1, although the pair
    // at 2 is closed. Decimal numbers end at 2147483647, while hexadecimal ones may fill all 32
    // bits, so 2147483648 fails and 0x100000000 is the first hexadecimal value too large. A single
    // ">" is no operator, which makes "8>1" one faulty number.
    const std::vector<TSyntaxErrorCase> cases = {
        {"d0 + d1)", NotOpened, 8, 1},
        {"(1))", NotOpened, 4, 1},
        {"(d0)(d1)", NotOpened, 4, 1}, // the outer pair is stripped before the inside is scanned
        {")( + 1", NotOpened, 1, 1},
        {"(d0 + d1", NotClosed, 1, 1},
        {"((1)", NotClosed, 1, 1},
        {"d0 + (d1 * (2 + 3)", NotClosed, 6, 1},
        {"1 + (2) + (3", NotClosed, 11, 1},
        {"d9 + 1", Unknown("d9"), 1, 2},
        {"d8", Unknown("d8"), 1, 2},
        {"( d9)", Unknown("d9"), 3, 2},
        {"1 + Temp_2 * 3", Unknown("Temp_2"), 5, 6},
        {"$1 + d9", Unknown("d9"), 6, 2},
        {"d0 + 12a", BadNumber("12a"), 6, 3},
        {"  12a  + 1", BadNumber("12a"), 3, 3},
        {"4294967295", BadNumber("4294967295"), 1, 10},
        {"2147483648", BadNumber("2147483648"), 1, 10},
        {"0x100000000", BadNumber("0x100000000"), 1, 11},
        {"0x", BadNumber("0x"), 1, 2},
        {"0xG", BadNumber("0xG"), 1, 3},
        {"1 2", BadNumber("1 2"), 1, 3},
        {"8>1", BadNumber("8>1"), 1, 3},
        // Positions count characters, not UTF-8 bytes.
        {"ä + d9", Unknown("d9"), 5, 2},
        {"1 + 12ä", BadNumber("12ä"), 5, 3},
        // Errors of a later operand only show once evaluation reaches it.
        {"d9 + (", Unknown("d9"), 1, 2},
        {"1 + (", NotClosed, 5, 1},
        {"12a + d9", BadNumber("12a"), 1, 3},
    };
    TIntTerm evaluator;
    for (const TSyntaxErrorCase& c : cases) {
        SCOPED_TRACE(c.Term);
        // Values follow the field order of TOutcome. The text stands twice because the stored
        // error text and the exception's message must be the same.
        const TOutcome expected{false, 0, true, c.Pos, c.Len, c.Text, c.Text};
        EXPECT_EQ(EvaluateCompiled(evaluator, c.Term, DataBytes({})), expected);
        EXPECT_EQ(EvaluateWalking(c.Term, DataBytes({})), expected);
    }
}

TEST(IntegerTerm, FailsWithoutRecordOnEmptyOperandsAndDivisionFaults)
{
    // "-5" is a subtraction whose left operand is empty, since there is no unary minus. The third
    // division is the smallest int32_t by -1, whose quotient 2147483648 does not fit. In "1/0 +
    // d9" the left side fails first, so the unknown name is not reported.
    const std::vector<std::string> terms = {
        "-5", "d0 +", "d0 * * 2", "", "   ", "()", "( )", "+", "1 + () * 2",
        "d1 / d2", "7 / (d0 - d0)", "((0-2147483647)-1) / (0-1)",
        "d1/0 + (", // the division fails before the unclosed parenthesis is reached
        "1/0 + d9",
    };
    TIntTerm evaluator;
    for (const std::string& term : terms) {
        SCOPED_TRACE(term);
        // A syntax error recorded before must not linger.
        EXPECT_THROW(evaluator.Evaluate("d9", DataBytes({})), ETermError);
        // With d0=3 and d1=5, d2 is 0, which makes "d1 / d2" a division by zero.
        const TOutcome outcome = EvaluateCompiled(evaluator, term, DataBytes({3, 5}));
        EXPECT_FALSE(outcome.Ok);
        EXPECT_FALSE(outcome.Recorded);
        EXPECT_EQ(outcome.Pos, 0);
        EXPECT_EQ(outcome.Len, 0);
        EXPECT_EQ(outcome.Text, "");
        EXPECT_EQ(EvaluateWalking(term, DataBytes({3, 5})), outcome);
    }
}

TEST(IntegerTerm, SuccessClearsTheLastErrorAndErrorsAreStdExceptions)
{
    TIntTerm evaluator;
    // Starting at -1 shows that GetErrorPos writes 0 into both arguments even when it returns
    // false.
    int32_t pos = -1;
    int32_t len = -1;
    EXPECT_FALSE(evaluator.GetErrorPos(pos, len));
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(len, 0);

    try {
        evaluator.Evaluate("d0 + d9", DataBytes({}));
        // FAIL() also returns from the test, so the checks of the record below do not run if
        // nothing was thrown.
        FAIL() << "no error raised";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), Unknown("d9"));
    }
    EXPECT_TRUE(evaluator.GetErrorPos(pos, len));
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(evaluator.GetErrorText(), Unknown("d9"));

    // The same text now succeeds because d9 is bound, so it is the success and not a change of
    // term that clears the record.
    EXPECT_EQ(evaluator.Evaluate("d0 + d9", {{"d0", 1}, {"d9", 2}}), 3);
    EXPECT_FALSE(evaluator.GetErrorPos(pos, len));
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(evaluator.GetErrorText(), "");
}

TEST(IntegerTerm, LooksVariablesUpInTheListOfEachCall)
{
    TIntTerm evaluator;
    const std::string term = "speed + 1";
    EXPECT_EQ(evaluator.Evaluate(term, {{"speed", 5}}), 6);
    // The name moves to index 1 and changes its letter case; an index or value kept from the call
    // before would not give 9+1=10.
    EXPECT_EQ(evaluator.Evaluate(term, {{"other", 1}, {"SPEED", 9}}), 10);
    EXPECT_EQ(evaluator.Evaluate(term, {{"Speed", 1}, {"speed", 2}}), 2); // the first match wins
    EXPECT_THROW(evaluator.Evaluate(term, {}), ETermError);
    EXPECT_EQ(evaluator.GetErrorText(), Unknown("speed"));
    // Names match whole: neither a longer nor a shorter one stands in for "speed".
    EXPECT_THROW(evaluator.Evaluate(term, {{"speed_", 1}, {"spee", 2}}), ETermError);
    EXPECT_EQ(evaluator.Evaluate(term, {{"speed", MaxInt}}), MinInt);
    EXPECT_EQ(evaluator.Evaluate("_a1_B", {{"_A1_b", 7}}), 7);

    // The same list changed in place between calls.
    std::vector<TTermVariable> variables = {{"a", 1}, {"b", 2}};
    EXPECT_EQ(evaluator.Evaluate("b", variables), 2);
    // The list keeps its address and size, so a lookup cached by either would miss the rename. "B"
    // at index 0 now matches before "b" at index 1, giving 1 instead of 2.
    variables[0].Name = "B";
    EXPECT_EQ(evaluator.Evaluate("b", variables), 1);
    variables[0].Name = "c";
    variables[1].Name = "c";
    EXPECT_THROW(evaluator.Evaluate("b", variables), ETermError);
}

// Terms far too long or deep for recursion: they evaluate or fail like short ones.
TEST(IntegerTerm, HandlesTermsOfAnyLengthAndDepth)
{
    const size_t n = 500000;
    auto repeat = [](const std::string& piece, size_t count) {
        std::string text;
        text.reserve(piece.size() * count);
        for (size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    // Grouped to the right, the chain of n+1 ones joined by "-" alternates between 1 and 0: 1-1 is
    // 0, 1-(1-1) is 1. That is (n+1)%2, here 1.
    const std::vector<TValueCase> values = {
        {repeat("1+", n) + "1", {}, static_cast<int32_t>(n + 1)},
        {repeat("1-", n) + "1", {}, static_cast<int32_t>((n + 1) % 2)},
        {repeat("1*", n) + "d0", {4}, 4},
        {repeat("(", n) + "d1" + repeat(")", n), {0, 2}, 2},
        {repeat("(1+", n) + "1" + repeat(")", n), {}, static_cast<int32_t>(n + 1)},
        {repeat("(d0)*", n) + "1", {1}, 1},
    };
    TIntTerm evaluator;
    for (const TValueCase& c : values) {
        // The terms run to a million characters and more, so the trace shows just their beginning.
        SCOPED_TRACE(c.Term.substr(0, 8));
        EXPECT_EQ(evaluator.Evaluate(c.Term, DataBytes(c.Data)), c.Expected);
    }

    // In the third term, n opening signs, the "1" and n matching closing signs come before the
    // surplus one, which puts it at 2n+2 = 1000002.
    const std::vector<TSyntaxErrorCase> errors = {
        {repeat("(", 2 * n), NotClosed, 1, 1},
        {repeat(")", 2 * n), NotOpened, 1, 1},
        {repeat("(", n) + "1" + repeat(")", n + 1), NotOpened, static_cast<int32_t>(2 * n + 2), 1},
        {repeat("1+", n) + "d9", Unknown("d9"), static_cast<int32_t>(2 * n + 1), 2},
        {repeat("1*(", n), NotClosed, 3, 1},
    };
    for (const TSyntaxErrorCase& c : errors) {
        SCOPED_TRACE(c.Term.substr(0, 8));
        EXPECT_EQ(EvaluateCompiled(evaluator, c.Term, DataBytes({})), (TOutcome{false, 0, true, c.Pos, c.Len, c.Text, c.Text}));
    }

    const TOutcome emptyOperand = EvaluateCompiled(evaluator, repeat("1+", n), DataBytes({}));
    EXPECT_FALSE(emptyOperand.Ok);
    EXPECT_FALSE(emptyOperand.Recorded);
}

// Builds random terms from the pieces of the grammar, well-formed or broken.
class TTermGenerator
{
public:
    std::string Term()
    {
        std::string term = Expression(0);
        // About one term in three is damaged, by one to three changes; the others stay as the
        // grammar built them.
        const int mutations = Pick(3) == 0 ? Pick(3) + 1 : 0;
        for (int i = 0; i < mutations; ++i)
            Mutate(term);
        return term;
    }

    std::vector<TTermVariable> Variables()
    {
        std::vector<TTermVariable> variables = DataBytes({});
        for (TTermVariable& variable : variables)
            variable.Value = Pick(3) == 0 ? static_cast<int32_t>(Random()) : Pick(256);
        // Must come before the insertion below, as Pick(8) counts on exactly eight entries.
        // Removing one makes a name of the term unknown.
        if (Pick(4) == 0)
            variables.erase(variables.begin() + Pick(8));
        // Placed in front, "D2" hides d2, because the first match wins whatever its letter case.
        if (Pick(4) == 0)
            variables.insert(variables.begin(), TTermVariable{"D2", Pick(256)});
        return variables;
    }

private:
    // Gives 0 to count-1; count must be at least 1, or the range would be empty.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(Random); }

    template <size_t N>
    std::string PickOf(const char* const (&texts)[N])
    {
        return texts[Pick(N)];
    }

    std::string Blanks() { return std::string(static_cast<size_t>(Pick(4) == 0 ? Pick(3) : 0), ' '); }

    std::string Operand(int depth)
    {
        static const char* const variables[] = {"d0", "d1", "d2", "d7", "D3", "d0 d1"};
        static const char* const numbers[] = {"0", "1", "7", "255", "010", "0x1F", "0XfF", "31", "32",
            "2147483647", "0xFFFFFFFF", "0x80000000"};
        static const char* const faulty[] = {"d9", "x1", "_", "2147483648", "4294967295", "0x100000000", "0x",
            "12a", "1 2", "$5", "", ">1", "()", "(d0)x"};
        const int kind = Pick(20);
        std::string operand;
        // Of 20 kinds, 7 give variables, 6 numbers, 1 a faulty piece and 6 a nested expression.
        // From depth 5 on, the nested share turns into faulty pieces, which ends the recursion.
        if (kind < 7)
            operand = PickOf(variables);
        else if (kind < 13)
            operand = PickOf(numbers);
        else if (kind < 14 || depth > 4)
            operand = PickOf(faulty);
        else
            operand = "(" + Blanks() + Expression(depth + 1) + Blanks() + ")";
        return Blanks() + operand + Blanks();
    }

    std::string Expression(int depth)
    {
        // ">>>" and "<" are no operators of the grammar; they leave odd or faulty operands behind.
        // "-" stands twice to come up more often.
        static const char* const operators[] = {"+", "-", "*", "/", ">>", "<<", "&", "|", "~", ">>>", "<", "-"};
        std::string text = Operand(depth);
        const int count = Pick(4);
        for (int i = 0; i < count; ++i)
            text += PickOf(operators) + Operand(depth);
        return text;
    }

    void Mutate(std::string& term)
    {
        static const char* const inserts[] = {"(", ")", "+", "-", "/", "<", ">", " ", "$", "d", "0", "x"};
        // An empty term has no position to pick, so it can only receive an insertion, at 0.
        const size_t at = term.empty() ? 0 : static_cast<size_t>(Pick(static_cast<int>(term.size())));
        if (Pick(2) == 0 && !term.empty())
            term.erase(at, 1);
        else
            term.insert(at, PickOf(inserts));
    }

    // The fixed seed lets the same build repeat the same terms, so a reported mismatch can be
    // reproduced.
    std::mt19937 Random{20240611};
};

TEST(IntegerTerm, CompiledEvaluationMatchesWalkingTheTextForGeneratedTerms)
{
    TTermGenerator generator;
    TIntTerm evaluator; // one evaluator for all, so the compiled form is replaced again and again
    int failures = 0;
    for (int i = 0; i < 20000 && failures < 10; ++i) {
        const std::string term = generator.Term();
        // The second round gives the same text other variables, so a compiled form that is kept
        // must still look up names and values afresh.
        for (int round = 0; round < 2; ++round) {
            const std::vector<TTermVariable> variables = generator.Variables();
            const TOutcome compiled = EvaluateCompiled(evaluator, term, variables);
            const TOutcome walked = EvaluateWalking(term, variables);
            if (compiled != walked) {
                ++failures;
                ADD_FAILURE() << "term \"" << term << "\": compiled " << compiled << ", walked " << walked;
            }
        }
    }
}

} // namespace
