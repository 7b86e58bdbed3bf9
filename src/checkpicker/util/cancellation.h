// Stopping a long call from outside while it runs. The thread that runs the call asks, from the
// poll points of its loops, whether to stop; the pool workers that help it see the same answer.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>

namespace checkpicker {

// Thrown by a poll point once the call has been asked to stop. Whatever made the call stop (a
// Python exception raised by a signal handler) has been recorded by the stop check itself.
class Cancelled : public std::exception {
   public:
    const char *what() const noexcept override { return "the call was interrupted"; }
};

// The stop request of one call. Its own thread runs `should_stop` from its poll points, at most once
// per `interval`; a true answer stops the call on every thread that works for it.
class Cancellation {
   public:
    using Clock = std::chrono::steady_clock;

    explicit Cancellation(std::function<bool()> should_stop, Clock::duration interval = std::chrono::milliseconds(50));
    Cancellation(const Cancellation &) = delete;
    Cancellation &operator=(const Cancellation &) = delete;

    bool stop_requested() const { return stopped_.load(std::memory_order_relaxed); }
    // For the call's own thread: asks `should_stop` when the interval has passed since the last time.
    void check_now_and_then();

   private:
    std::function<bool()> should_stop_;
    Clock::duration interval_;
    Clock::time_point next_check_;
    std::atomic<bool> stopped_{false};
};

// Makes `cancellation` the current thread's for the scope's duration, as the call's own thread
// (`owner`) or as a worker helping it. A null cancellation makes the thread's work unstoppable.
class CancellationScope {
   public:
    CancellationScope(Cancellation *cancellation, bool owner);
    ~CancellationScope();
    CancellationScope(const CancellationScope &) = delete;
    CancellationScope &operator=(const CancellationScope &) = delete;

   private:
    Cancellation *previous_;
    bool previous_owner_;
};

// The cancellation of the call the current thread works for; none outside a stoppable call.
Cancellation *current_cancellation();

// A poll point: throws Cancelled once the current call has been asked to stop, and on the call's own
// thread asks now and then whether it should. A thread-local read, an atomic load and, on the call's
// own thread, a clock read: cheap beside any loop iteration that does real work.
void poll_cancellation();

}  // namespace checkpicker
