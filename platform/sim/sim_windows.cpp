// The simulated windows: classes and windows of this program, windows of other
// programs (found by title), one thread's message queue, the confirmation
// dialog with its controls, message boxes with scripted answers, icons,
// cursors and stock objects.
//
// A dialog is one of the executable's templates that the test gave
// (SetExecutableDialog): its caption and its controls with their texts, an
// automatic check box unticked. DialogBoxParamA runs the scripted user
// (DialogScript) instead of a modal loop, so a test never waits for a person.
#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/sim/sim_internal.h"

namespace sim {
namespace detail {
namespace {

// Goes in the high word of WM_COMMAND's wParam, with the control id in the low word, so a click on
// id 2 arrives as wParam 2.
constexpr WORD kClicked = 0;  // BN_CLICKED
// The value of HWND_BROADCAST. PostMessageA accepts it although no live window has this handle.
constexpr uintptr_t kBroadcast = 0xFFFF;
// The class name Windows itself gives to dialogs, so FindWindowA can match an open dialog by
// class.
constexpr const char* kDialogClass = "#32770";

// One window of whatever kind. Deliver decides from these fields who gets a message: nobody for a
// foreign window, the DLGPROC for a dialog, otherwise proc. A control's proc stays null, so
// messages delivered to it answer 0.
struct Window {
    HWND handle = nullptr;
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;
    bool foreign = false;
    bool visible = false;
    // SIZE_MAX means there is no record, which holds for dialogs, controls and foreign windows.
    // Test it before indexing.
    size_t record = SIZE_MAX;  // in records, for CreateWindowExA's windows
    bool isDialog = false;
    // Zero means "not a control". FindWindowA, DestroyWindow and SetText rely on that.
    int controlId = 0;  // a dialog control's id; its parent is the dialog
};

// The extra state of an open dialog, kept under the same handle as its Window. CloseDialog removes
// it, while the DialogRecord it points to stays for the test to read.
struct Dialog {
    DLGPROC proc = nullptr;
    bool modeless = false;  // made by CreateDialogParamA: its record is in modelessRecords
    // An index rather than a pointer. It stays valid because records are only appended until
    // ResetWindows.
    size_t record = 0;      // in dialogRecords, or modelessRecords
    std::map<int, HWND> controls;
    // With several check boxes in the template, OpenDialog leaves the last one here.
    int checkBox = 0;  // the template's check box, 0 when it has none
};

// All the state sits in one object, so ResetWindows can renew it with a single assignment. A field
// added here is reset along with the rest.
struct Windows {
    std::map<std::string, WNDPROC> classes;  // lower-case name -> procedure
    // Windows numbers its string atoms from 0xC000 up, so these look like real ones and are not 0,
    // the failure value.
    ATOM nextAtom = 0xC000;
    bool failRegister = false;
    bool failCreate = false;
    // Keyed by the handle's value. A map keeps its elements in place when others are added, so a
    // Window pointer stays good until that very window is erased.
    std::map<uintptr_t, Window> live;
    // Handles of destroyed windows stay in this list, so a reader must check each one with Live.
    std::vector<HWND> order;  // creation order, for FindWindowA
    std::vector<WindowRecord> records;
    std::map<uintptr_t, Dialog> dialogs;
    // A deque, because appending to it leaves references to older records valid. A dialog opened
    // from inside another one's procedure appends here while the outer one is still in use.
    std::deque<DialogRecord> dialogRecords;
    std::deque<DialogRecord> modelessRecords;
    std::vector<DWORD> peekTimes;  // the clock at every PeekMessageA
    std::deque<MSG> queue;
    // A flag instead of a queued message, so that the quit comes after whatever is posted, even if
    // it was posted later than PostQuitMessage.
    bool quitPending = false;
    int quitCode = 0;
    std::vector<MessageBoxRecord> boxes;
    std::deque<int> answers;
    // True while script waits for a dialog; RunDialog clears it, so a script serves one modal
    // dialog.
    bool scripted = false;
    DialogScript script;
    std::map<std::string, HANDLE> resources;  // icons, cursors, stock objects by key
    HCURSOR cursor = nullptr;
    std::map<int, DialogTemplate> templates;  // the executable's, by id
    std::set<int> icons;                      // the executable's icon ids
};

Windows& State() {
    static Windows windows;
    return windows;
}

// Null for a handle that is unknown or already destroyed. Look the window up again after any
// Deliver, since the procedure may have destroyed it and left the old pointer dangling.
Window* Live(HWND handle) {
    auto found = State().live.find(reinterpret_cast<uintptr_t>(handle));
    return found != State().live.end() ? &found->second : nullptr;
}

Dialog* DialogOf(HWND handle) {
    auto found = State().dialogs.find(reinterpret_cast<uintptr_t>(handle));
    return found != State().dialogs.end() ? &found->second : nullptr;
}

// The index means nothing without the modeless flag, which picks the list, so go through here
// instead of indexing either list directly.
DialogRecord& RecordOf(const Dialog& dialog) {
    return dialog.modeless ? State().modelessRecords[dialog.record]
                           : State().dialogRecords[dialog.record];
}

// Every new window must come through here: live makes the handle valid, and order makes it visible
// to FindWindowA. The argument is copied, so later changes to the caller's Window have no effect.
Window& AddWindow(const Window& window) {
    Windows& windows = State();
    windows.order.push_back(window.handle);
    Window& added = windows.live[reinterpret_cast<uintptr_t>(window.handle)];
    added = window;
    return added;
}

// Gives one handle per key: the first request makes a value and later ones return the same, as
// Windows does for shared icons, cursors and stock objects. The prefixes "icon:", "cursor:" and
// "stock:" keep equal numbers of different kinds apart.
HANDLE SharedResource(const std::string& key) {
    auto& resources = State().resources;
    auto found = resources.find(key);
    if (found != resources.end()) {
        return found->second;
    }
    HANDLE handle = NewValue();
    resources[key] = handle;
    return handle;
}

std::string MessageText(const MSG* msg) {
    return "{" + Handle(msg->hwnd) + ", " + Hex(msg->message) + "}";
}

// A null name gives an empty key, which CreateWindowExA refuses as an unknown class. Lower case
// makes the lookup ignore case, as class names do in Windows.
std::string ClassKey(LPCSTR className) {
    if (className == nullptr) {
        return std::string();
    }
    return Lower(className);  // the logic names its classes, never by atom
}

// Calls the procedure of a window of ours (a dialog's through its DLGPROC).
LRESULT Deliver(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // A handle that is gone and another program's window both answer 0, with no call made.
    Window* window = Live(handle);
    if (window == nullptr || window->foreign) {
        return 0;
    }
    if (window->isDialog) {
        Dialog* dialog = DialogOf(handle);
        // The window and dialog pointers are not used after this call, because the procedure may
        // destroy the window they point to.
        return dialog != nullptr && dialog->proc != nullptr
                   ? dialog->proc(handle, message, wParam, lParam)
                   : 0;
    }
    return window->proc != nullptr ? window->proc(handle, message, wParam, lParam) : 0;
}

// The last step in a window's life, with no message sent. It does not touch children or the
// dialogs map; Destroy and CloseDialog see to those first.
void Forget(HWND handle) {
    Windows& windows = State();
    Window* window = Live(handle);
    if (window != nullptr && window->record != SIZE_MAX) {
        windows.records[window->record].destroyed = true;
    }
    windows.live.erase(reinterpret_cast<uintptr_t>(handle));
    // Messages still queued for the window go too, so the loop does not receive one for a handle
    // that no longer exists.
    auto& queue = windows.queue;
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [handle](const MSG& msg) { return msg.hwnd == handle; }),
                queue.end());
}

// DestroyWindow's work: WM_DESTROY to the window, then its children go.
void Destroy(HWND handle) {
    // Sent while the window and its children are still live, so the handler can go on using their
    // handles.
    Deliver(handle, WM_DESTROY, 0, 0);
    // The handles are collected first, because destroying a child erases from live and would
    // invalidate an iterator walking it.
    std::vector<HWND> children;
    for (const auto& entry : State().live) {
        if (entry.second.parent == handle) {
            children.push_back(entry.second.handle);
        }
    }
    for (HWND child : children) {
        // The WM_DESTROY handler of an earlier child may already have destroyed this one.
        if (Live(child) != nullptr) {
            Destroy(child);
        }
    }
    Forget(handle);
}

// everVisible is only ever set here, not cleared, so a window shown for a moment and hidden again
// still counts as having been visible.
void MarkVisible(Window& window, bool visible) {
    window.visible = visible;
    if (visible && window.record != SIZE_MAX) {
        State().records[window.record].everVisible = true;
    }
}

// ---- Dialog ----------------------------------------------------------------------

HWND OpenDialog(const DialogTemplate& templ, HWND owner, DLGPROC proc, size_t record,
                bool modeless = false) {
    Window dialogWindow;
    dialogWindow.handle = static_cast<HWND>(NewValue());
    dialogWindow.className = kDialogClass;
    dialogWindow.title = templ.caption;
    dialogWindow.parent = owner;
    dialogWindow.isDialog = true;
    // The dialog's own window is added before its controls, so it precedes them in creation order.
    AddWindow(dialogWindow);
    Dialog dialog;
    dialog.proc = proc;
    dialog.modeless = modeless;
    dialog.record = record;
    // The caller must already have appended the record at this index, in the list that modeless
    // selects.
    DialogRecord& shown = RecordOf(dialog);
    shown.opened = true;
    for (const DialogControl& item : templ.controls) {
        shown.texts[item.id] = item.text;
        if (item.checkBox) {
            // An entry in checks is also what marks a control as checkable for Click and
            // ControlMessage.
            shown.checks[item.id] = BST_UNCHECKED;
            dialog.checkBox = item.id;
        }
        Window control;
        control.handle = static_cast<HWND>(NewValue());
        control.className = item.className;
        control.title = item.text;
        control.parent = dialogWindow.handle;
        control.controlId = item.id;
        control.visible = true;
        AddWindow(control);
        dialog.controls[item.id] = control.handle;
    }
    // Stored last, because the map takes a copy: a control added to the local dialog after this
    // line would be lost. No message is delivered before this point, so no procedure meets a
    // half-built dialog.
    State().dialogs[reinterpret_cast<uintptr_t>(dialogWindow.handle)] = dialog;
    return dialogWindow.handle;
}

// A click on a control: a check box changes its state; the dialog is told.
void Click(HWND dialogHandle, int id) {
    Dialog* dialog = DialogOf(dialogHandle);
    if (dialog == nullptr || dialog->controls.count(id) == 0) {
        // A click the test cannot make must stop it, not pass as done.
        throw std::invalid_argument("sim: no such control to click: " + Dec(id));
    }
    auto& checks = RecordOf(*dialog).checks;
    if (checks.count(id) > 0) {
        // The state changes before the dialog is told, as with an automatic check box: a handler
        // that asks with BM_GETCHECK sees the new state. An unticked box is BST_CHECKED by the
        // time WM_COMMAND arrives.
        checks[id] = checks[id] == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    }
    HWND control = dialog->controls[id];
    Deliver(dialogHandle, WM_COMMAND, MAKEWPARAM(id, kClicked), reinterpret_cast<LPARAM>(control));
}

// A dialog that no longer exists counts as ended. So when this returns false, DialogOf is sure to
// find the dialog, and RunUser relies on that.
bool Ended(HWND dialogHandle) {
    Dialog* dialog = DialogOf(dialogHandle);
    return dialog == nullptr || RecordOf(*dialog).ended;
}

// The scripted user: acts, then presses the button, unless the dialog ended.
void RunUser(HWND dialogHandle, const DialogScript& script) {
    if (script.action && !Ended(dialogHandle)) {
        script.action(dialogHandle);
    }
    // Looked up after the action, which may have closed the dialog. It can be null here; the Ended
    // test below comes before any use of it.
    Dialog* dialog = DialogOf(dialogHandle);
    // Clicks only a ticked box, since a click toggles: on an unticked one it would set the tick
    // instead of clearing it.
    if (script.clearCheckBox && !Ended(dialogHandle) && dialog->checkBox != 0 &&
        RecordOf(*dialog).checks[dialog->checkBox] == BST_CHECKED) {
        Click(dialogHandle, dialog->checkBox);
    }
    // Asked again because the handler of the check box click may itself have ended the dialog.
    if (!Ended(dialogHandle)) {
        dialog = DialogOf(dialogHandle);
        // The command is sent even if the template has no control with that id; lParam is null
        // then.
        HWND button =
            dialog->controls.count(script.command) > 0 ? dialog->controls[script.command] : nullptr;
        Deliver(dialogHandle, WM_COMMAND, MAKEWPARAM(script.command, kClicked),
                reinterpret_cast<LPARAM>(button));
    }
}

// Ends both kinds of dialog: RunDialog calls it after the scripted user, DestroyWindow for a
// modeless one. The controls stay live until WM_DESTROY has been handled, so the handler can still
// read them.
void CloseDialog(HWND dialogHandle) {
    Deliver(dialogHandle, WM_DESTROY, 0, 0);
    Dialog* dialog = DialogOf(dialogHandle);
    if (dialog != nullptr) {
        RecordOf(*dialog).destroyed = true;
        // Forget erases from live and the queue, not from dialog->controls, so this loop can walk
        // the map while the windows go.
        for (const auto& control : dialog->controls) {
            Forget(control.second);
        }
    }
    // Must follow the loop above: it frees the Dialog that the pointer refers to.
    State().dialogs.erase(reinterpret_cast<uintptr_t>(dialogHandle));
    Forget(dialogHandle);
}

// Returns 0 when the dialog can open, otherwise the error to report. The order of the tests
// matters: with both an unknown template and a dead owner, the caller sees the resource error.
DWORD DialogError(HINSTANCE module, LPCSTR templ, HWND owner, DLGPROC proc,
                  const DialogScript& script) {
    bool fromExecutable = module == nullptr || module == ExecutableModule();
    // Templates are known by number only. IsIntResource comes first because the low word of a
    // string's address would be a meaningless id.
    bool known = IsIntResource(templ) && State().templates.count(LOWORD(templ)) > 0;
    if (script.failToOpen || !fromExecutable || !known) {
        return kErrorResourceNameNotFound;
    }
    if (owner != nullptr && Live(owner) == nullptr) {
        return kErrorInvalidWindowHandle;
    }
    return proc == nullptr ? static_cast<DWORD>(ERROR_INVALID_PARAMETER) : 0;
}

INT_PTR RunDialog(HINSTANCE module, LPCSTR templ, HWND owner, DLGPROC proc, LPARAM param) {
    Windows& windows = State();
    // The script is copied and used up before anything opens. A dialog opened from within this one
    // therefore gets the default script, and a failed opening consumes the script as well.
    DialogScript script = windows.scripted ? windows.script : DialogScript();
    windows.scripted = false;
    // Appended before the checks, so that LastDialog also reports an attempt that failed. Only
    // OpenDialog sets opened, which tells the two apart.
    windows.dialogRecords.push_back(DialogRecord());
    size_t record = windows.dialogRecords.size() - 1;
    windows.dialogRecords[record].owner = owner;
    // Zero stands for a template named by a string.
    windows.dialogRecords[record].templateId = IsIntResource(templ) ? LOWORD(templ) : 0;
    DWORD error = DialogError(module, templ, owner, proc, script);
    if (error != 0) {
        SetLastError(error);
        return -1;
    }
    HWND dialog = OpenDialog(windows.templates[LOWORD(templ)], owner, proc, record);
    HWND focus = DialogOf(dialog)->controls[IDOK];
    // wParam carries the IDOK control as the one proposed for the focus, and lParam the caller's
    // value.
    Deliver(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    // The dialog becomes visible only after WM_INITDIALOG, and only if it survived that call.
    if (Live(dialog) != nullptr) {
        MarkVisible(*Live(dialog), true);
    }
    // Needs no test for a dialog already ended in WM_INITDIALOG: RunUser asks Ended before each
    // step and then does nothing.
    RunUser(dialog, script);
    const DialogRecord& shown = windows.dialogRecords[record];
    // EndDialog only marks the record, so the outcome is read here. With EndDialog(dialog, 5) the
    // caller gets 5.
    INT_PTR result = shown.ended ? shown.result : -1;  // a dialog never ended: -1
    // The dialog goes only now, so its procedure sees WM_DESTROY after the handler that called
    // EndDialog has returned.
    CloseDialog(dialog);
    return result;
}

// A modeless dialog: made, told WM_INITDIALOG, and left to the logic, which
// shows it (ShowWindow) and destroys it (DestroyWindow). No scripted user.
HWND MakeModelessDialog(HINSTANCE module, LPCSTR templ, HWND owner, DLGPROC proc) {
    Windows& windows = State();
    bool fromExecutable = module == nullptr || module == ExecutableModule();
    if (!fromExecutable || !IsIntResource(templ) || windows.templates.count(LOWORD(templ)) == 0) {
        SetLastError(kErrorResourceNameNotFound);
        return nullptr;
    }
    // If the owner is dead and proc is null as well, the owner's error is the one reported.
    if ((owner != nullptr && Live(owner) == nullptr) || proc == nullptr) {
        SetLastError(owner != nullptr && Live(owner) == nullptr
                         ? kErrorInvalidWindowHandle
                         : static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return nullptr;
    }
    // Appended after the checks, unlike in RunDialog, so ModelessDialogs lists only dialogs that
    // were really made.
    windows.modelessRecords.push_back(DialogRecord());
    size_t record = windows.modelessRecords.size() - 1;
    windows.modelessRecords[record].owner = owner;
    windows.modelessRecords[record].templateId = LOWORD(templ);
    HWND dialog = OpenDialog(windows.templates[LOWORD(templ)], owner, proc, record, true);
    Deliver(dialog, WM_INITDIALOG, 0, 0);
    return dialog;
}

// The control `id` of a dialog, with the error GetDlgItem gives when none.
HWND ControlOf(HWND dialogHandle, int id, DWORD* error) {
    *error = 0;
    // A dead handle and a missing control give different errors. A live window that is not a
    // dialog falls into the second case, as having no such control. The error goes out through the
    // pointer, and the caller passes it to SetLastError.
    if (Live(dialogHandle) == nullptr) {
        *error = kErrorInvalidWindowHandle;
        return nullptr;
    }
    Dialog* dialog = DialogOf(dialogHandle);
    if (dialog == nullptr || dialog->controls.count(id) == 0) {
        *error = kErrorControlIdNotFound;
        return nullptr;
    }
    return dialog->controls[id];
}

BOOL SetText(HWND handle, LPCSTR text) {
    Window* window = Live(handle);  // a window that is gone crashes here
    // A null text counts as an empty one.
    std::string value = text != nullptr ? text : "";
    window->title = value;
    // A control's text belongs to the record of its parent dialog; any other window is looked up
    // as a dialog itself. An ordinary window finds none, and only its title changes.
    Dialog* dialog = window->controlId != 0 ? DialogOf(window->parent) : DialogOf(handle);
    if (dialog != nullptr) {
        DialogRecord& shown = RecordOf(*dialog);
        // A dialog's own caption is stored under key 0, since its controlId is 0.
        shown.texts[window->controlId] = value;
        // texts keeps only the latest value, while this list keeps every change in order: setting
        // control 5 to "Hi" appends "5=Hi", and setting the caption appends "0=Hi".
        shown.textOrder.push_back(Dec(window->controlId) + "=" + value);
    }
    return TRUE;
}

// Answers for the control without calling any procedure. Only the two check messages do something;
// the others return 0 and leave no trace in the dialog's record.
LRESULT ControlMessage(HWND dialogHandle, int id, UINT message, WPARAM wParam) {
    DWORD error = 0;
    HWND control = ControlOf(dialogHandle, id, &error);
    if (control == nullptr) {
        SetLastError(error);
        return 0;
    }
    // DialogOf cannot be null here, because ControlOf has just found a control in this dialog.
    auto& checks = RecordOf(*DialogOf(dialogHandle)).checks;
    bool checkable = checks.count(id) > 0;
    switch (message) {
        case BM_SETCHECK:
            if (checkable) {
                // Only two states are kept, so a larger value becomes ticked: BST_INDETERMINATE,
                // which is 2, is stored as BST_CHECKED.
                checks[id] = wParam > BST_CHECKED ? BST_CHECKED : static_cast<int>(wParam);
            }
            return 0;
        case BM_GETCHECK:
            // A control that is not a check box reports unticked and sets no error.
            return checkable ? checks[id] : BST_UNCHECKED;
        default:
            return 0;
    }
}

// ---- Messages ---------------------------------------------------------------------

bool Wanted(const MSG& msg, HWND window, UINT first, UINT last) {
    // A null window accepts messages for any window, and those posted to none.
    bool forWindow = window == nullptr || msg.hwnd == window;
    // 0 and 0 together mean no filter; otherwise both ends are included. With 0x100 and 0x108,
    // message 0x104 is taken and 0x111 is not.
    bool inRange = (first == 0 && last == 0) || (msg.message >= first && msg.message <= last);
    return forWindow && inRange;
}

BOOL TakeMessage(LPMSG msg, HWND window, UINT first, UINT last) {
    // Call only after HasMessage has said yes for the same filter. Otherwise the code after the
    // loop would produce a quit message that nobody posted.
    Windows& windows = State();
    for (auto it = windows.queue.begin(); it != windows.queue.end(); ++it) {
        if (Wanted(*it, window, first, last)) {
            *msg = *it;
            windows.queue.erase(it);
            // FALSE ends the caller's message loop, also for a WM_QUIT that was posted as an
            // ordinary message.
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
    }
    // The quit message comes once the posted messages are taken.
    windows.quitPending = false;
    *msg = MSG();
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(windows.quitCode);
    return FALSE;
}

bool HasMessage(HWND window, UINT first, UINT last) {
    for (const MSG& msg : State().queue) {
        if (Wanted(msg, window, first, last)) {
            return true;
        }
    }
    // A pending quit counts whatever the filter is, matching the end of TakeMessage, which hands
    // it out unfiltered.
    return State().quitPending;
}

}  // namespace

// Drops everything, including the templates, scripts, failure switches and records. References got
// earlier from MessageBoxes or LastDialog must not be used after this.
void ResetWindows() {
    State() = Windows();
}

// Acts as if the program had ended: its windows vanish without WM_DESTROY, and its classes, queue
// and cursor go. Foreign windows, records, scripts and the executable's templates and icons stay,
// so a test can inspect the run or start another.
void EndProcessWindows() {
    Windows& windows = State();
    for (auto it = windows.live.begin(); it != windows.live.end();) {
        if (it->second.foreign) {
            ++it;
            continue;
        }
        // Also rules out windows with no record, as SIZE_MAX is not below the size.
        if (it->second.record < windows.records.size()) {
            windows.records[it->second.record].destroyed = true;
        }
        // erase returns the next element, which is why the loop header does not advance the
        // iterator.
        it = windows.live.erase(it);
    }
    windows.classes.clear();
    windows.dialogs.clear();
    windows.queue.clear();
    windows.quitPending = false;
    windows.cursor = nullptr;
}

}  // namespace detail

using namespace detail;

// ---- Control functions --------------------------------------------------------------

void SetExecutableDialog(int id, const DialogTemplate& dialog) {
    State().templates[id] = dialog;
}

void SetExecutableIcon(int id) {
    State().icons.insert(id);
}

// The window gets no class name and no procedure. It can be found by title, but messages posted to
// it are not queued, and DestroyWindow refuses it.
void AddForeignWindow(const std::string& title) {
    Window window;
    window.handle = static_cast<HWND>(NewValue());
    window.title = title;
    window.foreign = true;
    window.visible = true;
    AddWindow(window);
}

// The reference is to the live list, so it also shows boxes that appear later. Copy it to keep a
// snapshot.
const std::vector<MessageBoxRecord>& MessageBoxes() {
    return State().boxes;
}

// Replaces any answers left over from an earlier call.
void ScriptMessageBoxAnswers(const std::vector<int>& answers) {
    State().answers.assign(answers.begin(), answers.end());
}

// Waits for the next DialogBoxParamA. A second call before that replaces the first script; they do
// not queue up. Modeless dialogs leave it untouched.
void ScriptDialog(const DialogScript& script) {
    State().scripted = true;
    State().script = script;
}

std::vector<DialogRecord> ModelessDialogs() {
    const auto& records = State().modelessRecords;
    return std::vector<DialogRecord>(records.begin(), records.end());
}

std::vector<DWORD> PeekTimes() {
    return State().peekTimes;
}

// The dialog opened last, which need not be the one closed last when dialogs are nested. Before
// the first one, it returns an empty record.
const DialogRecord& LastDialog() {
    static const DialogRecord none;
    const auto& records = State().dialogRecords;
    return records.empty() ? none : records.back();
}

// Stays in force for every later registration until switched off or reset.
void FailRegisterClass(bool on) {
    State().failRegister = on;
}

void FailCreateWindow(bool on) {
    State().failCreate = on;
}

// Covers the windows made by CreateWindowExA only. Dialogs, controls and foreign windows have no
// WindowRecord and do not count.
bool AnyWindowWasVisible() {
    for (const WindowRecord& record : State().records) {
        if (record.everVisible) {
            return true;
        }
    }
    return false;
}

std::vector<WindowRecord> CreatedWindows() {
    return State().records;
}

HCURSOR CurrentCursor() {
    return State().cursor;
}

// Uses the same key that LoadCursorA builds for id 32514, IDC_WAIT, so the handle equals the one
// the logic loads and can be compared with CurrentCursor.
HCURSOR WaitCursor() {
    return static_cast<HCURSOR>(SharedResource("cursor:32514"));
}

}  // namespace sim

using namespace sim::detail;

// ---- user32: classes and windows ------------------------------------------------------------

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR title) {
    std::string call = Call("FindWindowA", {Resource(className), Text(title)});
    std::string wantedClass = ClassKey(className);
    HWND found = nullptr;
    // Goes in creation order, so the oldest match wins. Once one is found the remaining handles
    // are skipped; dead windows and dialog controls are never candidates, but hidden windows are.
    for (HWND handle : State().order) {
        const Window* window = Live(handle);
        if (found != nullptr || window == nullptr || window->controlId != 0) {
            continue;
        }
        // A null argument matches everything, so a call with both null finds the oldest live
        // window.
        bool classMatches = className == nullptr || SameText(window->className, wantedClass);
        bool titleMatches = title == nullptr || SameText(window->title, title);
        found = classMatches && titleMatches ? handle : nullptr;
    }
    Log(call, Handle(found));
    return found;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    Windows& windows = State();
    std::string call = Call(
        "RegisterClassA", {windowClass != nullptr ? Resource(windowClass->lpszClassName) : "NULL"});
    ATOM atom = 0;
    if (windows.failRegister) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } else {  // the logic registers each of its named classes once
        std::string key = Lower(windowClass->lpszClassName);
        // Registering a name again replaces its procedure for windows made afterwards. Existing
        // windows keep the one copied into them at creation.
        windows.classes[key] = windowClass->lpfnWndProc;
        atom = windows.nextAtom++;
    }
    Log(call, Dec(atom));
    return atom;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    Slot slot =
        Begin(Call("CreateWindowExA", {Hex(exStyle), Resource(className), Text(title), Hex(style),
                                       Dec(x), Dec(y), Dec(width), Dec(height), Handle(parent),
                                       Handle(menu), Handle(instance), Pointer(param)}));
    Windows& windows = State();
    std::string key = ClassKey(className);
    HWND result = nullptr;
    if (windows.failCreate) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } else if (key.empty() || windows.classes.count(key) == 0) {
        SetLastError(kErrorCannotFindWndClass);
    } else {
        // A snapshot for the test: later calls change only destroyed and everVisible. A new title
        // set by SetWindowTextA does not show here.
        sim::WindowRecord record;
        record.handle = static_cast<HWND>(NewValue());
        record.className = className;
        record.title = title != nullptr ? title : "";
        record.exStyle = exStyle;
        record.style = style;
        record.x = x;
        record.y = y;
        record.width = width;
        record.height = height;
        record.parent = parent;
        record.visibleAtCreation = (style & WS_VISIBLE) != 0;
        record.everVisible = record.visibleAtCreation;
        windows.records.push_back(record);
        Window window;
        window.handle = record.handle;
        window.className = record.className;
        window.title = record.title;
        window.proc = windows.classes[key];
        window.parent = parent;
        window.visible = record.visibleAtCreation;
        // Relies on the push_back above having just put this window's record last.
        window.record = windows.records.size() - 1;
        AddWindow(window);
        // Comes after AddWindow, so the handler can already use its handle. lParam is 0, with no
        // CREATESTRUCTA behind it, so a handler must not read through it.
        Deliver(record.handle, WM_CREATE, 0, 0);  // the logic's WM_CREATE never refuses
        result = record.handle;
    }
    End(slot, Handle(result));
    return result;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Slot slot = Begin(Call("DefWindowProcA", {Handle(window), Hex(message),
                                              Dec(static_cast<long long>(wParam)), Dec(lParam)}));
    LRESULT result = 0;
    (void)window;  // the logic handles WM_CLOSE itself
    // The default answer agrees to the end of the session; every other message gets 0.
    if (message == WM_QUERYENDSESSION) {
        result = TRUE;
    }
    End(slot, Dec(result));
    return result;
}

BOOL WINAPI DestroyWindow(HWND window) {
    Slot slot = Begin(Call("DestroyWindow", {Handle(window)}));
    Window* target = Live(window);
    BOOL ok = FALSE;
    // Another process's window, a dialog and a control are refused, as Windows
    // does: the logic must not destroy them.
    if (target == nullptr) {
        SetLastError(kErrorInvalidWindowHandle);
    } else if (target->isDialog && DialogOf(window) != nullptr && DialogOf(window)->modeless) {
        CloseDialog(window);
        ok = TRUE;
    } else if (target->foreign || target->isDialog || target->controlId != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
    } else {
        Destroy(window);
        ok = TRUE;
    }
    End(slot, Dec(ok));
    return ok;
}

// ---- user32: messages --------------------------------------------------------------------------

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::string call = Call("PostMessageA", {Handle(window), Hex(message),
                                             Dec(static_cast<long long>(wParam)), Dec(lParam)});
    Window* target = Live(window);
    BOOL ok = TRUE;
    // The broadcast handle and a foreign window fall through both branches: the call reports
    // success, but nothing is queued. A null window is queued as a message for the thread itself.
    if (window != nullptr && target == nullptr &&
        reinterpret_cast<uintptr_t>(window) != kBroadcast) {
        SetLastError(kErrorInvalidWindowHandle);
        ok = FALSE;
    } else if (window == nullptr || (target != nullptr && !target->foreign)) {
        MSG msg = MSG();
        msg.hwnd = window;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        State().queue.push_back(msg);
    }
    Log(call, Dec(ok));
    return ok;
}

void WINAPI PostQuitMessage(int code) {
    // Only sets the flag; TakeMessage builds the WM_QUIT once no queued message matches. A second
    // call before that replaces the exit code.
    State().quitPending = true;
    State().quitCode = code;
    LogVoid(Call("PostQuitMessage", {Dec(code)}));
}

// With nothing to take, a real GetMessageA would wait for ever; here it fails
// with -1, so that a test never hangs.
BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last) {
    // A queue whose messages all fail the filter counts as empty too, unless a quit is pending.
    if (!HasMessage(window, first, last)) {
        Log("GetMessageA(empty queue)", "-1");
        return -1;
    }
    BOOL result = TakeMessage(msg, window, first, last);
    Log(Call("GetMessageA", {Handle(window), Hex(first), Hex(last)}), Dec(result));
    return result;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    std::string call = Call("PeekMessageA", {Handle(window), Hex(first), Hex(last), Hex(remove)});
    // Noted whether or not a message is found, so a test can see how often the logic polls.
    State().peekTimes.push_back(sim::Clock());
    BOOL found = HasMessage(window, first, last) ? TRUE : FALSE;
    if (found && (remove & PM_REMOVE) != 0) {
        // The return value is ignored on purpose: it is FALSE for WM_QUIT, whereas PeekMessageA
        // must report that a message was there.
        TakeMessage(msg, window, first, last);
    } else if (found) {  // looked at, left in the queue
        *msg = MSG();
        // Starts out as the quit message and is overwritten if a queued one matches. When none
        // does, HasMessage was true because of the pending quit, which stays pending.
        msg->message = WM_QUIT;
        for (const MSG& queued : State().queue) {
            if (Wanted(queued, window, first, last)) {
                *msg = queued;
                break;
            }
        }
    }
    Log(call, Dec(found));
    return found;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    std::string call = Call("ShowWindow", {Handle(window), Dec(command)});
    Window* target = Live(window);
    BOOL wasVisible = FALSE;
    if (target == nullptr) {
        SetLastError(kErrorInvalidWindowHandle);
    } else {
        // The result is the former visibility, not success: showing a hidden window returns FALSE.
        wasVisible = target->visible ? TRUE : FALSE;
        bool visible = command != 0;  // SW_HIDE
        MarkVisible(*target, visible);
        Dialog* dialog = DialogOf(window);
        // Only the first showing is recorded, with its time and command; hiding the dialog and
        // showing it again changes neither.
        if (dialog != nullptr && visible && !RecordOf(*dialog).shown) {
            RecordOf(*dialog).shown = true;
            RecordOf(*dialog).shownAt = sim::Clock();
            RecordOf(*dialog).showCommand = command;
        }
    }
    Log(call, Dec(wasVisible));
    return wasVisible;
}

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    std::string call =
        Call("InvalidateRect", {Handle(window), rect != nullptr ? "rect" : "NULL", Dec(erase)});
    // Only checks the handle. No WM_PAINT is queued, so a test that wants painting must send it
    // itself.
    BOOL ok = Live(window) != nullptr ? TRUE : FALSE;
    if (!ok) {
        SetLastError(kErrorInvalidWindowHandle);
    }
    Log(call, Dec(ok));
    return ok;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    std::string call =
        Call("FillRect", {Handle(dc), rect != nullptr ? "rect" : "NULL", Handle(brush)});
    Log(call, "1");
    return 1;
}

HWND WINAPI CreateDialogParamA(HINSTANCE module, LPCSTR templ, HWND owner, DLGPROC proc,
                               LPARAM param) {
    Slot slot = Begin(Call("CreateDialogParamA", {Handle(module), Resource(templ), Handle(owner),
                                                  proc != nullptr ? "proc" : "NULL", Dec(param)}));
    HWND dialog = MakeModelessDialog(module, templ, owner, proc);
    End(slot, Handle(dialog));
    return dialog;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    // Reports a translation for WM_KEYDOWN, but posts no WM_CHAR.
    BOOL translated = msg != nullptr && msg->message == WM_KEYDOWN ? TRUE : FALSE;
    Log(Call("TranslateMessage", {MessageText(msg)}), Dec(translated));
    return translated;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    Slot slot = Begin(Call("DispatchMessageA", {MessageText(msg)}));
    LRESULT result = 0;
    // A message for the thread has no window to go to, so the answer is 0 without an error.
    if (msg != nullptr && msg->hwnd != nullptr) {
        // Forget cleans the queue, but the caller may hold a message taken before its window was
        // destroyed.
        if (Live(msg->hwnd) == nullptr) {
            SetLastError(kErrorInvalidWindowHandle);
        } else {
            result = Deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
        }
    }
    End(slot, Dec(result));
    return result;
}

// ---- user32: icons, cursors; gdi32 ---------------------------------------------------------

HICON WINAPI LoadIconA(HINSTANCE module, LPCSTR name) {
    std::string call = Call("LoadIconA", {Handle(module), Resource(name)});
    // An icon named by a string gets id 0, outside the system range below.
    uintptr_t id = IsIntResource(name) ? reinterpret_cast<uintptr_t>(name) : 0;
    bool system = module == nullptr && id >= 32512 && id <= 32518;  // IDI_APPLICATION...
    bool own = module == sim::ExecutableModule() && State().icons.count(static_cast<int>(id)) > 0;
    HICON icon = nullptr;
    if (system || own) {
        // The module is part of the key, so a system icon and one of the executable's with the
        // same id get different handles.
        icon = static_cast<HICON>(SharedResource("icon:" + Handle(module) + ":" + Dec(id)));
    } else {
        SetLastError(kErrorResourceNameNotFound);
    }
    Log(call, Handle(icon));
    return icon;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE module, LPCSTR name) {
    std::string call = Call("LoadCursorA", {Handle(module), Resource(name)});
    uintptr_t id = IsIntResource(name) ? reinterpret_cast<uintptr_t>(name) : 0;
    HCURSOR cursor = nullptr;
    // Only system cursors exist here; asking for one from a module fails as not found.
    if (module == nullptr && id >= 32512 && id <= 32651) {  // the system's cursors
        cursor = static_cast<HCURSOR>(SharedResource("cursor:" + Dec(id)));
    } else {
        SetLastError(kErrorResourceNameNotFound);
    }
    Log(call, Handle(cursor));
    return cursor;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    // The old cursor is returned so that the caller can put it back after showing a wait cursor,
    // for example.
    HCURSOR previous = State().cursor;
    State().cursor = cursor;
    Log(Call("SetCursor", {Handle(cursor)}), Handle(previous));
    return previous;
}

HGDIOBJ WINAPI GetStockObject(int object) {
    // Accepts 0 to 19 and returns the same handle for the same number each time; anything else
    // gives null.
    HGDIOBJ handle = object >= 0 && object <= 19 ? SharedResource("stock:" + Dec(object)) : nullptr;
    Log(Call("GetStockObject", {Dec(object)}), Handle(handle));
    return handle;
}

// ---- user32: dialog and message boxes
// -------------------------------------------------------------

INT_PTR WINAPI DialogBoxParamA(HINSTANCE module, LPCSTR templ, HWND owner, DLGPROC proc,
                               LPARAM param) {
    Slot slot = Begin(Call("DialogBoxParamA", {Handle(module), Resource(templ), Handle(owner),
                                               proc != nullptr ? "proc" : "NULL", Dec(param)}));
    // Returns only when the scripted user is done and the dialog is destroyed, so the dialog's
    // whole life lies between Begin and End.
    INT_PTR result = RunDialog(module, templ, owner, proc, param);
    End(slot, Dec(result));
    return result;
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    std::string call = Call("EndDialog", {Handle(dialog), Dec(result)});
    // The dialog is only marked here and stays live until RunDialog closes it, so the calling
    // handler can still use its controls. A second call overwrites the result.
    Dialog* open = DialogOf(dialog);
    RecordOf(*open).ended = true;  // a dialog that is gone crashes here
    RecordOf(*open).result = result;
    BOOL ok = TRUE;
    Log(call, Dec(ok));
    return ok;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    std::string call = Call("GetDlgItem", {Handle(dialog), Dec(id)});
    DWORD error = 0;
    HWND control = ControlOf(dialog, id, &error);
    if (control == nullptr) {
        SetLastError(error);
    }
    Log(call, Handle(control));
    return control;
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    std::string call = Call("SetWindowTextA", {Handle(window), Text(text)});
    BOOL ok = SetText(window, text);
    Log(call, Dec(ok));
    return ok;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    std::string call = Call("SetDlgItemTextA", {Handle(dialog), Dec(id), Text(text)});
    DWORD error = 0;
    HWND control = ControlOf(dialog, id, &error);
    BOOL ok = FALSE;
    if (control == nullptr) {
        SetLastError(error);
    } else {
        // Goes through the same path as SetWindowTextA, so a text set either way lands in the
        // dialog's record under the control's id.
        ok = SetText(control, text);
    }
    Log(call, Dec(ok));
    return ok;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
    Slot slot =
        Begin(Call("SendDlgItemMessageA", {Handle(dialog), Dec(id), Hex(message),
                                           Dec(static_cast<long long>(wParam)), Dec(lParam)}));
    LRESULT result = ControlMessage(dialog, id, message, wParam);
    End(slot, Dec(result));
    return result;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::string call = Call("MessageBoxA", {Handle(owner), Text(text), Text(caption), Hex(type)});
    Windows& windows = State();
    // Windows shows "Error" when there is no caption.
    windows.boxes.push_back(sim::MessageBoxRecord{owner, text != nullptr ? text : "",
                                                  caption != nullptr ? caption : "Error", type});
    // Scripted answers are used in order, one per box, then IDOK for the rest: with only IDNO
    // scripted, the first box returns IDNO and the second IDOK. The answer is not checked against
    // the buttons that type asks for.
    int answer = IDOK;
    if (!windows.answers.empty()) {
        answer = windows.answers.front();
        windows.answers.pop_front();
    }
    Log(call, Dec(answer));
    return answer;
}
