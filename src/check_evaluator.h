// Scores candidate checks against the evaluation data.
#pragma once

namespace checkpicker {

// Holds nothing yet: the picker keeps it as an optional component.
struct CheckEvaluator {};

}  // namespace checkpicker
