#!/usr/bin/env python3
"""Writes EraTable.cpp, the era table of the era calendar, from its markdown
listing.

    python3 gen_era_table.py ERA_LISTING.md > ../EraTable.cpp

The listing holds one block per dynasty pattern ("Dynasty pattern 北*宋, rows 0
to 34:") followed by one line per run of rows with the same emperor pattern
("- 太祖 (rows 0 to 2): 建隆 960..963; [乾干]德 963..968; ..."); reading stops
at the first markdown heading after the blocks. The two rows that dating
phrases never search (民国, 中华人民共和国) and the grace years are fixed here.

A few rows of the listing cannot compile under the program's RegExp rules;
PATTERN_FIXES rewrites them (each entry names the text it replaces, so a
changed listing stops the script instead of being patched blindly). Every
generated row is checked to compile before anything is written. A few rows
give plainly wrong years or rulers against the public chronologies;
PATTERN_FIXES, YEAR_FIXES and REIGN_FIXES (the rulers of 周 and of the
states of 春秋 and 战国) mend them the same way, keeping the number and order
of the rows; LINK_FIXES links rulers of one name in one state.
"""

import re
import sys

ROW_COUNT = 989
GRACE_DEFAULT = 1
GRACE = {202: 2}  # 后周 显德 ran on two years past its successor's start
FIXED_ROWS = {
    987: ("", None, "民国", 1912, 1949, -1),
    988: ("", None, "中华人民共和国", 1949, 8000, -1),
}

# (row, field): (listed pattern, pattern built instead).
# The row pattern wraps the emperor part in "(...)*", and RegExp refuses "*" on
# a group that can match nothing; "(A)*(B)*" therefore never compiled. "(A)|(B)"
# under that "*" matches exactly what "((A)*(B)*)*" would: any run of A and B.
# The 天授 row of 西夏 had one ")" too many; 天授 may be followed by 礼法延祚.
_EITHER_OR = {
    "(世祖)*(武成帝)*": "(世祖)|(武成帝)",
    "(烈宗)*(惠[湣闵泯愍]帝)*": "(烈宗)|(惠[湣闵泯愍]帝)",
    "(中宗)*(昭武帝)*": "(中宗)|(昭武帝)",
    "(烈祖)*(宣烈王)*": "(烈祖)|(宣烈王)",
    "(高祖)*(武元王)*": "(高祖)|(武元王)",
    "(太祖)*(文昭王)*": "(太祖)|(文昭王)",
    "(太祖)*(武帝)*": "(太祖)|(武帝)",
    "(烈祖)*(武王)*": "(烈祖)|(武王)",
    "(太祖)*(武宣王)*": "(太祖)|(武宣王)",
    "(世宗)*(献武帝)*": "(世宗)|(献武帝)",
    "(太祖)*(武昭王)*": "(太祖)|(武昭王)",
    "(世祖)*(武烈帝)*": "(世祖)|(武烈帝)",
    "(太祖)*(文成帝)*": "(太祖)|(文成帝)",
    "(中宗)*(宣帝)*": "(中宗)|(宣帝)",
    "(世宗)*(明帝)*": "(世宗)|(明帝)",
    "(惠宗)*(靖帝)*": "(惠宗)|(靖帝)",
}
PATTERN_FIXES = {
    (906, "era"): ("天授([礼理]法延祚))*", "天授([礼理]法延祚)*"),
    # 周赧王: 郝 is a misprint of 赧.
    (230, "emperor"): ("[隐郝然]王", "[隐赧然]王"),
    # 寿昌 is the era of 辽道宗, not its emperor.
    (953, "emperor"): ("寿昌", "道宗"),
    # The standard spellings are 唐文宗大和 and 辽道宗大康, 大安; the 太
    # forms are common in genealogies and stay. Only these rows take 大:
    # 太和, 太康 and 太安 of other dynasties are written with 太, and a bare
    # 大康 or 大安 must not be read as 西晋's.
    (170, "era"): ("太和", "[太大]和"),
    (951, "era"): ("太康", "[太大]康"),
    (952, "era"): ("太安", "[太大]安"),
    # 泰始, 咸宁, 太康 and 太熙 are the eras of 晋武帝, not of 元帝 (东晋).
    (652, "emperor"): ("元帝", "武帝"),
    (653, "emperor"): ("元帝", "武帝"),
    (654, "emperor"): ("元帝", "武帝"),
    (655, "emperor"): ("元帝", "武帝"),
    # 永光 and 景和 (465) are the eras of 宋前废帝; 孝武帝 died in 464.
    (800, "emperor"): ("孝武帝", "前*废帝"),
    (801, "emperor"): ("孝武帝", "前*废帝"),
}
# row: ((listed first, last), (first, last) built instead).
YEAR_FIXES = {
    # Many genealogies count 洪武三十三 to 三十五年 (1400-1402): 建文's years
    # were renamed into 洪武 after 1402.
    73: ((1368, 1399), (1368, 1402)),
    # 弘光元年 is 1645; 1644 is the last year of 崇祯.
    90: ((1644, 1645), (1645, 1645)),
    # 凤历 (郢王朱友珪) was used in 913 only.
    189: ((913, 915), (913, 913)),
    # 后汉 kept counting 后晋's 天福: 天福十二年 is 947.
    199: ((947, 948), (936, 948)),
    # 后燕 永康 ran to its third year, 398.
    736: ((396, 397), (396, 398)),
    # 普泰 ran into 532 (普泰二年) before 太昌.
    872: ((531, 531), (531, 532)),
}
# The rulers of 周 and the states of 春秋 and 战国, as the chronological
# tables of 史记 (十二诸侯年表, 六国年表) count them: a ruler's 元年 is the
# year after his predecessor died, and a ruler who came and went within
# that year of death (周悼王, 楚王比) is dated by it. The listing gives the
# year of accession instead for these rows; a row ends where the next
# ruler's first year begins.
REIGN_FIXES = {
    # 周: 悼王 came and went in 520 BC, the year 景王 died; 元王元年 is 475 BC.
    217: (-544, -520), 218: (-520, -519), 219: (-519, -475), 220: (-475, -468),
    # 楚
    234: (-799, -790), 235: (-790, -763), 236: (-763, -757),
    240: (-676, -671), 241: (-671, -625),
    246: (-544, -540), 247: (-540, -529),
    249: (-528, -515), 250: (-515, -488), 251: (-488, -431),
    254: (-401, -380), 255: (-380, -369),
    262: (-228, -227), 263: (-227, -223),
    # 郑: 武公元年 is 770 BC; 昭公 came back in 697 BC and counted from 696 BC;
    # 厉公 came back in 680 BC and counted from 679 BC.
    275: (-806, -770), 276: (-770, -743), 277: (-743, -700), 278: (-700, -696),
    279: (-696, -694), 280: (-694, -693), 281: (-693, -679), 282: (-679, -672),
    283: (-672, -627),
    293: (-500, -462), 294: (-462, -454), 295: (-454, -423),
    # 晋
    315: (-780, -745), 316: (-745, -738), 317: (-738, -723), 318: (-723, -717),
    322: (-679, -676), 323: (-676, -650),
    328: (-620, -606), 329: (-606, -599),
    330: (-599, -580), 331: (-580, -572), 332: (-572, -557),
    334: (-531, -525), 335: (-525, -511),
    # 燕
    372: (-492, -454), 373: (-454, -438),
    377: (-361, -332), 378: (-332, -320), 379: (-320, -311), 380: (-311, -278),
    383: (-257, -254), 384: (-254, -221),
    # 姜齐
    389: (-730, -697), 390: (-697, -685),
    404: (-488, -484), 405: (-484, -480),
    # 鲁: 昭公元年 is 541 BC.
    431: (-572, -541), 432: (-541, -509),
    # 宋
    457: (-610, -588), 458: (-588, -575),
    # 陈: 陈佗 seized the state when 桓公 died (707 BC) and was killed in
    # 706 BC, the year 厉公 counted from.
    468: (-831, -795), 469: (-795, -780), 470: (-780, -777), 471: (-777, -754),
    473: (-744, -706), 474: (-706, -706), 475: (-706, -699),
    # 赵
    487: (-408, -399), 488: (-399, -386),
    496: (-235, -227), 497: (-227, -222),
    # 秦: 孝文王 died in his first year, 250 BC; 庄襄王元年 is 249 BC.
    498: (-821, -777), 527: (-250, -249), 528: (-249, -246),
}
# Rulers of one name in one state (燕文公 of 春秋 and of 战国): a bare name
# reaches the earlier row, and a year past his reign goes on to the later
# one, as a link takes an era name on to its later namesake. Each link goes
# to the next row of the name, so 齐废公 runs through all four of them. The
# later rulers of 燕桓公, 齐庄公, 齐桓公 and 宋桓公 reigned no longer than the
# earlier ones, so no year of theirs is past the earlier reign and they need
# no link.
LINK_FIXES = {
    278: 282,  # 郑厉公, his second reign
    365: 377,  # 燕文公
    371: 375,  # 燕简公
    391: 393, 393: 396, 396: 410,  # 齐废公: 无知, 无亏, 舍, 田剡
    428: 442,  # 鲁文公
    456: 462,  # 宋昭公
    513: 520,  # 秦惠公
}
for _row in (734, 735, 736, 740, 741, 756, 757, 758, 759, 760, 762, 763, 764, 767,
             773, 774, 775, 776, 778, 779, 781, 782, 785, 786, 787, 788, 792,
             827, 828, 829):
    PATTERN_FIXES[(_row, "emperor")] = None  # filled from _EITHER_OR below


def fail(message):
    sys.exit("gen_era_table: " + message)


# --- RegExp syntax check: the compile rules of foundation/RegExp --------------

META = set("^$.[()|?+*\\")


class PatternError(Exception):
    pass


def check_pattern(p):
    """Raises PatternError when RegExp would refuse to compile p."""
    pos = 0

    def atom():
        # returns (simple, nullable)
        nonlocal pos
        c = p[pos]
        if c == "(":
            pos += 1
            nullable = expression()
            if pos >= len(p) or p[pos] != ")":
                raise PatternError("unmatched (")
            pos += 1
            return False, nullable
        if c == "[":
            pos += 1
            if pos < len(p) and p[pos] == "^":
                pos += 1
            if pos < len(p) and p[pos] in "]-":
                pos += 1
            while pos < len(p) and p[pos] != "]":
                pos += 1
            if pos >= len(p):
                raise PatternError("class without ]")
            pos += 1
            return True, False
        if c in "^$":
            pos += 1
            return False, True
        if c == ".":
            pos += 1
            return True, False
        if c == "\\":
            if pos + 1 >= len(p):
                raise PatternError("trailing backslash")
            pos += 2
            return True, False
        if c in ")|":
            raise PatternError("unexpected " + c)
        if c in "?+*":
            raise PatternError("quantifier without an atom")
        start = pos
        while pos < len(p) and p[pos] not in META:
            pos += 1
        if pos - start > 1 and pos < len(p) and p[pos] in "?+*":
            pos -= 1  # the quantifier takes the last unit only
        return pos - start == 1, False

    def piece():
        nonlocal pos
        simple, nullable = atom()
        if pos < len(p) and p[pos] in "?+*":
            q = p[pos]
            pos += 1
            if q in "*+" and nullable:
                raise PatternError("* or + on an atom that can match nothing")
            if pos < len(p) and p[pos] in "?+*":
                raise PatternError("quantifier after a quantifier")
            return nullable or q in "?*"
        return nullable

    def branch():
        nullable = True
        while pos < len(p) and p[pos] not in "|)":
            nullable = piece() and nullable
        return nullable

    def expression():
        nonlocal pos
        nullable = branch()
        while pos < len(p) and p[pos] == "|":
            pos += 1
            nullable = branch() or nullable
        return nullable

    if not p:
        raise PatternError("empty pattern")
    expression()
    if pos != len(p):
        raise PatternError("unmatched )")


def row_pattern(dynasty, emperor, era):
    """The pattern the era calendar compiles for a row."""
    p = "^(" + dynasty + ")*"
    if emperor is not None:
        p += "(" + emperor + ")*"
    if era is not None:
        p += "(" + era + ")*"
    return p[:-1]


# --- reading the listing -------------------------------------------------------

DYNASTY_LINE = re.compile(r"^Dynasty pattern (\S+), rows (\d+) to (\d+):$")
RUN_LINE = re.compile(r"^- (\S+) \(rows? (\d+)(?: to (\d+))?\): (.*)$")
ENTRY = re.compile(r"^(\S+) (-?\d+)\.\.(-?\d+)(?: → (\d+))?$")


def read_listing(path):
    rows = {}
    dynasty = None
    started = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            m = DYNASTY_LINE.match(line)
            if m:
                started = True
                dynasty = (m.group(1), int(m.group(2)), int(m.group(3)))
                continue
            if not started:
                continue
            if line.startswith("#"):
                break
            m = RUN_LINE.match(line)
            if not m:
                if line.startswith("- "):
                    fail("cannot read: " + line)
                continue
            emperor = None if m.group(1) == "(none)" else m.group(1)
            first_row = int(m.group(2))
            last_row = int(m.group(3)) if m.group(3) else first_row
            entries = m.group(4).split("; ")
            if len(entries) != last_row - first_row + 1:
                fail("row count does not match: " + line)
            for index, entry in zip(range(first_row, last_row + 1), entries):
                e = ENTRY.match(entry)
                if not e:
                    fail("cannot read entry: " + entry)
                if not dynasty[1] <= index <= dynasty[2]:
                    fail("row %d outside its dynasty block" % index)
                if index in rows:
                    fail("row %d listed twice" % index)
                era = None if e.group(1) == "(none)" else e.group(1)
                link = int(e.group(4)) if e.group(4) else -1
                rows[index] = (dynasty[0], emperor, era, int(e.group(2)), int(e.group(3)), link)
    return rows


def apply_fixes(rows):
    for (index, field), fix in PATTERN_FIXES.items():
        dynasty, emperor, era, first, last, link = rows[index]
        old = emperor if field == "emperor" else era
        if fix is None:
            if old not in _EITHER_OR:
                fail("row %d: emperor pattern %s is not one this script rewrites" % (index, old))
            fix = (old, _EITHER_OR[old])
        if old != fix[0]:
            fail("row %d: expected %s pattern %s, found %s" % (index, field, fix[0], old))
        if field == "emperor":
            emperor = fix[1]
        else:
            era = fix[1]
        rows[index] = (dynasty, emperor, era, first, last, link)
    for index, (listed, fixed) in YEAR_FIXES.items():
        dynasty, emperor, era, first, last, link = rows[index]
        if (first, last) != listed:
            fail("row %d: expected years %d..%d, found %d..%d" % (index, listed[0], listed[1], first, last))
        rows[index] = (dynasty, emperor, era, fixed[0], fixed[1], link)
    for index, fixed in REIGN_FIXES.items():
        dynasty, emperor, era, first, last, link = rows[index]
        if era is not None or abs(first - fixed[0]) > 1 or abs(last - fixed[1]) > 1:
            fail("row %d: %d..%d is not a reign a year off %d..%d" % (index, first, last, fixed[0], fixed[1]))
        rows[index] = (dynasty, emperor, era, fixed[0], fixed[1], link)
    for index, target in LINK_FIXES.items():
        dynasty, emperor, era, first, last, link = rows[index]
        if link != -1 or era is not None or rows[target][2] is not None or target <= index:
            fail("row %d: cannot link the reign to row %d" % (index, target))
        rows[index] = (dynasty, emperor, era, first, last, target)
    # Each mended reign ends where the next ruler of its state begins.
    for index in REIGN_FIXES:
        following = rows.get(index + 1)
        if following and following[0] == rows[index][0] and index + 1 in REIGN_FIXES:
            if rows[index][4] != following[3]:
                fail("row %d ends at %d, row %d begins at %d" % (index, rows[index][4], index + 1, following[3]))


def c_text(pattern):
    return "nullptr" if pattern is None else 'L"' + pattern + '"'


def main():
    if len(sys.argv) != 2:
        fail("usage: gen_era_table.py ERA_LISTING.md")
    rows = read_listing(sys.argv[1])
    rows.update(FIXED_ROWS)
    missing = [i for i in range(ROW_COUNT) if i not in rows]
    if missing or len(rows) != ROW_COUNT:
        fail("rows missing: %s" % missing[:10])
    apply_fixes(rows)
    for index in range(ROW_COUNT):
        dynasty, emperor, era, first, last, link = rows[index]
        if index < 987:
            try:
                check_pattern(row_pattern(dynasty, emperor, era))
            except PatternError as error:
                fail("row %d does not compile (%s): %s" % (index, error,
                     row_pattern(dynasty, emperor, era)))
        if link != -1 and not 0 <= link < ROW_COUNT:
            fail("row %d links outside the table" % index)

    out = sys.stdout
    out.write("// Generated by tools/gen_era_table.py from the era listing; do not edit by hand.\n")
    out.write("// To change a row, change the listing (or the script's PATTERN_FIXES) and run\n")
    out.write("//     python3 genealogy/text/tools/gen_era_table.py ERA_LISTING.md > genealogy/text/EraTable.cpp\n")
    out.write("// The build never runs the script; this file is the table.\n\n")
    out.write('#include "genealogy/text/EraTable.h"\n\n')
    out.write("// dynasty, emperor, era, first year, last year, link, grace years\n")
    out.write("const EraRow EraTable[EraTableSize] = {\n")
    previous_dynasty = None
    for index in range(ROW_COUNT):
        dynasty, emperor, era, first, last, link = rows[index]
        if dynasty != previous_dynasty:
            out.write("    // %s\n" % (dynasty or "民国 and the PRC: reached by their own paths"))
            previous_dynasty = dynasty
        grace = GRACE.get(index, GRACE_DEFAULT)
        out.write("    {%s, %s, %s, %d, %d, %d, %d},  // %d\n" % (
            c_text(dynasty), c_text(emperor), c_text(era), first, last, link, grace, index))
    out.write("};\n")


if __name__ == "__main__":
    main()
