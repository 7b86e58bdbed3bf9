// The group of admissible checks on a support.
#pragma once

namespace checkpicker {

// Holds nothing yet: the picker keeps it as an optional component.
struct CheckGroup {};

}  // namespace checkpicker
