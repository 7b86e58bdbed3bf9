#include "checkpicker/util/half_normal.h"

namespace checkpicker {

// Defines the single |N(0, 1)| ziggurat that the header declares.
const Ziggurat<HalfNormalDensity> half_normal;

}  // namespace checkpicker
