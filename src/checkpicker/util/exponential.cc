/*
 * Defines the single mean-1 exponential ziggurat that the header declares.
 */
#include "checkpicker/util/exponential.h"

namespace checkpicker {

const ExponentialZiggurat exponential;

}  // namespace checkpicker
