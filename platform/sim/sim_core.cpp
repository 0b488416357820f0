// The simulated machine's core: the journal of calls, the handle table, the
// last error, the heap and the text functions, and Reset, which puts every
// part back to a fresh machine.
//
// Handles of every kind come from one counter, so a journal reads h1, h2...
// in the order things were made since Reset. Handles that OpenHandleCount
// counts (processes, threads, tokens, files, find handles, keys, mutexes) are
// kept in a table until closed; the others (modules, windows, icons) only
// take a number.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "platform/sim/sim_internal.h"

namespace sim {
namespace detail {
namespace {

constexpr uintptr_t kHandleBase = 0x1000;
constexpr uintptr_t kHandleStep = 4;

struct Core {
    std::vector<std::string> journal;
    unsigned generation = 0;
    uintptr_t lastNumber = 0;
    std::map<uintptr_t, Kind> open;
    DWORD lastError = 0;
    std::set<void*> heapBlocks;
    int heapFailures = 0;
    // RunAfterJournalEntry: the action and the entry it waits for.
    std::function<void()> racer;
    size_t racerIndex = 0;
    // The simulated clock of GetTickCount, in milliseconds: it moves only
    // when a test moves it, when a wait times out, and by `callCost` at
    // every call the journal records.
    DWORD clock = 0x10000;
    DWORD callCost = 0;
};

Core& State() {
    static Core core;
    return core;
}

char LowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// ---- Text -------------------------------------------------------------------

std::string Lower(std::string text) {
    for (char& c : text) {
        c = LowerChar(c);
    }
    return text;
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && Lower(a) == Lower(b);
}

bool LessText(const std::string& a, const std::string& b) {
    std::string la = Lower(a);
    std::string lb = Lower(b);
    return la != lb ? la < lb : a < b;
}

std::string Text(const char* text) {
    return text != nullptr ? std::string(text) : std::string("NULL");
}

std::string Hex(unsigned long long value) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llx", value);
    return text;
}

std::string Dec(long long value) {
    return std::to_string(value);
}

std::string Pointer(const void* pointer) {
    return pointer != nullptr ? "{...}" : "NULL";
}

bool IsIntResource(const char* name) {
    return (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
}

std::string Resource(const char* name) {
    if (name == nullptr) {
        return "NULL";
    }
    if (IsIntResource(name)) {
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    }
    return name;
}

std::string Handle(const void* handle) {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if (handle == nullptr) {
        return "NULL";
    }
    if (handle == INVALID_HANDLE_VALUE) {
        return "-1";
    }
    if (value > kHandleBase && (value - kHandleBase) % kHandleStep == 0) {
        return "h" + std::to_string((value - kHandleBase) / kHandleStep);
    }
    return Hex(value);  // a value the machine never handed out shows as it is
}

// The product's values are text: every value is shown as its bytes in quotes,
// each zero as \0.
static std::string EscapedText(const BYTE* data, DWORD size) {
    std::string out = "\"";
    for (DWORD i = 0; i < size; ++i) {
        out += data[i] == 0 ? std::string("\\0") : std::string(1, static_cast<char>(data[i]));
    }
    return out + "\"";
}

std::string DataText(const BYTE* data, DWORD size) {
    DWORD length = size > 0 && data[size - 1] == 0 ? size - 1 : size;
    std::string out;
    for (DWORD i = 0; i < length; ++i) {
        out += data[i] == 0 ? std::string("\\0") : std::string(1, static_cast<char>(data[i]));
    }
    return out;
}

std::string Bytes(const BYTE* data, DWORD size) {
    return EscapedText(data, size);
}

// ---- Journal ----------------------------------------------------------------

std::string Call(const char* name, std::initializer_list<std::string> args) {
    std::string out = std::string(name) + "(";
    bool first = true;
    for (const std::string& arg : args) {
        out += (first ? "" : ", ") + arg;
        first = false;
    }
    return out + ")";
}

// The racer of RunAfterJournalEntry, when its entry has just been written.
static void RunRacerAfter(size_t index) {
    Core& core = State();
    if (!core.racer || core.racerIndex != index) {
        return;
    }
    std::function<void()> action;
    action.swap(core.racer);  // once only, even if the action journals
    action();
}

void Log(const std::string& call, const std::string& result) {
    State().clock += State().callCost;
    State().journal.push_back(call + " = " + result);
    RunRacerAfter(State().journal.size() - 1);
}

void LogVoid(const std::string& call) {
    State().clock += State().callCost;
    State().journal.push_back(call);
    RunRacerAfter(State().journal.size() - 1);
}

Slot Begin(const std::string& call) {
    Core& core = State();
    core.clock += core.callCost;
    core.journal.push_back(call);
    Slot slot{core.journal.size() - 1, core.generation};
    RunRacerAfter(slot.index);
    return slot;
}

void End(Slot slot, const std::string& result) {
    Core& core = State();
    if (slot.generation == core.generation && slot.index < core.journal.size()) {
        core.journal[slot.index] += " = " + result;
    }
}

// ---- Handles ----------------------------------------------------------------

void* NewValue() {
    Core& core = State();
    ++core.lastNumber;
    return reinterpret_cast<void*>(kHandleBase + kHandleStep * core.lastNumber);
}

HANDLE OpenHandle(Kind kind) {
    void* value = NewValue();
    State().open[reinterpret_cast<uintptr_t>(value)] = kind;
    return value;
}

bool KindOf(const void* handle, Kind* kind) {
    const Core& core = State();
    auto found = core.open.find(reinterpret_cast<uintptr_t>(handle));
    if (found == core.open.end()) {
        return false;
    }
    *kind = found->second;
    return true;
}

void ForgetHandle(const void* handle) {
    State().open.erase(reinterpret_cast<uintptr_t>(handle));
}

// ---- Reset ------------------------------------------------------------------

void AdvanceClockBy(DWORD milliseconds) {
    State().clock += milliseconds;
}

void ResetCore() {
    Core& core = State();
    unsigned generation = core.generation + 1;
    // Blocks still held are the caller's leak: LeakSanitizer reports them.
    core = Core();
    core.generation = generation;
}

}  // namespace detail

void Reset() {
    detail::ResetCore();
    detail::ResetSystem();  // first: the executable module is h1
    detail::ResetRegistry();
    detail::ResetFiles();
    detail::ResetWindows();
    detail::ResetCodePage();  // 1252 again
}

void EndProcess() {
    detail::Core& core = detail::State();
    const std::map<uintptr_t, detail::Kind> open = core.open;
    for (const auto& entry : open) {
        HANDLE handle = reinterpret_cast<HANDLE>(entry.first);
        if (entry.second == detail::Kind::Find) {
            FindClose(handle);
        } else if (entry.second == detail::Kind::Key) {
            RegCloseKey(static_cast<HKEY>(handle));
        } else {
            CloseHandle(handle);
        }
    }
    for (void* block : core.heapBlocks) {
        std::free(block);
    }
    core.heapBlocks.clear();
    detail::EndProcessWindows();
}

void RestartMachine() {
    detail::RunRestartDeletes();
}

void AdvanceClock(DWORD milliseconds) {
    detail::AdvanceClockBy(milliseconds);
}

void SetCallCost(DWORD milliseconds) {
    detail::State().callCost = milliseconds;
}

DWORD Clock() {
    return detail::State().clock;
}

int OpenHandleCount() {
    return static_cast<int>(detail::State().open.size());
}

const std::vector<std::string>& Journal() {
    return detail::State().journal;
}

std::vector<std::string> JournalOf(const std::string& name) {
    std::vector<std::string> entries;
    for (const std::string& entry : detail::State().journal) {
        if (entry.compare(0, name.size() + 1, name + "(") == 0) {
            entries.push_back(entry);
        }
    }
    return entries;
}

void RunAfterJournalEntry(size_t index, std::function<void()> action) {
    detail::Core& core = detail::State();
    core.racerIndex = index;
    core.racer = std::move(action);
}

void ClearJournal() {
    detail::Core& core = detail::State();
    core.journal.clear();
    ++core.generation;
}

void FailHeapAlloc(int count) {
    detail::State().heapFailures = count;
}

int OpenHeapBlocks() {
    return static_cast<int>(detail::State().heapBlocks.size());
}

}  // namespace sim

using sim::detail::State;

DWORD WINAPI GetLastError(void) {
    return State().lastError;
}

void WINAPI SetLastError(DWORD code) {
    State().lastError = code;
}

// ---- Heap: real blocks, so that AddressSanitizer sees every overrun ----------

static HANDLE ProcessHeapValue() {
    // A fixed value outside the handle numbering: the heap is no object of ours.
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x00150000));
}

HANDLE WINAPI GetProcessHeap(void) {
    HANDLE heap = ProcessHeapValue();
    sim::detail::Log("GetProcessHeap()", sim::detail::Hex(reinterpret_cast<uintptr_t>(heap)));
    return heap;
}

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    sim::detail::Core& core = State();
    if (heap != ProcessHeapValue()) {
        return nullptr;
    }
    if (core.heapFailures > 0) {
        --core.heapFailures;
        return nullptr;
    }
    void* block = (flags & HEAP_ZERO_MEMORY) != 0 ? std::calloc(bytes > 0 ? bytes : 1, 1)
                                                  : std::malloc(bytes > 0 ? bytes : 1);
    if (block != nullptr) {
        core.heapBlocks.insert(block);
    }
    return block;
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID block) {
    (void)flags;
    (void)heap;  // always the process heap
    if (block == nullptr) {
        return TRUE;
    }
    State().heapBlocks.erase(block);
    // Also for a block that is not ours: AddressSanitizer then reports the
    // double or wild free, which is the fault a test must see.
    std::free(block);
    return TRUE;
}

// ---- Text functions ------------------------------------------------------------

LPSTR WINAPI lstrcpyA(LPSTR dest, LPCSTR src) {
    if (dest == nullptr || src == nullptr) {
        return nullptr;
    }
    return std::strcpy(dest, src);
}

LPSTR WINAPI lstrcatA(LPSTR dest, LPCSTR src) {
    if (dest == nullptr || src == nullptr) {
        return nullptr;
    }
    return std::strcat(dest, src);
}

int WINAPI lstrlenA(LPCSTR text) {
    return text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
}

// wsprintfA and wvsprintfA write at most 1024 characters with the zero, and
// return 1024 when the text is cut, as Windows and Wine do.
int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) {
    constexpr int kLimit = 1024;
    std::vector<char> whole(64 * 1024);
    int length = std::vsnprintf(whole.data(), whole.size(), format, args);
    int kept = length < kLimit - 1 ? length : kLimit - 1;
    std::memcpy(buffer, whole.data(), static_cast<size_t>(kept));
    buffer[kept] = '\0';
    return length < kLimit - 1 ? length : kLimit;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int length = wvsprintfA(buffer, format, args);
    va_end(args);
    return length;
}

// ---- kernel32: the clock -----------------------------------------------------

// Not journaled: the logic may read the clock as often as it likes without
// changing the order of the calls that tests assert.
DWORD WINAPI GetTickCount(void) {
    return sim::Clock();
}
