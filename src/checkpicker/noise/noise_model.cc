/*
 * Converts the noise models one by one, in order, moving each model's data into its wrapper.
 */
#include "checkpicker/noise/noise_model.h"

namespace checkpicker {

std::vector<UNoiseModel> to_unoise_models(std::vector<NoiseModel> models) {
    std::vector<UNoiseModel> converted;
    converted.reserve(models.size());
    for (NoiseModel &model : models) {
        converted.push_back({std::move(model)});
    }
    return converted;
}

}  // namespace checkpicker
