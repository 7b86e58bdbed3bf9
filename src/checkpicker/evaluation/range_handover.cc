#include "checkpicker/evaluation/range_handover.h"

#include <chrono>

namespace checkpicker {

namespace {

// A range takes the carrier some microseconds: a judge polls this long before it sleeps, since waking
// a sleeping thread can take longer than a range.
constexpr std::chrono::microseconds polling_before_sleeping{50};

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

RangeRows *RangeHandover::free_slot() {
    if (!joined_.load(std::memory_order_acquire)) return nullptr;
    // Only the carrier publishes, so its own count is current.
    Slot &slot = slot_of(published_.load(std::memory_order_relaxed));
    // Acquire: the judge that freed the slot is done reading its rows.
    return slot.busy.load(std::memory_order_acquire) ? nullptr : &slot.rows;
}

void RangeHandover::publish(size_t range) {
    const size_t item = published_.load(std::memory_order_relaxed);
    Slot &slot = slot_of(item);
    slot.range = range;
    slot.busy.store(true, std::memory_order_relaxed);
    published_.store(item + 1, std::memory_order_release);
    events_.fetch_add(1, std::memory_order_release);
    events_.notify_all();
}

void RangeHandover::finish() {
    finished_.store(true, std::memory_order_release);
    events_.fetch_add(1, std::memory_order_release);
    events_.notify_all();
}

std::optional<RangeHandover::Handed> RangeHandover::take(bool wait) {
    std::optional<std::chrono::steady_clock::time_point> polling_since;
    while (true) {
        // Read before the counts, so that a publication after them wakes the wait below.
        const uint32_t seen = events_.load(std::memory_order_acquire);
        // Finished first: once it is set, the count of publications read after it is final.
        const bool finished = finished_.load(std::memory_order_acquire);
        const size_t published = published_.load(std::memory_order_acquire);
        size_t item = taken_.load(std::memory_order_relaxed);
        if (item < published) {
            if (taken_.compare_exchange_weak(item, item + 1, std::memory_order_acq_rel)) {
                const Slot &slot = slot_of(item);
                return Handed{slot.range, &slot.rows, item % slot_count};
            }
            continue;
        }
        if (finished || !wait) return std::nullopt;
        const auto now = std::chrono::steady_clock::now();
        if (!polling_since) polling_since = now;
        if (now - *polling_since < polling_before_sleeping) {
            pause();
            continue;
        }
        events_.wait(seen, std::memory_order_acquire);
    }
}

}  // namespace checkpicker
