#include "checkpicker/util/exception_warmup.h"

#include <new>

namespace checkpicker {

namespace {

// Lives in this library's thread-local block, so reading it also gives the thread that block.
thread_local bool warmed_up = false;

}  // namespace

void warm_up_exceptions_on_this_thread() {
    if (warmed_up) {
        return;
    }
    try {
        throw std::bad_alloc();
    } catch (const std::bad_alloc &) {
        warmed_up = true;
    }
}

}  // namespace checkpicker
