#pragma once

#include "platform/drawing/Surface.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace nimbrel::bench {

// The plain baseline of the drawing benchmarks: a memory copy of a whole
// frame of `width` x `height` pixels each iteration, the bytes counted.
inline void CopyWholeFrames(benchmark::State& state, int width, int height)
{
    Surface from(width, height);
    Surface to(width, height);
    for (auto _ : state) {
        std::memcpy(to.Pixels(), from.Pixels(), from.PixelBytes());
        benchmark::DoNotOptimize(to.Pixels());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(from.PixelBytes()));
}

}
