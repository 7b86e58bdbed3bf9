/*
 * Builds the FatalError messages for an out-of-range index and for a missing required value, each
 * naming what failed.
 */
#include "checkpicker/util/errors.h"

namespace checkpicker {

void throw_index_error(uint64_t index, uint64_t length) {
    throw FatalError("index " + std::to_string(index) + " out of range for length " + std::to_string(length));
}

void throw_absent_value(const char *what) { throw FatalError(std::string("required value is absent: ") + what); }

}  // namespace checkpicker
