// The resource script of WKUNINSTALL.EXE (resources/wkuninstall.rc), read as
// data: the one source of the executable's texts, its dialog template and its
// icon for the native tests and for the simulated machine they run on.
#pragma once

#include <map>
#include <string>

#include "platform/sim/sim.h"

// The executable's own string table (language 1033), text for text.
std::map<UINT, std::string> ExecutableStringTable();

// Dialog template `id` of the script; a template the script lacks fails the
// test that asks for it.
sim::DialogTemplate ExecutableDialog(int id);

// Gives the simulated machine every dialog template and icon of the script.
void UseExecutableResources();

// String `id` of the executable's table; with `argument` in place of its
// first "%s", as the warning shows it.
std::string ExecutableText(UINT id);
std::string ExecutableTextWith(UINT id, const std::string& argument);

// The template text of control `control` of dialog template `dialog`.
std::string TemplateText(int dialog, int control);
