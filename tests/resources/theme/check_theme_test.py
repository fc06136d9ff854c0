#!/usr/bin/env python3
"""Tests of the theme check and of the module's inputs that make-theme.py writes.

    ZP_TMSCHEMA_H=/path/to/tmschema.h check_theme_test.py
"""

import importlib.util
import os
import struct
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[3] / "resources" / "theme"
sys.dont_write_bytecode = True
sys.path.insert(0, str(SOURCE))
import check_theme  # noqa: E402

SCHEMA = os.environ.get("ZP_TMSCHEMA_H", "/usr/share/mingw-w64/include/tmschema.h")


def load_make_theme():
    spec = importlib.util.spec_from_file_location("make_theme", SOURCE / "make-theme.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png_bytes(rows, color_type=6, depth=8, extra=(), interlace=0, palette=False):
    """A PNG of the given rows of (r, g, b[, a]) pixels, with extra chunks before IDAT."""
    width = len(rows[0])
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), depth, color_type, 0, 0,
                                      interlace))
    if palette:
        out += chunk(b"PLTE", b"\0\0\0")
    for kind, body in extra:
        out += chunk(kind, body)
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


OPAQUE = (40, 80, 160, 255)
CLEAR = (0, 0, 0, 0)


def rgba(width, height, pixel=OPAQUE):
    return [[pixel] * width for _ in range(height)]


def rgb(width, height):
    return [[(40, 80, 160)] * width for _ in range(height)]


class PngRulesTest(unittest.TestCase):
    """The images the engine's loader reads correctly, and the ones it does not."""

    def check(self, data):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "a.png"
            path.write_bytes(data)
            return check_theme.check_png(path)

    def test_rgb_and_rgba_with_transparency_are_accepted(self):
        corner = rgba(4, 4)
        corner[0][0] = CLEAR
        partial = rgba(4, 4)
        partial[3][3] = (20, 40, 80, 128)
        for rows, color_type in ((rgb(4, 4), 2), (corner, 6), (partial, 6)):
            with self.subTest(color_type=color_type):
                self.assertIsInstance(self.check(png_bytes(rows, color_type)), check_theme.Png)

    def test_ancillary_chunks_are_rejected_by_name(self):
        for kind, body in ((b"gAMA", struct.pack(">I", 45455)), (b"bKGD", b"\0\0\0\0\0\0"),
                           (b"sRGB", b"\0"), (b"tEXt", b"date\0now"), (b"tIME", b"\0" * 7)):
            with self.subTest(chunk=kind):
                problem = self.check(png_bytes(rgb(2, 2), 2, extra=[(kind, body)]))
                self.assertIsInstance(problem, str)
                self.assertIn(kind.decode(), problem)

    def test_formats_the_loader_does_not_keep_are_rejected(self):
        cases = {
            "16-bit": png_bytes([[(0, 0, 0, 0, 0, 0)] * 2] * 2, 2, depth=16),
            "grey": png_bytes([[(7,)] * 2] * 2, 0),
            "palette": png_bytes([[(0,)] * 2] * 2, 3, palette=True),
            "interlaced": png_bytes(rgb(2, 2), 2, interlace=1),
            "not a PNG": b"GIF89a" + b"\0" * 20,
            "truncated": png_bytes(rgb(2, 2), 2)[:30],
        }
        for name, data in cases.items():
            with self.subTest(name):
                self.assertIsInstance(self.check(data), str)

    def test_rgba_without_any_transparent_pixel_is_rejected(self):
        self.assertIn("write it as RGB", self.check(png_bytes(rgba(3, 3), 6)))

    def test_transparency_the_loader_would_miss_is_rejected(self):
        # The loader scans from the bottom row up: transparent pixels seen only after every
        # opaque one, and no partial alpha, make it take the image for opaque.
        top_only = rgba(3, 3)
        top_only[0] = [CLEAR] * 3
        self.assertIn("opaque image", self.check(png_bytes(top_only, 6)))
        bottom_only = rgba(3, 3)
        bottom_only[2] = [CLEAR] * 3
        self.assertIsInstance(self.check(png_bytes(bottom_only, 6)), check_theme.Png)

    def test_every_row_filter_decodes(self):
        rows = [[(x * 40, y * 60, (x + y) * 20, 255 if x else 0) for x in range(4)]
                for y in range(5)]
        raw = b""
        previous = bytes(16)
        for y, row in enumerate(rows):
            line = bytes(v for pixel in row for v in pixel)
            kind = y % 5
            filtered = bytearray(line)
            for i in range(16):
                left = line[i - 4] if i >= 4 else 0
                up = previous[i]
                upper_left = previous[i - 4] if i >= 4 else 0
                predictor = [0, left, up, (left + up) // 2, None][kind]
                if kind == 4:
                    p = left + up - upper_left
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                    predictor = left if pa <= pb and pa <= pc else up if pb <= pc else upper_left
                filtered[i] = (line[i] - predictor) & 255
            raw += bytes([kind]) + bytes(filtered)
            previous = line
        data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 5, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
        png = self.check(data)
        self.assertIsInstance(png, check_theme.Png)
        self.assertEqual([bytes(v for pixel in row for v in pixel) for row in rows], png.rows)


class ThemeRulesTest(unittest.TestCase):
    """INI lines the engine would drop or misread, and images that do not fit their part."""

    def check(self, ini, images, drawn=None):
        with tempfile.TemporaryDirectory() as folder:
            folder = Path(folder)
            (folder / "theme.ini").write_text(ini, encoding="utf-8")
            for name, data in images.items():
                (folder / name).write_bytes(data)
            drawn_path = None
            if drawn is not None:
                drawn_path = folder / "drawn.txt"
                drawn_path.write_text(drawn, encoding="utf-8")
            return check_theme.check_theme(SCHEMA, folder / "theme.ini", folder, drawn_path)

    SYSMETRICS = "[SysMetrics]\n" + "".join(
        f"{name} = 1 2 3\n" for name in check_theme.SYSMETRIC_COLORS) + """\
CaptionBarHeight = 24
SmCaptionBarHeight = 18
ScrollbarWidth = 17
ScrollbarHeight = 17
CaptionFont = 宋体, 9, Bold
SmallCaptionFont = 宋体, 9
MenuFont = 宋体, 9
StatusFont = 宋体, 9
IconTitleFont = 宋体, 9
"""
    BUTTON = """\
[Button.PushButton]
ImageFile = Push.png
ImageCount = 5
ImageLayout = Vertical
SizingMargins = 3, 3, 3, 3
"""

    def sound_theme(self, extra=""):
        return self.SYSMETRICS + self.BUTTON + extra

    def images(self, height=50):
        return {"Push.png": png_bytes(rgb(8, height), 2)}

    def test_a_sound_theme_passes(self):
        self.assertEqual([], self.check(self.sound_theme(), self.images()))

    def assertReported(self, errors, fragment):
        self.assertTrue(any(fragment in error for error in errors), errors)

    def test_lines_the_engine_drops_are_reported(self):
        unrecognised = "is not recognised"
        cases = {
            "state of a part without states": ("[Window.FrameLeft(Active)]", unrecognised),
            "unknown class": ("[Windows]", unrecognised),
            "part of another class": ("[Button.Caption]", unrecognised),
            "unknown state": ("[Button.PushButton(Pushed)]", unrecognised),
            "section with a colon": ("[Button::PushButton]", unrecognised),
            "unknown property": ("[Button]\nBorderWidth = 1", "BORDERWIDTH is unknown"),
            "int list": ("[Button]\nIntList = 1, 2", "INTLIST is unknown or of a type"),
            "no equals sign": ("[Button]\nBorderSize 1", "not a 'name = value' line"),
            "equals sign first": ("[Button]\n= 1", "not a 'name = value' line"),
        }
        for name, (text, fragment) in cases.items():
            with self.subTest(name):
                self.assertReported(self.check(self.sound_theme(text + "\nBorderSize = 1\n"),
                                               self.images()), fragment)
        self.assertReported(self.check("BorderSize = 1\n" + self.sound_theme(), self.images()),
                            "line 1: property outside a recognised section")

    def test_values_the_engine_misreads_are_reported(self):
        cases = {
            "colour with a leading zero (octal)": ("TextColor = 08 20 30", "plain decimal"),
            "colour above 255": ("TextColor = 256 0 0", "plain decimal"),
            "colour with two numbers": ("TextColor = 1 2", "plain decimal"),
            "margins with three numbers": ("ContentMargins = 1, 2, 3", "four decimal integers"),
            "enum value not in its enumeration": ("BgType = ImageFiles", "enumeration"),
            "bool other than true or false": ("BorderOnly = yes", "neither True nor False"),
            "font style the engine ignores": ("GlyphFont = 宋体, 9, Italic", "only the style word"),
            "alpha level 255": ("AlphaLevel = 255", "premultiplied alpha"),
        }
        for name, (line, fragment) in cases.items():
            with self.subTest(name):
                self.assertReported(self.check(self.sound_theme(f"[Button]\n{line}\n"),
                                               self.images()), fragment)

    def test_values_the_engine_reads_are_accepted(self):
        lines = ["TextColor = 0 10 255", "ContentMargins = 1, 2, 3, 4", "BgType = BorderFill",
                 "BorderOnly = True", "GlyphFont = 宋体, 9", "AlphaLevel = 200",
                 "TextShadowOffset = 1, -1", "ProgressChunkSize = -3"]
        ini = self.sound_theme("[Button]\n" + "\n".join(lines) + "\n")
        self.assertEqual([], self.check(ini, self.images()))

    def test_images_that_do_not_fit_their_part_are_reported(self):
        spare = {**self.images(), "Spare.png": png_bytes(rgb(2, 2), 2)}
        glyph = {**self.images(), "Glyph.png": png_bytes(rgb(3, 7), 2)}
        cases = {
            "height not a multiple of the frame count":
                (self.BUTTON, self.images(height=52), "not a multiple of ImageCount 5"),
            "margins wider than a frame": (self.BUTTON.replace("3, 3, 3, 3", "5, 4, 1, 1"),
                                           self.images(), "do not fit the 8x10 frames"),
            "margins higher than a frame": (self.BUTTON.replace("3, 3, 3, 3", "1, 1, 6, 5"),
                                            self.images(), "do not fit the 8x10 frames"),
            "frames laid out horizontally": (self.BUTTON.replace("Vertical", "Horizontal"),
                                             self.images(), "ImageLayout is not Vertical"),
            "frames laid out by default": (self.BUTTON.replace("ImageLayout = Vertical\n", ""),
                                           self.images(), "ImageLayout is not Vertical"),
            "missing image": (self.BUTTON.replace("Push.png", "Pushed.png"), self.images(),
                              "no image PUSHED.PNG"),
            "image named by no section": (self.BUTTON, spare, "Spare.png: drawn but named by no"),
            "glyph that does not divide": (self.BUTTON + "GlyphImageFile = Glyph.png\n", glyph,
                                           "Glyph.png is 7 high"),
        }
        for name, (button, images, fragment) in cases.items():
            with self.subTest(name):
                self.assertReported(self.check(self.SYSMETRICS + button, images), fragment)

    def test_frame_count_and_margins_are_found_through_the_fallbacks(self):
        # ImageCount given for the class and margins for the part reach the state section's
        # image the way the engine looks them up; true-size parts ignore their margins.
        ini = self.SYSMETRICS + """\
[Button]
ImageCount = 4
ImageLayout = Vertical
[Button.CheckBox]
SizingMargins = 2, 2, 2, 2
[Button.CheckBox(CheckedHot)]
ImageFile = Check.png
[Button.RadioButton]
ImageFile = Radio.png
SizingType = TrueSize
SizingMargins = 9, 9, 9, 9
"""
        images = {"Check.png": png_bytes(rgb(5, 20), 2), "Radio.png": png_bytes(rgb(5, 20), 2)}
        self.assertEqual([], self.check(ini, images))
        errors = self.check(ini.replace("ImageCount = 4", "ImageCount = 3"), images)
        self.assertReported(errors, "Check.png is 20 high")
        self.assertReported(errors, "Radio.png is 20 high")

    def test_missing_system_metrics_are_reported(self):
        errors = self.check(self.sound_theme().replace("MenuFont = 宋体, 9\n", ""), self.images())
        self.assertEqual(1, len(errors))
        self.assertIn("MENUFONT", errors[0])

    def test_parts_the_engine_draws_need_what_it_draws_from(self):
        drawn = "BUTTON PUSHBUTTON 5\n"
        cases = {
            "a frame short": ("BUTTON PUSHBUTTON 6\n", "", "5 frames for 6 states"),
            "no section": ("BUTTON CHECKBOX 12\n", "", "has no section"),
            "no border fill": ("EDIT - borderfill\n", "[Edit]\nBgType = ImageFile\n",
                               "must be BorderFill"),
            "border fill without colour": ("EDIT - borderfill\n", "[Edit]\nBgType = BorderFill\n",
                                           "needs a BorderColor"),
            "no border size": ("MENU POPUPBACKGROUND bordersize\n",
                               "[Menu.PopupBackground]\nBorderSize = 0\n", "BorderSize must be"),
            "no stock image": ("TAB BODY stock\n", "[Tab.Body]\nBorderSize = 1\n",
                               "needs a StockImageFile"),
            "no tic colour": ("TRACKBAR TICS color\n", "[TrackBar.Tics]\nBorderSize = 1\n",
                              "needs a Color"),
        }
        self.assertEqual([], self.check(self.sound_theme(), self.images(), drawn))
        for name, (table, extra, fragment) in cases.items():
            with self.subTest(name):
                self.assertReported(self.check(self.sound_theme(extra), self.images(),
                                               drawn + table), fragment)
        covered = ("EDIT - borderfill\nMENU POPUPBACKGROUND bordersize\nTAB BODY stock\n"
                   "TRACKBAR TICS color\n")
        extra = ("[Edit]\nBgType = BorderFill\nBorderColor = 1 2 3\n"
                 "[Menu.PopupBackground]\nBgType = BorderFill\nBorderSize = 1\n"
                 "[Tab.Body]\nStockImageFile = Body.png\n[TrackBar.Tics]\nColor = 1 2 3\n")
        images = {**self.images(), "Body.png": png_bytes(rgb(4, 4), 2)}
        self.assertEqual([], self.check(self.sound_theme(extra), images, drawn + covered))


class ModuleInputsTest(unittest.TestCase):
    """The INI text and resource names as the engine reads them from the module."""

    def test_ini_becomes_utf16_with_crlf_after_every_line(self):
        make_theme = load_make_theme()
        with tempfile.TemporaryDirectory() as folder:
            source, target = Path(folder) / "a.ini", Path(folder) / "b.ini"
            source.write_bytes("\ufeff[Documentation]\r\nDisplayName = 浅蓝\nAuthor = x\n\n".encode())
            make_theme.write_ini(source, target)
            data = target.read_bytes()
        self.assertEqual(b"\xff\xfe", data[:2])
        text = data[2:].decode("utf-16-le")
        self.assertEqual("[Documentation]\r\nDisplayName = 浅蓝\r\nAuthor = x\r\n", text)

    def test_resource_names_follow_the_engine(self):
        make_theme = load_make_theme()
        for file_name, resource in (("Caption.png", "CAPTION_PNG"),
                                    ("Blue\\FrameCaption.png", "BLUE_FRAMECAPTION_PNG"),
                                    ("LightBlue.ini", "LIGHTBLUE_INI")):
            self.assertEqual(resource, make_theme.resource_name(file_name))


if __name__ == "__main__":
    unittest.main()
