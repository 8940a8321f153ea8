// The process's fsync as the unit tests see it (tests/unit/FlushHook.cpp).
#pragma once

#include <functional>

// While set, called with each descriptor before it is flushed; an errno value
// it returns makes the flush fail with it, 0 lets it go on.
extern std::function<int(int fd)>* g_onFlush;
