#pragma once

namespace tavo {

// A place where a test can stop a command to kill it or to race it. When the
// environment variable TAVO_TEST_HOLD is "POINT" or "POINT:MS" and names this
// point, prints "hold POINT PID" on stderr and waits MS milliseconds (60 s
// when not given) before going on. Does nothing in any other run.
void holdForTest(const char* point);

} // namespace tavo
