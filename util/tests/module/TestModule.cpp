// A game module for the loader tests: two plain-C exports and a load counter.
namespace {
int g_loads = 0;
struct Counter {
    Counter() { ++g_loads; }
} g_counter;
}  // namespace

extern "C" int CreateGameWnd() { return 1000 + g_loads; }
extern "C" void DestroyGameWnd() {}
