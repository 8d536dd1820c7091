// The link pool of the link benchmarks, started on a free loopback port.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/LinkPool.h"
#include "testing/TcpPeer.h"

// Its sockets get the buffers of the benchmark's second argument, accepted links go to callback,
// and there is room for links connections each way. The port, or 0 with the benchmark skipped.
inline uint16_t StartBenchLinkPool(benchmark::State& state, CLinkPool& pool,
                                   ILinkPoolCallback* callback, int links) {
    if (!CreateLinkPool(&pool)) {
        state.SkipWithError("no link pool");
        return 0;
    }
    pool.SetListenAddress("127.0.0.1");
    pool.SetSocketBuffers(static_cast<int>(state.range(1)));
    pool.SetCallback(callback, 15);
    const uint16_t port = Testing::FreeLoopbackPort();
    if (!pool.Start(port, links, links)) {
        state.SkipWithError("start failed");
        return 0;
    }
    return port;
}
