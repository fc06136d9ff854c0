#!/usr/bin/env python3
"""Writes the colour-coded theme of the control-skin tests.

    make-control-theme.py OUT_DIR

Every frame of every control part is one solid colour that says which class,
part and state was drawn: RGB(class code, part * 16 + state, 0x4D). The tests
read pixels of real controls back and decode them with the same rule
(tests/skin/window/controls/ControlTestSupport.h). The theme's system colours
are chosen apart from each other and from the part colours.

Writes into OUT_DIR: Controls.ini and Borderfill.ini (the same theme with a
border-fill combo box and edit frame), themes.ini, one PNG per image and
controls_theme.rc, the module's resource script. INI texts are UTF-16LE with
a byte-order mark and CR LF line ends, as the theme engine reads them.
"""

import struct
import sys
import zlib
from pathlib import Path

BUTTON, COMBOBOX, TAB, HEADER, TOOLBAR, EDIT = 0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0
SPIN, TRACKBAR, PROGRESS = 0xD0, 0xE0, 0xF0
BLUE = 0x4D
# The inside of the group-box frame, which BorderOnly keeps from being drawn.
GROUP_INSIDE = (0x11, 0x22, 0x33)


def code(cls, part, state):
    return (cls, part * 16 + state, BLUE)


def png(width, height, pixel):
    """An 8-bit RGB PNG without ancillary chunks; pixel(x, y) -> (r, g, b)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw)))
            + chunk(b"IEND", b""))


def frames(cls, part, count, size=8, border=None):
    """count frames stacked top to bottom, frame k in the colour of state k + 1.
    With border, only a one-pixel ring has that colour and the inside is
    `border`."""
    def pixel(x, y):
        frame, row = divmod(y, size)
        if border and 0 < x < size - 1 and 0 < row < size - 1:
            return border
        return code(cls, part, frame + 1)
    return png(size, size * count, pixel)


IMAGES = {
    "PushButton.png": frames(BUTTON, 1, 5),
    "Radio.png": frames(BUTTON, 2, 8, size=13),
    "Check.png": frames(BUTTON, 3, 12, size=13),
    "GroupBox.png": frames(BUTTON, 4, 2, border=GROUP_INSIDE),
    "ComboBox.png": frames(COMBOBOX, 0, 4),
    "ComboButton.png": frames(COMBOBOX, 1, 4),
    "TabItem.png": frames(TAB, 5, 3),
    "TabItemLeft.png": frames(TAB, 6, 3),
    "TabItemRight.png": frames(TAB, 7, 3),
    "TabPane.png": frames(TAB, 9, 1),
    "HeaderBack.png": frames(HEADER, 0, 1),
    "HeaderItem.png": frames(HEADER, 1, 3),
    "ToolButton.png": frames(TOOLBAR, 1, 5),
    "ToolSplit.png": frames(TOOLBAR, 3, 5),
    "ToolSplitDrop.png": frames(TOOLBAR, 4, 5),
    "ToolSeparator.png": frames(TOOLBAR, 5, 1),
    "SpinUp.png": frames(SPIN, 1, 4),
    "SpinDown.png": frames(SPIN, 2, 4),
    "SpinUpHorz.png": frames(SPIN, 3, 4),
    "SpinDownHorz.png": frames(SPIN, 4, 4),
    "TrackTrack.png": frames(TRACKBAR, 1, 1),
    "TrackTrackVert.png": frames(TRACKBAR, 2, 1),
    **{f"TrackThumb{part}.png": frames(TRACKBAR, part, 5) for part in range(3, 9)},
    "ProgressBar.png": frames(PROGRESS, 1, 1),
    "ProgressBarVert.png": frames(PROGRESS, 2, 1),
    "ProgressChunk.png": frames(PROGRESS, 3, 1),
    "ProgressChunkVert.png": frames(PROGRESS, 4, 1),
}
THUMBS = ["Thumb", "ThumbBottom", "ThumbTop", "ThumbVert", "ThumbLeft", "ThumbRight"]


def image_part(section, image, count, sizing="Stretch", extra=()):
    # BgType is given everywhere: a part would otherwise inherit the class's
    # border fill of the border-fill variant.
    lines = [f"[{section}]", "BgType = ImageFile", f"ImageFile = {image}", f"ImageCount = {count}", "ImageLayout = Vertical",
             f"SizingType = {sizing}"]
    return lines + list(extra) + [""]


def rgb(colour):
    return " ".join(str(c) for c in colour)


def theme(borderfill):
    lines = ["; The control-skin tests' colour-coded theme (generated).", "[Documentation]",
             "DisplayName = Controls fixture", "",
             "[SysMetrics]",
             "BtnFace = 224 224 208", "BtnText = 0 0 0", "BtnShadow = 128 128 144",
             "BtnHighlight = 255 255 240", "GrayText = 144 144 160", "Window = 250 250 250",
             "WindowText = 0 0 0", "DkShadow3d = 64 64 80", "Light3d = 232 232 232",
             "ActiveCaption = 40 80 160", "CaptionText = 255 255 255", ""]
    lines += image_part("Button.PushButton", "PushButton.png", 5)
    lines += image_part("Button.RadioButton", "Radio.png", 8, "TrueSize")
    lines += image_part("Button.CheckBox", "Check.png", 12, "TrueSize")
    lines += image_part("Button.GroupBox", "GroupBox.png", 2, "Stretch",
                        ["SizingMargins = 1, 1, 1, 1", "BorderOnly = True"])
    if borderfill:
        lines += ["[ComboBox]", "BgType = BorderFill", "BorderSize = 1",
                  f"BorderColor = {rgb(code(COMBOBOX, 0, 15))}", f"FillColor = {rgb(code(COMBOBOX, 0, 14))}", ""]
        lines += ["[Edit]", "BgType = BorderFill", "BorderSize = 1",
                  f"BorderColor = {rgb(code(EDIT, 0, 15))}", f"FillColor = {rgb(code(EDIT, 0, 14))}", ""]
    else:
        lines += image_part("ComboBox", "ComboBox.png", 4)
    lines += image_part("ComboBox.DropDownButton", "ComboButton.png", 4)
    lines += image_part("Tab.TopTabItem", "TabItem.png", 3)
    lines += image_part("Tab.TopTabItemLeftEdge", "TabItemLeft.png", 3)
    lines += image_part("Tab.TopTabItemRightEdge", "TabItemRight.png", 3)
    lines += image_part("Tab.Pane", "TabPane.png", 1)
    lines += image_part("Header", "HeaderBack.png", 1)
    lines += image_part("Header.HeaderItem", "HeaderItem.png", 3)
    lines += image_part("Toolbar.Button", "ToolButton.png", 5)
    lines += image_part("Toolbar.SplitButton", "ToolSplit.png", 5)
    lines += image_part("Toolbar.SplitButtonDropDown", "ToolSplitDrop.png", 5)
    lines += image_part("Toolbar.Separator", "ToolSeparator.png", 1)
    lines += image_part("Spin.Up", "SpinUp.png", 4)
    lines += image_part("Spin.Down", "SpinDown.png", 4)
    lines += image_part("Spin.UpHorz", "SpinUpHorz.png", 4)
    lines += image_part("Spin.DownHorz", "SpinDownHorz.png", 4)
    lines += image_part("TrackBar.Track", "TrackTrack.png", 1)
    lines += image_part("TrackBar.TrackVert", "TrackTrackVert.png", 1)
    for part, name in enumerate(THUMBS, start=3):
        lines += image_part(f"TrackBar.{name}", f"TrackThumb{part}.png", 5)
    lines += ["[TrackBar.Tics]", f"Color = {rgb(code(TRACKBAR, 9, 1))}", ""]
    lines += ["[TrackBar.TicsVert]", f"Color = {rgb(code(TRACKBAR, 10, 1))}", ""]
    # Chunks of 6 with gaps of 2 inside a 2-pixel bar margin; the border-fill
    # variant has a smooth bar (chunk 1, no space).
    chunk, space = (1, 0) if borderfill else (6, 2)
    lines += ["[Progress]", f"ProgressChunkSize = {chunk}", f"ProgressSpaceSize = {space}", ""]
    lines += image_part("Progress.Bar", "ProgressBar.png", 1, "Stretch", ["SizingMargins = 2, 2, 2, 2"])
    lines += image_part("Progress.BarVert", "ProgressBarVert.png", 1, "Stretch", ["SizingMargins = 2, 2, 2, 2"])
    lines += image_part("Progress.Chunk", "ProgressChunk.png", 1)
    lines += image_part("Progress.ChunkVert", "ProgressChunkVert.png", 1)
    return lines


THEMES = ["[Documentation]", "DisplayName = Controls fixture", "", "[ColorScheme.Coded]",
          "DisplayName = Coded", "", "[Size.Normal]", "DisplayName = Normal", "", "[File.Controls]",
          "FileName = Controls.ini", "ColorSchemes = Coded", "Sizes = Normal"]


def write_text(path, lines):
    text = "".join(line + "\r\n" for line in lines)
    path.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    write_text(out / "Controls.ini", theme(False))
    write_text(out / "Borderfill.ini", theme(True))
    write_text(out / "themes.ini", THEMES)
    rc = ["// Generated by make-control-theme.py.", 'THEMES_INI TEXTFILE "themes.ini"',
          'CONTROLS_INI TEXTFILE "Controls.ini"', 'BORDERFILL_INI TEXTFILE "Borderfill.ini"']
    for name, data in IMAGES.items():
        (out / name).write_bytes(data)
        rc.append(f'{name.upper().replace(".", "_")} PNG "{name}"')
    (out / "controls_theme.rc").write_text("\n".join(rc) + "\n")


if __name__ == "__main__":
    main()
