#!/usr/bin/env python3
"""Builds the inputs of the LightBlue theme module.

    make-theme.py --out DIR --schema tmschema.h [--convert convert]
    make-theme.py --out DIR --schema tmschema.h --contact-sheet FILE

Draws every image of the theme with ImageMagick from the palette below (the
system colours come from the INI's own [SysMetrics], so that images and
colours agree), checks the INI against the images (check_theme.py), and writes
into DIR:
  images/*.png        the images, 8-bit RGB or RGBA with no ancillary chunks
  LightBlue.ini, themes.ini
                      the INI texts as the engine reads them: UTF-16LE with a
                      byte-order mark and CR LF after every line (the engine
                      never returns text after the last CR)
  theme.rc            the module's resource script: TEXTFILE THEMES_INI and
                      LIGHTBLUE_INI, and a PNG resource per image file named by
                      the INI, named as the engine asks for it (upper case,
                      '.' and '\\' turned into '_')
With --contact-sheet it only lays the images already drawn in DIR out on one
page, enlarged, for looking at the theme.
"""

import argparse
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
# The build must leave the source tree as it was: no compiled modules beside the scripts.
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE))
import check_theme  # noqa: E402

THEME_INI = "LightBlue.ini"
LIST_INI = "themes.ini"
# The contact sheet labels its images in the font the program falls back on.
FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


def sysmetric_colors(ini_path):
    """[SysMetrics] colours of the INI as '#RRGGBB', by upper-case name."""
    colors, section = {}, None
    for line in check_theme.read_ini_lines(ini_path):
        line = line.split(";", 1)[0].strip()
        if line.startswith("["):
            section = line.upper()
        elif section == "[SYSMETRICS]" and "=" in line:
            name, value = (part.strip() for part in line.split("=", 1))
            numbers = value.split()
            if len(numbers) == 3 and all(n.isdigit() for n in numbers):
                colors[name.upper()] = "#%02X%02X%02X" % tuple(int(n) for n in numbers)
    return colors


SYS = sysmetric_colors(HERE / THEME_INI)

# The palette: every colour the images use.
FACE = SYS["BTNFACE"]
WINDOW = SYS["WINDOW"]
MENU_FILL = SYS["MENU"]
WHITE = "#FFFFFF"
INK = "#34507A"             # arrows and glyphs on light controls
INK_DARK = "#1B2636"        # glyphs of the menu's window buttons
CHECK = "#1F5BAE"           # check marks and radio dots
DISABLED_INK = "#AAB6C5"
DISABLED_BORDER = "#B4C2D3"
DISABLED_FILL = "#F4F7FB"

FRAME_OUTLINE = SYS["WINDOWFRAME"]
FRAME_FILL = SYS["ACTIVEBORDER"]
CAPTION_COLORS = ["#A7CDF5", "#7FB2EE", "#6AA2E8", SYS["ACTIVEBORDER"]]
CAPTION_SEAM = "#3F77C2"
INACTIVE_OUTLINE = "#7F98BA"
INACTIVE_FILL = SYS["INACTIVEBORDER"]
INACTIVE_CAPTION_COLORS = ["#DDE8F6", "#C9DAF0", "#BBD0EC", SYS["INACTIVEBORDER"]]
INACTIVE_SEAM = "#97B0D2"

CONTROL_BORDER = "#48709F"
CONTROL_BORDER_PRESSED = "#3B5F8E"
CONTROL_FILL = (WHITE, "#DCE8F6")
CONTROL_FILL_HOT = (WHITE, "#E6F0FB")
CONTROL_FILL_PRESSED = ("#C6D9F1", "#E4EEF9")
GLOW = "#9CC8F5"
DEFAULT_RING = "#6FA3E6"

LIGHT_BORDER = "#A9C3E3"
LIGHT_BORDER_HOT = "#6F9FDA"
LIGHT_BORDER_PRESSED = "#4F84C8"
LIGHT_BORDER_HOVER = "#8DB2E2"
LIGHT_FILL = ("#F7FAFE", "#DCE8F6")
LIGHT_FILL_HOT = (WHITE, "#CCE1F7")
LIGHT_FILL_PRESSED = ("#BCD4F1", "#D8E6F7")
LIGHT_FILL_HOVER = ("#FAFCFF", "#E2EDF9")
LIGHT_FILL_DISABLED = ("#F3F6FA", "#F3F6FA")
LIGHT_BORDER_DISABLED = "#D3DDE9"

FIELD_BORDER = "#7A9BC4"
FIELD_BORDER_HOT = "#5A8FD6"
FIELD_BORDER_PRESSED = "#3C6AA8"
FIELD_BORDER_DISABLED = "#B9C6D6"
PANE_BORDER = "#8EA9CC"
SEPARATOR = "#C5D7EE"
SEPARATOR_LIGHT = "#D5E2F2"
ACCENT = SYS["HIGHLIGHT"]
ACCENT_LIGHT = "#7DB4F0"
MENU_BORDER = "#7F9DC6"
MENU_GUTTER = "#EEF3FA"
HOT_BORDER = "#7DAAE0"
HOT_FILL = ("#F4F9FF", "#D9E8F8")

# Caption buttons: (outline, fill top, fill bottom, glyph) for normal, hot,
# pushed and disabled, on an active and on an inactive caption.
CAPTION_BUTTON_BLUE = [
    ("#EAF3FD", "#86BAF0", "#4C89D8", WHITE),
    ("#FFFFFF", "#A8D2F8", "#5E9DE6", WHITE),
    ("#D5E6FA", "#3A70BC", "#5B93DC", "#E8F0FA"),
    ("#FFFFFF80", "#86BAF060", "#4C89D860", "#FFFFFF90"),
]
CAPTION_BUTTON_RED = [
    ("#FBE3DE", "#EE9580", "#C94A33", WHITE),
    ("#FFFFFF", "#F7AE9C", "#DF5E45", WHITE),
    ("#F2C9C0", "#B23722", "#D0573F", "#F8E6E2"),
    ("#FFFFFF80", "#EE958060", "#C94A3360", "#FFFFFF90"),
]
CAPTION_BUTTON_INACTIVE = [
    ("#F4F8FD", "#D3E2F4", "#AFC6E5", WHITE),
    ("#FFFFFF", "#E0EBF8", "#BCD1EC", WHITE),
    ("#E6EEF8", "#9DB7DA", "#B5CAE6", "#F4F8FD"),
    ("#FFFFFF70", "#D3E2F460", "#AFC6E560", "#FFFFFF90"),
]
# Light buttons (scroll arrows, menu-bar window buttons, spin and drop-down
# buttons): (border, fill, glyph) for normal, hot, pushed, disabled, and the
# pointer over the bar.
LIGHT_BUTTON = {
    "normal": (LIGHT_BORDER, LIGHT_FILL, INK),
    "hot": (LIGHT_BORDER_HOT, LIGHT_FILL_HOT, "#1E4C8A"),
    "pressed": (LIGHT_BORDER_PRESSED, LIGHT_FILL_PRESSED, "#1E4C8A"),
    "disabled": (LIGHT_BORDER_DISABLED, LIGHT_FILL_DISABLED, "#B5C1CF"),
    "hover": (LIGHT_BORDER_HOVER, LIGHT_FILL_HOVER, INK),
}
LIGHT_STATES = ["normal", "hot", "pressed", "disabled"]


def with_alpha(color, alpha):
    """A colour with an alpha byte (0-255)."""
    return color[:7] + "%02X" % alpha


def roundrect(x0, y0, x1, y1, r):
    if r <= 0:
        return rectangle(x0, y0, x1, y1)
    return f"roundrectangle {x0},{y0} {x1},{y1} {r},{r}"


def rectangle(x0, y0, x1, y1):
    return f"rectangle {x0},{y0} {x1},{y1}"


def polygon(*points):
    return "polygon " + " ".join(f"{x},{y}" for x, y in points)


class Frame:
    """One frame of an image: ImageMagick layers composed over a transparent canvas."""

    def __init__(self, width, height):
        self.width, self.height, self.layers, self.after = width, height, [], []

    def size(self):
        return f"{self.width}x{self.height}"

    def gradient(self, shape, colors, horizontal=False, smooth=False):
        """A fill clipped to a shape; colors is one colour or a (top, bottom) pair, or for a
        two-tone fill ((top, middle), (middle, bottom)) split at the half."""
        if isinstance(colors, str):
            colors = (colors, colors)
        w, h = (self.height, self.width) if horizontal else (self.width, self.height)
        if isinstance(colors[0], tuple):
            upper = h // 2
            fill = ["(", "-size", f"{w}x{upper}", f"gradient:{colors[0][0]}-{colors[0][1]}",
                    "-size", f"{w}x{h - upper}", f"gradient:{colors[1][0]}-{colors[1][1]}",
                    "-append", ")"]
        else:
            fill = ["-size", f"{w}x{h}", f"gradient:{colors[0]}-{colors[1]}"]
        if horizontal:
            fill += ["-rotate", "-90"]
        fill += ["-alpha", "set"]
        mask = ["-size", self.size(), "xc:none", "-antialias" if smooth else "+antialias",
                "-fill", "white", "-stroke", "none", "-draw", shape]
        self.layers.append(["(", *fill, ")", "(", *mask, ")", "-compose", "DstIn", "-composite"])
        return self

    def outline(self, shape, color, width=1.0, smooth=False):
        self.layers.append(["-size", self.size(), "xc:none",
                            "-antialias" if smooth else "+antialias", "-fill", "none",
                            "-stroke", color, "-strokewidth", str(width), "-draw", shape])
        return self

    def solid(self, color, *shapes, smooth=False):
        layer = ["-size", self.size(), "xc:none", "-antialias" if smooth else "+antialias",
                 "-fill", color, "-stroke", "none"]
        for shape in shapes:
            layer += ["-draw", shape]
        self.layers.append(layer)
        return self

    def fading(self, shape, color, fade_to):
        """An outline that fades out from the top down to row fade_to."""
        self.layers.append([
            "(", "-size", self.size(), "xc:none", "+antialias", "-fill", "none", "-stroke", color,
            "-draw", shape, ")",
            "(", "-size", f"{self.width}x{fade_to}", "gradient:white-none",
            "-size", f"{self.width}x{max(1, self.height - fade_to)}", "xc:none", "-append",
            "-crop", f"{self.size()}+0+0", "+repage", ")",
            "-compose", "DstIn", "-composite"])
        return self

    def transform(self, *args):
        """ImageMagick operators applied to the finished frame (flip, rotate)."""
        self.after += list(args)
        return self

    def args(self):
        out = ["(", "-size", self.size(), "xc:none"]
        for layer in self.layers:
            out += ["(", *layer, ")", "-compose", "Over", "-composite"]
        return out + self.after + [")"]


class Image:
    """A theme image: its frames stacked from top to bottom."""

    def __init__(self, name, frames, opaque=False):
        self.name, self.frames, self.opaque = name, frames, opaque

    def args(self):
        args = []
        for frame in self.frames:
            args += frame.args()
        args += ["-background", "none", "-append"]
        if self.opaque:
            args += ["-alpha", "off"]
        return args + ["-define", "png:exclude-chunks=all", "-strip"]

    def output(self, path):
        return ("PNG24:" if self.opaque else "PNG32:") + str(path)


# ---------------------------------------------------------------------------
# Window frames.

def caption(width, height, radius, colors, outline, seam):
    top_fill = ((colors[0], colors[1]), (colors[2], colors[3]))
    shape = roundrect(0, 0, width - 1, height + radius, radius)
    frame = Frame(width, height).gradient(shape, top_fill).outline(shape, outline)
    inner = roundrect(1, 1, width - 2, height + radius, max(0, radius - 2))
    frame.fading(inner, with_alpha(WHITE, 0xA0), height // 2)
    return frame.solid(seam, rectangle(1, height - 1, width - 2, height - 1))


def caption_image(name, width, height, radius):
    return Image(name, [
        caption(width, height, radius, CAPTION_COLORS, FRAME_OUTLINE, CAPTION_SEAM),
        caption(width, height, radius, INACTIVE_CAPTION_COLORS, INACTIVE_OUTLINE, INACTIVE_SEAM)])


def frame_side(right_side):
    frames = []
    for outline, fill in ((FRAME_OUTLINE, FRAME_FILL), (INACTIVE_OUTLINE, INACTIVE_FILL)):
        edge = 3 if right_side else 0
        frames.append(Frame(4, 8).solid(fill, rectangle(0, 0, 3, 7))
                      .solid(outline, rectangle(edge, 0, edge, 7)))
    return frames


def frame_bottom():
    frames = []
    for outline, fill in ((FRAME_OUTLINE, FRAME_FILL), (INACTIVE_OUTLINE, INACTIVE_FILL)):
        frames.append(Frame(8, 4).solid(fill, rectangle(0, 0, 7, 3))
                      .solid(outline, rectangle(0, 0, 0, 3), rectangle(7, 0, 7, 3),
                             rectangle(0, 3, 7, 3)))
    return frames


# Glyphs of the window buttons, drawn into a square of side s at offset o.

def glyph_close(frame, color, s, o=0):
    a, b = o + s * 0.3, o + s * 0.7 - 1
    return frame.outline(f"line {a},{a} {b},{b}", color, width=s / 9, smooth=True) \
                .outline(f"line {b},{a} {a},{b}", color, width=s / 9, smooth=True)


def glyph_minimize(frame, color, s, o=0):
    x0, x1, y = o + round(s * 0.3), o + round(s * 0.65), o + round(s * 0.62)
    return frame.solid(color, rectangle(x0, y, x1, y + max(1, s // 10)))


def glyph_maximize(frame, color, s, o=0):
    x0, x1 = o + round(s * 0.28), o + round(s * 0.7)
    y0, y1 = o + round(s * 0.28), o + round(s * 0.7)
    return frame.solid(color, rectangle(x0, y0, x1, y0 + 1), rectangle(x0, y0, x0, y1),
                       rectangle(x1, y0, x1, y1), rectangle(x0, y1, x1, y1))


def glyph_restore(frame, color, s, o=0):
    d = max(2, round(s * 0.15))
    x0, y0 = o + round(s * 0.27), o + round(s * 0.27) + d
    x1, y1 = o + round(s * 0.7) - d, o + round(s * 0.7)
    back = [rectangle(x0 + d, y0 - d, x1 + d, y0 - d + 1), rectangle(x1 + d, y0 - d, x1 + d, y1 - d),
            rectangle(x1 + 1, y1 - d, x1 + d, y1 - d), rectangle(x0 + d, y0 - d, x0 + d, y0 - 1)]
    front = [rectangle(x0, y0, x1, y0 + 1), rectangle(x0, y0, x0, y1), rectangle(x1, y0, x1, y1),
             rectangle(x0, y1, x1, y1)]
    return frame.solid(color, *back, *front)


def glyph_help(frame, color, s, o=0):
    # A question mark as pixels, 7 wide and 9 high, centred.
    rows = [".#####.", "##...##", ".....##", "....##.", "...##..", "...##..", ".......",
            "...##..", "...##.."]
    x0, y0 = o + (s - 7) // 2, o + (s - 9) // 2
    cells = [rectangle(x0 + x, y0 + y, x0 + x, y0 + y)
             for y, row in enumerate(rows) for x, c in enumerate(row) if c == "#"]
    return frame.solid(color, *cells)


def caption_button(size, styles, glyph):
    frames = []
    radius = 6 if size >= 18 else 4
    for outline, top, bottom, ink in styles:
        shape = roundrect(0, 0, size - 1, size - 1, radius)
        frame = Frame(size, size).gradient(shape, (top, bottom)).outline(shape, outline)
        frame.fading(roundrect(1, 1, size - 2, size - 2, radius - 2), with_alpha(WHITE, 0x70),
                     size // 2)
        frames.append(glyph(frame, ink, size))
    return frames


def caption_button_image(name, glyph, active_styles, size=20):
    return Image(name, caption_button(size, active_styles, glyph)
                 + caption_button(size, CAPTION_BUTTON_INACTIVE, glyph))


def light_button(width, height, style, radius=4, shine=True):
    border, fill, _ = LIGHT_BUTTON[style]
    shape = roundrect(0, 0, width - 1, height - 1, radius)
    frame = Frame(width, height).gradient(shape, fill).outline(shape, border)
    if shine and style not in ("pressed", "disabled"):
        frame.fading(roundrect(1, 1, width - 2, height - 2, max(0, radius - 2)),
                     with_alpha(WHITE, 0xC0), max(2, height // 2))
    return frame


def mdi_button_image(name, glyph):
    frames = []
    for _ in range(2):
        for style in LIGHT_STATES:
            frames.append(glyph(light_button(18, 18, style, radius=5), LIGHT_BUTTON[style][2], 18))
    return Image(name, frames)


# ---------------------------------------------------------------------------
# Scroll bars.

ARROWS = {
    "up": polygon((5, 10), (11, 10), (8, 7)),
    "down": polygon((5, 7), (11, 7), (8, 10)),
    "left": polygon((10, 5), (10, 11), (7, 8)),
    "right": polygon((7, 5), (7, 11), (10, 8)),
}


def scroll_arrows():
    frames = []
    for direction in ("up", "down", "left", "right"):
        for style in LIGHT_STATES:
            frames.append(light_button(17, 17, style).solid(LIGHT_BUTTON[style][2],
                                                             ARROWS[direction]))
    for direction in ("up", "down", "left", "right"):
        frames.append(light_button(17, 17, "hover").solid(INK, ARROWS[direction]))
    return Image("ScrollArrows.png", frames)


def scroll_thumb(vertical):
    frames = []
    for style in LIGHT_STATES:
        border, fill, _ = LIGHT_BUTTON[style]
        if vertical:
            shape = roundrect(1, 0, 15, 23, 6)
            frame = Frame(17, 24).gradient(shape, fill, horizontal=True)
        else:
            shape = roundrect(0, 1, 23, 15, 6)
            frame = Frame(24, 17).gradient(shape, fill)
        frames.append(frame.outline(shape, border))
    return Image("ScrollThumbVert.png" if vertical else "ScrollThumbHorz.png", frames)


def scroll_gripper(vertical):
    frames = []
    for ink in ("#7E9CC4", "#5F86BB", "#4F78B0", "#C5D2E2"):
        frame = Frame(8, 8)
        for i in (1, 3, 5):
            if vertical:
                frame.solid(ink, rectangle(1, i, 6, i)).solid(WHITE, rectangle(1, i + 1, 6, i + 1))
            else:
                frame.solid(ink, rectangle(i, 1, i, 6)).solid(WHITE, rectangle(i + 1, 1, i + 1, 6))
        frames.append(frame)
    return Image("ScrollGripperVert.png" if vertical else "ScrollGripperHorz.png", frames)


def scroll_track(vertical):
    frames = []
    for fill, edge in (("#EEF3FA", "#E0E9F5"), ("#E6EEF9", "#D5E2F3"), ("#C9DAF0", "#B9CEEB"),
                       ("#F4F6F9", "#EBEFF4")):
        if vertical:
            frame = Frame(17, 8).solid(fill, rectangle(0, 0, 16, 7)) \
                .solid(edge, rectangle(0, 0, 0, 7), rectangle(16, 0, 16, 7))
        else:
            frame = Frame(8, 17).solid(fill, rectangle(0, 0, 7, 16)) \
                .solid(edge, rectangle(0, 0, 7, 0), rectangle(0, 16, 7, 16))
        frames.append(frame)
    return Image("ScrollTrackVert.png" if vertical else "ScrollTrackHorz.png", frames, opaque=True)


def size_box():
    frame = Frame(17, 17)
    for x, y in ((13, 13), (9, 13), (5, 13), (13, 9), (9, 9), (13, 5)):
        frame.solid(WHITE, rectangle(x + 1, y + 1, x + 2, y + 2))
        frame.solid("#8FA9C8", rectangle(x, y, x + 1, y + 1))
    return Image("SizeBox.png", [frame])


# ---------------------------------------------------------------------------
# Buttons.

def push_button():
    frames = []
    w, h = 18, 22
    shape = roundrect(0, 0, w - 1, h - 1, 6)
    shine = roundrect(1, 1, w - 2, h - 2, 4)
    ring = roundrect(1, 1, w - 2, h - 2, 5)
    # Normal.
    frames.append(Frame(w, h).gradient(shape, CONTROL_FILL).outline(shape, CONTROL_BORDER)
                  .fading(shine, WHITE, h // 2))
    # Hot: a light-blue glow inside the border.
    frames.append(Frame(w, h).gradient(shape, CONTROL_FILL_HOT).outline(shape, CONTROL_BORDER)
                  .outline(ring, GLOW).outline(roundrect(2, 2, w - 3, h - 3, 4),
                                               with_alpha(GLOW, 0x80)))
    # Pushed.
    frames.append(Frame(w, h).gradient(shape, CONTROL_FILL_PRESSED)
                  .outline(shape, CONTROL_BORDER_PRESSED)
                  .solid("#AFC7E8", rectangle(2, 1, w - 3, 1)))
    # Disabled.
    frames.append(Frame(w, h).gradient(shape, DISABLED_FILL).outline(shape, DISABLED_BORDER))
    # Default: a blue ring inside the border.
    frames.append(Frame(w, h).gradient(shape, CONTROL_FILL).outline(shape, CONTROL_BORDER)
                  .outline(ring, DEFAULT_RING))
    return Image("PushButton.png", frames)


def box_states():
    """(border, fill, ring) of the normal, hot, pushed and disabled radio and check box."""
    return [(CONTROL_BORDER, CONTROL_FILL, None), (CONTROL_BORDER, CONTROL_FILL_HOT, GLOW),
            (CONTROL_BORDER_PRESSED, CONTROL_FILL_PRESSED, None),
            (DISABLED_BORDER, (DISABLED_FILL, DISABLED_FILL), None)]


def radio_button():
    frames = []
    circle = "circle 6,6 6,0.4"
    for checked in (False, True):
        for index, (border, fill, ring) in enumerate(box_states()):
            frame = Frame(13, 13).gradient(circle, fill, smooth=True)
            if ring:
                frame.outline("circle 6,6 6,1.6", ring, width=1.4, smooth=True)
            frame.outline(circle, border, smooth=True)
            if checked:
                dot = DISABLED_INK if index == 3 else ("#5C9BE6", CHECK)
                frame.gradient("circle 6,6 6,3.2", dot, smooth=True)
            frames.append(frame)
    return Image("RadioButton.png", frames)


def check_box():
    frames = []
    for mark in (None, "check", "mixed"):
        for index, (border, fill, ring) in enumerate(box_states()):
            frame = Frame(13, 13).gradient(rectangle(0, 0, 12, 12), fill) \
                .outline(rectangle(0, 0, 12, 12), border)
            if ring:
                frame.outline(rectangle(1, 1, 11, 11), ring)
            ink = DISABLED_INK if index == 3 else CHECK
            if mark == "check":
                frame.outline("polyline 3,6 5.2,8.6 9.6,3.6", ink, width=1.9, smooth=True)
            elif mark == "mixed":
                frame.gradient(rectangle(3, 3, 9, 9),
                               ink if index == 3 else ("#7DB0EE", "#3F7CCF"))
            frames.append(frame)
    return Image("CheckBox.png", frames, opaque=True)


def group_box():
    shape = roundrect(0, 0, 11, 11, 4)
    return Image("GroupBox.png", [Frame(12, 12).outline(shape, "#A6C0E0"),
                                  Frame(12, 12).outline(shape, "#C8D4E4")])


# ---------------------------------------------------------------------------
# Combo box, spin, track bar, progress bar.

def combo_box():
    frames = []
    for border, fill in ((FIELD_BORDER, WINDOW), (FIELD_BORDER_HOT, WINDOW),
                         (FIELD_BORDER_PRESSED, WINDOW), (FIELD_BORDER_DISABLED, DISABLED_FILL)):
        frames.append(Frame(20, 21).solid(fill, rectangle(0, 0, 19, 20))
                      .outline(rectangle(0, 0, 19, 20), border))
    return Image("ComboBox.png", frames, opaque=True)


def combo_button():
    frames = []
    for style, (border, fill) in zip(LIGHT_STATES, (
            (FIELD_BORDER, WINDOW), (FIELD_BORDER_HOT, WINDOW), (FIELD_BORDER_PRESSED, WINDOW),
            (FIELD_BORDER_DISABLED, DISABLED_FILL))):
        b_border, b_fill, _ = LIGHT_BUTTON[style]
        shape = roundrect(1, 2, 14, 18, 4)
        frame = Frame(17, 21).solid(fill, rectangle(0, 0, 16, 20)) \
            .solid(border, rectangle(0, 0, 16, 0), rectangle(0, 20, 16, 20), rectangle(16, 0, 16, 20)) \
            .gradient(shape, b_fill).outline(shape, b_border)
        frames.append(frame)
    return Image("ComboButton.png", frames, opaque=True)


def arrow_glyph(name, width, height, shape, styles=LIGHT_STATES):
    return Image(name, [Frame(width, height).solid(LIGHT_BUTTON[style][2], shape)
                        for style in styles])


def spin_button():
    return Image("SpinButton.png", [light_button(15, 10, style, radius=3) for style in LIGHT_STATES])


def trackbar_track(vertical):
    if vertical:
        frame = Frame(4, 8).solid("#E8EFF8", rectangle(0, 0, 3, 7)) \
            .solid("#D2DFEE", rectangle(1, 1, 1, 6)).outline(rectangle(0, 0, 3, 7), "#9DB5D3")
        return Image("TrackbarTrackVert.png", [frame], opaque=True)
    frame = Frame(8, 4).solid("#E8EFF8", rectangle(0, 0, 7, 3)) \
        .solid("#D2DFEE", rectangle(1, 1, 6, 1)).outline(rectangle(0, 0, 7, 3), "#9DB5D3")
    return Image("TrackbarTrack.png", [frame], opaque=True)


THUMB_STATES = [  # border, fill, inner ring
    (CONTROL_BORDER, CONTROL_FILL, None),
    (FIELD_BORDER_HOT, CONTROL_FILL_HOT, GLOW),
    (CONTROL_BORDER_PRESSED, ("#BCD4F1", "#D9E7F8"), None),
    (CONTROL_BORDER, CONTROL_FILL, DEFAULT_RING),
    (DISABLED_BORDER, (DISABLED_FILL, DISABLED_FILL), None),
]


def trackbar_thumb(name, pointed, transform=()):
    """Thumbs are drawn pointing down (or square) and turned into the other directions."""
    frames = []
    for border, fill, ring in THUMB_STATES:
        frame = Frame(11, 20)
        if pointed:
            shape = polygon((0, 1), (1, 0), (9, 0), (10, 1), (10, 14), (5, 19), (0, 14))
            inner = polygon((1, 2), (2, 1), (8, 1), (9, 2), (9, 13.6), (5, 17.6), (1, 13.6))
        else:
            shape = roundrect(0, 0, 10, 19, 4)
            inner = roundrect(1, 1, 9, 18, 3)
        frame.gradient(shape, fill, smooth=True).outline(shape, border, smooth=pointed)
        if ring:
            frame.outline(inner, ring, smooth=pointed)
        frame.transform(*transform)
        frames.append(frame)
    return Image(name, frames)


def progress_bar():
    shape = roundrect(0, 0, 9, 9, 3)
    return Image("ProgressBar.png", [Frame(10, 10).gradient(shape, (WHITE, "#F2F6FB"))
                                     .outline(shape, PANE_BORDER)])


def progress_chunk(vertical):
    colors = (("#C4E0FA", "#8DC0F3"), ("#5D9BE6", "#3E80D3"))
    frame = Frame(10, 8).gradient(rectangle(0, 0, 9, 7), colors, horizontal=True) if vertical \
        else Frame(8, 10).gradient(rectangle(0, 0, 7, 9), colors)
    return Image("ProgressChunkVert.png" if vertical else "ProgressChunk.png", [frame], opaque=True)


# ---------------------------------------------------------------------------
# Tabs, headers, tool bars.

def tab_item():
    w, h, r = 24, 22, 6
    shape = roundrect(0, 0, w - 1, h + r, r)
    normal = Frame(w, h).gradient(shape, ("#F3F7FC", "#D6E4F4")).outline(shape, PANE_BORDER)
    hot = Frame(w, h).gradient(shape, ("#FAFCFF", "#E2ECF8")).outline(shape, PANE_BORDER) \
        .solid(ACCENT_LIGHT, rectangle(2, 1, w - 3, 2))
    selected = Frame(w, h).gradient(shape, FACE).outline(shape, PANE_BORDER) \
        .solid(ACCENT, rectangle(2, 1, w - 3, 2))
    return Image("TabItem.png", [normal, hot, selected])


def tab_pane():
    return Image("TabPane.png", [Frame(12, 12).solid(FACE, rectangle(0, 0, 11, 11))
                                 .outline(rectangle(0, 0, 11, 11), PANE_BORDER)], opaque=True)


def header(name, frames_spec, separator):
    frames = []
    for fill, low, lowest in frames_spec:
        w = 16 if separator else 8
        frame = Frame(w, 22).gradient(rectangle(0, 0, w - 1, 19), fill) \
            .solid(low, rectangle(0, 20, w - 1, 20)).solid(lowest, rectangle(0, 21, w - 1, 21))
        if separator:
            frame.solid(SEPARATOR, rectangle(w - 2, 3, w - 2, 17)) \
                .solid(WHITE, rectangle(w - 1, 3, w - 1, 17))
        frames.append(frame)
    return Image(name, frames, opaque=True)


def toolbar_button(name, width):
    w, h = width, 20
    shape = roundrect(0, 0, w - 1, h - 1, 6 if width >= 16 else 4)
    empty = Frame(w, h)
    hot = Frame(w, h).gradient(shape, (WHITE, "#DCEAF9")).outline(shape, HOT_BORDER) \
        .fading(roundrect(1, 1, w - 2, h - 2, 4), WHITE, h // 2)
    pressed = Frame(w, h).gradient(shape, ("#C5DAF2", "#DCE8F6")).outline(shape, LIGHT_BORDER_PRESSED)
    checked = Frame(w, h).gradient(shape, "#EAF2FC").outline(shape, HOT_BORDER)
    return Image(name, [empty, hot, pressed, Frame(w, h), checked])


def toolbar_separator():
    return Image("ToolbarSeparator.png", [Frame(8, 20).solid(SEPARATOR, rectangle(3, 2, 3, 17))
                                          .solid(WHITE, rectangle(4, 2, 4, 17))])


# ---------------------------------------------------------------------------
# Popup menus.

def menu_borders():
    return Image("MenuBorders.png", [Frame(12, 12).solid(MENU_FILL, rectangle(0, 0, 11, 11))
                                     .outline(rectangle(0, 0, 11, 11), MENU_BORDER)], opaque=True)


def menu_gutter():
    return Image("MenuGutter.png", [Frame(28, 4).solid(MENU_GUTTER, rectangle(0, 0, 25, 3))
                                    .solid(SEPARATOR, rectangle(26, 0, 26, 3))
                                    .solid(WHITE, rectangle(27, 0, 27, 3))], opaque=True)


def menu_item():
    shape = roundrect(0, 0, 15, 21, 6)
    hot = Frame(16, 22).gradient(shape, HOT_FILL).outline(shape, HOT_BORDER)
    disabled_hot = Frame(16, 22).gradient(shape, "#F1F4F8").outline(shape, "#C8D3E0")
    return Image("MenuItem.png", [Frame(16, 22), hot, Frame(16, 22), disabled_hot])


def menu_separator():
    return Image("MenuSeparator.png", [Frame(8, 6).solid(SEPARATOR, rectangle(0, 2, 7, 2))
                                       .solid(WHITE, rectangle(0, 3, 7, 3))])


def menu_check_background():
    shape = roundrect(0, 0, 19, 19, 6)
    frame = lambda: Frame(20, 20).gradient(shape, ("#EEF5FD", "#DCE9F9")).outline(shape, HOT_BORDER)
    return Image("MenuCheckBackground.png", [frame(), frame(), frame()])


def menu_glyph(name, glyph):
    return Image(name, [glyph(Frame(20, 20), INK_DARK, 20), glyph(Frame(20, 20), DISABLED_INK, 20)])


def images():
    return [
        caption_image("Caption.png", 64, 28, 10),
        Image("MaxCaption.png", [
            caption(64, 28, 0, CAPTION_COLORS, FRAME_OUTLINE, CAPTION_SEAM),
            caption(64, 28, 0, INACTIVE_CAPTION_COLORS, INACTIVE_OUTLINE, INACTIVE_SEAM)],
              opaque=True),
        caption_image("SmallCaption.png", 64, 22, 8),
        Image("FrameLeft.png", frame_side(False), opaque=True),
        Image("FrameRight.png", frame_side(True), opaque=True),
        Image("FrameBottom.png", frame_bottom(), opaque=True),
        caption_button_image("MinButton.png", glyph_minimize, CAPTION_BUTTON_BLUE),
        caption_button_image("MaxButton.png", glyph_maximize, CAPTION_BUTTON_BLUE),
        caption_button_image("RestoreButton.png", glyph_restore, CAPTION_BUTTON_BLUE),
        caption_button_image("CloseButton.png", glyph_close, CAPTION_BUTTON_RED),
        caption_button_image("HelpButton.png", glyph_help, CAPTION_BUTTON_BLUE),
        caption_button_image("SmallCloseButton.png", glyph_close, CAPTION_BUTTON_RED, size=14),
        mdi_button_image("MdiMinButton.png", glyph_minimize),
        mdi_button_image("MdiRestoreButton.png", glyph_restore),
        mdi_button_image("MdiCloseButton.png", glyph_close),
        scroll_arrows(),
        scroll_thumb(False), scroll_thumb(True),
        scroll_track(False), scroll_track(True),
        scroll_gripper(False), scroll_gripper(True),
        size_box(),
        push_button(), radio_button(), check_box(), group_box(),
        combo_box(), combo_button(),
        arrow_glyph("ComboArrow.png", 7, 4, polygon((0, 0), (6, 0), (3, 3))),
        spin_button(),
        arrow_glyph("SpinUpArrow.png", 5, 3, polygon((0, 2), (4, 2), (2, 0))),
        arrow_glyph("SpinDownArrow.png", 5, 3, polygon((0, 0), (4, 0), (2, 2))),
        arrow_glyph("SpinLeftArrow.png", 3, 5, polygon((2, 0), (2, 4), (0, 2))),
        arrow_glyph("SpinRightArrow.png", 3, 5, polygon((0, 0), (0, 4), (2, 2))),
        trackbar_track(False), trackbar_track(True),
        trackbar_thumb("TrackbarThumb.png", False),
        trackbar_thumb("TrackbarThumbBottom.png", True),
        trackbar_thumb("TrackbarThumbTop.png", True, ("-flip",)),
        trackbar_thumb("TrackbarThumbVert.png", False, ("-rotate", "90")),
        trackbar_thumb("TrackbarThumbRight.png", True, ("-rotate", "-90")),
        trackbar_thumb("TrackbarThumbLeft.png", True, ("-rotate", "90")),
        progress_bar(), progress_chunk(False), progress_chunk(True),
        tab_item(), tab_pane(),
        Image("TabBody.png", [Frame(8, 8).solid(FACE, rectangle(0, 0, 7, 7))], opaque=True),
        header("HeaderBackground.png", [((WHITE, "#EEF3FA"), SEPARATOR_LIGHT, SEPARATOR)], False),
        header("HeaderItem.png", [((WHITE, "#EEF3FA"), SEPARATOR_LIGHT, SEPARATOR),
                                  ((WHITE, "#F2F7FD"), GLOW, "#5FA0EA"),
                                  (("#DCE8F6", "#E9F1FA"), "#5FA0EA", "#3E7CD0")], True),
        toolbar_button("ToolbarButton.png", 20),
        toolbar_button("ToolbarDropDown.png", 12),
        arrow_glyph("ToolbarArrow.png", 5, 3, polygon((0, 0), (4, 0), (2, 2)),
                    LIGHT_STATES + ["normal"]),
        toolbar_separator(),
        menu_borders(), menu_gutter(), menu_item(), menu_separator(),
        Image("MenuSubmenu.png", [Frame(4, 7).solid(INK_DARK, polygon((0, 0), (0, 6), (3, 3))),
                                  Frame(4, 7).solid(DISABLED_INK, polygon((0, 0), (0, 6), (3, 3)))]),
        Image("MenuCheck.png", [
            Frame(16, 16).outline("polyline 4,8 6.8,11 12,5", CHECK, width=2, smooth=True),
            Frame(16, 16).outline("polyline 4,8 6.8,11 12,5", DISABLED_INK, width=2, smooth=True)]),
        menu_check_background(),
        menu_glyph("MenuSystemClose.png", glyph_close),
        menu_glyph("MenuSystemMaximize.png", glyph_maximize),
        menu_glyph("MenuSystemMinimize.png", glyph_minimize),
        menu_glyph("MenuSystemRestore.png", glyph_restore),
    ]


# ---------------------------------------------------------------------------
# Outputs.

def draw_all(convert, image_dir):
    """Draws every image in one ImageMagick run (starting the program is what takes time)."""
    image_dir.mkdir(parents=True, exist_ok=True)
    for old in image_dir.glob("*.png"):
        old.unlink()
    todo = images()
    names = [image.name.upper() for image in todo]
    if len(set(names)) != len(names):
        raise SystemExit("make-theme: two images share a name")
    args = [convert]
    for image in todo:
        args += ["(", *image.args(), "-write", image.output(image_dir / image.name), ")", "+delete"]
    result = subprocess.run(args + ["-size", "1x1", "xc:none", "null:"],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"make-theme: drawing the images failed:\n{result.stderr}")


def write_ini(source, target):
    """UTF-16LE with a byte-order mark and CR LF after every line, the last one too."""
    lines = check_theme.read_ini_lines(source)
    while lines and not lines[-1].strip():
        lines.pop()
    text = "".join(line.rstrip() + "\r\n" for line in lines)
    target.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


def resource_name(file_name):
    return file_name.upper().replace(".", "_").replace("\\", "_")


def write_rc(ini_path, image_dir, target):
    """The module's resources: the two INI texts and every image the INI names."""
    named = set()
    for line in check_theme.read_ini_lines(ini_path):
        line = line.split(";", 1)[0]
        name, equals, value = line.partition("=")
        if equals and name.strip().upper() in check_theme.IMAGE_PROPERTIES:
            named.add(value.strip())
    rows = ["// Generated by make-theme.py: the resources of the LightBlue theme module.",
            f'THEMES_INI TEXTFILE "{LIST_INI}"', f'LIGHTBLUE_INI TEXTFILE "{THEME_INI}"']
    files = {path.name.upper(): path.name for path in image_dir.glob("*.png")}
    seen = set()
    for name in sorted(named, key=str.upper):
        resource = resource_name(name)
        if resource in seen:
            continue
        seen.add(resource)
        rows.append(f'{resource} PNG "images/{files[name.upper()]}"')
    target.write_text("\n".join(rows) + "\n", encoding="ascii")


def contact_sheet(convert, schema, image_dir, target):
    """A mock window and menu painted from the theme, then every image with its frames
    side by side, three times their size, for looking at the theme as a whole."""
    vocab = check_theme.Vocabulary(Path(schema).read_text(encoding="latin-1"))
    theme = check_theme.Theme(check_theme.read_ini_lines(HERE / THEME_INI), vocab, [])
    counts = {}
    for (cls, part, state), props in theme.values.items():
        for prop in ("IMAGEFILE", "GLYPHIMAGEFILE"):
            if prop in props:
                counts[props[prop]] = max(1, theme.find_int(cls, part, state, "IMAGECOUNT", 1))
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        for path in sorted(image_dir.glob("*.png"), key=lambda p: p.name.upper()):
            row = Path(scratch) / path.name
            count = counts.get(path.name.upper(), 1)
            subprocess.run([
                convert, "-background", "#C8CFD8", str(path), "-crop", f"1x{count}@", "+repage",
                "-bordercolor", "#C8CFD8", "-border", "2", "+append", "-filter", "point",
                "-resize", "300%", "(", "-background", "#C8CFD8", "-fill", "#202020", "-font", FONT,
                "-pointsize", "13", f"label:{path.stem}", "-gravity", "west", "-extent", "180x", ")",
                "+swap", "-gravity", "west", "+append", "-bordercolor", "#C8CFD8",
                "-border", "4", str(row)], check=True)
            rows.append(str(row))
        half = (len(rows) + 1) // 2
        mock = Path(scratch) / "preview.png"
        preview(convert, theme, image_dir, mock)
        subprocess.run([convert, "-background", "#C8CFD8", str(mock),
                        "(", "(", *rows[:half], "-gravity", "west", "-append", ")",
                        "(", *rows[half:], "-gravity", "west", "-append", ")",
                        "-gravity", "north", "+append", ")", "-gravity", "northwest", "-append",
                        "-define", "png:exclude-chunks=all", str(target)], check=True)


class Mock:
    """A window painted from the theme's parts the way the engine fits them (nine-grid
    stretch, true size, glyphs, border fills), to judge how the parts look together."""

    def __init__(self, theme, image_dir, width, height, background):
        self.theme, self.image_dir = theme, image_dir
        self.args = ["-size", f"{width}x{height}", f"xc:{background}"]
        self.sizes = {}

    def find(self, cls, part, state, prop, default=None):
        value = self.theme.find(cls, part, state, prop)
        return default if value is None else value

    def image(self, name):
        path = next(p for p in self.image_dir.glob("*.png") if p.name.upper() == name)
        if path not in self.sizes:
            png = check_theme.Png(path)
            self.sizes[path] = (png.width, png.height)
        return path, self.sizes[path]

    def piece(self, path, sx, sy, sw, sh, dx, dy, dw, dh):
        if min(sw, sh, dw, dh) < 1:
            return
        self.args += ["(", str(path), "-crop", f"{sw}x{sh}+{sx}+{sy}", "+repage", "-filter", "point",
                      "-resize", f"{dw}x{dh}!", ")", "-geometry", f"+{dx}+{dy}", "-compose", "Over",
                      "-composite"]

    def frame_of(self, cls, part, state, prop="IMAGEFILE"):
        name = self.find(cls, part, state, prop)
        path, (width, height) = self.image(name)
        count = max(1, int(self.find(cls, part, state, "IMAGECOUNT", "1")))
        fh = height // count
        index = state - 1 if 1 <= state <= count else 0
        return path, 0, index * fh, width, fh

    def part(self, cls, part, state, x, y, w, h):
        if self.find(cls, part, state, "BGTYPE") == "BORDERFILL":
            border = self.find(cls, part, state, "BORDERCOLOR")
            fill = self.find(cls, part, state, "FILLCOLOR")
            if border:
                self.rect("rgb(%s)" % border.replace(" ", ","), x, y, w, h)
            if fill:
                self.rect("rgb(%s)" % fill.replace(" ", ","), x + 1, y + 1, w - 2, h - 2)
            return
        path, sx, sy, sw, sh = self.frame_of(cls, part, state)
        if self.find(cls, part, state, "SIZINGTYPE") == "TRUESIZE":
            self.piece(path, sx, sy, sw, sh, x + (w - sw) // 2, y + (h - sh) // 2, sw, sh)
        else:
            margins = self.find(cls, part, state, "SIZINGMARGINS", "0, 0, 0, 0")
            left, right, top, bottom = (int(v) for v in margins.split(","))
            if h <= top + bottom or sh == top + bottom:
                top2 = h * top // max(1, top + bottom)
                bottom2 = h - top2
            else:
                top2, bottom2 = top, bottom
            if w <= left + right or sw == left + right:
                left2 = w * left // max(1, left + right)
                right2 = w - left2
            else:
                left2, right2 = left, right
            columns = [(sx, left, x, left2), (sx + left, sw - left - right, x + left2, w - left2 - right2),
                       (sx + sw - right, right, x + w - right2, right2)]
            rows = [(sy, top, y, top2), (sy + top, sh - top - bottom, y + top2, h - top2 - bottom2),
                    (sy + sh - bottom, bottom, y + h - bottom2, bottom2)]
            for r in rows:
                for c in columns:
                    self.piece(path, c[0], r[0], c[1], r[1], c[2], r[2], c[3], r[3])
        if self.find(cls, part, state, "GLYPHTYPE") == "IMAGEGLYPH":
            path, sx, sy, sw, sh = self.frame_of(cls, part, state, "GLYPHIMAGEFILE")
            self.piece(path, sx, sy, sw, sh, x + (w - sw) // 2, y + (h - sh) // 2, sw, sh)

    def rect(self, color, x, y, w, h):
        self.args += ["-fill", color, "-stroke", "none", "-draw",
                      rectangle(x, y, x + w - 1, y + h - 1)]

    def text(self, words, x, y, color="black", bold=False, shadow=None):
        for dx, dy, ink in ([(1, 1, shadow)] if shadow else []) + [(0, 0, color)]:
            self.args += ["-font", FONT, "-pointsize", "12", "-fill", ink, "-stroke", "none",
                          "-strokewidth", "0.6" if bold else "0", "-stroke", ink if bold else "none",
                          "-gravity", "northwest", "-annotate", f"+{x + dx}+{y + dy}", words]


def sys_color(name):
    return SYS[name.upper()]


def mock_dialog(theme, image_dir):
    w, h = 420, 300
    m = Mock(theme, image_dir, w, h, "#5C8CC4")
    m.part("WINDOW", "CAPTION", 1, 0, 0, w, 28)
    m.part("WINDOW", "FRAMELEFT", 1, 0, 28, 3, h - 31)
    m.part("WINDOW", "FRAMERIGHT", 1, w - 3, 28, 3, h - 31)
    m.part("WINDOW", "FRAMEBOTTOM", 1, 0, h - 3, w, 3)
    m.rect(FACE, 3, 28, w - 6, h - 31)
    for index, (part, state) in enumerate((("CLOSEBUTTON", 1), ("MAXBUTTON", 2), ("MINBUTTON", 1))):
        m.part("WINDOW", part, state, w - 25 - index * 22, 5, 20, 20)
    m.text("【张氏宗谱】专用录入程序", 9, 8, sys_color("CaptionText"), bold=True, shadow="#28528E")

    m.part("BUTTON", "GROUPBOX", 1, 12, 44, 190, 104)
    m.rect(FACE, 20, 38, 60, 14)
    m.text("录入选项", 22, 38, "rgb(30,76,140)")
    for row, (part, state, label) in enumerate((
            ("CHECKBOX", 5, "老谱模式"), ("CHECKBOX", 2, "简易录入"), ("CHECKBOX", 9, "显示世系"),
            ("RADIOBUTTON", 5, "按世系排列"), ("RADIOBUTTON", 1, "按录入顺序"),
            ("RADIOBUTTON", 4, "不可选"))):
        x, y = (24, 60 + row * 22) if row < 3 else (112, 60 + (row - 3) * 22)
        m.part("BUTTON", part, state, x, y, 13, 13)
        m.text(label, x + 17, y, sys_color("GrayText") if state in (4, 8) else "black")

    m.part("COMBOBOX", "", 1, 214, 44, 192, 22)
    m.part("COMBOBOX", "DROPDOWNBUTTON", 1, 406 - 17, 44, 17, 22)
    m.text("张氏宗谱.ZP", 219, 48)
    m.part("EDIT", "", 0, 214, 74, 192, 22)
    m.text("张三", 219, 78)
    m.part("LISTBOX", "", 0, 214, 104, 192, 84)
    m.rect(sys_color("Highlight"), 216, 124, 170, 16)
    for row, name in enumerate(("始祖 张公讳某", "二世 张甲", "三世 张乙", "四世 张丙")):
        m.text(name, 219, 107 + row * 18, "white" if row == 1 else "black")
    m.part("SCROLLBAR", "ARROWBTN", 17, 388, 106, 17, 17)
    m.part("SCROLLBAR", "LOWERTRACKVERT", 1, 388, 123, 17, 8)
    m.part("SCROLLBAR", "THUMBBTNVERT", 2, 388, 131, 17, 26)
    m.part("SCROLLBAR", "GRIPPERVERT", 2, 388, 131, 17, 26)
    m.part("SCROLLBAR", "UPPERTRACKVERT", 1, 388, 157, 17, 12)
    m.part("SCROLLBAR", "ARROWBTN", 5, 388, 169, 17, 17)

    m.part("TAB", "PANE", 0, 12, 177, 190, 72)
    for index, (part, state) in enumerate((("TOPTABITEMLEFTEDGE", 1), ("TOPTABITEM", 2),
                                           ("TOPTABITEMRIGHTEDGE", 1))):
        m.part("TAB", part, state, 14 + index * 50, 158, 50, 20)
    m.part("TAB", "TOPTABITEM", 3, 12 + 50, 156, 54, 23)
    for index, label in enumerate(("谱文", "照片", "备注")):
        m.text(label, 27 + index * 50, 160 if index != 1 else 159)
    m.part("TRACKBAR", "TRACK", 1, 24, 207, 164, 4)
    m.part("TRACKBAR", "THUMBBOTTOM", 2, 80, 199, 11, 20)
    m.part("SPIN", "UP", 1, 150, 226, 15, 10)
    m.part("SPIN", "DOWN", 3, 150, 236, 15, 10)

    m.part("PROGRESS", "BAR", 0, 214, 198, 192, 16)
    for index in range(11):
        m.part("PROGRESS", "CHUNK", 0, 217 + index * 10, 201, 8, 10)
    m.part("SCROLLBAR", "ARROWBTN", 9, 214, 222, 17, 17)
    m.part("SCROLLBAR", "LOWERTRACKHORZ", 3, 231, 222, 30, 17)
    m.part("SCROLLBAR", "THUMBBTNHORZ", 1, 261, 222, 40, 17)
    m.part("SCROLLBAR", "GRIPPERHORZ", 1, 261, 222, 40, 17)
    m.part("SCROLLBAR", "UPPERTRACKHORZ", 1, 301, 222, 88, 17)
    m.part("SCROLLBAR", "ARROWBTN", 13, 389, 222, 17, 17)

    for index, (state, label) in enumerate(((5, "开始录入"), (1, "取消"), (2, "新建..."),
                                            (4, "改名..."))):
        x = 330 - index * 82
        m.part("BUTTON", "PUSHBUTTON", state, x, 258, 76, 26)
        m.text(label, x + 38 - len(label.encode("gbk")) * 3, 264,
               "rgb(150,160,175)" if state == 4 else "black")
    return m


def mock_menu(theme, image_dir):
    w, h = 170, 136
    m = Mock(theme, image_dir, w, h, FACE)
    m.part("MENU", "POPUPBORDERS", 0, 0, 0, w, h)
    m.part("MENU", "POPUPBACKGROUND", 0, 3, 3, w - 6, h - 6)
    m.part("MENU", "POPUPGUTTER", 0, 3, 3, 28, h - 6)
    y = 3
    for label, kind in (("添加为子女项", "hot"), ("修改谱文", "check"), ("", "separator"),
                        ("移动到", "submenu"), ("删除", "disabled"), ("关闭", "close")):
        if kind == "separator":
            m.part("MENU", "POPUPSEPARATOR", 0, 3 + 28, y, w - 34, 6)
            y += 6
            continue
        if kind == "hot":
            m.part("MENU", "POPUPITEM", 2, 3, y, w - 6, 22)
        if kind == "check":
            m.part("MENU", "POPUPCHECKBACKGROUND", 2, 3, y, 22, 22)
            m.part("MENU", "POPUPCHECK", 1, 3, y, 22, 22)
        if kind == "submenu":
            m.part("MENU", "POPUPSUBMENU", 1, w - 19, y, 9, 22)
        if kind == "close":
            m.part("MENU", "SYSTEMCLOSE", 1, 6, y + 1, 20, 20)
        m.text(label, 3 + 33, y + 4, sys_color("GrayText") if kind == "disabled" else "black")
        y += 22
    return m


def preview(convert, theme, image_dir, target):
    dialog, menu = mock_dialog(theme, image_dir), mock_menu(theme, image_dir)
    subprocess.run([convert, "(", *dialog.args, ")", "(", *menu.args, ")",
                    "-background", "#C8CFD8", "-gravity", "west", "-splice", "12x0",
                    "+append", "-filter", "point", "-resize", "200%",
                    "-define", "png:exclude-chunks=all", str(target)], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--schema", required=True, help="tmschema.h of the Windows SDK")
    parser.add_argument("--convert", default="convert", help="ImageMagick's convert")
    parser.add_argument("--contact-sheet", type=Path, help="write a contact sheet here instead")
    args = parser.parse_args()

    image_dir = args.out / "images"
    if args.contact_sheet:
        contact_sheet(args.convert, args.schema, image_dir, args.contact_sheet)
        return 0
    draw_all(args.convert, image_dir)
    errors = check_theme.check_theme(args.schema, HERE / THEME_INI, image_dir,
                                     HERE / "drawn-parts.txt")
    for error in errors:
        print(f"{HERE / THEME_INI}: {error}", file=sys.stderr)
    if errors:
        return 1
    write_ini(HERE / THEME_INI, args.out / THEME_INI)
    write_ini(HERE / LIST_INI, args.out / LIST_INI)
    write_rc(HERE / THEME_INI, image_dir, args.out / "theme.rc")
    return 0


if __name__ == "__main__":
    sys.exit(main())
