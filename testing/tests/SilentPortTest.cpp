#include <gtest/gtest.h>

#include <asio.hpp>
#include <chrono>

#include "testing/SilentPort.h"

namespace {

using namespace std::chrono_literals;

// A connect to the port neither completes nor is refused: it waits until the client gives up.
TEST(SilentPortTest, AConnectWaitsUntilTheClientGivesUp) {
    Testing::CSilentPort silent;
    ASSERT_NE(silent.Port(), 0);
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    bool finished = false;
    socket.async_connect({asio::ip::address_v4::loopback(), silent.Port()},
                         [&](const asio::error_code&) { finished = true; });
    io.run_for(500ms);
    EXPECT_FALSE(finished);
}

}  // namespace
