// The removal operations over random machines, one fixed list of seeds per
// operation: seeds 1 to N, N = WK_PROPERTY_SEEDS (default kDefaultSeeds).
//
// A failure names its seed. To replay one seed with the whole machine before
// and after and the journal printed:
//   WK_PROPERTY_SEED=<seed> ./property_tests --gtest_filter='*<Operation>*'
#include <gtest/gtest.h>
#include <sanitizer/common_interface_defs.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <ostream>
#include <vector>
#include <string>

#include "tests/property/property_core.h"

namespace property {
// Test names and messages show the operation, not its bytes.
void PrintTo(Operation operation, std::ostream* out) {
    *out << OperationName(operation);
}
}  // namespace property

// UndefinedBehaviorSanitizer aborts (see NameSeed); UBSAN_OPTIONS still wins.
extern "C" const char* __ubsan_default_options() {
    return "abort_on_error=1:print_stacktrace=1";
}

namespace {

using property::Operation;

constexpr unsigned kDefaultSeeds = 400;
constexpr int kMostReportedSeeds = 3;

unsigned EnvNumber(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    long value = std::strtol(text, nullptr, 10);
    return value > 0 ? static_cast<unsigned>(value) : fallback;
}

// Each operation draws its own stream from the same seed number.
uint32_t StreamSeed(Operation operation, unsigned seed) {
    return seed * 7919u + static_cast<uint32_t>(operation) * 104729u;
}

const char* ShortName(Operation operation) {
    switch (operation) {
        case Operation::EmptyFlat:
            return "EmptyFolderFlat";
        case Operation::EmptyRecursive:
            return "EmptyFolderRecursive";
        case Operation::Prune:
            return "PruneEmptyFolders";
        case Operation::RemoveData:
            return "RemoveDataFolders";
        case Operation::RemoveShortcuts:
            return "RemoveShortcuts";
        case Operation::Uninstall:
            return "UninstallProduct";
    }
    return "Unknown";
}

// What a seed list must have exercised, so that the generator never decays
// into trees that cannot catch anything.
std::vector<const char*> RequiredFeatures(Operation operation) {
    switch (operation) {
        case Operation::EmptyFlat:
            return {"file deleted",
                    "read-only/hidden/system file deleted",
                    "file in use handed over",
                    "dot-named entry passed over",
                    "entry too long, passed over",
                    "entry of 258-259 characters handled",
                    "handled through its short name",
                    "no name of its own: passed over"};
        case Operation::EmptyRecursive:
            return {"file deleted",
                    "file in use handed over",
                    "dot-named entry passed over",
                    "entry too long, passed over",
                    "entry of 258-259 characters handled",
                    "handled through its short name",
                    "no name of its own: passed over",
                    "link met",
                    "folder removed",
                    "folder stays"};
        case Operation::RemoveData:
            return {"file deleted",
                    "file in use handed over",
                    "dot-named entry passed over",
                    "entry too long, passed over",
                    "entry of 258-259 characters handled",
                    "handled through its short name",
                    "no name of its own: passed over",
                    "link met",
                    "folder removed",
                    "folder stays",
                    "named item deleted",
                    "read-only or busy named item stays"};
        case Operation::Prune:
            return {"pruned", "prune stopped at an empty protected folder"};
        case Operation::RemoveShortcuts:
            return {"file deleted", "folder removed", "folder stays", "named item deleted",
                    "read-only or busy named item stays"};
        case Operation::Uninstall:
            return {"protected program or data folder", "file deleted", "pruned"};
    }
    return {};
}

// The seed being run, named when a sanitizer ends the process before the
// test can report it. AddressSanitizer calls its death callback; GCC's
// UndefinedBehaviorSanitizer runtime has its own callback table, so it is
// made to abort instead and the SIGABRT handler names the seed. The text is
// composed before each run, so the handler only writes it.
char g_replay[160] = "";

void NameSeed() {
    ssize_t ignored = write(2, g_replay, std::strlen(g_replay));
    (void)ignored;
}

extern "C" void NameSeedOnAbort(int signal) {
    NameSeed();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void SetReplay(Operation operation, unsigned seed) {
    std::snprintf(g_replay, sizeof(g_replay),
                  "\nthe sanitizer stopped seed %u; replay with WK_PROPERTY_SEED=%u "
                  "./property_tests --gtest_filter='*%s*'\n",
                  seed, seed, ShortName(operation));
}

class RemovalProperty : public ::testing::TestWithParam<Operation> {
   protected:
    static void SetUpTestSuite() {
        __sanitizer_set_death_callback(NameSeed);
        std::signal(SIGABRT, NameSeedOnAbort);
    }
};

TEST_P(RemovalProperty, KeepsItsInvariantOnRandomMachines) {
    const Operation operation = GetParam();
    const unsigned replay = EnvNumber("WK_PROPERTY_SEED", 0);
    const unsigned first = replay != 0 ? replay : 1;
    const unsigned last = replay != 0 ? replay : EnvNumber("WK_PROPERTY_SEEDS", kDefaultSeeds);
    std::map<std::string, int> features;
    int failures = 0;
    for (unsigned seed = first; seed <= last && failures < kMostReportedSeeds; ++seed) {
        SetReplay(operation, seed);
        property::SeededChoices pick(StreamSeed(operation, seed));
        property::Outcome outcome = property::RunScenario(operation, pick, replay != 0);
        for (const auto& feature : outcome.features) {
            features[feature.first] += feature.second;
        }
        if (replay != 0) {
            std::cout << outcome.report;
        }
        if (!outcome.violations.empty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << " failed; replay with WK_PROPERTY_SEED=" << seed
                          << " ./property_tests --gtest_filter='*" << ShortName(operation) << "*'\n"
                          << outcome.report;
        }
    }
    std::cout << "exercised over seeds " << first << "-" << last << ":";
    for (const auto& feature : features) {
        std::cout << " " << feature.first << " " << feature.second << ";";
    }
    std::cout << "\n";
    if (replay != 0 || last - first < kDefaultSeeds - 1) {
        return;  // a single seed or a short list need not cover everything
    }
    for (const char* feature : RequiredFeatures(operation)) {
        EXPECT_GT(features[feature], 0) << "no seed exercised: " << feature;
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, RemovalProperty,
                         ::testing::Values(Operation::EmptyFlat, Operation::EmptyRecursive,
                                           Operation::Prune, Operation::RemoveData,
                                           Operation::RemoveShortcuts, Operation::Uninstall),
                         [](const ::testing::TestParamInfo<Operation>& info) {
                             return std::string(ShortName(info.param));
                         });

}  // namespace
