// Ranges of a gate sweep handed from the worker that carries the observables (the carrier) to one
// that only judges: the carrier records a range's rows into a free slot and publishes it, a judge
// takes the published ranges in order and frees their slots once judged. The carrier never waits:
// while no judge has joined, or no slot is free, it judges the range itself.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "checkpicker/evaluation/range_rows.h"

namespace checkpicker {

class RangeHandover {
   public:
    // A published range: its number and its recorded rows.
    struct Handed {
        size_t range;
        const RangeRows *rows;
        size_t slot;
    };

    // For a judge: from now on the carrier may hand ranges over.
    void join() { joined_.store(true, std::memory_order_release); }

    // For the carrier: where to record the next range to hand over; none when no judge has joined
    // or the slot it would take still holds a range not judged yet.
    RangeRows *free_slot();
    // For the carrier: the range just recorded in the slot free_slot() gave is range `range`.
    void publish(size_t range);
    // For the carrier: nothing more will be published. Wakes a waiting judge.
    void finish();

    // The first published range nobody has taken yet. When `wait`, waits for one while the carrier
    // has not finished; none once it has finished and every range is taken.
    std::optional<Handed> take(bool wait);
    // The range's slot may take another range.
    void release(const Handed &handed) { slots_[handed.slot].busy.store(false, std::memory_order_release); }

   private:
    struct Slot {
        size_t range = 0;
        RangeRows rows;
        std::atomic<bool> busy{false};
    };
    // A judge keeps one range on the go and the next waiting; the third lets the carrier record
    // meanwhile.
    static constexpr size_t slot_count = 3;

    Slot &slot_of(size_t item) { return slots_[item % slot_count]; }

    // Ranges go into the slots in publication order: item k into slot k % slot_count.
    std::array<Slot, slot_count> slots_;
    std::atomic<size_t> published_{0};
    std::atomic<size_t> taken_{0};
    std::atomic<bool> joined_{false};
    std::atomic<bool> finished_{false};
    // Bumped by every publication and by the finish, for a judge waiting on either.
    std::atomic<uint32_t> events_{0};
};

}  // namespace checkpicker
