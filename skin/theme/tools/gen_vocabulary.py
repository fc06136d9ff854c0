#!/usr/bin/env python3
"""Writes ThemeVocabularyTables.cpp, the names and numbers of the theme INI
vocabulary, from MinGW-w64's visual-style headers.

    python3 gen_vocabulary.py /usr/share/mingw-w64/include > ../ThemeVocabularyTables.cpp

Parts, states, properties and enumeration values are those of the Windows XP
schema (tmschema.h), with the menu parts and menu states of the Vista schema
(vsstyle.h, included by vssym32.h). Where the engine reads the theme
differently from either header, the differences are written out below, each
checked against the header text so that a changed header stops the script.
The build never runs the script; the generated file is the table.
"""

import re
import sys

# The engine's own class numbering; the names are matched ignoring case.
CLASSES = [
    "Globals", "Documentation", "SysMetrics", "ListBox", "Dialog", "WINDOW",
    "BUTTON", "REBAR", "TOOLBAR", "STATUS", "MENU", "LISTVIEW", "HEADER",
    "PROGRESS", "TAB", "TRACKBAR", "TOOLTIP", "TREEVIEW", "SPIN", "PAGE",
    "SCROLLBAR", "EDIT", "COMBOBOX", "CLOCK", "TRAYNOTIFY", "TASKBAR",
    "TASKBAND", "STARTPANEL", "EXPLORERBAR", "MENUBAND",
]
FIRST_CLASS_WITH_PARTS = "WINDOW"

# The state groups in the order they are searched. A section's state is looked
# up under its part name (or its class name), so groups whose names are no
# part or class name (FRAME, TABITEMBOTHEDGES, TOPTABITEMBOTHEDGES) are left
# out; the Vista menu groups follow MENU.
STATE_GROUPS = [
    "CAPTION", "MAXCAPTION", "MINCAPTION", "HORZSCROLL", "HORZTHUMB", "VERTSCROLL",
    "VERTTHUMB", "SYSBUTTON", "MINBUTTON", "MAXBUTTON", "RESTOREBUTTON", "HELPBUTTON",
    "CLOSEBUTTON", "PUSHBUTTON", "RADIOBUTTON", "CHECKBOX", "GROUPBOX", "CHEVRON",
    "TOOLBAR", "MENU", "BARBACKGROUND", "POPUPCHECK", "POPUPCHECKBACKGROUND",
    "POPUPITEM", "POPUPSUBMENU", "LISTITEM", "HEADERITEM", "HEADERITEMLEFT",
    "HEADERITEMRIGHT", "HEADERSORTARROW", "TABITEM", "TABITEMLEFTEDGE",
    "TABITEMRIGHTEDGE", "TOPTABITEM", "TOPTABITEMLEFTEDGE", "TOPTABITEMRIGHTEDGE",
    "TRACKBAR", "TRACK", "TRACKVERT", "THUMB", "THUMBBOTTOM", "THUMBTOP", "THUMBVERT",
    "THUMBLEFT", "THUMBRIGHT", "TICS", "TICSVERT", "CLOSE", "STANDARD", "BALLOON",
    "TREEITEM", "GLYPH", "UP", "DOWN", "UPHORZ", "DOWNHORZ", "ARROWBTN", "SCROLLBAR",
    "SIZEBOX", "EDITTEXT", "COMBOBOX", "CLOCK", "MOREPROGRAMSARROW", "LOGOFFBUTTONS",
    "HEADERCLOSE", "HEADERPIN", "IEBARMENU", "NORMALGROUPCOLLAPSE", "NORMALGROUPEXPAND",
    "SPECIALGROUPCOLLAPSE", "SPECIALGROUPEXPAND", "MENUBAND",
]
VISTA_MENU_STATE_GROUPS = ["BARBACKGROUND", "POPUPCHECK", "POPUPCHECKBACKGROUND",
                           "POPUPITEM", "POPUPSUBMENU"]
# The Windows XP scroll-bar states plus the engine's own fifth state.
SCROLLBAR_EXTRA_STATE = ("ACTIVE", 5)
# The headers spell the primitive type BOOL as WINBOOL (a MinGW rename that
# keeps BOOL free for the Windows type); themes write Bool.
PRIMITIVE_RENAMES = {"WINBOOL": "BOOL"}
TYPE_CODES = {
    "STRING": 1, "FILENAME": 1, "INT": 2, "SIZE": 2, "BOOL": 3, "COLOR": 4,
    "MARGINS": 5, "RECT": 5, "FONT": 6, "INTLIST": 7, "ENUM": 8, "POSITION": 9,
}


def fail(message):
    sys.exit("gen_vocabulary: " + message)


def blocks(text, begin):
    """(name, [(number, prefix, value name)]) for every BEGIN_<begin>(name) block."""
    out = []
    pattern = r"BEGIN_%s\((\w+)\)(.*?)END_" % begin
    for match in re.finditer(pattern, text, re.S):
        entries = [(int(n), p, v) for n, p, v in
                   re.findall(r"TM_\w+\((\d+),(\w+),(\w+)\)", match.group(2))]
        out.append((match.group(1), entries))
    return out


def c_enum(text, name):
    """[(value name without its prefix, number)] of a C enum of vsstyle.h."""
    match = re.search(r"enum %s \{(.*?)\};" % name, text, re.S)
    if not match:
        fail("vsstyle.h has no enum " + name)
    return [(n.split("_", 1)[1], int(v)) for n, v in re.findall(r"(\w+) = (\d+),", match.group(1))]


def main():
    if len(sys.argv) != 2:
        fail("usage: gen_vocabulary.py MINGW_INCLUDE_DIR")
    folder = sys.argv[1]
    tmschema = open(folder + "/tmschema.h", encoding="ascii").read()
    vsstyle = open(folder + "/vsstyle.h", encoding="ascii").read()

    class_parts = {name: [(v, n) for n, _, v in entries]
                   for name, entries in blocks(tmschema, "TM_CLASS_PARTS")}
    part_states = {name: [(v, n) for n, _, v in entries]
                   for name, entries in blocks(tmschema, "TM_PART_STATES")}
    enums = [(name, [(v, n) for n, _, v in entries]) for name, entries in blocks(tmschema, "TM_ENUM")]
    props = re.findall(r"TM_PROP\((\d+),TMT,(\w+),(\w+)\)", tmschema)

    # Menu parts: 1-6 keep their Windows XP names, 7-20 come from Vista.
    vista_menu = c_enum(vsstyle, "MENUPARTS")
    xp_menu = class_parts["MENU"]
    if [v.replace("_TMSCHEMA", "") for v, _ in vista_menu[:6]] != [v for v, _ in xp_menu] \
            or [n for _, n in vista_menu] != list(range(1, 21)):
        fail("the Vista menu parts no longer extend the Windows XP ones")
    class_parts["MENU"] = xp_menu + vista_menu[6:]
    for group in VISTA_MENU_STATE_GROUPS:
        part_states[group] = c_enum(vsstyle, group + "STATES")
    scroll = part_states["SCROLLBAR"]
    if [n for _, n in scroll] != [1, 2, 3, 4]:
        fail("the Windows XP scroll-bar states changed")
    part_states["SCROLLBAR"] = scroll + [SCROLLBAR_EXTRA_STATE]
    if [n for _, n in part_states["ARROWBTN"]] != list(range(1, 17)):
        fail("the Windows XP arrow-button states changed")

    with_parts = CLASSES[CLASSES.index(FIRST_CLASS_WITH_PARTS):]
    for name in with_parts:
        if name not in class_parts:
            fail("tmschema.h has no parts for " + name)
    for name in STATE_GROUPS:
        if name not in part_states:
            fail("no state group " + name)

    out = sys.stdout
    out.write("// Generated by tools/gen_vocabulary.py from MinGW-w64's tmschema.h and\n")
    out.write("// vsstyle.h; do not edit by hand. To change the vocabulary, change the\n")
    out.write("// script and run\n")
    out.write("//     python3 skin/theme/tools/gen_vocabulary.py /usr/share/mingw-w64/include"
              " > skin/theme/ThemeVocabularyTables.cpp\n")
    out.write("// The build never runs the script; this file is the table.\n\n")
    out.write('#include "skin/theme/ThemeVocabularyTables.h"\n\n')
    out.write("namespace theme_vocabulary {\n\n")

    out.write("const NamedNumber kClasses[kClassCount] = {\n")
    for i, name in enumerate(CLASSES, 1):
        out.write('    {L"%s", %d},\n' % (name, i))
    out.write("};\n\n")

    def named_list(var, entries):
        out.write("static const NamedNumber %s[] = {\n" % var)
        for name, number in entries:
            out.write('    {L"%s", %d},\n' % (name, number))
        out.write("};\n")

    def ident(name):
        return name.capitalize()

    for name in with_parts:
        named_list("k%sParts" % ident(name), class_parts[name])
    out.write("\nconst NamedList kPartLists[kPartListCount] = {\n")
    for name in with_parts:
        out.write('    {L"%s", k%sParts, %d},\n' % (name, ident(name), len(class_parts[name])))
    out.write("};\n\n")

    for name in STATE_GROUPS:
        named_list("k%sStates" % ident(name), part_states[name])
    out.write("\nconst NamedList kStateGroups[kStateGroupCount] = {\n")
    for name in STATE_GROUPS:
        out.write('    {L"%s", k%sStates, %d},\n' % (name, ident(name), len(part_states[name])))
    out.write("};\n\n")

    out.write("const PropertyName kProperties[kPropertyCount] = {\n")
    for number, name, prim in props:
        name = PRIMITIVE_RENAMES.get(name, name)
        prim = PRIMITIVE_RENAMES.get(prim, prim)
        out.write('    {L"%s", %s, %d},\n' % (name, number, TYPE_CODES[prim]))
    out.write("};\n\n")

    for name, entries in enums:
        named_list("k%sValues" % ident(name), entries)
    out.write("\nconst NamedList kEnumerations[kEnumerationCount] = {\n")
    for name, entries in enums:
        out.write('    {L"%s", k%sValues, %d},\n' % (name, ident(name), len(entries)))
    out.write("};\n\n")
    out.write("}  // namespace theme_vocabulary\n")

    counts = (len(CLASSES), len(with_parts), len(STATE_GROUPS), len(props), len(enums))
    sys.stderr.write("classes %d, classes with parts %d, state groups %d, properties %d, "
                     "enumerations %d\n" % counts)


main()
