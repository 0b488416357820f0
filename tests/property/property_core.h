// Property checks of the removal operations: random trees on the simulated
// machine, one removal operation, and the operation's own invariant checked
// on the whole machine before and after, and on the journal of calls.
//
// The same code serves the GoogleTest property test (choices from a seeded
// generator) and the libFuzzer target (choices decoded from the fuzz input),
// so nothing here depends on either framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace property {

// ---- Where the random choices come from -------------------------------------

class Choices {
   public:
    virtual ~Choices() = default;
    // A number in [0, count); count is at least 1.
    virtual unsigned Below(unsigned count) = 0;
    bool Chance(unsigned percent) {
        return Below(100) < percent;
    }
};

class SeededChoices : public Choices {
   public:
    explicit SeededChoices(uint32_t seed) : engine_(seed) {}
    unsigned Below(unsigned count) override {
        return static_cast<unsigned>(engine_() % count);
    }

   private:
    std::mt19937 engine_;
};

// Decodes the fuzz input; once it is used up every choice is 0, which the
// generator always reads as "nothing more", so every input gives a finite tree.
class ByteChoices : public Choices {
   public:
    ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    unsigned Below(unsigned count) override;

   private:
    unsigned NextByte();
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// ---- Paths, compared as the file system does --------------------------------

// Lower case, runs of backslashes as one, no final backslash: "C:\WK\\A\" and
// "c:\wk\a" give the same key. Two paths name the same entry when their keys
// are equal, so comparisons are component by component.
std::string Key(const std::string& path);
// TRUE when `path` is `folder` or lies below it, component by component:
// C:\WKX is never inside C:\WK.
bool IsSameOrInside(const std::string& path, const std::string& folder);
bool IsAbsolute(const std::string& path);

// ---- The scenario: a planted machine and one operation ----------------------

enum class Operation {
    EmptyFlat,        // EmptyFolder(folder, FALSE)
    EmptyRecursive,   // EmptyFolder(folder, TRUE)
    Prune,            // PruneEmptyFolders(folder)
    RemoveData,       // RemoveDataFolders(folder)
    RemoveShortcuts,  // RemoveShortcuts()
    Uninstall,        // UninstallProduct()
};
constexpr unsigned kOperationCount = 6;
const char* OperationName(Operation operation);

struct Scenario {
    Operation operation = Operation::EmptyFlat;
    // Folder texts are ANSI text of the code page, as the registry holds them.
    std::string folder;         // the argument of EmptyFolder, PruneEmptyFolders, RemoveDataFolders
    std::string installFolder;  // UninstallProduct
    std::string dataFolder;
    bool removeData = false;
    unsigned codePage = 1252;  // the active ANSI code page
    bool windows9x = false;
    bool moveFileExUnsupported = false;  // deletions at restart go to WININIT.INI
    std::string windowsFolder;
    // Keys of the files made in use, the folders RemoveDirectoryA refuses,
    // and each link with its target.
    std::set<std::string> inUse;
    std::set<std::string> unremovable;
    std::map<std::string, std::string> links;
    // Every folder that the protected-folder rule names (Windows and system
    // folders, ProgramFilesDir, CommonFilesDir, the profiles, every Shell
    // Folders value of both roots), as planted.
    std::vector<std::string> guarded;
    // The Shell Folders values that RemoveShortcuts reads (the running
    // family's), as planted; absent when not planted.
    bool hasDesktop = false;
    std::string desktop;
    bool hasPrograms = false;
    std::string programs;
    std::vector<std::string> story;  // what was planted, for the failure report
};

// Resets the simulated machine and AppState, plants a random machine for
// `operation` and returns what was planted.
Scenario PlantScenario(Operation operation, Choices& pick);

// ---- Running and checking ---------------------------------------------------

struct Outcome {
    std::vector<std::string> violations;  // empty when every invariant held
    std::string report;                   // scenario, violations, and with `verbose` the dumps
    std::map<std::string, int> features;  // what the scenario exercised, by name
};

// Plants, runs the operation and checks its invariant.
Outcome RunScenario(Operation operation, Choices& pick, bool verbose);

}  // namespace property
