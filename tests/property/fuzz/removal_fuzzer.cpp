// libFuzzer target: the fuzz input, read as a stream of choices, picks one
// removal operation and the random machine it runs on; the operation's
// invariant is checked as in the property test, and any violation aborts
// with the scenario, the changes on the machine and the file calls.
#include <cstdio>
#include <cstdlib>

#include "tests/property/property_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    property::ByteChoices pick(data, size);
    auto operation = static_cast<property::Operation>(pick.Below(property::kOperationCount));
    property::Outcome outcome = property::RunScenario(operation, pick, false);
    if (!outcome.violations.empty()) {
        std::fprintf(stderr, "invariant violated\n%s", outcome.report.c_str());
        std::abort();
    }
    return 0;
}
