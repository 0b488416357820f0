// The choice sources and the path comparisons of the property checks.
#include <vector>

#include "tests/property/property_core.h"

namespace property {

// Past the end it returns 0 and leaves position_ alone, so position_ never exceeds size_.
unsigned ByteChoices::NextByte() {
    return position_ < size_ ? data_[position_++] : 0u;
}

// Takes one byte for counts up to 256, otherwise two, high byte first: with count 1000, bytes 0x12
// 0x34 give 4660 and the result 660. A count of 0 would divide by zero.
unsigned ByteChoices::Below(unsigned count) {
    unsigned value = NextByte();
    if (count > 256) {
        value = (value << 8) | NextByte();
    }
    return value % count;
}

// Empty parts are dropped, so the leading backslashes of a UNC path vanish too: \\Srv\A gives
// "srv", "a".
static std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) {
                parts.push_back(part);
            }
            part.clear();
            continue;
        }
        // Folds ASCII letters only; bytes above 127 must match exactly.
        part += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

std::string Key(const std::string& path) {
    std::string key;
    for (const std::string& part : Components(path)) {
        // Parts are never empty, so an empty key marks the first one, which gets no separator.
        key += (key.empty() ? "" : "\\") + part;
    }
    return key;
}

bool IsSameOrInside(const std::string& path, const std::string& folder) {
    std::vector<std::string> inner = Components(path);
    std::vector<std::string> outer = Components(folder);
    // Also keeps inner[i] in range below. A folder with no components contains every path.
    if (outer.size() > inner.size()) {
        return false;
    }
    for (size_t i = 0; i < outer.size(); ++i) {
        if (inner[i] != outer[i]) {
            return false;
        }
    }
    return true;
}

bool IsAbsolute(const std::string& path) {
    // The backslash is required, so "C:" and "C:file" do not count as absolute.
    bool drive = path.size() >= 3 &&
                 ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                 path[1] == ':' && path[2] == '\\';
    bool unc = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
    return drive || unc;
}

const char* OperationName(Operation operation) {
    switch (operation) {
        case Operation::EmptyFlat:
            return "EmptyFolder(recurse=FALSE)";
        case Operation::EmptyRecursive:
            return "EmptyFolder(recurse=TRUE)";
        case Operation::Prune:
            return "PruneEmptyFolders";
        case Operation::RemoveData:
            return "RemoveDataFolders";
        case Operation::RemoveShortcuts:
            return "RemoveShortcuts";
        case Operation::Uninstall:
            return "UninstallProduct";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

}  // namespace property
