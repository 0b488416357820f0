// The simulated drives, folders and files.
//
// Each drive is a tree of entries whose names keep the spelling they were
// created with and are compared case-insensitively; a folder lists its entries
// in creation order. A path is read as Win32 reads it: '/' counts as '\',
// repeated separators count as one, "." and ".." are resolved, a relative path
// starts at the current folder. A link is an entry with the attributes
// DIRECTORY | REPARSE_POINT that, when a path goes through it, leads to its
// target; so a listing through a link shows the target's entries.
//
// Names are kept in Unicode (UTF-8) and compared as Windows compares file
// names, without regard to case. An entry whose name is no valid 8.3 name
// also has a short name ("NOTES~1.TXT"), made from the name's plain ASCII
// characters when it is created: a listing gives it in cAlternateFileName,
// and a path may use it in place of the long name. The A functions convert
// through the active code page (sim_codepage.cpp): paths given to them are
// ANSI, names and paths they give back are ANSI, best fit and "?" included.
//
// An open file holds its entry, so the entry outlives its deletion for that
// handle. A listing is a copy taken by FindFirstFileA.
//
// Sharing, for folders: a folder opened (CreateFileA with
// FILE_FLAG_BACKUP_SEMANTICS) without FILE_SHARE_DELETE, or listed by an open
// FindFirstFileA handle, cannot be renamed, moved or removed by anyone, its
// opener included: ERROR_SHARING_VIOLATION, as Wine does across processes.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/sim/sim_internal.h"

namespace sim {
namespace detail {
namespace {

constexpr DWORD kSettableBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                0x100 /* TEMPORARY */ | 0x1000 /* OFFLINE */ |
                                0x2000 /* NOT_CONTENT_INDEXED */;
constexpr DWORD kLinkBits = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
constexpr size_t kLongestPath = 260;  // longer ANSI paths fail, as in Wine
constexpr int kDeepestLinkChain = 16;
constexpr DWORD kGenericAll = 0x10000000u;
constexpr DWORD kWriteDataBits = 0x2 | 0x4;  // FILE_WRITE_DATA, FILE_APPEND_DATA
constexpr DWORD kReadDataBit = 0x1;          // FILE_READ_DATA

struct Node {
    std::string name;       // Unicode (UTF-8)
    std::string shortName;  // the 8.3 name when `name` is not one, else empty
    DWORD attributes = 0;
    std::string content;
    std::string target;  // a link's target, a full path
    std::string owner;   // a SID text; empty: the token's user
    bool inUse = false;
    bool unremovable = false;
    DWORD unreachable = 0;  // the error of every call that reaches this entry or below
    std::vector<std::shared_ptr<Node>> children;
    Node* parent = nullptr;

    bool IsFolder() const {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    bool IsLink() const {
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }
};

struct OpenFile {
    std::shared_ptr<Node> node;
    DWORD access = 0;
    unsigned long long position = 0;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    std::string through;  // the share it was opened through ("\\\\localhost\\C$"), or empty
};

struct Listing {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
    std::shared_ptr<Node> folder;  // held while the listing is open, as under Wine
};

// A path as Win32 reads it.
struct Parsed {
    DWORD error = 0;  // why the model cannot hold it; 0 when it can
    char drive = 'C';
    std::string share;  // "\\\\server\\share" when written as a share of the drive
    std::vector<std::string> parts;
    bool trailing = false;  // written with a final separator
};

struct Files {
    std::map<char, std::shared_ptr<Node>> drives;  // by upper-case letter
    Parsed current;
    std::vector<std::string> pending;
    bool moveFileExUnsupported = false;
    bool sharesNamedByFinalPath = false;  // as Windows names them, not Wine
    int writesBeforeDiskFull = -1;        // -1: the disk never fills
    std::map<uintptr_t, OpenFile> files;
    std::map<uintptr_t, Listing> listings;
    std::map<std::string, char> shares;  // lower-case "\\\\server\\share" -> drive letter
};

Files& State() {
    static Files files;
    return files;
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

DWORD FileBits(DWORD attributes) {
    attributes &= kSettableBits;
    return attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
}

void AddParts(const std::string& text, std::vector<std::string>* parts) {
    std::string part;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\\') {
            part += text[i];
            continue;
        }
        if (part == "..") {
            if (!parts->empty()) {
                parts->pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts->push_back(part);
        }
        part.clear();
    }
}

// "\\server\share\rest": a share that ShareDrive made names its drive's
// root; the model has no other network.
Parsed ParseShare(const std::string& text) {
    Parsed parsed;
    size_t server = text.find('\\', 2);
    size_t share = server == std::string::npos ? server : text.find('\\', server + 1);
    std::string name = text.substr(0, share);
    auto found = State().shares.find(Lower(name));
    if (server == std::string::npos || found == State().shares.end()) {
        parsed.error = kErrorBadNetPath;
        return parsed;
    }
    parsed.drive = found->second;
    parsed.share = name;
    std::string rest = share == std::string::npos ? std::string() : text.substr(share);
    AddParts(rest, &parsed.parts);
    parsed.trailing = !rest.empty() && rest.back() == '\\' && !parsed.parts.empty();
    return parsed;
}

Parsed Parse(const std::string& given) {
    std::string text = given;
    std::replace(text.begin(), text.end(), '/', '\\');
    Parsed parsed;
    if (text.compare(0, 8, "\\\\?\\UNC\\") == 0 || text.compare(0, 8, "\\\\?\\unc\\") == 0) {
        text = "\\" + text.substr(7);  // "\\?\UNC\server\share" is "\\server\share"
    } else if (text.compare(0, 4, "\\\\?\\") == 0) {
        text = text.substr(4);
    }
    if (text.compare(0, 2, "\\\\") == 0) {
        return ParseShare(text);
    }
    if (text.empty()) {
        parsed.error = ERROR_PATH_NOT_FOUND;
        return parsed;
    }
    const Parsed& current = State().current;
    std::string rest = text;
    parsed.drive = current.drive;
    bool relative = text[0] != '\\';
    if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
        parsed.drive = text[0];
        rest = text.substr(2);
        relative = rest.empty() || rest[0] != '\\';
        if (relative && Upper(parsed.drive) != Upper(current.drive)) {
            relative = false;  // a drive's own current folder: its root here
        }
    }
    if (relative) {
        parsed.parts = current.parts;
    }
    AddParts(rest, &parsed.parts);
    parsed.trailing = !rest.empty() && rest.back() == '\\' && !parsed.parts.empty();
    return parsed;
}

std::string Spell(const Parsed& parsed) {
    std::string out =
        parsed.share.empty() ? std::string(1, parsed.drive) + ":\\" : parsed.share + "\\";
    for (size_t i = 0; i < parsed.parts.size(); ++i) {
        out += (i > 0 ? "\\" : "") + parsed.parts[i];
    }
    return out + (parsed.trailing ? "\\" : "");
}

// What a path leads to.
struct Found {
    DWORD error = 0;
    std::shared_ptr<Node> node;
    Node* parent = nullptr;    // the folder that holds the entry, or would
    std::string spelled;       // the path as the entries spell it
    std::string shortSpelled;  // the same with each short name in place of its long name
};

// Whether two names are the same file name: compared by characters, case folded.
bool SameName(const std::string& a, const std::string& b) {
    if (IsAscii(a) && IsAscii(b)) {
        return SameText(a, b);
    }
    std::vector<uint32_t> first = CodePoints(a);
    std::vector<uint32_t> second = CodePoints(b);
    if (first.size() != second.size()) {
        return false;
    }
    for (size_t i = 0; i < first.size(); ++i) {
        if (FoldCase(first[i]) != FoldCase(second[i])) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<Node> ChildOf(const Node& folder, const std::string& name) {
    for (const auto& child : folder.children) {
        if (SameName(child->name, name) ||
            (!child->shortName.empty() && SameText(child->shortName, name))) {
            return child;
        }
    }
    return nullptr;
}

Found Resolve(const Parsed& parsed, bool followLastLink, int depth = 0);

// Under WOW64 the file system redirects two names in the Windows folder, in
// the paths this program gives (not through a share, not in a link's
// target): its system32 leads to SysWOW64, and Sysnative (listed nowhere)
// to the real system32. Null when `parsed.parts[index]` is neither.
std::shared_ptr<Node> RedirectedChild(const Node& folder, const Parsed& parsed, size_t index,
                                      int depth) {
    if (!IsWow64() || depth > 0 || !parsed.share.empty()) {
        return nullptr;
    }
    Parsed windows = Parse(WindowsFolderPath());
    if (Upper(windows.drive) != Upper(parsed.drive) || windows.parts.size() != index) {
        return nullptr;
    }
    for (size_t i = 0; i < index; ++i) {
        if (!SameName(windows.parts[i], parsed.parts[i])) {
            return nullptr;
        }
    }
    const std::string& name = parsed.parts[index];
    if (SameText(name, "system32")) {
        return ChildOf(folder, "SysWOW64");
    }
    return SameText(name, "Sysnative") ? ChildOf(folder, "system32") : nullptr;
}

// The folder a link leads to, or null.
std::shared_ptr<Node> FollowLink(const Node& link, int depth) {
    if (depth >= kDeepestLinkChain) {
        return nullptr;
    }
    Found found = Resolve(Parse(link.target), true, depth + 1);
    return found.error == 0 && found.node->IsFolder() ? found.node : nullptr;
}

Found Resolve(const Parsed& parsed, bool followLastLink, int depth) {
    Found found;
    if (parsed.error != 0) {
        found.error = parsed.error;
        return found;
    }
    auto drive = State().drives.find(Upper(parsed.drive));
    if (drive == State().drives.end()) {
        found.error = ERROR_PATH_NOT_FOUND;
        return found;
    }
    std::shared_ptr<Node> entry = drive->second;
    if (entry->unreachable != 0) {
        found.error = entry->unreachable;
        return found;
    }
    found.spelled = parsed.share.empty() ? entry->name : parsed.share;
    found.shortSpelled = found.spelled;
    for (size_t i = 0; i < parsed.parts.size(); ++i) {
        bool last = i + 1 == parsed.parts.size();
        // A redirected name keeps its spelling: only where it leads changes.
        std::shared_ptr<Node> child = RedirectedChild(*entry, parsed, i, depth);
        std::string name = child != nullptr ? parsed.parts[i] : std::string();
        if (child == nullptr) {
            child = ChildOf(*entry, parsed.parts[i]);
        }
        if (child == nullptr) {
            found.error = last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
            found.parent = last ? entry.get() : nullptr;
            return found;
        }
        if (child->unreachable != 0) {
            found.error = child->unreachable;
            return found;
        }
        if (name.empty()) {
            name = child->name;
        }
        found.spelled += "\\" + name;
        found.shortSpelled += "\\" + (child->shortName.empty() ? name : child->shortName);
        if (last) {
            found.parent = entry.get();
            entry = child;
            break;
        }
        entry = child->IsLink() ? FollowLink(*child, depth) : child;
        if (entry == nullptr || !entry->IsFolder()) {
            found.error = ERROR_PATH_NOT_FOUND;
            return found;
        }
    }
    if (followLastLink && entry->IsLink()) {
        entry = FollowLink(*entry, depth);
    }
    if (entry == nullptr) {
        found.error = ERROR_PATH_NOT_FOUND;  // a link to nothing (or a loop)
        return found;
    }
    if (parsed.trailing && !entry->IsFolder()) {
        found.error = kErrorInvalidName;
        return found;
    }
    found.node = entry;
    if (parsed.parts.empty() || parsed.trailing) {
        found.spelled += "\\";
        found.shortSpelled += "\\";
    }
    return found;
}

Found Look(const std::string& path, bool followLastLink = false) {
    return Resolve(Parse(path), followLastLink);
}

// The control functions see the machine as it is, without the redirection
// of a 32-bit program's paths (a link's depth of one turns it off).
Found ControlLook(const std::string& path) {
    return Resolve(Parse(path), false, 1);
}

bool IsRoot(const Node& node) {
    return node.parent == nullptr;
}

void Detach(Node& node) {
    Node* parent = node.parent;
    if (parent == nullptr) {
        return;
    }
    auto& list = parent->children;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&node](const std::shared_ptr<Node>& c) { return c.get() == &node; }),
               list.end());
    node.parent = nullptr;
}

// Characters an 8.3 name may hold besides letters and digits.
bool IsShortNameCharacter(char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

// Whether `name` is a valid 8.3 name of plain ASCII: 1 to 8 characters, then
// optionally a dot and 1 to 3 more.
bool IsShortName(const std::string& name) {
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3 ||
        (dot != std::string::npos && extension.empty())) {
        return false;
    }
    for (char c : base + extension) {
        if (!IsShortNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

// The upper-case 8.3 characters of `text`, at most `room` of them.
std::string ShortPart(const std::string& text, size_t room) {
    std::string out;
    for (char c : text) {
        if (out.size() < room && static_cast<unsigned char>(c) < 0x80 && IsShortNameCharacter(c)) {
            out += Upper(c);
        }
    }
    return out;
}

// A short name as the file system makes one: up to six characters of the
// name, "~" and a number that no sibling has yet, the first three characters
// of the extension. A name with no ASCII character left takes a hash.
std::string MakeShortName(const Node& folder, const std::string& name) {
    size_t dot = name.find_last_of('.');
    std::string base = ShortPart(name.substr(0, dot == 0 ? std::string::npos : dot), 6);
    std::string extension =
        dot == std::string::npos || dot == 0 ? "" : ShortPart(name.substr(dot + 1), 3);
    if (base.empty()) {
        unsigned hash = 0;
        for (char c : name) {
            hash = hash * 31 + static_cast<unsigned char>(c);
        }
        const char* digits = "0123456789ABCDEF";
        for (int i = 0; i < 4; ++i) {
            base += digits[(hash >> (4 * i)) & 0xF];
        }
    }
    for (int number = 1;; ++number) {
        std::string candidate =
            base + "~" + Dec(number) + (extension.empty() ? "" : "." + extension);
        if (ChildOf(folder, candidate) == nullptr) {
            return candidate;
        }
    }
}

void Attach(Node& folder, const std::shared_ptr<Node>& node) {
    node->shortName = IsShortName(node->name) ? "" : MakeShortName(folder, node->name);
    node->parent = &folder;
    folder.children.push_back(node);
}

std::shared_ptr<Node> NewNode(const std::string& name, DWORD attributes) {
    auto node = std::make_shared<Node>();
    node->name = name;
    node->attributes = attributes;
    return node;
}

std::shared_ptr<Node> NewDrive(char letter) {
    return NewNode(std::string(1, Upper(letter)) + ":", FILE_ATTRIBUTE_DIRECTORY);
}

// ---- Control-side helpers: they create what is missing and throw on misuse ---

[[noreturn]] void Misuse(const std::string& what, const std::string& path) {
    throw std::invalid_argument("sim: " + what + ": " + path);
}

Parsed ControlParse(const std::string& path) {
    Parsed parsed = Parse(path);
    if (parsed.error != 0) {
        Misuse("not a drive path", path);
    }
    return parsed;
}

// The folder `parts[0..count)` names on `drive`, made where missing.
std::shared_ptr<Node> EnsureFolder(const Parsed& parsed, size_t count, const std::string& path) {
    auto& drives = State().drives;
    char letter = Upper(parsed.drive);
    if (drives.find(letter) == drives.end()) {
        drives[letter] = NewDrive(letter);
    }
    std::shared_ptr<Node> folder = drives[letter];
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<Node> child = ChildOf(*folder, parsed.parts[i]);
        if (child == nullptr) {
            child = NewNode(parsed.parts[i], FILE_ATTRIBUTE_DIRECTORY);
            Attach(*folder, child);
        }
        folder = child->IsLink() ? FollowLink(*child, 0) : child;
        if (folder == nullptr || !folder->IsFolder()) {
            Misuse("a file or a broken link is in the way", path);
        }
    }
    return folder;
}

std::shared_ptr<Node> ControlEntry(const std::string& path) {
    Found found = ControlLook(path);
    if (found.error != 0) {
        Misuse("no such entry", path);
    }
    return found.node;
}

void TreeLines(const Node& node, const std::string& path, std::vector<std::string>* lines) {
    std::string attributes = Hex(node.attributes);
    if (node.IsLink()) {
        lines->push_back(path + "\\ " + attributes + " -> " + node.target);
        return;
    }
    if (!node.IsFolder()) {
        lines->push_back(path + " " + attributes + " " +
                         Dec(static_cast<long long>(node.content.size())));
        return;
    }
    lines->push_back(path + "\\ " + attributes);
    for (const auto& child : node.children) {
        TreeLines(*child, path + "\\" + child->name, lines);
    }
}

void ShortNameLines(const Node& node, const std::string& path,
                    std::map<std::string, std::string>* names) {
    if (!node.shortName.empty()) {
        (*names)[path] = node.shortName;
    }
    if (node.IsFolder() && !node.IsLink()) {
        for (const auto& child : node.children) {
            ShortNameLines(*child, path + "\\" + child->name, names);
        }
    }
}

// ---- Listing -------------------------------------------------------------------

// The logic lists whole folders only: a narrower mask is not modelled and
// lists nothing.
bool MaskMatches(const std::string& mask) {
    return mask == "*" || mask == "*.*";
}

// A listed entry: its name as the code page gives it, and its short name.
WIN32_FIND_DATAA Entry(const std::string& name, const std::string& shortName, DWORD attributes,
                       size_t size) {
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof(data));
    data.dwFileAttributes = attributes;
    data.nFileSizeLow = static_cast<DWORD>(size);
    std::string ansi = Ansi(name);
    size_t length = std::min(ansi.size(), static_cast<size_t>(MAX_PATH - 1));
    std::memcpy(data.cFileName, ansi.data(), length);
    std::memcpy(data.cAlternateFileName, shortName.data(),
                std::min(shortName.size(), sizeof(data.cAlternateFileName) - 1));
    return data;
}

// Splits a FindFirstFileA pattern into the folder and the mask.
DWORD SplitPattern(const std::string& pattern, Parsed* folder, std::string* mask) {
    size_t cut = pattern.find_last_of("\\/");
    *mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    if (mask->empty()) {
        return ERROR_FILE_NOT_FOUND;
    }
    std::string folderText = cut == std::string::npos ? "." : pattern.substr(0, cut + 1);
    *folder = Parse(folderText);
    folder->trailing = false;
    return folder->error;
}

DWORD MakeListing(const std::string& pattern, Listing* listing) {
    Parsed folderPath;
    std::string mask;
    DWORD error = SplitPattern(pattern, &folderPath, &mask);
    if (error != 0) {
        return error;
    }
    Found found = Resolve(folderPath, true);
    if (found.error == ERROR_FILE_NOT_FOUND) {
        return ERROR_PATH_NOT_FOUND;
    }
    if (found.error != 0) {
        return found.error;
    }
    if (!found.node->IsFolder()) {
        return kErrorDirectory;
    }
    listing->folder = found.node;
    if (!folderPath.parts.empty()) {
        for (const char* dots : {".", ".."}) {
            if (MaskMatches(mask)) {
                listing->entries.push_back(Entry(dots, "", FILE_ATTRIBUTE_DIRECTORY, 0));
            }
        }
    }
    for (const auto& child : found.node->children) {
        if (MaskMatches(mask)) {
            listing->entries.push_back(
                Entry(child->name, child->shortName, child->attributes, child->content.size()));
        }
    }
    return listing->entries.empty() ? ERROR_FILE_NOT_FOUND : 0;
}

// ---- Win32 helpers -------------------------------------------------------------

// The checks every path-taking call makes first: present, not too long.
bool PathUsable(LPCSTR path) {
    if (std::strlen(path) > kLongestPath) {
        SetLastError(kErrorFilenameExcedRange);
        return false;
    }
    return true;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

std::string Result(BOOL ok) {
    return Dec(ok);
}

std::shared_ptr<Node> CurrentNode() {
    Found found = Resolve(State().current, true);
    return found.node;
}

DWORD DeleteFileError(const Found& found) {
    if (found.error != 0) {
        return found.error;
    }
    const Node& node = *found.node;
    if (node.IsFolder() || (node.attributes & FILE_ATTRIBUTE_READONLY) != 0 || node.inUse ||
        IsBusyFile(found.spelled)) {
        return ERROR_ACCESS_DENIED;
    }
    return 0;
}

// TRUE when an open folder handle without FILE_SHARE_DELETE, or an open
// listing, holds this folder.
bool IsHeld(const Node& node) {
    if (!node.IsFolder()) {
        return false;
    }
    for (const auto& open : State().files) {
        if (open.second.node.get() == &node && (open.second.share & FILE_SHARE_DELETE) == 0) {
            return true;
        }
    }
    for (const auto& listing : State().listings) {
        if (listing.second.folder.get() == &node) {
            return true;
        }
    }
    return false;
}

DWORD RemoveDirectoryError(const Found& found) {
    if (found.error != 0) {
        return found.error;
    }
    const Node& node = *found.node;
    if (!node.IsFolder()) {
        return kErrorDirectory;
    }
    if (IsRoot(node) || node.unremovable || (node.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    if (IsHeld(node)) {
        return ERROR_SHARING_VIOLATION;
    }
    if (node.IsLink()) {
        std::shared_ptr<Node> target = FollowLink(node, 0);
        if (target == nullptr) {
            return ERROR_PATH_NOT_FOUND;  // a dangling link: nothing to remove
        }
        if (IsHeld(*target)) {
            return ERROR_SHARING_VIOLATION;
        }
        return target->children.empty() ? 0 : ERROR_DIR_NOT_EMPTY;
    }
    if (CurrentNode().get() == &node) {
        return ERROR_SHARING_VIOLATION;  // the process holds its current folder open
    }
    return node.children.empty() ? 0 : ERROR_DIR_NOT_EMPTY;
}

bool IsInside(const Node* folder, const Node& ancestor) {
    for (const Node* n = folder; n != nullptr; n = n->parent) {
        if (n == &ancestor) {
            return true;
        }
    }
    return false;
}

DWORD Rename(const Found& source, const std::string& newPath) {
    if (source.error != 0) {
        return source.error;
    }
    Node& node = *source.node;
    if (IsRoot(node)) {
        return ERROR_ACCESS_DENIED;
    }
    if (node.inUse || IsBusyFile(source.spelled) || IsHeld(node)) {
        return ERROR_SHARING_VIOLATION;
    }
    Parsed parsed = Parse(newPath);
    Found dest = Resolve(parsed, false);
    if (dest.error != ERROR_FILE_NOT_FOUND || parsed.trailing) {
        // Only a swap of a folder for a link renames, to a free name; anything
        // in the way must stop the test rather than be replaced.
        Misuse("the new name is taken or unreachable", newPath);
    }
    Node* folder = dest.parent;
    if (IsInside(folder, node)) {
        return ERROR_ACCESS_DENIED;
    }
    std::shared_ptr<Node> keep = source.node;
    Detach(node);
    node.name = parsed.parts.back();
    Attach(*folder, keep);
    return 0;
}

DWORD ScheduleDelete(const std::string& existing, LPCSTR replacement) {
    if (replacement != nullptr) {
        return ERROR_INVALID_PARAMETER;  // renames at restart are not modelled
    }
    Found found = Look(existing);
    if (found.error != 0) {
        return found.error;
    }
    State().pending.push_back(existing);
    return 0;
}

DWORD MoveError(LPCSTR existing, LPCSTR replacement, DWORD flags) {
    if (State().moveFileExUnsupported) {
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
    if (!PathUsable(existing) || (replacement != nullptr && !PathUsable(replacement))) {
        return GetLastError();
    }
    if ((flags & MOVEFILE_DELAY_UNTIL_REBOOT) == 0) {
        return ERROR_CALL_NOT_IMPLEMENTED;  // the logic never moves a file now
    }
    return ScheduleDelete(Unicode(existing), replacement);
}

// ---- Open files --------------------------------------------------------------------

bool WantsWrite(DWORD access) {
    return (access & (GENERIC_WRITE | kGenericAll | kWriteDataBits)) != 0;
}

bool WantsRead(DWORD access) {
    return (access & (GENERIC_READ | kGenericAll | kReadDataBit)) != 0;
}

// A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, as an existing one, on
// the NT family; Windows 95, 98 and Me cannot open folders at all.
bool OpensFolder(const Node& node, DWORD disposition, DWORD flags) {
    return node.IsFolder() && (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0 && !IsWindows9x() &&
           (disposition == OPEN_EXISTING || disposition == OPEN_ALWAYS);
}

// Opens or makes the file for CreateFileA; sets `existed`.
DWORD OpenOrMake(const Parsed& parsed, DWORD access, DWORD disposition, DWORD flags,
                 std::shared_ptr<Node>* out, bool* existed) {
    if (disposition < CREATE_NEW || disposition > OPEN_ALWAYS) {
        return ERROR_INVALID_PARAMETER;
    }
    bool openLink = (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
    Found found = Resolve(parsed, !openLink);
    *existed = found.error == 0;
    if (found.error == 0 && OpensFolder(*found.node, disposition, flags)) {
        if (found.node->inUse) {
            return ERROR_SHARING_VIOLATION;  // another program holds it without sharing
        }
        *out = found.node;
        return 0;
    }
    if (found.error == ERROR_FILE_NOT_FOUND && found.parent != nullptr && !parsed.trailing) {
        if (disposition == OPEN_EXISTING) {
            return ERROR_FILE_NOT_FOUND;
        }
        *out = NewNode(parsed.parts.back(),
                       FileBits((flags & kSettableBits) | FILE_ATTRIBUTE_ARCHIVE));
        Attach(*found.parent, *out);
        return 0;
    }
    if (found.error != 0) {
        return found.error == ERROR_FILE_NOT_FOUND ? kErrorInvalidName : found.error;
    }
    Node& node = *found.node;
    bool readOnly = (node.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (node.IsFolder()) {
        return ERROR_ACCESS_DENIED;
    }
    if (disposition == CREATE_NEW) {
        return kErrorFileExists;
    }
    if (node.inUse || (WantsWrite(access) && IsBusyFile(found.spelled))) {
        return ERROR_SHARING_VIOLATION;
    }
    if (readOnly && (WantsWrite(access) || disposition == CREATE_ALWAYS)) {
        return ERROR_ACCESS_DENIED;
    }
    *out = found.node;
    return 0;
}

OpenFile* FileOf(HANDLE handle) {
    auto found = State().files.find(reinterpret_cast<uintptr_t>(handle));
    return found != State().files.end() ? &found->second : nullptr;
}

Listing* ListingOf(HANDLE handle) {
    auto found = State().listings.find(reinterpret_cast<uintptr_t>(handle));
    return found != State().listings.end() ? &found->second : nullptr;
}

DWORD Copy(const std::string& text, LPSTR buffer, DWORD size) {
    DWORD length = static_cast<DWORD>(text.size());
    if (length >= size || buffer == nullptr) {
        return length + 1;
    }
    std::memcpy(buffer, text.c_str(), length + 1);
    return length;
}

// The full path of a UNC name: "\\\\server\\share" is its root, which ".."
// never leaves.
std::string FullUncPath(const std::string& path) {
    std::vector<std::string> names;
    std::string name;
    for (size_t i = 2; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\') {
            name += path[i];
        } else if (!name.empty()) {
            names.push_back(name);
            name.clear();
        }
    }
    size_t rootNames = std::min<size_t>(2, names.size());
    std::string out = "\\\\";
    std::string below;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i < rootNames) {
            out += (i > 0 ? "\\" : "") + names[i];
        } else {
            below += names[i] + "\\";
        }
    }
    std::vector<std::string> parts;
    AddParts(below, &parts);
    for (const std::string& part : parts) {
        out += "\\" + part;
    }
    return out + (path.back() == '\\' && !parts.empty() ? "\\" : "");
}

std::string FullText(const std::string& path) {
    std::string text = path;
    std::replace(text.begin(), text.end(), '/', '\\');
    if (text.compare(0, 2, "\\\\") == 0 && text.compare(0, 4, "\\\\?\\") != 0) {
        return FullUncPath(text);
    }
    return Spell(Parse(text));
}

}  // namespace

// ---- Links to the other parts ----------------------------------------------------

// The path of an entry as the file system spells it, walking up from the
// entry itself: empty for one no longer on any drive.
std::string PathOfNode(const Node& node) {
    std::string path;
    const Node* at = &node;
    for (; at->parent != nullptr; at = at->parent) {
        path = "\\" + at->name + path;
    }
    auto drive = State().drives.find(Upper(at->name[0]));
    if (drive == State().drives.end() || drive->second.get() != at) {
        return std::string();
    }
    return at->name + (path.empty() ? "\\" : path);
}

// GetFinalPathNameByHandleA: the path of what the handle holds, with "\\?\"
// in front; only the default form (flags 0: normalised, with the drive
// letter) is modelled. A handle opened with FILE_FLAG_OPEN_REPARSE_POINT on a
// link holds the link, so it names the link itself.
DWORD WINAPI SimGetFinalPathNameByHandleA(HANDLE file, LPSTR buffer, DWORD size, DWORD flags) {
    std::string call = Call("GetFinalPathNameByHandleA", {Handle(file), Dec(size), Hex(flags)});
    OpenFile* open = FileOf(file);
    DWORD result = 0;
    std::string path = open != nullptr ? PathOfNode(*open->node) : std::string();
    if (open == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
    } else if (flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
    } else if (!open->through.empty() && State().sharesNamedByFinalPath) {
        // "\\?\UNC\localhost\C$\WINDOWS": the share, then the path below the drive.
        std::string below = path.substr(2);
        result = Copy(sim::Ansi("\\\\?\\UNC" + open->through.substr(1) +
                                (below == "\\" ? std::string() : below)),
                      buffer, size);
    } else {
        result = Copy(sim::Ansi("\\\\?\\" + path), buffer, size);
    }
    Log(call, Dec(result));
    return result;
}

// GetKernelObjectSecurity on a file handle, for the owner only: a
// self-relative security descriptor (revision 1, control SE_SELF_RELATIVE,
// the owner's offset 20, no group, no lists) followed by the owner's SID.
BOOL WINAPI SimGetKernelObjectSecurity(HANDLE object, DWORD what, LPVOID buffer, DWORD size,
                                       LPDWORD needed) {
    std::string call = Call("GetKernelObjectSecurity", {Handle(object), Hex(what), Dec(size)});
    OpenFile* open = FileOf(object);
    BOOL ok = FALSE;
    if (open == nullptr || what != OWNER_SECURITY_INFORMATION) {
        SetLastError(open == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    } else if ((open->access & READ_CONTROL) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
    } else {
        const std::string& owner = open->node->owner;
        std::string sid = SidBytes(owner.empty() ? TokenUserSid() : owner);
        std::string descriptor(20, '\0');
        descriptor[0] = 1;
        descriptor[3] = static_cast<char>(0x80);
        descriptor[4] = 20;
        descriptor += sid;
        *needed = static_cast<DWORD>(descriptor.size());
        if (size < descriptor.size()) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        } else {
            std::memcpy(buffer, descriptor.data(), descriptor.size());
            ok = TRUE;
        }
    }
    Log(call, Dec(ok));
    return ok;
}

bool IsFile(const std::string& path) {
    Found found = Look(path, true);
    return found.error == 0 && !found.node->IsFolder();
}

bool SamePath(const std::string& a, const std::string& b) {
    // One of the two is a path the test gave (a program, a library): as the
    // machine is, while the other may be redirected as this program's is.
    Found first = Look(a);
    Found second = Look(b);
    Found firstAsIs = ControlLook(a);
    Found secondAsIs = ControlLook(b);
    if ((firstAsIs.error == 0 && second.error == 0 && firstAsIs.node == second.node) ||
        (first.error == 0 && secondAsIs.error == 0 && first.node == secondAsIs.node)) {
        return true;
    }
    if (first.error == 0 && second.error == 0) {
        return first.node == second.node;
    }
    return first.error != 0 && second.error != 0 && SameText(FullText(a), FullText(b));
}

std::string FullPath(const std::string& path) {
    return FullText(path);
}

BOOL CloseFile(HANDLE handle) {  // CloseHandle has checked that it is an open file
    State().files.erase(reinterpret_cast<uintptr_t>(handle));
    ForgetHandle(handle);
    return TRUE;
}

void ResetFiles() {
    Files& files = State();
    files = Files();
    files.current = Parse("C:\\");
    files.drives['C'] = NewDrive('C');
    MakeFolder("C:\\WINDOWS\\SYSTEM32");
}

}  // namespace detail

using namespace detail;

// ---- Control functions ----------------------------------------------------------

void SetCurrentFolder(const std::string& path) {
    Parsed parsed = ControlParse(path);
    parsed.trailing = false;
    State().current = parsed;
}

void MakeFolder(const std::string& path) {
    Parsed parsed = ControlParse(path);
    EnsureFolder(parsed, parsed.parts.size(), path);
}

void MakeFile(const std::string& path, const std::string& content, DWORD attributes) {
    Parsed parsed = ControlParse(path);
    if (parsed.parts.empty()) {
        Misuse("a drive root is no file", path);
    }
    std::shared_ptr<Node> folder = EnsureFolder(parsed, parsed.parts.size() - 1, path);
    std::shared_ptr<Node> file = ChildOf(*folder, parsed.parts.back());
    if (file != nullptr && file->IsFolder()) {
        Misuse("a folder is in the way", path);
    }
    if (file == nullptr) {
        file = NewNode(parsed.parts.back(), 0);
        Attach(*folder, file);
    }
    file->attributes = FileBits(attributes);
    file->content = content;
}

void MakeLink(const std::string& path, const std::string& target) {
    Parsed parsed = ControlParse(path);
    if (parsed.parts.empty()) {
        Misuse("a drive root is no link", path);
    }
    std::shared_ptr<Node> folder = EnsureFolder(parsed, parsed.parts.size() - 1, path);
    if (ChildOf(*folder, parsed.parts.back()) != nullptr) {
        Misuse("an entry is in the way", path);
    }
    std::shared_ptr<Node> link = NewNode(parsed.parts.back(), kLinkBits);
    Parsed targetPath = ControlParse(target);
    targetPath.trailing = false;
    link->target = Spell(targetPath);
    Attach(*folder, link);
}

DWORD SwapFolderForLink(const std::string& path, const std::string& awayPath,
                        const std::string& target) {
    Found found = ControlLook(path);
    if (found.error == 0 && !found.node->IsFolder()) {
        return kErrorDirectory;
    }
    DWORD error = Rename(found, awayPath);
    if (error == 0) {
        MakeLink(path, target);
    }
    return error;
}

void SetOwner(const std::string& path, const std::string& sid) {
    SidBytes(sid);  // a malformed SID stops the test here
    ControlEntry(path)->owner = sid;
}

void SetInUse(const std::string& path, bool inUse) {
    ControlEntry(path)->inUse = inUse;
}

void SetShortName(const std::string& path, const std::string& shortName) {
    ControlEntry(path)->shortName = shortName;
}

std::string ShortName(const std::string& path) {
    return ControlEntry(path)->shortName;
}

std::map<std::string, std::string> ShortNames() {
    std::map<std::string, std::string> names;
    for (const auto& drive : State().drives) {
        ShortNameLines(*drive.second, drive.second->name, &names);
    }
    return names;
}

void SetUnremovable(const std::string& path, bool on) {
    ControlEntry(path)->unremovable = on;
}

void SetUnreachable(const std::string& path, DWORD error) {
    ControlEntry(path)->unreachable = error;
}

void RemovePath(const std::string& path) {
    Found found = ControlLook(path);
    if (found.error != 0) {
        return;
    }
    Detach(*found.node);
}

void ShareDrive(const std::string& share, char drive) {
    State().shares[Lower(share)] = Upper(drive);
}

void SetSharesNamedAsWindowsDoes(bool on) {
    State().sharesNamedByFinalPath = on;
}

bool Exists(const std::string& path) {
    return ControlLook(path).error == 0;
}

bool IsFolder(const std::string& path) {
    Found found = ControlLook(path);
    return found.error == 0 && found.node->IsFolder();
}

DWORD Attributes(const std::string& path) {
    Found found = ControlLook(path);
    return found.error == 0 ? found.node->attributes : INVALID_FILE_ATTRIBUTES;
}

std::string Content(const std::string& path) {
    Found found = ControlLook(path);
    return found.error == 0 ? found.node->content : std::string();
}

std::vector<std::string> Tree() {
    std::vector<std::string> lines;
    for (const auto& drive : State().drives) {
        TreeLines(*drive.second, drive.second->name, &lines);
    }
    std::sort(lines.begin(), lines.end(), LessText);
    return lines;
}

std::string TreeDump() {
    std::string out;
    for (const std::string& line : Tree()) {
        out += line + "\n";
    }
    return out;
}

std::vector<std::string> PendingDeletes() {
    return State().pending;
}

namespace detail {

void RunRestartDeletes() {
    std::vector<std::string> pending;
    pending.swap(State().pending);
    for (const std::string& path : pending) {
        RemovePath(path);  // kept in Unicode, as the control functions take it
    }
}

}  // namespace detail

void SetMoveFileExUnsupported(bool on) {
    State().moveFileExUnsupported = on;
}

void FillDiskAfterWrites(int writes) {
    State().writesBeforeDiskFull = writes;
}

}  // namespace sim

using namespace sim::detail;

// ---- kernel32: listing --------------------------------------------------------------

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    std::string call = Call("FindFirstFileA", {Text(pattern)});
    HANDLE result = INVALID_HANDLE_VALUE;
    Listing listing;
    if (PathUsable(pattern)) {
        DWORD error = MakeListing(sim::Unicode(pattern), &listing);
        if (error != 0) {
            SetLastError(error);
        } else {
            result = OpenHandle(Kind::Find);
            *data = listing.entries[0];
            listing.next = 1;
            State().listings[reinterpret_cast<uintptr_t>(result)] = listing;
        }
    }
    Log(call, Handle(result));
    return result;
}

BOOL WINAPI FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
    std::string call = Call("FindNextFileA", {Handle(find)});
    Listing* listing = ListingOf(find);
    BOOL ok = FALSE;
    if (listing->next >= listing->entries.size()) {  // a closed listing crashes here
        Fail(ERROR_NO_MORE_FILES);
    } else {
        *data = listing->entries[listing->next++];
        ok = TRUE;
    }
    Log(call, Result(ok));
    return ok;
}

BOOL WINAPI FindClose(HANDLE find) {
    std::string call = Call("FindClose", {Handle(find)});
    BOOL ok = ListingOf(find) != nullptr;
    if (ok) {
        State().listings.erase(reinterpret_cast<uintptr_t>(find));
        ForgetHandle(find);
    } else {
        Fail(ERROR_INVALID_HANDLE);
    }
    Log(call, Result(ok));
    return ok;
}

// ---- kernel32: entries ---------------------------------------------------------------

BOOL WINAPI DeleteFileA(LPCSTR path) {
    std::string call = Call("DeleteFileA", {Text(path)});
    BOOL ok = FALSE;
    if (PathUsable(path)) {
        Found found = Look(sim::Unicode(path));
        DWORD error = DeleteFileError(found);
        if (error == 0) {
            Detach(*found.node);
            ok = TRUE;
        } else {
            Fail(error);
        }
    }
    Log(call, Result(ok));
    return ok;
}

BOOL WINAPI SetFileAttributesA(LPCSTR path, DWORD attributes) {
    std::string call = Call("SetFileAttributesA", {Text(path), Hex(attributes)});
    BOOL ok = FALSE;
    if (PathUsable(path)) {
        Found found = Look(sim::Unicode(path));
        if (found.error != 0) {
            Fail(found.error);
        } else {
            Node& node = *found.node;
            DWORD kept = node.attributes & kLinkBits;
            node.attributes =
                node.IsFolder() ? kept | (attributes & kSettableBits) : FileBits(attributes);
            ok = TRUE;
        }
    }
    Log(call, Result(ok));
    return ok;
}

DWORD WINAPI GetFileAttributesA(LPCSTR path) {
    std::string call = Call("GetFileAttributesA", {Text(path)});
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (PathUsable(path)) {
        Found found = Look(sim::Unicode(path));
        if (found.error != 0) {
            SetLastError(found.error);
        } else {
            attributes = found.node->attributes;
        }
    }
    Log(call, Hex(attributes));
    return attributes;
}

BOOL WINAPI GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info) {
    std::string call = Call("GetFileAttributesExA", {Text(path), Dec(level)});
    BOOL ok = FALSE;
    if (PathUsable(path)) {  // the standard level is the only one asked for
        Found found = Look(sim::Unicode(path));
        if (found.error != 0) {
            Fail(found.error);
        } else {
            WIN32_FILE_ATTRIBUTE_DATA data;
            std::memset(&data, 0, sizeof(data));
            data.dwFileAttributes = found.node->attributes;
            data.nFileSizeLow = static_cast<DWORD>(found.node->content.size());
            std::memcpy(info, &data, sizeof(data));
            ok = TRUE;
        }
    }
    Log(call, Result(ok));
    return ok;
}

BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR replacement, DWORD flags) {
    std::string call = Call("MoveFileExA", {Text(existing), Text(replacement), Hex(flags)});
    DWORD error = existing != nullptr ? MoveError(existing, replacement, flags)
                                      : static_cast<DWORD>(ERROR_INVALID_PARAMETER);
    BOOL ok = error == 0 ? TRUE : Fail(error);
    Log(call, Result(ok));
    return ok;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR path) {
    std::string call = Call("RemoveDirectoryA", {Text(path)});
    BOOL ok = FALSE;
    if (PathUsable(path)) {
        Found found = Look(sim::Unicode(path));
        DWORD error = RemoveDirectoryError(found);
        if (error == 0 && found.node->IsLink()) {
            // As Wine does with a Unix link to a folder: the empty *target*
            // goes and the link stays behind, dangling.
            Detach(*FollowLink(*found.node, 0));
            ok = TRUE;
        } else if (error == 0) {
            Detach(*found.node);
            ok = TRUE;
        } else {
            Fail(error);
        }
    }
    Log(call, Result(ok));
    return ok;
}

// ---- kernel32: file contents ------------------------------------------------------------

HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE templ) {
    std::string call = Call("CreateFileA", {Text(path), Hex(access), Hex(share), Pointer(security),
                                            Dec(disposition), Hex(flags), Handle(templ)});
    HANDLE result = INVALID_HANDLE_VALUE;
    if (PathUsable(path)) {
        std::shared_ptr<Node> node;
        bool existed = false;
        Parsed parsed = Parse(sim::Unicode(path));
        DWORD error = OpenOrMake(parsed, access, disposition, flags, &node, &existed);
        if (error != 0) {
            SetLastError(error);
        } else {
            result = OpenHandle(Kind::File);
            State().files[reinterpret_cast<uintptr_t>(result)] =
                OpenFile{node, access, 0, share, parsed.share};
            bool reports = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
            SetLastError(reports ? ERROR_ALREADY_EXISTS : 0);
        }
    }
    Log(call, Handle(result));
    return result;
}

// Every drive has its own serial number: 0x5EED0000 and its letter.
static DWORD VolumeSerial(const Node& node) {
    const Node* drive = &node;
    while (drive->parent != nullptr) {
        drive = drive->parent;
    }
    return 0x5EED0000u | static_cast<BYTE>(drive->name.empty() ? 0 : drive->name[0]);
}

// Under Wine a handle opened on a Unix link to a folder reports a plain
// folder (0x10): the reparse bit shows only by path. The model does the same.
// The file index is the entry's own, the same by every path that reaches it.
BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
    std::string call = Call("GetFileInformationByHandle", {Handle(file)});
    // A closed handle has no open file: the null read that follows crashes
    // under the sanitizers, so a use after close shows.
    OpenFile* open = FileOf(file);
    BOOL ok = FALSE;
    {
        const Node& node = *open->node;
        std::memset(info, 0, sizeof(*info));
        info->dwFileAttributes = node.IsLink() ? FILE_ATTRIBUTE_DIRECTORY : node.attributes;
        info->nFileSizeLow = static_cast<DWORD>(node.content.size());
        info->nNumberOfLinks = 1;
        info->dwVolumeSerialNumber = VolumeSerial(node);
        uintptr_t index = reinterpret_cast<uintptr_t>(&node);
        info->nFileIndexLow = static_cast<DWORD>(index);
        info->nFileIndexHigh = static_cast<DWORD>(static_cast<unsigned long long>(index) >> 32);
        ok = TRUE;
    }
    Log(call, Result(ok));
    return ok;
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPVOID overlapped) {
    std::string call = Call("ReadFile", {Handle(file), Dec(count), Pointer(overlapped)});
    OpenFile* open = FileOf(file);
    BOOL ok = FALSE;
    if (!WantsRead(open->access)) {
        Fail(ERROR_ACCESS_DENIED);
    } else {
        const std::string& content = open->node->content;
        size_t start = std::min<unsigned long long>(open->position, content.size());
        size_t got = std::min<size_t>(count, content.size() - start);
        if (got > 0) {
            std::memcpy(buffer, content.data() + start, got);
        }
        open->position += got;
        if (read != nullptr) {
            *read = static_cast<DWORD>(got);
        }
        ok = TRUE;
    }
    Log(call, Result(ok));
    return ok;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written,
                      LPVOID overlapped) {
    std::string call = Call("WriteFile", {Handle(file), Dec(count), Pointer(overlapped)});
    OpenFile* open = FileOf(file);
    BOOL ok = FALSE;
    int& writesLeft = State().writesBeforeDiskFull;
    if (!WantsWrite(open->access)) {
        Fail(ERROR_ACCESS_DENIED);
    } else if (writesLeft == 0) {
        Fail(ERROR_DISK_FULL);  // nothing of this write reaches the file
        if (written != nullptr) {
            *written = 0;
        }
    } else {
        if (writesLeft > 0) {
            --writesLeft;
        }
        std::string& content = open->node->content;
        size_t end = static_cast<size_t>(open->position) + count;
        if (content.size() < end) {
            content.resize(end, '\0');
        }
        if (count > 0) {
            std::memcpy(&content[static_cast<size_t>(open->position)], buffer, count);
        }
        open->position = end;
        if (written != nullptr) {
            *written = count;
        }
        ok = TRUE;
    }
    Log(call, Result(ok));
    return ok;
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD high) {
    std::string call = Call("GetFileSize", {Handle(file)});
    (void)high;  // the logic's files are small: it asks for no high part
    DWORD size = static_cast<DWORD>(FileOf(file)->node->content.size());
    SetLastError(0);
    Log(call, Dec(size));
    return size;
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method) {
    std::string call = Call("SetFilePointer", {Handle(file), Dec(distance), Dec(method)});
    OpenFile* open = FileOf(file);
    DWORD result = INVALID_SET_FILE_POINTER;
    // The logic seeks from the start, with no high part; a seek from anywhere
    // else is refused rather than taken from the wrong place.
    (void)high;
    if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else if (distance < 0) {
        SetLastError(kErrorNegativeSeek);
    } else {
        open->position = static_cast<unsigned long long>(distance);
        result = static_cast<DWORD>(distance);
        SetLastError(0);
    }
    Log(call, Dec(result));
    return result;
}

BOOL WINAPI SetEndOfFile(HANDLE file) {
    std::string call = Call("SetEndOfFile", {Handle(file)});
    OpenFile* open = FileOf(file);
    BOOL ok = FALSE;
    if (!WantsWrite(open->access)) {
        Fail(ERROR_ACCESS_DENIED);
    } else {
        open->node->content.resize(static_cast<size_t>(open->position), '\0');
        ok = TRUE;
    }
    Log(call, Result(ok));
    return ok;
}

// ---- kernel32: path names -------------------------------------------------------------

DWORD WINAPI GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart) {
    std::string call = Call("GetFullPathNameA", {Text(path), Dec(size)});
    DWORD result = 0;
    (void)filePart;  // the logic asks for no file part
    if (*path == '\0') {
        SetLastError(kErrorInvalidName);  // an empty name read from the registry
    } else {
        result = Copy(sim::Ansi(FullText(sim::Unicode(path))), buffer, size);
    }
    Log(call, Dec(result));
    return result;
}

static DWORD SpelledPath(const char* name, LPCSTR path, LPSTR buffer, DWORD size, bool shortNames) {
    std::string call = Call(name, {Text(path), Dec(size)});
    DWORD result = 0;
    if (PathUsable(path)) {
        Found found = Look(sim::Unicode(path));
        if (found.error != 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
        } else {
            result = Copy(sim::Ansi(shortNames ? found.shortSpelled : found.spelled), buffer, size);
        }
    }
    Log(call, Dec(result));
    return result;
}

DWORD WINAPI GetLongPathNameA(LPCSTR path, LPSTR buffer, DWORD size) {
    return SpelledPath("GetLongPathNameA", path, buffer, size, false);
}

// Each component that has a short name is given by it; an 8.3 name is its own.
DWORD WINAPI GetShortPathNameA(LPCSTR path, LPSTR buffer, DWORD size) {
    return SpelledPath("GetShortPathNameA", path, buffer, size, true);
}
