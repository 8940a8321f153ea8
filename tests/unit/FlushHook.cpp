/*
 * Stands in for fsync: while g_onFlush is set, it sees each descriptor first and can fail the
 * call.
 */
#include "tests/support/FlushHook.h"

#include <cerrno>
#include <dlfcn.h>

std::function<int(int fd)>* g_onFlush = nullptr;

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (g_onFlush) {
        // A nonzero result is the errno returned, and the real fsync is skipped.
        if (const int error = (*g_onFlush)(fd)) {
            errno = error;
            return -1;
        }
    }
    return real(fd);
}
