/*
 * Thread-local pointer and owner flag name the cancellation each thread works for.
 * CancellationScope swaps them in and back, and poll_cancellation reads them to ask should_stop on
 * the owner only, and to throw once the shared flag is set.
 */
#include "checkpicker/util/cancellation.h"

#include <utility>

namespace checkpicker {

namespace {

thread_local Cancellation *current = nullptr;
thread_local bool current_owner = false;

}  // namespace

Cancellation::Cancellation(std::function<bool()> should_stop, Clock::duration interval)
    : should_stop_(std::move(should_stop)), interval_(interval), next_check_(Clock::now() + interval) {}

void Cancellation::check_now_and_then() {
    const Clock::time_point now = Clock::now();
    if (now < next_check_) {
        return;
    }
    if (should_stop_()) {
        stopped_.store(true, std::memory_order_relaxed);
    }
    // Re-armed after every question, whether the answer was yes or no.
    next_check_ = Clock::now() + interval_;
}

CancellationScope::CancellationScope(Cancellation *cancellation, bool owner)
    : previous_(current), previous_owner_(current_owner) {
    current = cancellation;
    current_owner = owner;
}

CancellationScope::~CancellationScope() {
    current = previous_;
    current_owner = previous_owner_;
}

Cancellation *current_cancellation() { return current; }

void poll_cancellation() {
    Cancellation *cancellation = current;
    if (cancellation == nullptr) {
        return;
    }
    // Only the owner runs should_stop; helpers only read the relaxed flag it sets.
    if (current_owner && !cancellation->stop_requested()) {
        cancellation->check_now_and_then();
    }
    if (cancellation->stop_requested()) {
        throw Cancelled();
    }
}

}  // namespace checkpicker
