// The console float mode against plain float arithmetic on the same work: four-term
// dot products over an array, once as plain expressions and once as chains of the
// one-rounding operations inside Ps2FloatScope.
#include "alchemy/ps2_float.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace zimbrel::alchemy;

namespace {

// Times dot products and divisions, 4096 results per pass, as plain float code and through the ps2
// operations. The four array benchmarks each fill their own Data with the same values, so both
// sides of a pair see equal input. Ps2FloatScope is opened inside the timed loop, once per pass,
// so its cost is in the ps2 figures but spread over 4096 results; BM_ScopeEnterLeave times it
// alone.
constexpr int kCount = 4096;

struct Data {
    std::vector<float> a = std::vector<float>(4 * kCount);
    std::vector<float> b = std::vector<float>(4 * kCount);
    std::vector<float> out = std::vector<float>(kCount);
    Data() {
        for (int i = 0; i < 4 * kCount; ++i) {
            // a runs from -0.3 to 0.676 and b from 1.5 down to about 1.07, so no division meets a
            // zero divisor. The different periods, 977 and 613, keep the pairs from repeating
            // within the array.
            a[i] = 0.001f * float(i % 977) - 0.3f;
            b[i] = 1.5f - 0.0007f * float(i % 613);
        }
    }
};

void BM_DotPlain(benchmark::State& state) {
    Data d;
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            const float* x = &d.a[4 * i];
            const float* y = &d.b[4 * i];
            d.out[i] = x[0] * y[0] + x[1] * y[1] + x[2] * y[2] + x[3] * y[3];
        }
        benchmark::DoNotOptimize(d.out.data());
        // Makes the compiler treat the results as read, so it cannot drop the stores or merge
        // passes.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_DotPlain);

void BM_DotPs2(benchmark::State& state) {
    Data d;
    for (auto _ : state) {
        Ps2FloatScope scope;
        for (int i = 0; i < kCount; ++i) {
            const float* x = &d.a[4 * i];
            const float* y = &d.b[4 * i];
            float s = ps2Mul(x[0], y[0]);
            // Each step takes the rounded sum of the one before, so the products are added in the
            // same left-to-right order as in BM_DotPlain.
            s = ps2MulAdd(s, x[1], y[1]);
            s = ps2MulAdd(s, x[2], y[2]);
            d.out[i] = ps2MulAdd(s, x[3], y[3]);
        }
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_DotPs2);

void BM_DivPlain(benchmark::State& state) {
    Data d;
    for (auto _ : state) {
        // Uses only the first quarter of a and b, one pair per result.
        for (int i = 0; i < kCount; ++i) d.out[i] = d.a[i] / d.b[i];
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_DivPlain);

void BM_DivPs2(benchmark::State& state) {
    Data d;
    for (auto _ : state) {
        Ps2FloatScope scope;
        for (int i = 0; i < kCount; ++i) d.out[i] = ps2Div(d.a[i], d.b[i]);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_DivPs2);

void BM_ScopeEnterLeave(benchmark::State& state) {
    for (auto _ : state) {
        Ps2FloatScope scope;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScopeEnterLeave);

}  // namespace
