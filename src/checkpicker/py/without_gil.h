// Long calls run their C++ work with the interpreter lock released, so that other Python threads
// run meanwhile. The work's poll points take the lock back for a moment every few dozen milliseconds
// to run Python's pending signal handlers; a handler that raises (Ctrl-C's KeyboardInterrupt) stops
// the work, which unwinds as Cancelled and leaves that exception to the caller.
//
// The work must not touch Python objects. Borrow flags are taken before and dropped after it, by
// the caller, with the lock held: they are never read or written without it.
#pragma once

#include "checkpicker/py/owned.h"
#include "checkpicker/util/cancellation.h"

namespace checkpicker::python {

// The interpreter lock, released for this object's lifetime.
class ReleasedLock {
   public:
    ReleasedLock() : state_(PyEval_SaveThread()) {}
    ~ReleasedLock() { PyEval_RestoreThread(state_); }
    ReleasedLock(const ReleasedLock &) = delete;
    ReleasedLock &operator=(const ReleasedLock &) = delete;

    // Runs the pending signal handlers with the lock held for the moment; true when one raised, its
    // exception then being set.
    bool run_signal_handlers() {
        PyEval_RestoreThread(state_);
        const bool raised = PyErr_CheckSignals() != 0;
        state_ = PyEval_SaveThread();
        return raised;
    }

   private:
    PyThreadState *state_;
};

template <class Work>
decltype(auto) without_gil(Work &&work) {
    ReleasedLock released;
    Cancellation cancellation([&released] { return released.run_signal_handlers(); });
    CancellationScope scope(&cancellation, true);
    return work();
}

}  // namespace checkpicker::python
