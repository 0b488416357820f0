// The simulated registry: two roots (HKLM, HKCU) of keys with values, names
// compared case-insensitively and kept as created, values and subkeys in
// creation order.
//
// A key handle remembers the access granted when it was opened; the value
// calls check it as Windows does. Refusals (RegRefuseAccess) are kept by path,
// so that they hold for a key that is created later too. A deleted key stays
// alive for the handles still open on it, which then get ERROR_KEY_DELETED.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/sim/sim_internal.h"

namespace sim {
namespace detail {
namespace {

// The standard DELETE right, which DeleteSubKey looks for among a path's refused bits.
constexpr REGSAM kDelete = 0x00010000;
// Covers both view bits, KEY_WOW64_64KEY (0x0100) and KEY_WOW64_32KEY (0x0200), so that MapAccess
// can strip them in one step.
constexpr REGSAM kWow64Bits = 0x0300;

// The data is the raw bytes whatever the type, including a text's final zero, so data.size() is
// the byte count a caller is told.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

// A parent owns its subkeys, and the link back is weak so that the two do not keep each other
// alive. Once a key is out of the tree, the OpenKey entries of its handles hold it.
struct Key {
    std::string name;
    // Set once by NewKey. Refusals are looked up by this text, so it has to be built the same way
    // as in RegRefuseAccess.
    std::string path;  // "HKLM\software\..." as created
    std::vector<Value> values;
    std::vector<std::shared_ptr<Key>> subkeys;
    std::weak_ptr<Key> parent;  // empty for a root
    bool deleted = false;
};

// What a handle stands for. For an opened key, granted is the requested access without the view
// bits.
struct OpenKey {
    std::shared_ptr<Key> key;
    REGSAM granted = 0;
};

struct Registry {
    std::shared_ptr<Key> machine;
    std::shared_ptr<Key> user;
    // Open handles only: CloseKey erases the entry, while the one in names stays, so that a call
    // on a closed handle can still be journaled with its path.
    std::map<uintptr_t, OpenKey> handles;
    std::map<uintptr_t, std::string> names;  // every key handle ever opened, for the journal
    std::map<std::string, REGSAM> refused;   // lower-case full path -> refused bits
};

// Built on first use. Both roots are null until ResetRegistry has run, so that must come before
// any other call here.
Registry& State() {
    static Registry registry;
    return registry;
}

// Makes the key but does not list it under the parent; Ensure does that. "Foo" below HKLM gets the
// path "HKLM\Foo", and a null parent makes a root whose path is its name.
std::shared_ptr<Key> NewKey(const std::string& name, const std::shared_ptr<Key>& parent) {
    auto key = std::make_shared<Key>();
    key->name = name;
    key->path = parent != nullptr ? parent->path + "\\" + name : name;
    key->parent = parent;
    return key;
}

// Null for any other handle, so this doubles as the test for a root.
std::shared_ptr<Key> Root(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE) {
        return State().machine;
    }
    if (root == HKEY_CURRENT_USER) {
        return State().user;
    }
    return nullptr;
}

// The key a handle stands for, and the access it was granted.
bool FromHandle(HKEY handle, OpenKey* out) {
    // The roots come first because they have no entry in the handle table. They are granted every
    // right.
    std::shared_ptr<Key> root = Root(handle);
    if (root != nullptr) {
        *out = OpenKey{root, KEY_ALL_ACCESS};
        return true;
    }
    auto found = State().handles.find(reinterpret_cast<uintptr_t>(handle));
    if (found == State().handles.end()) {
        return false;
    }
    *out = found->second;
    return true;
}

// The key behind a handle, as long as it has not been deleted meanwhile.
LSTATUS LiveKey(HKEY handle, OpenKey* out) {
    if (!FromHandle(handle, out)) {
        return ERROR_INVALID_HANDLE;
    }
    // The out record is filled for a deleted key too; only the status tells that it is gone.
    return out->key->deleted ? kErrorKeyDeleted : ERROR_SUCCESS;
}

// Empty parts are dropped, so "a\\b\" with a doubled and a final backslash gives {a, b}. An empty
// path gives no parts, and Walk then returns the key it started from.
std::vector<std::string> SplitKeyPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

std::shared_ptr<Key> Child(const Key& key, const std::string& name) {
    for (const auto& sub : key.subkeys) {
        if (SameText(sub->name, name)) {
            return sub;
        }
    }
    return nullptr;
}

// Stops with null at the first missing part. Nothing is created, unlike in Ensure.
std::shared_ptr<Key> Walk(std::shared_ptr<Key> key, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        if (key == nullptr) {
            return nullptr;
        }
        key = Child(*key, part);
    }
    return key;
}

// Parts that exist keep their spelling and new ones take the caller's: after a reset, {"SOFTWARE",
// "Foo"} below HKLM ends at "HKLM\software\Foo". The starting key must not be null.
std::shared_ptr<Key> Ensure(std::shared_ptr<Key> key, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        std::shared_ptr<Key> next = Child(*key, part);
        if (next == nullptr) {
            next = NewKey(part, key);
            key->subkeys.push_back(next);
        }
        key = next;
    }
    return key;
}

// The pointer leads into the key's vector, so it must not be used after a value has been added or
// erased.
Value* FindValue(Key& key, const std::string& name) {
    for (Value& value : key.values) {
        if (SameText(value.name, name)) {
            return &value;
        }
    }
    return nullptr;
}

// The rights a request grants: the view bits choose no right. The logic asks
// for KEY_ rights only, never for generic ones.
REGSAM MapAccess(REGSAM access) {
    // For example, 0x0101 (KEY_QUERY_VALUE with the 64-bit view) becomes 0x0001, so later
    // comparisons with granted or refused bits deal with rights alone.
    return access & ~kWow64Bits;
}

// Looks up the exact path: a refusal on a key does not extend to its subkeys. Both sides are
// lower-cased, so the spelling of the path does not matter.
REGSAM Refused(const std::string& path) {
    auto found = State().refused.find(Lower(path));
    return found != State().refused.end() ? found->second : 0;
}

// Fills both maps, so that the handle can be resolved and also named in the journal. The entry in
// handles shares ownership of the key until CloseKey.
HKEY NewKeyHandle(const std::shared_ptr<Key>& key, REGSAM granted) {
    HKEY handle = static_cast<HKEY>(OpenHandle(Kind::Key));
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    State().handles[value] = OpenKey{key, granted};
    State().names[value] = key->path;
    return handle;
}

std::string KeyText(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) {
        return "HKLM";
    }
    if (key == HKEY_CURRENT_USER) {
        return "HKCU";
    }
    // Searches names and not handles, so a closed handle still shows its path. A value that never
    // was a key handle falls back to the plain handle text.
    auto found = State().names.find(reinterpret_cast<uintptr_t>(key));
    return found != State().names.end() ? "[" + found->second + "]" : Handle(key);
}

// The key behind a handle for a value call, checked for the access it needs.
LSTATUS KeyForValues(HKEY handle, REGSAM needed, std::shared_ptr<Key>* key) {
    OpenKey open;
    LSTATUS status = LiveKey(handle, &open);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Every needed bit must be there: a handle granted only KEY_QUERY_VALUE (0x0001) fails for
    // KEY_SET_VALUE (0x0002). LiveKey ran first, so a deleted key reports that rather than the
    // missing right.
    if ((open.granted & needed) != needed) {
        return ERROR_ACCESS_DENIED;
    }
    *key = open.key;
    return ERROR_SUCCESS;
}

// What a too-small buffer holds afterwards: undefined, so garbage.
void Spoil(LPBYTE data, DWORD room) {
    if (data != nullptr) {
        // The fill makes a caller that ignores ERROR_MORE_DATA read obvious rubbish instead of a
        // plausible, cut-off value.
        std::memset(data, 0xCC, room);
    }
}

// Copies a value's data as RegQueryValueExA and RegEnumValueA do.
LSTATUS DeliverData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (data != nullptr && size == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    if (type != nullptr) {
        *type = value.type;
    }
    DWORD stored = static_cast<DWORD>(value.data.size());
    LSTATUS status = ERROR_SUCCESS;
    // With 6 bytes stored and room for 4, the 4 bytes are spoiled, *size becomes 6 and the status
    // is ERROR_MORE_DATA. With a null buffer the call only asks for the size and succeeds.
    if (data != nullptr && stored > *size) {
        Spoil(data, *size);
        status = ERROR_MORE_DATA;
    } else if (data != nullptr) {
        std::memcpy(data, value.data.data(), stored);
    }
    // Written last, because the comparison and the spoiling above need the caller's original room.
    if (size != nullptr) {
        *size = stored;
    }
    return status;
}

// Shows the room the caller passed in, so it has to run before the operation overwrites the count.
std::string CountText(const DWORD* count) {
    return count != nullptr ? Dec(*count) : "NULL";
}

std::string SubKeyText(const char* subKey) {
    return Text(subKey);
}

LSTATUS LogStatus(const std::string& call, LSTATUS status) {
    Log(call, Dec(status));
    return status;
}

// Goes through the whole subtree, because handles may be open on keys further down, and LiveKey
// looks only at the flag of the handle's own key.
void MarkDeleted(Key& key) {
    key.deleted = true;
    for (auto& sub : key.subkeys) {
        MarkDeleted(*sub);
    }
}

// Takes a key (not a root) out of the tree, with everything below it.
void Unlink(const std::shared_ptr<Key>& key) {
    std::shared_ptr<Key> parent = key->parent.lock();
    MarkDeleted(*key);
    auto& list = parent->subkeys;
    // The argument must be the caller's own pointer and not a reference to an element of this
    // list, since remove shifts the elements while comparing with it. The remaining subkeys keep
    // their order.
    list.erase(std::remove(list.begin(), list.end(), key), list.end());
}

// Throws instead of returning a status, so a wrong root in a control call cannot pass for a
// missing key.
std::shared_ptr<Key> ControlRoot(HKEY root) {
    std::shared_ptr<Key> top = Root(root);
    if (top == nullptr) {
        throw std::invalid_argument("sim: unknown registry root");
    }
    return top;
}

// Null if the key is missing. It checks neither refusals nor granted access and writes nothing to
// the journal.
std::shared_ptr<Key> ControlKey(HKEY root, const std::string& path) {
    return Walk(ControlRoot(root), SplitKeyPath(path));
}

// The product writes and reads text values only; any other type is shown by number.
std::string TypeName(DWORD type) {
    return type == REG_SZ ? "REG_SZ" : "type " + Hex(type);
}

// Gives the key's own line, then its values, then its subkeys, with full paths in each line so
// that the lines stay readable after RegDump sorts them.
void DumpKey(const Key& key, std::vector<std::string>* lines) {
    lines->push_back(key.path);
    for (const Value& value : key.values) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(value.data.data());
        lines->push_back(key.path + ": \"" + value.name + "\" = " + TypeName(value.type) + " " +
                         Bytes(bytes, static_cast<DWORD>(value.data.size())));
    }
    for (const auto& sub : key.subkeys) {
        DumpKey(*sub, lines);
    }
}

// Windows 9x deletes a key with everything below it; NT refuses a key that
// still has subkeys.
bool DeletesTrees() {
    return IsWindows9x();
}

}  // namespace

LSTATUS CloseKey(HKEY key) {
    // Closing a root succeeds and changes nothing, so it can be repeated. A second close of an
    // ordinary handle gives ERROR_INVALID_HANDLE.
    if (Root(key) != nullptr) {
        return ERROR_SUCCESS;
    }
    auto found = State().handles.find(reinterpret_cast<uintptr_t>(key));
    if (found == State().handles.end()) {
        return ERROR_INVALID_HANDLE;
    }
    // Does not go through LiveKey, so a handle on a deleted key can be closed as well. This may
    // free the key, if it was the last handle on it.
    State().handles.erase(found);
    ForgetHandle(key);
    return ERROR_SUCCESS;
}

void ResetRegistry() {
    Registry& registry = State();
    // Drops keys, handles, journal names and refusals together, so it must come before the new
    // roots are made.
    registry = Registry();
    registry.machine = NewKey("HKLM", nullptr);
    registry.user = NewKey("HKCU", nullptr);
    Ensure(registry.machine, {"software"});
    Ensure(registry.user, {"software"});
}

}  // namespace detail

using namespace detail;

// ---- Control functions --------------------------------------------------------

const char k64BitView[] = "64-bit view";

// Creates missing levels too, regardless of refusals, and without a journal entry.
void RegCreateKey(HKEY root, const std::string& key) {
    Ensure(ControlRoot(root), SplitKeyPath(key));
}

void RegSetBytes(HKEY root, const std::string& key, const std::string& name,
                 const std::string& bytes, DWORD type) {
    RegCreateKey(root, key);
    // Cannot be null, since the line above has just made sure that the key exists.
    std::shared_ptr<Key> target = ControlKey(root, key);
    Value* value = FindValue(*target, name);
    if (value == nullptr) {
        target->values.push_back(Value{name, type, bytes});
    } else {
        // An existing value keeps its place in the enumeration order and the spelling of its name;
        // only type and data change.
        value->type = type;
        value->data = bytes;
    }
}

void RegSetText(HKEY root, const std::string& key, const std::string& name, const std::string& text,
                DWORD type) {
    // Adds the final zero that registry texts are stored with: "abc" becomes 4 bytes. Use
    // RegSetBytes for a text without one.
    RegSetBytes(root, key, name, text + std::string(1, '\0'), type);
}

bool RegHasKey(HKEY root, const std::string& key) {
    return ControlKey(root, key) != nullptr;
}

bool RegHasValue(HKEY root, const std::string& key, const std::string& name) {
    std::shared_ptr<Key> target = ControlKey(root, key);
    return target != nullptr && FindValue(*target, name) != nullptr;
}

// Gives an empty string for a missing key, a missing value and a value without data alike;
// RegHasValue tells them apart.
std::string RegGetBytes(HKEY root, const std::string& key, const std::string& name) {
    std::shared_ptr<Key> target = ControlKey(root, key);
    Value* value = target != nullptr ? FindValue(*target, name) : nullptr;
    return value != nullptr ? value->data : std::string();
}

DWORD RegGetType(HKEY root, const std::string& key, const std::string& name) {
    std::shared_ptr<Key> target = ControlKey(root, key);
    Value* value = target != nullptr ? FindValue(*target, name) : nullptr;
    // REG_NONE may also be the type of an existing value, so this alone does not prove that the
    // value is missing.
    return value != nullptr ? value->type : REG_NONE;
}

void RegRemoveKey(HKEY root, const std::string& key) {
    std::shared_ptr<Key> target = ControlKey(root, key);
    if (target != nullptr) {
        Unlink(target);  // a root stays
    }
}

void RegRefuseAccess(HKEY root, const std::string& key, REGSAM refused) {
    // Builds the path from the root's name without walking the tree, so the key need not exist.
    // Splitting first drops stray backslashes: "\Software\Foo\" below HKCU is kept as
    // "hkcu\software\foo".
    std::string path = ControlRoot(root)->path;
    for (const std::string& part : SplitKeyPath(key)) {
        path += "\\" + part;
    }
    // Replaces an earlier mask for the path and does not add to it, so 0 lifts the refusal.
    State().refused[Lower(path)] = refused;
}

std::string RegDump() {
    std::vector<std::string> lines;
    DumpKey(*State().machine, &lines);
    DumpKey(*State().user, &lines);
    // Sorting makes dumps comparable even if keys and values were created in a different order.
    std::sort(lines.begin(), lines.end(), LessText);
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\n";
    }
    return out;
}

}  // namespace sim

using namespace sim::detail;

// ---- advapi32 -------------------------------------------------------------------

namespace {

// The parent key and the subkey path of an open, create or delete: NULL
// names the parent itself, a leading backslash is refused.
LSTATUS ParentAndPath(HKEY parent, LPCSTR subKey, OpenKey* open, std::string* path) {
    // Fills the open record as well, which the callers use as the starting point for Walk.
    LSTATUS status = LiveKey(parent, open);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    *path = subKey != nullptr ? subKey : "";
    return !path->empty() && (*path)[0] == '\\' ? kErrorBadPathname : ERROR_SUCCESS;
}

constexpr REGSAM kWow64Key64 = 0x0100;  // KEY_WOW64_64KEY

// The 64-bit view of HKLM that KEY_WOW64_64KEY asks for: under WOW64 the
// model keeps it below the key k64BitView; a system that is not 64-bit
// refuses the bit (Windows 2000 does; XP ignores it), so that a caller that
// passes it there shows.
LSTATUS ChooseView(const OpenKey& open, REGSAM access, std::string* path) {
    if ((access & kWow64Key64) == 0) {
        return ERROR_SUCCESS;
    }
    if (!IsWow64()) {
        return ERROR_ACCESS_DENIED;
    }
    // Only a call that starts at the HKLM root is redirected: "software\X" becomes the same path
    // below the k64BitView key. Below any other handle the path stays as it is, since that key
    // already lies in one view or the other.
    if (open.key == State().machine) {
        *path = std::string(sim::k64BitView) + "\\" + *path;
    }
    return ERROR_SUCCESS;
}

// Opens an existing key below `parent` for RegOpenKeyExA.
LSTATUS OpenExisting(HKEY parent, LPCSTR subKey, REGSAM access, PHKEY result) {
    OpenKey open;
    std::string path;
    LSTATUS status = ParentAndPath(parent, subKey, &open, &path);
    if (status == ERROR_SUCCESS) {
        status = ChooseView(open, access, &path);
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    std::shared_ptr<Key> key = Walk(open.key, SplitKeyPath(path));
    if (key == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    REGSAM granted = MapAccess(access);
    // One refused bit fails the whole open; no handle with fewer rights is given. With
    // KEY_SET_VALUE (0x0002) refused, KEY_READ (0x20019) passes and KEY_ALL_ACCESS (0xF003F) does
    // not.
    if ((granted & Refused(key->path)) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    *result = NewKeyHandle(key, granted);
    return ERROR_SUCCESS;
}

// Checks that every key RegCreateKeyExA would have to make may be made.
LSTATUS MayCreate(const OpenKey& open, const std::vector<std::string>& parts) {
    std::shared_ptr<Key> key = open.key;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::shared_ptr<Key> next = Child(*key, parts[i]);
        if (next == nullptr) {
            // The handle's own rights count only for a key made directly below it. For "A\B" with
            // A present, B is missing at i = 1, so only the refusals on A decide.
            bool fromHandle = i == 0;
            if ((fromHandle && (open.granted & KEY_CREATE_SUB_KEY) == 0) ||
                (Refused(key->path) & KEY_CREATE_SUB_KEY) != 0) {
                return ERROR_ACCESS_DENIED;
            }
            return ERROR_SUCCESS;  // everything below is new
        }
        key = next;
    }
    return ERROR_SUCCESS;
}

LSTATUS CreateOrOpen(HKEY parent, LPCSTR subKey, REGSAM access, PHKEY result, LPDWORD disposition) {
    OpenKey open;
    std::string path;
    LSTATUS status = ParentAndPath(parent, subKey, &open, &path);
    if (status == ERROR_SUCCESS) {
        status = ChooseView(open, access, &path);
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    std::vector<std::string> parts = SplitKeyPath(path);
    // Looked up before anything is made: the result chooses between the two checks and later gives
    // the disposition.
    std::shared_ptr<Key> existing = Walk(open.key, parts);
    REGSAM granted = MapAccess(access);
    if (existing == nullptr) {
        // All checks come before Ensure, so a refused call leaves no half-made path behind.
        LSTATUS allowed = MayCreate(open, parts);
        if (allowed != ERROR_SUCCESS) {
            return allowed;
        }
        // The key does not exist yet, so its future path is put together here to find a refusal
        // set in advance. The caller's spelling will do, as Refused ignores case.
        std::string target = open.key->path;
        for (const std::string& part : parts) {
            target += "\\" + part;
        }
        if ((granted & Refused(target)) != 0) {
            return ERROR_ACCESS_DENIED;
        }
    } else if ((granted & Refused(existing->path)) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    std::shared_ptr<Key> key = existing != nullptr ? existing : Ensure(open.key, parts);
    if (disposition != nullptr) {
        *disposition = existing != nullptr ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    }
    *result = NewKeyHandle(key, granted);
    return ERROR_SUCCESS;
}

// RegDeleteKeyA opens the subkey for DELETE and deletes it: "" names the
// opened key itself, as in Wine.
LSTATUS DeleteSubKey(HKEY parent, LPCSTR subKey) {
    // Null is refused here because ParentAndPath would treat it like "", which names the opened
    // key itself.
    if (subKey == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    OpenKey open;
    std::string path;
    LSTATUS status = ParentAndPath(parent, subKey, &open, &path);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    std::shared_ptr<Key> key = Walk(open.key, SplitKeyPath(path));
    if (key == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    // A root never had a parent set, so its weak link reads as expired.
    bool isRoot = key->parent.expired();
    bool hasSubkeys = !key->subkeys.empty() && !DeletesTrees();
    // The rights granted to the parent handle play no part; only a refusal on the key's own path
    // does.
    if ((Refused(key->path) & kDelete) != 0 || isRoot || hasSubkeys) {
        return ERROR_ACCESS_DENIED;
    }
    // Handles still open on the key stay in the table, and LiveKey answers kErrorKeyDeleted for
    // them until they are closed.
    Unlink(key);
    return ERROR_SUCCESS;
}

LSTATUS QueryValue(HKEY handle, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD size) {
    std::shared_ptr<Key> key;
    LSTATUS status = KeyForValues(handle, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    if (reserved != nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // A null name and "" both mean the key's default value, which is stored under an empty name.
    Value* value = FindValue(*key, name != nullptr ? name : "");
    if (value == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    return DeliverData(*value, type, data, size);
}

LSTATUS EnumValue(HKEY handle, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD type, LPBYTE data,
                  LPDWORD dataSize) {
    std::shared_ptr<Key> key;
    LSTATUS status = KeyForValues(handle, KEY_QUERY_VALUE, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    if (name == nullptr || nameSize == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // The index counts in creation order, and deleting a value moves the later ones down. After
    // deleting index 0, the next value is at 0 again, so a loop that deletes must not advance.
    if (index >= key->values.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const Value& value = key->values[index];
    // Data goes before the name: if it does not fit, the name buffer and *nameSize stay untouched.
    status = DeliverData(value, type, data, dataSize);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // On entry *nameSize includes room for the final zero, on success it comes back without it.
    // "abc" needs 4: with 3 the caller gets "ab" and ERROR_MORE_DATA, with 4 the whole name and a
    // count of 3.
    if (value.name.size() >= *nameSize) {
        // With no room at all, the unsigned *nameSize - 1 would wrap to a huge length.
        if (*nameSize > 0) {
            // Wine cuts the name to the room and terminates it.
            std::memcpy(name, value.name.data(), *nameSize - 1);
            name[*nameSize - 1] = '\0';
        }
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, value.name.c_str(), value.name.size() + 1);
    *nameSize = static_cast<DWORD>(value.name.size());
    return ERROR_SUCCESS;
}

LSTATUS SetValue(HKEY handle, LPCSTR name, DWORD type, const BYTE* data, DWORD size) {
    std::shared_ptr<Key> key;
    LSTATUS status = KeyForValues(handle, KEY_SET_VALUE, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Null data is accepted with size 0 and stores an empty value.
    if (data == nullptr && size > 0) {
        return kErrorNoAccess;
    }
    // Takes exactly the given size, zeros included. No final zero is added for REG_SZ, so a text
    // passed without one is stored without one.
    std::string bytes(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    std::string valueName = name != nullptr ? name : "";
    Value* value = FindValue(*key, valueName);
    if (value == nullptr) {
        key->values.push_back(Value{valueName, type, bytes});
    } else {
        value->type = type;
        value->data = bytes;
    }
    return ERROR_SUCCESS;
}

LSTATUS DeleteValue(HKEY handle, LPCSTR name) {
    std::shared_ptr<Key> key;
    LSTATUS status = KeyForValues(handle, KEY_SET_VALUE, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    std::string valueName = name != nullptr ? name : "";
    auto& values = key->values;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (SameText(it->name, valueName)) {
            // The erase invalidates the iterator, so the function returns at once.
            values.erase(it);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

}  // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    std::string call =
        Call("RegOpenKeyExA", {KeyText(key), SubKeyText(subKey), Dec(options), Hex(access)});
    // The options are journaled but have no effect on the result.
    LSTATUS status =
        result != nullptr ? OpenExisting(key, subKey, access, result) : ERROR_INVALID_PARAMETER;
    return LogStatus(call, status);
}

LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass,
                               DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                               PHKEY result, LPDWORD disposition) {
    // Of these arguments, reserved, keyClass, options and security reach the journal only;
    // CreateOrOpen does not get them.
    std::string call =
        Call("RegCreateKeyExA", {KeyText(key), SubKeyText(subKey), Dec(reserved), Text(keyClass),
                                 Dec(options), Hex(access), Pointer(security)});
    LSTATUS status = result != nullptr ? CreateOrOpen(key, subKey, access, result, disposition)
                                       : ERROR_INVALID_PARAMETER;
    return LogStatus(call, status);
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD size) {
    // The text is complete before QueryValue runs, so the journal shows the caller's room and not
    // the size written back.
    std::string call =
        Call("RegQueryValueExA", {KeyText(key), Text(name), Pointer(reserved), CountText(size)});
    return LogStatus(call, QueryValue(key, name, reserved, type, data, size));
}

LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD size) {
    std::string call = Call("RegSetValueExA", {KeyText(key), Text(name), Dec(reserved), Hex(type),
                                               DataText(data, size), Dec(size)});
    return LogStatus(call, SetValue(key, name, type, data, size));
}

LSTATUS WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    std::string call = Call("RegEnumValueA", {KeyText(key), Dec(index), CountText(nameSize),
                                              Pointer(reserved), CountText(dataSize)});
    // Here reserved is checked before the handle, while QueryValue checks the handle first, so a
    // call with both wrong gives a different status in each.
    LSTATUS status = reserved != nullptr
                         ? ERROR_INVALID_PARAMETER
                         : EnumValue(key, index, name, nameSize, type, data, dataSize);
    return LogStatus(call, status);
}

LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR name) {
    std::string call = Call("RegDeleteValueA", {KeyText(key), Text(name)});
    return LogStatus(call, DeleteValue(key, name));
}

LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    std::string call = Call("RegDeleteKeyA", {KeyText(key), SubKeyText(subKey)});
    return LogStatus(call, DeleteSubKey(key, subKey));
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    std::string call = Call("RegCloseKey", {KeyText(key)});
    return LogStatus(call, CloseKey(key));
}
