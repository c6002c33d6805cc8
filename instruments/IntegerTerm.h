#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A named integer that a calculation term can read, such as d0 = first data byte.
struct TTermVariable
{
    std::string Name;
    int32_t Value;
};

// The one error every failing evaluation raises. A syntax error carries the
// 1-based character position and length of the offending part and its German
// message; an arithmetic fault or an empty operand carries position 0.
class ETermError : public std::runtime_error
{
public:
    ETermError(const std::string& message, int32_t pos, int32_t len);
    explicit ETermError(const std::string& message);

    bool IsSyntaxError() const { return Pos > 0; }
    int32_t GetPos() const { return Pos; }
    int32_t GetLen() const { return Len; }

private:
    int32_t Pos = 0;
    int32_t Len = 0;
};

// Evaluates calculation terms such as "(d0 << 8) + d1" over named variables.
//
// A term is analysed once per distinct text into a small stack program; calling
// Evaluate again with the same text only runs that program, without allocating.
// The program keeps the exact behaviour of splitting the text anew: the same
// results, the same errors raised at the same moment of evaluation (an error in
// a later operand only after the earlier operands were evaluated), and variables
// looked up by name in the list of each call.
//
// Positions and lengths count characters (UTF-8 code points), not bytes.
// The analysis works without recursion and in about linear time, so terms of
// any length or nesting depth either evaluate or fail with the usual errors.
class TIntTerm
{
public:
    TIntTerm();
    ~TIntTerm();
    TIntTerm(const TIntTerm&) = delete;
    TIntTerm& operator=(const TIntTerm&) = delete;

    // Throws ETermError on any failure; a syntax error is recorded for
    // GetErrorPos and GetErrorText, other failures leave them cleared.
    int32_t Evaluate(const std::string& term, const std::vector<TTermVariable>& variables);

    // True exactly when the last evaluation recorded a syntax error.
    bool GetErrorPos(int32_t& pos, int32_t& len) const;
    std::string GetErrorText() const;

private:
    struct TProgram;

    int32_t ErrorPos = 0;
    int32_t ErrorLen = 0;
    std::string ErrorText;

    std::optional<std::string> CompiledTerm;
    std::unique_ptr<TProgram> Program;
};

// Evaluates by splitting the text anew at every call, without TIntTerm's
// compiled program: the slow reference that TIntTerm is checked and measured
// against. Its recursion grows with the nesting of the term, so it is meant for
// terms of ordinary size only. Throws ETermError like TIntTerm::Evaluate.
int32_t EvaluateTermByWalkingText(const std::string& term, const std::vector<TTermVariable>& variables);
