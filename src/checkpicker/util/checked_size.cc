/*
 * Turns sizes that overflow 64 bits, or that exceed the machine's RAM plus swap, into SizeOverflow
 * errors that name the request and its numbers. The machine's memory is queried once and kept;
 * each allocatable check multiplies with overflow detection before comparing against it.
 */
#include "checkpicker/util/checked_size.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <limits>
#include <string>

namespace checkpicker {

namespace {

[[noreturn]] void refuse(const char *what, const std::string &why) {
    throw SizeOverflow(std::string(what) + ": " + why);
}

uint64_t query_machine_memory() {
    struct sysinfo info {};
    if (sysinfo(&info) == 0 && info.mem_unit > 0) {
        // RAM and swap are counted in units of mem_unit bytes; the division test keeps units *
        // mem_unit from wrapping.
        const uint64_t units = uint64_t{info.totalram} + uint64_t{info.totalswap};
        if (units <= std::numeric_limits<uint64_t>::max() / info.mem_unit) {
            return units * info.mem_unit;
        }
    }
    // Used when sysinfo fails: physical pages times page size, without swap.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && page_size > 0 &&
        static_cast<uint64_t>(pages) <= std::numeric_limits<uint64_t>::max() / static_cast<uint64_t>(page_size)) {
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
    }
    return std::numeric_limits<uint64_t>::max();  // unknown: only overflow is refused
}

}  // namespace

uint64_t checked_add(uint64_t a, uint64_t b, const char *what) {
    uint64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) {
        refuse(what, std::to_string(a) + " + " + std::to_string(b) + " does not fit in 64 bits");
    }
    return sum;
}

uint64_t checked_mul(uint64_t a, uint64_t b, const char *what) {
    uint64_t product;
    if (__builtin_mul_overflow(a, b, &product)) {
        refuse(what, std::to_string(a) + " * " + std::to_string(b) + " does not fit in 64 bits");
    }
    return product;
}

uint64_t machine_memory_bytes() {
    // A function-local static, so the query runs on the first call only and later checks reuse it.
    static const uint64_t bytes = query_machine_memory();
    return bytes;
}

uint64_t allocatable(uint64_t count, uint64_t item_bytes, const char *what) {
    uint64_t bytes;
    // A wrapped product is refused as well as one over memory; 0 items of any size give 0 bytes
    // and pass.
    if (__builtin_mul_overflow(count, item_bytes, &bytes) || bytes > machine_memory_bytes()) {
        refuse(what, std::to_string(count) + " items of " + std::to_string(item_bytes) + " bytes exceed the " +
                         std::to_string(machine_memory_bytes()) + " bytes of memory of this machine");
    }
    return count;
}

uint64_t allocatable_bits(uint64_t count, const char *what) {
    // Bits are rounded up to whole bytes without computing count + 7, which could wrap: 9 bits
    // give 1 + 1 = 2 bytes.
    if (count / 8 + (count % 8 != 0) > machine_memory_bytes()) {
        refuse(what, std::to_string(count) + " bits exceed the " + std::to_string(machine_memory_bytes()) +
                         " bytes of memory of this machine");
    }
    return count;
}

}  // namespace checkpicker
