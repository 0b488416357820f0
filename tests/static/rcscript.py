#!/usr/bin/env python3
"""The resource script of WKUNINSTALL.EXE, read as data.

Every test layer takes the executable's texts from here, so that a text is
changed by one edit of resources/wkuninstall.rc:

    rcscript.py string ID           the text of string ID
    rcscript.py caption DIALOG      the caption of dialog template DIALOG
    rcscript.py control DIALOG ID   the text of control ID of that template

It reads only the statements the script uses: STRINGTABLE, DIALOG with
CAPTION, FONT and its controls (CONTROL with its class), ICON. Texts are rc string literals: a
doubled quote stands for a quote, a doubled backslash for a backslash.
"""

import os
import re
import sys

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                      "resources", "wkuninstall.rc")

SYMBOLS = {"IDOK": 1, "IDCANCEL": 2}
# The control statements of the script and the window class each one makes.
CONTROL_CLASSES = {"DEFPUSHBUTTON": "Button", "PUSHBUTTON": "Button",
                   "AUTOCHECKBOX": "Button", "LTEXT": "Static"}

_LITERAL = r'"((?:[^"\\]|""|\\.)*)"'


def _text(literal):
    return re.sub(r'""|\\(.)', lambda m: '"' if m.group(0) == '""' else m.group(1), literal)


def _number(token):
    token = token.strip()
    return SYMBOLS[token] if token in SYMBOLS else int(token, 0)


def _lines(path):
    with open(path, encoding="cp1252") as script:
        for line in script:
            line = line.strip()
            if line and not line.startswith("//") and not line.startswith("#"):
                yield line


def read(path=SCRIPT):
    """{"strings": {id: text}, "dialogs": {id: dialog}, "icons": [id]}; a dialog
    is {"caption", "font": (size, face), "controls": [(kind, class, text, id,
    (x, y, w, h))]} in template order."""
    strings, dialogs, icons = {}, {}, []
    block, dialog, depth = None, None, 0
    for line in _lines(path):
        words = line.split()
        if depth == 0 and line == "STRINGTABLE":
            block = "strings"
        elif depth == 0 and len(words) >= 2 and words[1] == "DIALOG":
            block, dialog = "dialog", {"caption": "", "font": None, "controls": []}
            dialogs[int(words[0], 0)] = dialog
        elif depth == 0 and len(words) >= 3 and words[1] == "ICON":
            icons.append(int(words[0], 0))
        elif depth == 0 and len(words) >= 2 and words[1] == "VERSIONINFO":
            block = "version"
        elif line == "BEGIN":
            depth += 1
        elif line == "END":
            depth -= 1
            if depth == 0:
                block = None
        elif block == "dialog" and depth == 0 and words[0] == "CAPTION":
            dialog["caption"] = _text(re.search(_LITERAL, line).group(1))
        elif block == "dialog" and depth == 0 and words[0] == "FONT":
            m = re.match(r"FONT\s+(\d+)\s*,\s*" + _LITERAL, line)
            dialog["font"] = (int(m.group(1)), _text(m.group(2)))
        elif block == "dialog" and depth == 1 and words[0] == "CONTROL":
            # CONTROL "text", id, "class", style, x, y, w, h
            m = re.match(r"CONTROL\s+" + _LITERAL + r"\s*,\s*(\w+)\s*,\s*" + _LITERAL +
                         r"\s*,[^,]*,(.*)", line)
            numbers = [_number(t) for t in m.group(4).split(",")]
            dialog["controls"].append(("CONTROL", _text(m.group(3)), _text(m.group(1)),
                                       _number(m.group(2)), tuple(numbers[0:4])))
        elif block == "dialog" and depth == 1:
            m = re.match(r"(\w+)\s+" + _LITERAL + r"\s*,(.*)", line)
            numbers = [_number(t) for t in m.group(3).split(",")]
            kind = m.group(1)
            dialog["controls"].append((kind, CONTROL_CLASSES[kind], _text(m.group(2)),
                                       numbers[0], tuple(numbers[1:5])))
        elif block == "strings" and depth == 1:
            m = re.match(r"(\w+)\s+" + _LITERAL + r"\s*$", line)
            strings[_number(m.group(1))] = _text(m.group(2))
    return {"strings": strings, "dialogs": dialogs, "icons": icons}


def main(argv):
    script = read()
    if len(argv) == 3 and argv[1] == "string":
        print(script["strings"][int(argv[2])])
    elif len(argv) == 3 and argv[1] == "caption":
        print(script["dialogs"][int(argv[2])]["caption"])
    elif len(argv) == 4 and argv[1] == "control":
        controls = script["dialogs"][int(argv[2])]["controls"]
        print(next(text for _, _, text, cid, _ in controls if cid == int(argv[3])))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
