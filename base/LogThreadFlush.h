// Writing the log's queued lines before the process ends at once (_exit, where the writer
// thread would not get to them).
#pragma once

// Waits until the writer thread has written every line queued before the call, at most two
// seconds; returns at once when the log is not started or writes nothing. Any thread but the
// writer's.
void FlushLog();
