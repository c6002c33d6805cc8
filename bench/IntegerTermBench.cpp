/*
 * Compares two ways of evaluating an integer term: a TIntTerm kept across all iterations, and
 * EvaluateTermByWalkingText. Both are given the same terms and the variables from FrameVariables,
 * and both change d0 before each evaluation, so their items per second can be set side by side.
 * CompileLongTerm instead constructs a new evaluator in each iteration, so that none has met its
 * term before, and reports bytes of term text per second.
 */
#include "instruments/IntegerTerm.h"

#include <benchmark/benchmark.h>

namespace {

const std::string DefaultTerm = "(d0 << 8) + d1";
const std::string NestedTerm =
    "((((d0 << 24) | (d1 << 16)) | ((d2 << 8) | d3)) - ((d4 * 256 + d5) / ((d6 & 0x0F) + 1)))"
    " ~ (((d7 >> 2) + (d0 - d1)) * (3 + (d2 & (d3 | 0x80))))";

std::vector<TTermVariable> FrameVariables()
{
    std::vector<TTermVariable> variables;
    // The values run 3, 20, 37 up to 122 for d7, so each fits a data byte.
    for (int i = 0; i < 8; ++i)
        variables.push_back({std::string("d").append(std::to_string(i)), 17 * i + 3});
    return variables;
}

// As an instrument does it: the same term for every frame, new data bytes each time.
void Compiled(benchmark::State& state, const std::string& term)
{
    TIntTerm evaluator;
    std::vector<TTermVariable> variables = FrameVariables();
    for (auto _ : state) {
        // Starts from 3, so the first evaluation sees 4; the mask wraps 255 to 0 and keeps d0 a
        // byte.
        variables[0].Value = (variables[0].Value + 1) & 0xFF;
        benchmark::DoNotOptimize(evaluator.Evaluate(term, variables));
    }
    state.SetItemsProcessed(state.iterations());
}

void WalkingText(benchmark::State& state, const std::string& term)
{
    std::vector<TTermVariable> variables = FrameVariables();
    for (auto _ : state) {
        variables[0].Value = (variables[0].Value + 1) & 0xFF;
        benchmark::DoNotOptimize(EvaluateTermByWalkingText(term, variables));
    }
    state.SetItemsProcessed(state.iterations());
}

// First evaluation of a long flat term, where splitting the text naively takes quadratic time.
void CompileLongTerm(benchmark::State& state)
{
    std::string term;
    for (int64_t i = 0; i < state.range(0); ++i)
        term += "d1*";
    // Gives the last "*" its right operand; 1000 repeats make 3001 characters.
    term += "1";
    const std::vector<TTermVariable> variables = FrameVariables();
    for (auto _ : state) {
        TIntTerm evaluator;
        benchmark::DoNotOptimize(evaluator.Evaluate(term, variables));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(term.size()));
}

} // namespace

BENCHMARK_CAPTURE(Compiled, default_term, DefaultTerm);
BENCHMARK_CAPTURE(WalkingText, default_term, DefaultTerm);
BENCHMARK_CAPTURE(Compiled, nested_term, NestedTerm);
BENCHMARK_CAPTURE(WalkingText, nested_term, NestedTerm);
BENCHMARK(CompileLongTerm)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
