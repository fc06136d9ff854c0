#!/usr/bin/env python3
"""Checks a theme INI and its images the way the program's theme engine will read them.

    check_theme.py --schema tmschema.h --ini LightBlue.ini --images DIR [--drawn drawn-parts.txt]

The engine drops, without a word, every line it cannot use: a misspelt section,
a state section for a part that has no states, an unknown property or enum
value. A PNG with a bKGD chunk loses its alpha in the engine's loader and one
with gAMA or sRGB comes out in other colours; an image whose height does not
divide by its frame count, or whose sizing margins do not fit a frame, draws
garbage or nothing. This check fails the build on all of that instead.

The names and numbers come from the Windows SDK's visual-style schema
(tmschema.h of MinGW-w64), with the program's own classes and the Vista menu
parts and states that its engine adds.
"""

import argparse
import re
import struct
import sys
import zlib
from pathlib import Path

# The engine's classes (its own list: five of them have no parts).
CLASSES = [
    "GLOBALS", "DOCUMENTATION", "SYSMETRICS", "LISTBOX", "DIALOG", "WINDOW", "BUTTON", "REBAR",
    "TOOLBAR", "STATUS", "MENU", "LISTVIEW", "HEADER", "PROGRESS", "TAB", "TRACKBAR", "TOOLTIP",
    "TREEVIEW", "SPIN", "PAGE", "SCROLLBAR", "EDIT", "COMBOBOX", "CLOCK", "TRAYNOTIFY", "TASKBAR",
    "TASKBAND", "STARTPANEL", "EXPLORERBAR", "MENUBAND",
]

# Menu parts 7 to 20 and their state groups come from the Vista schema.
VISTA_MENU_PARTS = {
    "BARBACKGROUND": 7, "BARITEM": 8, "POPUPBACKGROUND": 9, "POPUPBORDERS": 10, "POPUPCHECK": 11,
    "POPUPCHECKBACKGROUND": 12, "POPUPGUTTER": 13, "POPUPITEM": 14, "POPUPSEPARATOR": 15,
    "POPUPSUBMENU": 16, "SYSTEMCLOSE": 17, "SYSTEMMAXIMIZE": 18, "SYSTEMMINIMIZE": 19,
    "SYSTEMRESTORE": 20,
}
VISTA_STATE_GROUPS = {
    "BARBACKGROUND": {"ACTIVE": 1, "INACTIVE": 2},
    "POPUPCHECK": {"CHECKMARKNORMAL": 1, "CHECKMARKDISABLED": 2, "BULLETNORMAL": 3,
                   "BULLETDISABLED": 4},
    "POPUPCHECKBACKGROUND": {"DISABLED": 1, "NORMAL": 2, "BITMAP": 3},
    "POPUPITEM": {"NORMAL": 1, "HOT": 2, "DISABLED": 3, "DISABLEDHOT": 4},
    "POPUPSUBMENU": {"NORMAL": 1, "DISABLED": 2},
}
# State enumerations of the schema that name no part, so that no section reaches them.
UNREACHABLE_STATE_GROUPS = {"FRAME", "TABITEMBOTHEDGES", "TOPTABITEMBOTHEDGES"}

# Value type of each primitive type of the schema; INTLIST lines are dropped by the engine.
VALUE_TYPES = {
    "STRING": "string", "FILENAME": "string", "INT": "int", "SIZE": "int", "WINBOOL": "bool",
    "COLOR": "color", "MARGINS": "rect", "RECT": "rect", "FONT": "font", "INTLIST": None,
    "ENUM": "enum", "POSITION": "position",
}

IMAGE_PROPERTIES = ["IMAGEFILE", "IMAGEFILE1", "IMAGEFILE2", "IMAGEFILE3", "IMAGEFILE4",
                    "IMAGEFILE5", "GLYPHIMAGEFILE", "STOCKIMAGEFILE"]

SYSMETRIC_COLORS = [
    "SCROLLBAR", "BACKGROUND", "ACTIVECAPTION", "INACTIVECAPTION", "MENU", "WINDOW", "WINDOWFRAME",
    "MENUTEXT", "WINDOWTEXT", "CAPTIONTEXT", "ACTIVEBORDER", "INACTIVEBORDER", "APPWORKSPACE",
    "HIGHLIGHT", "HIGHLIGHTTEXT", "BTNFACE", "BTNSHADOW", "GRAYTEXT", "BTNTEXT",
    "INACTIVECAPTIONTEXT", "BTNHIGHLIGHT", "DKSHADOW3D", "LIGHT3D", "INFOTEXT", "INFOBK",
    "BUTTONALTERNATEFACE", "HOTTRACKING", "GRADIENTACTIVECAPTION", "GRADIENTINACTIVECAPTION",
    "MENUHILIGHT", "MENUBAR",
]
# The metrics and fonts the engine reads from [SysMetrics] besides the colours.
SYSMETRIC_VALUES = ["CAPTIONBARHEIGHT", "SMCAPTIONBARHEIGHT", "SCROLLBARWIDTH", "SCROLLBARHEIGHT",
                    "CAPTIONFONT", "SMALLCAPTIONFONT", "MENUFONT", "STATUSFONT", "ICONTITLEFONT"]


class Vocabulary:
    """The schema's names, read from tmschema.h."""

    def __init__(self, header_text):
        self.parts = {}        # class -> {part name: number}
        self.state_groups = {}  # group key -> {state name: number}
        self.enums = {}        # property name -> {value name: number}
        self.properties = {}   # property name -> (id, value type or None)
        block = None
        for line in header_text.splitlines():
            line = line.strip()
            m = re.match(r"BEGIN_TM_(CLASS_PARTS|PART_STATES|ENUM)\((\w+)\)", line)
            if m:
                kind, name = m.groups()
                table = {"CLASS_PARTS": self.parts, "PART_STATES": self.state_groups,
                         "ENUM": self.enums}[kind]
                block = table.setdefault(name.upper(), {})
                continue
            if line.startswith("END_TM_"):
                block = None
                continue
            m = re.match(r"TM_(PART|STATE|ENUM)\((\d+),\s*\w+,\s*(\w+)\)", line)
            if m and block is not None:
                block[m.group(3).upper()] = int(m.group(2))
                continue
            m = re.match(r"TM_PROP\((\d+),\s*TMT,\s*(\w+),\s*(\w+)\)", line)
            if m:
                # MinGW spells the primitive type BOOL as WINBOOL; themes write Bool.
                name = "BOOL" if m.group(2) == "WINBOOL" else m.group(2).upper()
                self.properties[name] = (int(m.group(1)), VALUE_TYPES[m.group(3)])
        if not self.parts or not self.properties:
            raise ValueError("the schema header holds no classes or properties")
        self.parts.setdefault("MENU", {}).update(VISTA_MENU_PARTS)
        for group in UNREACHABLE_STATE_GROUPS:
            self.state_groups.pop(group, None)
        self.state_groups.update(VISTA_STATE_GROUPS)
        self.state_groups.setdefault("SCROLLBAR", {})["ACTIVE"] = 5


def parse_section_name(text, vocab):
    """(class, part, state) names of a section, or None when the engine ignores it."""
    if ":" in text:
        return None
    text = text.replace(" ", "")
    state = ""
    if "(" in text:
        opening = text.index("(")
        state = text[opening + 1:-1]
        text = text[:opening]
    cls, _, part = text.partition(".")
    if cls not in CLASSES:
        return None
    if part and part not in vocab.parts.get(cls, {}):
        return None
    if state:
        group = part or cls
        if state not in vocab.state_groups.get(group, {}):
            return None
    return cls, part, state


def read_ini_lines(path):
    text = Path(path).read_text(encoding="utf-8-sig")
    return text.replace("\r\n", "\n").split("\n")


class Theme:
    """The properties of a theme INI as the engine stores them, with its fallbacks."""

    def __init__(self, lines, vocab, errors):
        self.values = {}  # (class, part, state) -> {property: value text}
        self.vocab = vocab
        section = None
        for number, raw in enumerate(lines, 1):
            line = raw.lstrip()
            if ";" in line:
                line = line[:line.index(";")]
            line = line.rstrip()
            if not line:
                continue
            where = f"line {number}"
            line = "".join(ch.upper() if ch.isascii() else ch for ch in line)
            if line.startswith("["):
                if not line.endswith("]"):
                    errors.append(f"{where}: section line does not end with ']'")
                    section = None
                    continue
                section = parse_section_name(line[1:-1], vocab)
                if section is None:
                    errors.append(f"{where}: section {raw.strip()} is not recognised")
                elif section in self.values:
                    errors.append(f"{where}: section {raw.strip()} appears twice")
                else:
                    self.values[section] = {}
                continue
            if section is None:
                errors.append(f"{where}: property outside a recognised section")
                continue
            name, equals, value = line.partition("=")
            name, value = name.rstrip(), value.strip()
            if not equals or not name:
                errors.append(f"{where}: not a 'name = value' line")
                continue
            prop = vocab.properties.get(name)
            if prop is None or prop[1] is None:
                errors.append(f"{where}: property {name} is unknown or of a type the engine drops")
                continue
            problem = check_value(name, prop[1], value, vocab)
            if problem:
                errors.append(f"{where}: {name} = {value}: {problem}")
            if name in self.values[section]:
                errors.append(f"{where}: {name} is set twice in this section")
            self.values[section][name] = value

    def find(self, cls, part, state, prop):
        """The engine's lookup order: part and state, part, class and state, class, Globals."""
        keys = []
        if state:
            keys.append((cls, part, state))
        keys.append((cls, part, ""))
        if part and state:
            keys.append((cls, "", state))
        if part:
            keys.append((cls, "", ""))
        keys.append(("GLOBALS", "", ""))
        for key in keys:
            value = self.values.get(key, {}).get(prop)
            if value is not None:
                return value
        return None

    def find_int(self, cls, part, state, prop, default):
        value = self.find(cls, part, state, prop)
        return default if value is None else int(value)

    def find_enum(self, cls, part, state, prop, default):
        value = self.find(cls, part, state, prop)
        return default if value is None else self.vocab.enums[prop].get(value, -1)


INT = r"-?(0|[1-9]\d*)"


def check_value(name, kind, value, vocab):
    """What is wrong with a value text, or None."""
    if kind == "int" and not re.fullmatch(INT, value):
        return "not a decimal integer"
    if kind == "bool" and value not in ("TRUE", "FALSE"):
        return "neither True nor False"
    if kind == "color":
        parts = value.split()
        if len(parts) != 3 or not all(re.fullmatch(r"0|[1-9]\d{0,2}", p) and int(p) < 256
                                      for p in parts):
            return "not 'red green blue' in plain decimal from 0 to 255"
    if kind == "rect":
        parts = [p.strip() for p in value.split(",")]
        if len(parts) != 4 or not all(re.fullmatch(INT, p) for p in parts):
            return "not four decimal integers 'left, right, top, bottom'"
    if kind == "position":
        parts = [p.strip() for p in value.split(",")]
        if len(parts) != 2 or not all(re.fullmatch(INT, p) for p in parts):
            return "not two decimal integers 'x, y'"
    if kind == "font":
        m = re.fullmatch(r"([^,]{1,31}), (0|[1-9]\d*)(, (\S{1,45}))?", value)
        if not m:
            return "not 'face, points' with an optional style word"
        if m.group(4) not in (None, "BOLD"):
            return "the engine knows only the style word Bold"
    if kind == "enum" and value not in vocab.enums.get(name, {}):
        return "not a value of this enumeration"
    if name == "ALPHALEVEL" and value == "255":
        return "an alpha level of 255 switches off the premultiplied alpha of every image"
    return None


class Png:
    """An 8-bit RGB or RGBA PNG without ancillary chunks, decoded."""

    def __init__(self, path):
        data = Path(path).read_bytes()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG file")
        chunks, pos = [], 8
        while pos < len(data):
            if pos + 8 > len(data):
                raise ValueError("truncated chunk")
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            chunks.append((kind.decode("latin-1"), data[pos + 8:pos + 8 + length]))
            pos += 12 + length
        names = [kind for kind, _ in chunks]
        extra = sorted({kind for kind in names if kind not in ("IHDR", "IDAT", "IEND")})
        if extra:
            raise ValueError("has the chunks " + ", ".join(extra) + " (only IHDR, IDAT and IEND "
                             "may be written: the engine's loader drops alpha for bKGD and "
                             "changes colours for gAMA and sRGB)")
        if names[0] != "IHDR" or names[-1] != "IEND":
            raise ValueError("chunks out of order")
        ihdr = chunks[0][1]
        self.width, self.height, depth, color_type, _, _, interlace = struct.unpack(">IIBBBBB", ihdr)
        if depth != 8 or color_type not in (2, 6):
            raise ValueError(f"bit depth {depth}, colour type {color_type}: "
                             "only 8-bit RGB (2) or RGBA (6) is allowed")
        if interlace:
            raise ValueError("interlaced (the engine's loader reads rows in one pass)")
        self.channels = 4 if color_type == 6 else 3
        raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == "IDAT"))
        self.rows = unfilter(raw, self.width, self.height, self.channels)

    def alpha_values(self):
        if self.channels == 3:
            return []
        return [row[x * 4 + 3] for row in self.rows for x in range(self.width)]

    def engine_sees_alpha(self):
        """The loader's alpha detection: it scans the bottom row first and takes the image as
        having alpha on partial alpha, or on an opaque pixel after a transparent one."""
        if self.channels == 3:
            return False
        transparent_seen = False
        for row in reversed(self.rows):
            for x in range(self.width):
                alpha = row[x * 4 + 3]
                if alpha == 0:
                    transparent_seen = True
                elif alpha < 255 or transparent_seen:
                    return True
        return False


def unfilter(raw, width, height, channels):
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else upper_left
                line[i] = (line[i] + predictor) & 255
            elif kind != 0:
                raise ValueError(f"unknown row filter {kind}")
        rows.append(bytes(line))
        previous = line
    return rows


def check_png(path):
    """The decoded image, or the reason the engine cannot use it (as a string)."""
    try:
        png = Png(path)
    except (ValueError, zlib.error, struct.error) as error:
        return str(error)
    alpha = png.alpha_values()
    if alpha and min(alpha) == 255:
        return "RGBA without a transparent pixel: write it as RGB"
    if alpha and not png.engine_sees_alpha():
        return ("its transparent pixels all come before its opaque ones from the bottom row up, "
                "so the loader takes it for an opaque image")
    return png


def read_drawn_parts(path):
    """(class, part, requirement) rows of the table of parts the engine draws."""
    rows = []
    for number, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        line = line.split("#", 1)[0].split()
        if not line:
            continue
        if len(line) != 3:
            raise ValueError(f"{path} line {number}: expected 'class part requirement'")
        cls, part, need = line
        rows.append((cls.upper(), "" if part == "-" else part.upper(), need.lower()))
    return rows


def check_images(theme, image_dir, errors):
    """Every image named by the theme, once per section that uses it."""
    images, used = {}, set()
    for path in Path(image_dir).glob("*.png"):
        images[path.name.upper()] = path
    decoded = {}
    for (cls, part, state), props in sorted(theme.values.items()):
        section = f"[{cls}{'.' + part if part else ''}{'(' + state + ')' if state else ''}]"
        for prop in IMAGE_PROPERTIES:
            name = props.get(prop)
            if name is None:
                continue
            path = images.get(name)
            if path is None:
                errors.append(f"{section} {prop}: no image {name}")
                continue
            used.add(name)
            if name not in decoded:
                decoded[name] = check_png(path)
                if isinstance(decoded[name], str):
                    errors.append(f"{path.name}: {decoded[name]}")
            png = decoded[name]
            if isinstance(png, str) or prop == "STOCKIMAGEFILE":
                continue
            check_frames(theme, section, (cls, part, state), prop, path.name, png, errors)
    for name, path in sorted(images.items()):
        if name not in used:
            errors.append(f"{path.name}: drawn but named by no section")



def check_frames(theme, section, key, prop, file_name, png, errors):
    count = max(1, theme.find_int(*key, "IMAGECOUNT", 1))
    layout = theme.find_enum(*key, "IMAGELAYOUT", 1)
    if count > 1 and layout != 0:
        errors.append(f"{section}: {file_name} has {count} frames but ImageLayout is not Vertical "
                      "(window regions and the solid-colour analysis read frames top to bottom)")
        return
    if png.height % count:
        errors.append(f"{section}: {file_name} is {png.height} high, "
                      f"not a multiple of ImageCount {count}")
        return
    if prop == "GLYPHIMAGEFILE":
        return
    frame_width, frame_height = png.width, png.height // count
    margins = theme.find(*key, "SIZINGMARGINS")
    if margins is None or theme.find_enum(*key, "SIZINGTYPE", 1) == 0:
        return
    left, right, top, bottom = (int(v) for v in margins.split(","))
    if min(left, right, top, bottom) < 0 or left + right > frame_width or top + bottom > frame_height:
        errors.append(f"{section}: SizingMargins {margins} do not fit the "
                      f"{frame_width}x{frame_height} frames of {file_name}")


def check_coverage(theme, drawn, errors):
    """Every part the engine draws has what it draws from, with a frame for every state."""
    for cls, part, need in drawn:
        where = f"{cls}{'.' + part if part else ''}"
        if (cls, part, "") not in theme.values:
            errors.append(f"{where}: drawn by the engine but has no section")
            continue
        if need == "borderfill":
            if theme.find_enum(cls, part, "", "BGTYPE", 0) != 1:
                errors.append(f"{where}: BgType must be BorderFill")
            elif theme.find(cls, part, "", "BORDERCOLOR") is None:
                errors.append(f"{where}: a border fill needs a BorderColor")
        elif need == "bordersize":
            if theme.find_int(cls, part, "", "BORDERSIZE", 0) <= 0:
                errors.append(f"{where}: BorderSize must be above 0 (it selects the themed layout)")
        elif need == "color":
            if theme.find(cls, part, "", "COLOR") is None:
                errors.append(f"{where}: needs a Color")
        elif need == "stock":
            if theme.find(cls, part, "", "STOCKIMAGEFILE") is None:
                errors.append(f"{where}: needs a StockImageFile")
        elif need.isdigit():
            name = theme.find(cls, part, "", "IMAGEFILE")
            count = max(1, theme.find_int(cls, part, "", "IMAGECOUNT", 1))
            if name is None:
                errors.append(f"{where}: drawn by the engine but has no ImageFile")
            elif count < int(need):
                errors.append(f"{where}: {name} has {count} frames for {need} states drawn")
        else:
            errors.append(f"{where}: unknown requirement {need}")


def check_sysmetrics(theme, errors):
    values = theme.values.get(("SYSMETRICS", "", ""), {})
    for name in SYSMETRIC_COLORS + SYSMETRIC_VALUES:
        if name not in values:
            errors.append(f"[SysMetrics]: {name} is missing")


def check_theme(schema_header, ini_path, image_dir, drawn_parts=None):
    """All problems found, as messages; empty when the theme is sound."""
    errors = []
    vocab = Vocabulary(Path(schema_header).read_text(encoding="latin-1"))
    theme = Theme(read_ini_lines(ini_path), vocab, errors)
    check_images(theme, image_dir, errors)
    check_sysmetrics(theme, errors)
    if drawn_parts:
        check_coverage(theme, read_drawn_parts(drawn_parts), errors)
    return errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--schema", required=True, help="tmschema.h of the Windows SDK")
    parser.add_argument("--ini", required=True, help="the theme INI (UTF-8)")
    parser.add_argument("--images", required=True, help="folder of the theme's PNG images")
    parser.add_argument("--drawn", help="table of the parts the engine draws")
    args = parser.parse_args()
    errors = check_theme(args.schema, args.ini, args.images, args.drawn)
    for error in errors:
        print(f"{args.ini}: {error}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
