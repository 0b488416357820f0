/*
 * Parses the program's resource script as text, so tests can compare against the strings, dialog
 * templates and icons it declares. The first accessor called triggers one line-by-line parse, and
 * every later call reads the same cached result. Lookups report a missing id as a non-fatal test
 * failure and return an empty value, while UseExecutableResources hands the dialogs and icons to
 * the simulator.
 */
#include "tests/native/resource_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

struct Script {
    std::map<UINT, std::string> strings;
    std::map<int, sim::DialogTemplate> dialogs;
    std::vector<int> icons;
};

// The text of the rc string literal that starts at the first quote of `line`
// ("" stands for a quote, \\ for a backslash); `rest` gets what follows it.
// FALSE when the line holds no whole literal.
bool ReadLiteral(const std::string& line, std::string* text, std::string* rest) {
    size_t i = line.find('"');
    if (i == std::string::npos) {
        return false;
    }
    text->clear();
    for (++i; i < line.size(); ++i) {
        // The doubled quote is tested first, so "" inside a literal adds one quote and does not
        // end it.
        bool doubled = line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"';
        if (line[i] == '"' && !doubled) {
            *rest = line.substr(i + 1);
            return true;
        }
        if ((doubled || line[i] == '\\') && i + 1 < line.size()) {
            ++i;
        }
        *text += line[i];
    }
    return false;
}

// Base 0 accepts decimal and 0x forms, and parsing stops at the first character that is no digit,
// so "101," gives 101. A token that doesn't start with a number throws.
int Number(const std::string& token) {
    if (token == "IDOK") {
        return 1;
    }
    if (token == "IDCANCEL") {
        return 2;
    }
    return std::stoi(token, nullptr, 0);
}

// Commas count as blanks here, and a line of nothing else comes back empty.
std::string Trimmed(const std::string& line) {
    size_t first = line.find_first_not_of(" \t\r,");
    size_t last = line.find_last_not_of(" \t\r,");
    return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}

// KIND "text", ID, x, y, width, height, or CONTROL "text", ID, "class", ...
void ReadControl(const std::string& kind, const std::string& line, sim::DialogTemplate* dialog) {
    sim::DialogControl item;
    std::string rest;
    ASSERT_TRUE(ReadLiteral(line, &item.text, &rest)) << line;
    // For `LTEXT "Hi", 101, 7`, rest is `, 101, 7`. The search skips the leading comma, finds the
    // one at index 5, and `, 101` trims to 101.
    item.id = Number(Trimmed(rest.substr(0, rest.find(',', rest.find_first_not_of(" ,")))));
    item.className = kind == "LTEXT" ? "Static" : "Button";
    std::string className, afterClass;
    if (kind == "CONTROL" && ReadLiteral(rest, &className, &afterClass)) {
        item.className = className;  // CONTROL "text", id, "class", style...
    }
    item.checkBox = kind == "AUTOCHECKBOX";
    dialog->controls.push_back(item);
}

void ReadScript(Script* script) {
    std::ifstream file(WK_SOURCE_DIR "/resources/wkuninstall.rc");
    ASSERT_TRUE(file) << "cannot read the resource script";
    enum { kNone, kStrings, kDialog, kOther } block = kNone;
    // Points into a std::map, whose elements don't move, so it stays valid as further dialogs are
    // added.
    sim::DialogTemplate* dialog = nullptr;
    int depth = 0;
    for (std::string raw; std::getline(file, raw);) {
        std::string line = Trimmed(raw);
        std::istringstream words(line);
        std::string first, second, text, rest;
        words >> first >> second;
        if (line.empty() || line[0] == '#' || line.compare(0, 2, "//") == 0) {
            continue;
        } else if (line == "BEGIN") {
            ++depth;
        } else if (line == "END") {
            // The block ends only when the outermost END brings depth back to 0, so nested blocks
            // don't close it early.
            block = --depth == 0 ? kNone : block;
        } else if (depth == 0 && line == "STRINGTABLE") {
            block = kStrings;
        } else if (depth == 0 && second == "DIALOG") {
            block = kDialog;
            dialog = &script->dialogs[Number(first)];
        } else if (depth == 0 && second == "ICON") {
            script->icons.push_back(Number(first));
        } else if (depth == 0 && block == kDialog && first == "CAPTION") {
            // CAPTION belongs to the dialog header, before BEGIN, hence depth 0. Controls are read
            // at depth 1.
            ASSERT_TRUE(ReadLiteral(line, &dialog->caption, &rest)) << line;
        } else if (depth == 0 && second == "VERSIONINFO") {
            block = kOther;
        } else if (depth == 1 && block == kDialog) {
            ReadControl(first, line, dialog);
        } else if (depth == 1 && block == kStrings) {
            ASSERT_TRUE(ReadLiteral(line, &text, &rest)) << line;
            script->strings[static_cast<UINT>(Number(first))] = text;
        }
    }
}

// An ASSERT failure leaves ReadScript early, and what was read so far is still cached. Only the
// test that triggers the parse sees that failure.
const Script& TheScript() {
    static const Script script = [] {
        Script read;
        ReadScript(&read);
        return read;
    }();
    return script;
}

}  // namespace

std::map<UINT, std::string> ExecutableStringTable() {
    return TheScript().strings;
}

sim::DialogTemplate ExecutableDialog(int id) {
    auto found = TheScript().dialogs.find(id);
    // EXPECT is needed because ASSERT can't be used in a function that returns a value.
    EXPECT_NE(found, TheScript().dialogs.end()) << "no dialog template " << id;
    return found != TheScript().dialogs.end() ? found->second : sim::DialogTemplate();
}

void UseExecutableResources() {
    for (const auto& dialog : TheScript().dialogs) {
        sim::SetExecutableDialog(dialog.first, dialog.second);
    }
    for (int icon : TheScript().icons) {
        sim::SetExecutableIcon(icon);
    }
}

std::string ExecutableText(UINT id) {
    auto found = TheScript().strings.find(id);
    EXPECT_NE(found, TheScript().strings.end()) << "no string " << id;
    return found != TheScript().strings.end() ? found->second : std::string();
}

std::string ExecutableTextWith(UINT id, const std::string& argument) {
    std::string text = ExecutableText(id);
    size_t at = text.find("%s");
    // Replaces the first %s only: "Remove %s?" with "App" gives "Remove App?". Text without %s is
    // returned unchanged.
    return at == std::string::npos ? text : text.replace(at, 2, argument);
}

std::string TemplateText(int dialog, int control) {
    // The first control with a matching id wins. A missing dialog yields no controls, so it
    // records two failures, one in ExecutableDialog and one below.
    for (const sim::DialogControl& item : ExecutableDialog(dialog).controls) {
        if (item.id == control) {
            return item.text;
        }
    }
    ADD_FAILURE() << "no control " << control << " in dialog template " << dialog;
    return std::string();
}
