// The perf binary's entry point: runs every registered case, or those whose names contain one of
// the arguments.
#include <cstdio>
#include <string>

#include "checkpicker/util/perf.h"

namespace checkpicker::perf {

void report(const std::string &what, const std::function<void()> &body, double units, const char *unit) {
    const double seconds = seconds_per_call(body);
    if (units > 0) {
        std::printf("  %-48s %12.3f us  %10.3g %s/s\n", what.c_str(), seconds * 1e6, units / seconds, unit);
    } else {
        std::printf("  %-48s %12.3f us\n", what.c_str(), seconds * 1e6);
    }
    std::fflush(stdout);
}

}  // namespace checkpicker::perf

int main(int argc, char **argv) {
    for (const checkpicker::perf::Case &c : checkpicker::perf::cases()) {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i) wanted = wanted || c.name.find(argv[i]) != std::string::npos;
        if (wanted) {
            std::printf("%s\n", c.name.c_str());
            c.run();
        }
    }
    return 0;
}
