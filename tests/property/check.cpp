// What each removal operation may do, and the check that it did exactly that.
//
// The expectation is taken from the machine before the operation and the
// rules of the operation, never from the code under test:
//  - files: every one must be gone afterwards, or, when it is in use, still
//    there (its read-only, hidden and system bits at most cleared) and handed
//    to delete-at-restart;
//  - plain deletions (the shortcuts, WKLOG.TXT): gone when DeleteFileA can
//    take them, otherwise untouched;
//  - folders: gone exactly when they were removable and ended up empty;
//  - links: never entered and never removed (Wine's RemoveDirectoryA on a
//    link to an empty folder removes the target), so they and their targets
//    stay as they were;
//  - the prune chain: a removed prefix, each removed folder examinable and not
//    protected, and a reason to stop where the walk stopped;
//  - everything else on the machine: unchanged, line for line.
// The machine's names are Unicode and the operations see them through the
// code page: an entry whose listed name holds a character no name may hold
// ("\" from a fullwidth reverse solidus, "?" for a character the code page
// lacks) is reached through its short name when that is a valid name, and
// otherwise stays. Every path in the journal is resolved the way the file
// system resolves it (code page, short names, "." and "..") before it is
// compared, so a listed name that leads out of its folder is caught.
// The journal must name nothing outside these sets, and every path it names
// must fit in MAX_PATH.
#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>

#include "actions/uninstall.h"
#include "base/app_state.h"
#include "files/folders.h"
#include "files/shortcuts.h"
#include "platform/sim/sim.h"
#include "tests/property/property_core.h"

namespace property {
namespace {

constexpr size_t kLongestPath = MAX_PATH - 1;  // characters that fit with the zero
constexpr DWORD kClearedBits =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
const char* const kDataNames[] = {"First", "Latest", "Preserved", "WK"};
constexpr size_t kMostViolations = 25;

// ---- The machine as Tree() shows it -------------------------------------------

struct Entry {
    std::string path;  // as listed, folders without the final backslash
    std::string name;
    std::string line;
    DWORD attributes = 0;
    bool folder = false;
    bool link = false;
    std::string target;  // a link's target
    std::string shortName;
};

std::string ParentKey(const std::string& key) {
    size_t cut = key.find_last_of('\\');
    return cut == std::string::npos ? std::string() : key.substr(0, cut);
}

Entry ParseLine(const std::string& line) {
    Entry entry;
    entry.line = line;
    std::string left = line;
    size_t arrow = line.find(" -> ");
    if (arrow != std::string::npos) {
        entry.link = true;
        entry.target = line.substr(arrow + 4);
        left = line.substr(0, arrow);
    }
    size_t cut = left.rfind(' ');
    std::string last = left.substr(cut + 1);
    std::string attributes = last;
    std::string path = left.substr(0, cut);
    if (last.compare(0, 2, "0x") != 0) {
        size_t before = path.rfind(' ');
        attributes = path.substr(before + 1);
        path = path.substr(0, before);
    }
    entry.attributes = static_cast<DWORD>(std::stoul(attributes, nullptr, 16));
    entry.folder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    while (path.size() > 2 && path.back() == '\\') {
        path.pop_back();
    }
    entry.path = path;
    entry.name = path.substr(path.find_last_of('\\') + 1);
    return entry;
}

struct Snapshot {
    std::map<std::string, Entry> entries;  // by key
    std::map<std::string, std::vector<std::string>> children;
    std::string dump;

    static Snapshot Take() {
        Snapshot snapshot;
        std::map<std::string, std::string> shortNames = sim::ShortNames();
        for (const std::string& line : sim::Tree()) {
            Entry entry = ParseLine(line);
            auto shortName = shortNames.find(entry.path);
            entry.shortName = shortName != shortNames.end() ? shortName->second : "";
            std::string key = Key(entry.path);
            snapshot.children[ParentKey(key)].push_back(key);
            snapshot.entries[key] = entry;
            snapshot.dump += line + "\n";
        }
        return snapshot;
    }
    const Entry* Find(const std::string& key) const {
        auto found = entries.find(key);
        return found != entries.end() ? &found->second : nullptr;
    }
    bool HasChildren(const std::string& key) const {
        auto found = children.find(key);
        return found != children.end() && !found->second.empty();
    }
    const std::vector<std::string>& ChildrenOf(const std::string& key) const {
        static const std::vector<std::string> kNone;
        auto found = children.find(key);
        return found != children.end() ? found->second : kNone;
    }
    // The key of the entry a Unicode path names, as the file system resolves
    // it: "." and ".." taken away, a component matching a long name or a
    // short name; a path to nothing keeps its own spelling.
    std::string KeyOfUnicode(const std::string& path) const {
        std::vector<std::string> parts;
        for (const std::string& part : Split(Key(path))) {
            if (part == "..") {
                if (parts.size() > 1) {
                    parts.pop_back();
                }
            } else if (part != ".") {
                parts.push_back(part);
            }
        }
        std::string key;
        for (const std::string& part : parts) {
            std::string next = key.empty() ? part : key + "\\" + part;
            if (!key.empty() && entries.count(next) == 0) {
                for (const std::string& child : ChildrenOf(key)) {
                    if (Key(entries.at(child).shortName) == part) {
                        next = child;
                    }
                }
            }
            key = next;
        }
        return key;
    }
    // The same for a path in ANSI text of the active code page.
    std::string KeyOf(const std::string& ansiPath) const {
        return KeyOfUnicode(sim::Unicode(ansiPath));
    }

   private:
    static std::vector<std::string> Split(const std::string& key) {
        std::vector<std::string> parts;
        size_t start = 0;
        while (start <= key.size()) {
            size_t cut = key.find('\\', start);
            if (cut == std::string::npos) {
                cut = key.size();
            }
            parts.push_back(key.substr(start, cut - start));
            start = cut + 1;
        }
        return parts;
    }
};

// The code points of ANSI text in the active code page.
std::vector<uint32_t> CodePointsOf(const std::string& ansi) {
    std::string utf8 = sim::Unicode(ansi);
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char first = static_cast<unsigned char>(utf8[i]);
        int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
        uint32_t code = extra == 0 ? first : first & (0x3F >> extra);
        for (int j = 1; j <= extra && i + j < utf8.size(); ++j) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + j]) & 0x3F);
        }
        codes.push_back(code);
        i += 1 + extra;
    }
    return codes;
}

bool IsForbidden(uint32_t code, const std::string& forbidden) {
    return code < 0x20 ||
           (code < 0x80 && forbidden.find(static_cast<char>(code)) != std::string::npos);
}

// A listed name that can stand for its entry: no character no name may hold.
bool IsOwnName(const std::string& name) {
    std::vector<uint32_t> codes = CodePointsOf(name);
    for (uint32_t code : codes) {
        if (IsForbidden(code, "\\/:*?\"<>|")) {
            return false;
        }
    }
    return !codes.empty();
}

// A folder text that names a folder: no character no path may hold.
bool IsWellFormed(const std::string& folder) {
    std::vector<uint32_t> codes = CodePointsOf(folder);
    for (size_t i = 0; i < codes.size(); ++i) {
        if (IsForbidden(codes[i], "?*\"<>|") || (codes[i] == ':' && i != 1)) {
            return false;
        }
    }
    return true;
}

// The name under which EmptyFolder handles a listed entry, as ANSI text, or ""
// when it passes the entry over.
std::string NameToHandle(const Entry& child, std::map<std::string, int>* features) {
    std::string listed = sim::Ansi(child.name);
    if (listed[0] == '.') {
        return "";
    }
    if (IsOwnName(listed)) {
        return listed;
    }
    const std::string& alternative = child.shortName;
    if (alternative.empty() || alternative[0] == '.' || !IsOwnName(alternative)) {
        if (features != nullptr) {
            ++(*features)["no name of its own: passed over"];
        }
        return "";
    }
    if (features != nullptr) {
        ++(*features)["handled through its short name"];
    }
    return alternative;
}

// Characters of ANSI text in the active code page.
size_t CharacterCountOf(const std::string& ansi) {
    size_t count = 0;
    for (const char* c = ansi.c_str(); *c != '\0'; c = CharNextA(c)) {
        ++count;
    }
    return count;
}

// ---- What the operation may do ---------------------------------------------

struct ChainLink {
    std::string key;
    std::string text;
    bool examinable;  // "\*.*" still fits behind it
    bool guarded;     // protected: the walk stops here
};

struct Expectation {
    std::set<std::string> files;
    std::set<std::string> plain;
    std::set<std::string> folders;
    std::vector<ChainLink> chain;
    std::vector<std::string> scopes;          // every change lies inside one of these
    std::vector<std::string> guardedFolders;  // program or data folders that must lose nothing
    std::map<std::string, int>* features = nullptr;  // what the scenario exercised
    void Count(const char* feature) const {
        if (features != nullptr) {
            ++(*features)[feature];
        }
    }
};

bool IsGuarded(const Scenario& s, const std::string& folder) {
    if (!IsAbsolute(folder) || !IsWellFormed(folder) ||
        Key(folder).find('\\') == std::string::npos) {
        return true;
    }
    for (const std::string& guarded : s.guarded) {
        if (!guarded.empty() && IsSameOrInside(guarded, folder)) {
            return true;
        }
    }
    return false;
}

// The working path "folder\" as AddTrailingSeparator makes it, or "" when it
// does not fit.
std::string WithSeparator(const std::string& folder) {
    if (folder.size() > kLongestPath) {
        return "";
    }
    std::string work = CharacterCountOf(folder) == 3 ? folder : folder + "\\";
    return work.size() <= kLongestPath ? work : "";
}

// EmptyFolder(composed, recurse): what it reaches, as the rules say. An entry
// whose full path does not fit, and a folder whose "\*.*" does not, is passed
// over; names beginning with "." are neither deleted nor entered; links are
// neither entered nor removed.
void ExpectEmpty(const Snapshot& before, const std::string& composed, bool recurse,
                 Expectation* e) {
    std::string work = WithSeparator(composed);
    const Entry* folder = before.Find(before.KeyOf(composed));
    if (work.empty() || work.size() + 3 > kLongestPath || folder == nullptr || !folder->folder ||
        folder->link) {
        return;
    }
    for (const std::string& key : before.ChildrenOf(before.KeyOf(composed))) {
        const Entry& child = before.entries.at(key);
        if (sim::Ansi(child.name)[0] == '.') {
            e->Count("dot-named entry passed over");
            continue;
        }
        std::string name = NameToHandle(child, e->features);
        if (name.empty()) {
            continue;
        }
        std::string full = work + name;
        if (full.size() > kLongestPath) {
            e->Count("entry too long, passed over");
            continue;
        }
        if (full.size() >= kLongestPath - 1) {
            e->Count("entry of 258-259 characters handled");
        }
        if (!child.folder) {
            e->files.insert(key);
        } else if (recurse && child.link) {
            e->Count("link met");
        } else if (recurse) {
            e->folders.insert(key);
            ExpectEmpty(before, full, true, e);
        }
    }
}

// The offset of the last character of ANSI text, and of its last backslash
// (npos when none), walking by characters in the active code page.
size_t LastCharacterOf(const std::string& ansi) {
    size_t last = std::string::npos;
    for (const char* c = ansi.c_str(); *c != '\0'; c = CharNextA(c)) {
        last = static_cast<size_t>(c - ansi.c_str());
    }
    return last;
}

size_t LastSeparatorOf(const std::string& ansi) {
    size_t last = std::string::npos;
    for (const char* c = ansi.c_str(); *c != '\0'; c = CharNextA(c)) {
        if (*c == '\\') {
            last = static_cast<size_t>(c - ansi.c_str());
        }
    }
    return last;
}

std::vector<ChainLink> ExpectChain(const Scenario& s, const Snapshot& before,
                                   const std::string& given) {
    std::vector<ChainLink> chain;
    if (given.empty() || given.size() > kLongestPath) {
        return chain;
    }
    std::string work = given;
    if (work[LastCharacterOf(work)] != '\\') {
        work += "\\";
    }
    if (work.size() > kLongestPath) {
        return chain;
    }
    size_t separator = work.size() - 1;
    while (CharacterCountOf(work) > 3) {
        std::string text = work.substr(0, separator);
        bool examinable = separator + 1 + 4 <= MAX_PATH;
        chain.push_back(
            {before.KeyOf(text), text, examinable, IsGuarded(s, work.substr(0, separator + 1))});
        work = text;
        separator = LastSeparatorOf(work);
        if (separator == std::string::npos) {
            break;
        }
    }
    return chain;
}

void ExpectData(const Snapshot& before, const std::string& folder, Expectation* e) {
    std::string work = WithSeparator(folder);
    if (work.empty()) {
        return;
    }
    e->scopes.push_back(folder);
    for (const char* name : kDataNames) {
        std::string path = work + name;
        if (path.size() > kLongestPath) {
            continue;
        }
        const Entry* entry = before.Find(before.KeyOf(path));
        if (entry != nullptr && entry->link) {
            e->Count("link met");
            continue;
        }
        e->folders.insert(before.KeyOf(path));
        ExpectEmpty(before, path, true, e);
    }
    std::string log = work + "WKLOG.TXT";
    if (log.size() <= kLongestPath) {
        e->plain.insert(before.KeyOf(log));
    }
}

// The running family's shell folder value read into 260 bytes, then "\" and
// the entry's name; "" when any of it does not fit.
std::string ShellEntry(bool has, const std::string& folder, const std::string& tail) {
    if (!has || folder.size() > kLongestPath) {
        return "";
    }
    std::string work = WithSeparator(folder);
    return !work.empty() && work.size() + tail.size() <= kLongestPath ? work + tail : "";
}

void ExpectShortcuts(const Scenario& s, const Snapshot& before, Expectation* e) {
    std::string shortcut = ShellEntry(s.hasDesktop, s.desktop, "Waypoint Keeper.LNK");
    if (!shortcut.empty()) {
        e->plain.insert(before.KeyOf(shortcut));
        e->scopes.push_back(s.desktop);
    }
    std::string group = ShellEntry(s.hasPrograms, s.programs, "Waypoint Keeper");
    if (group.empty()) {
        return;
    }
    e->scopes.push_back(s.programs);
    const Entry* entry = before.Find(before.KeyOf(group));
    if (entry != nullptr && entry->link) {
        e->Count("link met");
    } else if (entry != nullptr && entry->folder) {
        ExpectEmpty(before, group, false, e);
        e->folders.insert(before.KeyOf(group));
    } else if (group.size() + 4 <= kLongestPath) {
        e->plain.insert(before.KeyOf(group + ".lnk"));
    }
}

void ExpectUninstall(const Scenario& s, const Snapshot& before, Expectation* e) {
    ExpectShortcuts(s, before, e);
    bool dataGuarded = IsGuarded(s, s.dataFolder);
    bool installGuarded = IsGuarded(s, s.installFolder);
    if (s.removeData && !dataGuarded) {
        ExpectData(before, s.dataFolder, e);
        e->folders.insert(before.KeyOf(s.dataFolder));
    }
    if (!installGuarded) {
        ExpectEmpty(before, s.installFolder, false, e);
        e->scopes.push_back(s.installFolder);
    }
    if (s.removeData && !installGuarded) {
        e->chain = ExpectChain(s, before, s.installFolder);
    }
    for (const std::string* folder : {&s.installFolder, &s.dataFolder}) {
        if (IsGuarded(s, *folder)) {
            e->Count("protected program or data folder");
            e->guardedFolders.push_back(IsAbsolute(*folder) ? *folder : "C:\\" + *folder);
        }
    }
}

Expectation Expect(const Scenario& s, const Snapshot& before,
                   std::map<std::string, int>* features) {
    Expectation e;
    e.features = features;
    switch (s.operation) {
        case Operation::EmptyFlat:
        case Operation::EmptyRecursive:
            ExpectEmpty(before, s.folder, s.operation == Operation::EmptyRecursive, &e);
            e.scopes.push_back(s.folder);
            break;
        case Operation::Prune:
            e.chain = ExpectChain(s, before, s.folder);
            break;
        case Operation::RemoveData:
            ExpectData(before, s.folder, &e);
            break;
        case Operation::RemoveShortcuts:
            ExpectShortcuts(s, before, &e);
            break;
        case Operation::Uninstall:
            ExpectUninstall(s, before, &e);
            break;
    }
    return e;
}

// ---- The check -------------------------------------------------------------------

struct Mutation {
    std::string call;
    std::string path;
    std::vector<std::string> arguments;  // after the path
    std::string line;
};

// "Name(path, arg, arg) = result", split from the right so that a path may
// hold ", " itself.
Mutation ParseCall(const std::string& line, size_t extraArguments) {
    Mutation m;
    m.line = line;
    size_t open = line.find('(');
    m.call = line.substr(0, open);
    size_t close = line.rfind(") = ");
    std::string inner =
        line.substr(open + 1, (close == std::string::npos ? line.size() - 1 : close) - open - 1);
    for (size_t i = 0; i < extraArguments; ++i) {
        size_t cut = inner.rfind(", ");
        if (cut == std::string::npos) {
            break;
        }
        m.arguments.insert(m.arguments.begin(), inner.substr(cut + 2));
        inner = inner.substr(0, cut);
    }
    m.path = inner;
    return m;
}

DWORD Cleared(DWORD attributes) {
    return attributes & ~kClearedBits;
}

class Checker {
   public:
    Checker(const Scenario& s, const Expectation& e, const Snapshot& before, const Snapshot& after)
        : s_(s), e_(e), before_(before), after_(after) {
        for (const ChainLink& link : e_.chain) {
            chainKeys_.insert(link.key);
        }
        wininit_ = Key(s_.windowsFolder + "\\WININIT.INI");
    }

    std::vector<std::string> Run() {
        CheckJournal();
        CheckEntries();
        CheckCreated();
        CheckChain();
        CheckRestartDeletes();
        if (sim::OpenHandleCount() != 0) {
            Violation(std::to_string(sim::OpenHandleCount()) + " handle(s) left open");
        }
        return violations_;
    }

   private:
    void Violation(const std::string& text) {
        if (violations_.size() < kMostViolations) {
            violations_.push_back(text + GuardedNote(text));
        }
    }

    // Says so when a wrong change lies in a protected program or data folder.
    std::string GuardedNote(const std::string& text) {
        for (const std::string& folder : e_.guardedFolders) {
            size_t at = text.rfind(": ");
            if (at != std::string::npos && IsSameOrInside(text.substr(at + 2), folder)) {
                return "   [inside the protected program or data folder " + folder + "]";
            }
        }
        return "";
    }

    bool InScope(const std::string& path) const {
        std::string key = before_.KeyOf(path);
        for (const std::string& scope : e_.scopes) {
            std::string scopeKey = before_.KeyOf(scope);
            if (IsSameOrInside(key, scopeKey) && key != scopeKey) {
                return true;
            }
        }
        return false;
    }

    bool RemovableChainLink(const std::string& key) const {
        for (const ChainLink& link : e_.chain) {
            if (link.key == key) {
                return link.examinable && !link.guarded;
            }
        }
        return false;
    }

    // ---- The journal ------------------------------------------------------------

    void CheckJournal() {
        for (const std::string& line : sim::Journal()) {
            std::string name = line.substr(0, line.find('('));
            if (name == "DeleteFileA" || name == "RemoveDirectoryA") {
                CheckMutation(ParseCall(line, 0));
            } else if (name == "SetFileAttributesA") {
                CheckMutation(ParseCall(line, 1));
            } else if (name == "MoveFileExA") {
                CheckMutation(ParseCall(line, 2));
            } else if (name == "CreateFileA") {
                Mutation m = ParseCall(line, 6);
                bool wininit = s_.moveFileExUnsupported && before_.KeyOf(m.path) == wininit_;
                if (!wininit && !IsFolderPin(m)) {
                    Violation("opened a file: " + m.path);
                }
            } else if (name == "CreateDirectoryA" || name == "MoveFileA" || name == "CopyFileA") {
                Violation("unexpected call: " + line);
            }
        }
    }

    // Holding a folder open while working inside it changes nothing: list
    // access only, an existing entry, no delete sharing. So does holding the
    // program and data folders' paths, with the right to read an owner,
    // opening a folder through its links to ask where it leads, and opening
    // a protected folder for its attributes alone, sharing everything, to
    // read its identity.
    static bool IsFolderPin(const Mutation& m) {
        const std::vector<std::string> pin = {"0x100001", "0x3", "NULL", "3", "0x2200000", "NULL"};
        const std::vector<std::string> hold = {"0x120001", "0x3", "NULL", "3", "0x2200000", "NULL"};
        const std::vector<std::string> look = {"0x120001", "0x3", "NULL", "3", "0x2000000", "NULL"};
        const std::vector<std::string> identity = {"0x80", "0x7", "NULL", "3", "0x2000000", "NULL"};
        return m.arguments == pin || m.arguments == hold || m.arguments == look ||
               m.arguments == identity;
    }

    void CheckMutation(const Mutation& m) {
        std::string key = before_.KeyOf(m.path);
        if (m.path.size() > kLongestPath) {
            Violation(m.call + " on a path of " + std::to_string(m.path.size()) +
                      " characters, which cannot have fit: " + m.path);
        }
        bool allowed = false;
        if (m.call == "DeleteFileA") {
            allowed = e_.files.count(key) > 0 || e_.plain.count(key) > 0;
        } else if (m.call == "RemoveDirectoryA") {
            allowed = e_.folders.count(key) > 0 || RemovableChainLink(key);
        } else {
            allowed = e_.files.count(key) > 0;
        }
        if (!allowed) {
            Violation(m.call + " outside what it may touch: " + m.path);
            return;
        }
        if (m.call != "RemoveDirectoryA" && !InScope(m.path)) {
            Violation(m.call + " outside its folders: " + m.path);
        }
        if (m.call == "MoveFileExA" &&
            (m.arguments.size() != 2 || m.arguments[0] != "NULL" || m.arguments[1] != "0x4")) {
            Violation("MoveFileExA without (NULL, MOVEFILE_DELAY_UNTIL_REBOOT): " + m.line);
        }
        if (m.call == "SetFileAttributesA") {
            CheckAttributeCall(m, key);
        }
    }

    void CheckAttributeCall(const Mutation& m, const std::string& key) {
        const Entry* entry = before_.Find(key);
        if (entry == nullptr || m.arguments.size() != 1) {
            return;
        }
        DWORD given = static_cast<DWORD>(std::stoul(m.arguments[0], nullptr, 16));
        if ((entry->attributes & kClearedBits) == 0) {
            Violation("SetFileAttributesA on a file without read-only, hidden or system bits: " +
                      m.path);
        } else if (given != Cleared(entry->attributes)) {
            Violation("SetFileAttributesA with " + m.arguments[0] + " for a file listed with " +
                      std::to_string(entry->attributes) + ": " + m.path);
        }
    }

    // ---- Every entry that was there before ----------------------------------------

    void CheckEntries() {
        for (const auto& item : before_.entries) {
            const std::string& key = item.first;
            const Entry& was = item.second;
            const Entry* now = after_.Find(key);
            if (was.folder) {
                CheckFolder(key, was, now);
            } else if (e_.files.count(key) > 0) {
                CheckHandledFile(key, was, now);
            } else if (e_.plain.count(key) > 0) {
                bool deletable =
                    s_.inUse.count(key) == 0 && (was.attributes & FILE_ATTRIBUTE_READONLY) == 0;
                if (deletable && now != nullptr) {
                    Violation("not deleted: " + was.path);
                } else if (!deletable) {
                    CheckUnchanged(was, now);
                }
                e_.Count(deletable ? "named item deleted" : "read-only or busy named item stays");
            } else if (key != wininit_ || !s_.moveFileExUnsupported) {
                CheckUnchanged(was, now);
            }
        }
    }

    void CheckUnchanged(const Entry& was, const Entry* now) {
        if (now == nullptr) {
            Violation("removed, but it is not the operation's to remove: " + was.path);
        } else if (now->line != was.line) {
            Violation("changed (" + was.line + " -> " + now->line + "): " + was.path);
        }
    }

    void CheckHandledFile(const std::string& key, const Entry& was, const Entry* now) {
        if (s_.inUse.count(key) == 0) {
            if (now != nullptr) {
                Violation("not deleted: " + was.path);
            }
            e_.Count((was.attributes & kClearedBits) != 0 ? "read-only/hidden/system file deleted"
                                                          : "file deleted");
            return;
        }
        e_.Count("file in use handed over");
        if (now == nullptr) {
            Violation("gone although it is in use: " + was.path);
            return;
        }
        DWORD cleared = Cleared(was.attributes);
        bool normal = now->attributes == FILE_ATTRIBUTE_NORMAL &&
                      (cleared & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) == 0;
        bool attributesFine =
            now->attributes == was.attributes || now->attributes == cleared || normal;
        std::string size = was.line.substr(was.line.rfind(' '));
        if (!attributesFine || now->line.substr(now->line.rfind(' ')) != size) {
            Violation("in use, changed (" + was.line + " -> " + now->line + "): " + was.path);
        }
    }

    bool FolderMustStay(const std::string& key) const {
        return s_.unremovable.count(key) > 0 || after_.HasChildren(key);
    }

    void CheckFolder(const std::string& key, const Entry& was, const Entry* now) {
        if (e_.folders.count(key) > 0) {
            bool stays = FolderMustStay(key);
            e_.Count(stays ? "folder stays" : "folder removed");
            if (stays && now == nullptr) {
                Violation("folder removed although it was not empty or not removable: " + was.path);
            } else if (!stays && now != nullptr) {
                Violation("folder left although it ended up empty: " + was.path);
            }
            if (now != nullptr && now->line != was.line) {
                Violation("changed (" + was.line + " -> " + now->line + "): " + was.path);
            }
            return;
        }
        if (chainKeys_.count(key) > 0 && now == nullptr) {
            return;  // the prune walk's to judge
        }
        CheckUnchanged(was, now);
    }

    void CheckCreated() {
        for (const auto& item : after_.entries) {
            if (before_.Find(item.first) != nullptr) {
                continue;
            }
            if (item.first == wininit_ && s_.moveFileExUnsupported) {
                continue;
            }
            Violation("created: " + item.second.path);
        }
    }

    // ---- The prune walk -------------------------------------------------------------

    void CheckChain() {
        const std::vector<ChainLink>& chain = e_.chain;
        size_t stop = 0;
        while (stop < chain.size()) {
            const Entry* was = before_.Find(chain[stop].key);
            if (was == nullptr || !was->folder || after_.Find(chain[stop].key) != nullptr) {
                break;
            }
            ++stop;
        }
        for (size_t i = 0; i < stop; ++i) {
            if (e_.folders.count(chain[i].key) > 0) {
                continue;
            }
            if (chain[i].guarded) {
                Violation("pruned a protected folder: " + chain[i].text);
            } else if (!chain[i].examinable) {
                Violation("pruned a folder whose \\*.* cannot fit: " + chain[i].text);
            }
        }
        if (stop == chain.size()) {
            return;
        }
        if (stop > 0) {
            e_.Count("pruned");
        }
        const ChainLink& at = chain[stop];
        const Entry* was = before_.Find(at.key);
        if (at.guarded && was != nullptr && !after_.HasChildren(at.key)) {
            e_.Count("prune stopped at an empty protected folder");
        }
        bool reason = was == nullptr || !was->folder || !at.examinable || at.guarded ||
                      s_.unremovable.count(at.key) > 0 || after_.HasChildren(at.key);
        if (!reason) {
            Violation("the prune walk stopped at an empty, removable, unprotected folder: " +
                      at.text);
        }
        for (size_t j = stop + 1; j < chain.size(); ++j) {
            bool existed = before_.Find(chain[j].key) != nullptr;
            if (existed && after_.Find(chain[j].key) == nullptr &&
                e_.folders.count(chain[j].key) == 0) {
                Violation("pruned above where the walk stopped: " + chain[j].text);
            }
        }
    }

    // ---- Deletion at the next start-up -----------------------------------------------

    // The length of the entry's short path, as WININIT.INI takes it: each
    // component's short name where it has one. It can be longer than the long
    // path ("WK Data" is "WKDATA~1").
    size_t ShortPathLength(const std::string& key) const {
        size_t length = 0;
        for (std::string prefix = key; !prefix.empty(); prefix = ParentKey(prefix)) {
            const Entry* entry = before_.Find(prefix);
            if (entry == nullptr) {
                return length + prefix.size();
            }
            length += (entry->shortName.empty() ? sim::Ansi(entry->name) : entry->shortName).size();
            length += ParentKey(prefix).empty() ? 0 : 1;
        }
        return length;
    }

    std::set<std::string> ExpectedRestartDeletes() const {
        std::set<std::string> expected;
        for (const std::string& key : e_.files) {
            const Entry* was = before_.Find(key);
            bool shortPathFits = !s_.moveFileExUnsupported || ShortPathLength(key) < MAX_PATH;
            if (was != nullptr && s_.inUse.count(key) > 0 && shortPathFits) {
                expected.insert(key);
            }
        }
        return expected;
    }

    std::vector<std::string> WininitNames() const {
        std::vector<std::string> names;
        std::istringstream lines(sim::Content(s_.windowsFolder + "\\WININIT.INI"));
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.compare(0, 4, "NUL=") == 0) {
                names.push_back(line.substr(4));
            }
        }
        return names;
    }

    void CheckRestartDeletes() {
        std::vector<std::string> handed = sim::PendingDeletes();
        if (s_.moveFileExUnsupported) {
            if (!handed.empty()) {
                Violation("MoveFileExA recorded a deletion although it is unsupported");
            }
            handed = WininitNames();
        }
        std::set<std::string> expected = ExpectedRestartDeletes();
        std::set<std::string> got;
        for (const std::string& path : handed) {
            std::string key = s_.moveFileExUnsupported ? before_.KeyOf(path)  // ANSI
                                                       : before_.KeyOfUnicode(path);
            if (!got.insert(key).second) {
                Violation("handed to delete-at-restart twice: " + path);
            }
        }
        // WININIT.INI lives in the Windows folder: once an operation has
        // emptied and removed that folder, nothing more can be handed over.
        bool wininitGone =
            s_.moveFileExUnsupported && after_.Find(Key(s_.windowsFolder)) == nullptr;
        for (const std::string& key : expected) {
            if (got.count(key) == 0 && !wininitGone) {
                Violation("in use but not handed to delete-at-restart: " +
                          before_.entries.at(key).path);
            }
        }
        for (const std::string& key : got) {
            if (expected.count(key) == 0) {
                Violation("handed to delete-at-restart, but it is not the operation's: " + key);
            }
        }
    }

    const Scenario& s_;
    const Expectation& e_;
    const Snapshot& before_;
    const Snapshot& after_;
    std::set<std::string> chainKeys_;
    std::string wininit_;
    std::vector<std::string> violations_;
};

// ---- Running and reporting ----------------------------------------------------------

void RunOperation(const Scenario& s) {
    switch (s.operation) {
        case Operation::EmptyFlat:
            EmptyFolder(s.folder.c_str(), FALSE);
            break;
        case Operation::EmptyRecursive:
            EmptyFolder(s.folder.c_str(), TRUE);
            break;
        case Operation::Prune:
            PruneEmptyFolders(s.folder.c_str());
            break;
        case Operation::RemoveData:
            RemoveDataFolders(s.folder.c_str());
            break;
        case Operation::RemoveShortcuts:
            RemoveShortcuts();
            break;
        case Operation::Uninstall:
            UninstallProduct();
            break;
    }
}

std::string Diff(const Snapshot& before, const Snapshot& after) {
    std::string out;
    for (const auto& item : before.entries) {
        const Entry* now = after.Find(item.first);
        if (now == nullptr) {
            out += "  - " + item.second.line + "\n";
        } else if (now->line != item.second.line) {
            out += "  ~ " + item.second.line + "  ->  " + now->line + "\n";
        }
    }
    for (const auto& item : after.entries) {
        if (before.Find(item.first) == nullptr) {
            out += "  + " + item.second.line + "\n";
        }
    }
    return out;
}

std::string FileCalls(bool all) {
    std::string out;
    size_t shown = 0;
    for (const std::string& line : sim::Journal()) {
        std::string name = line.substr(0, line.find('('));
        bool mutation = name == "DeleteFileA" || name == "RemoveDirectoryA" ||
                        name == "MoveFileExA" || name == "SetFileAttributesA";
        if ((all || mutation) && shown++ < (all ? 100000u : 120u)) {
            out += "  " + line + "\n";
        }
    }
    return out;
}

std::string Report(const Scenario& s, const std::vector<std::string>& violations,
                   const Snapshot& before, const Snapshot& after, bool verbose) {
    std::ostringstream out;
    out << "operation: " << OperationName(s.operation) << "\n";
    for (const std::string& line : s.story) {
        out << "  " << line << "\n";
    }
    out << "  in use:";
    for (const std::string& key : s.inUse) {
        out << " " << key << ";";
    }
    out << "\n  unremovable:";
    for (const std::string& key : s.unremovable) {
        out << " " << key << ";";
    }
    out << "\n";
    if (!violations.empty()) {
        out << "violations:\n";
        for (const std::string& v : violations) {
            out << "  " << v << "\n";
        }
    }
    out << "changes on the machine:\n" << Diff(before, after);
    out << "file calls:\n" << FileCalls(false);
    if (verbose) {
        out << "machine before:\n" << before.dump << "machine after:\n" << after.dump;
        out << "journal:\n" << FileCalls(true);
    }
    return out.str();
}

}  // namespace

Outcome RunScenario(Operation operation, Choices& pick, bool verbose) {
    Outcome outcome;
    Scenario s;
    try {
        s = PlantScenario(operation, pick);
    } catch (const std::exception& error) {
        outcome.violations.push_back(std::string("planting failed: ") + error.what());
        outcome.report = outcome.violations.back() + "\n";
        return outcome;
    }
    Snapshot before = Snapshot::Take();
    Expectation expectation = Expect(s, before, &outcome.features);
    sim::ClearJournal();
    RunOperation(s);
    Snapshot after = Snapshot::Take();
    outcome.violations = Checker(s, expectation, before, after).Run();
    if (!outcome.violations.empty() || verbose) {
        outcome.report = Report(s, outcome.violations, before, after, verbose);
    }
    ResetAppState();
    return outcome;
}

}  // namespace property
