// Theme-data handles: typed queries with defaults and their cache, theme text,
// and the size of a part's image frame.

#include <gtest/gtest.h>
#include <windows.h>
#include <vssym32.h>

#include <string>
#include <vector>

#include "foundation/String.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/theme/ThemeTestSupport.h"
#include "support/TestSupport.h"

using testsupport::Utf8;
using themetest::FolderImage;
using themetest::TextTheme;

namespace {

// These settings serve the tests of opening, of the getters, of mistyped queries and of the cache.
// TextColor stands only in [Globals], so a BUTTON query for it has to fall back. BorderSize,
// AutoSize, FillColor, SizingType, SizingMargins and MinSize are absent, and the default checks
// rely on that: adding one of them here makes those checks fail.
const wchar_t kValues[] =
    L"[Globals]\r\nTextColor = 9 9 9\r\n"
    L"[Button]\r\nImageFile = Blue\\Button.png\r\nImageCount = 4\r\nTransparent = True\r\n"
    L"ContentMargins = 1, 2, 3, 4\r\nBgType = BorderFill\r\nOffset = 5, 6\r\nBorderColor = 1 2 3\r\n";

TEST(SkinThemeData, OpenThemeDataGivesOneHandlePerClassName) {
    TextTheme theme(kValues);
    SkinThemeData* button = theme.schema->OpenThemeData(L"button");
    ASSERT_NE(button, nullptr);
    // The name is matched without regard to case, so the three spellings give the same pointer.
    // The handle keeps the upper-case form as its classList.
    EXPECT_EQ(theme.schema->OpenThemeData(L"Button"), button);
    EXPECT_EQ(theme.schema->OpenThemeData(L"BUTTON"), button);
    EXPECT_EQ(button->classList, String(L"BUTTON"));
    EXPECT_EQ(button->classId, 7);
    EXPECT_EQ(button->schema, theme.schema);
    // ListBox has no section in kValues and still gets a handle: the class name decides, not
    // whether the theme says anything about it.
    SkinThemeData* listBox = theme.schema->OpenThemeData(L"ListBox");
    ASSERT_NE(listBox, nullptr);
    EXPECT_EQ(listBox->classId, 4);
    // A semicolon list and an empty name both give null.
    EXPECT_EQ(theme.schema->OpenThemeData(L"BUTTON;WINDOW"), nullptr);
    EXPECT_EQ(theme.schema->OpenThemeData(L""), nullptr);
    // One handle for the three spellings of Button and one for ListBox. The two refused names
    // leave no entry behind.
    EXPECT_EQ(theme.schema->themeData.GetCount(), 2);
}

TEST(SkinThemeData, GettersGiveTheValueOrTheDefault) {
    TextTheme theme(kValues);
    SkinThemeData& d = *theme.schema->OpenThemeData(L"BUTTON");
    String text;
    // The file is set for the whole class, yet the query names a part and a state, so the answer
    // comes from a fallback. The text comes back in upper case, unlike the way the section spells
    // it.
    d.GetString(BP_PUSHBUTTON, PBS_HOT, TMT_IMAGEFILE, L"none", text);
    EXPECT_EQ(text, String(L"BLUE\\BUTTON.PNG"));
    d.GetString(0, 0, TMT_IMAGEFILE1, L"none", text);
    EXPECT_EQ(text, String(L"none"));
    EXPECT_EQ(d.GetInt(0, 0, TMT_IMAGECOUNT, -1), 4);
    EXPECT_EQ(d.GetInt(0, 0, TMT_BORDERSIZE, -1), -1);
    EXPECT_EQ(d.GetBool(0, 0, TMT_TRANSPARENT, 0), 1);
    // The default is handed back as it is, not turned into 0 or 1, so 7 stays 7.
    EXPECT_EQ(d.GetBool(0, 0, TMT_AUTOSIZE, 7), 7);
    EXPECT_EQ(d.GetColor(0, 0, TMT_BORDERCOLOR, 0), RGB(1, 2, 3));
    EXPECT_EQ(d.GetColor(0, 0, TMT_FILLCOLOR, 0xABCDEF), 0xABCDEFu);
    EXPECT_EQ(d.GetEnum(0, 0, TMT_BGTYPE, 0), BT_BORDERFILL);
    EXPECT_EQ(d.GetEnum(0, 0, TMT_SIZINGTYPE, 2), 2);
    RECT rect;
    // The theme text lists margins as left, right, top, bottom, so "1, 2, 3, 4" puts 2 into right
    // and 3 into top.
    d.GetRect(0, 0, TMT_CONTENTMARGINS, 9, 9, 9, 9, rect);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.right, 2);
    EXPECT_EQ(rect.top, 3);
    EXPECT_EQ(rect.bottom, 4);
    // The defaults are passed in RECT order instead: left, top, right, bottom. Here 11 lands in
    // top, while the second number of a theme value lands in right.
    d.GetRect(0, 0, TMT_SIZINGMARGINS, 10, 11, 12, 13, rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 11);
    EXPECT_EQ(rect.right, 12);
    EXPECT_EQ(rect.bottom, 13);
    POINT point;
    d.GetPosition(0, 0, TMT_OFFSET, 0, 0, point);
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 6);
    d.GetPosition(0, 0, TMT_MINSIZE, 7, 8, point);
    EXPECT_EQ(point.x, 7);
    EXPECT_EQ(point.y, 8);
}

TEST(SkinThemeData, AValueOfAnotherTypeGivesTheDefaultEveryTime) {
    TextTheme theme(kValues);
    SkinThemeData& d = *theme.schema->OpenThemeData(L"BUTTON");
    // BorderColor is present but is a colour, so an int query gets its default.
    EXPECT_EQ(d.GetInt(0, 0, TMT_BORDERCOLOR, -5), -5);
    EXPECT_EQ(d.propertyCache.GetCount(), 0) << "nothing cached for a mistyped query";
    // A second, different default shows that the first answer was not stored: a remembered -5
    // would come back here.
    EXPECT_EQ(d.GetInt(0, 0, TMT_BORDERCOLOR, -6), -6);
    EXPECT_EQ(d.GetColor(0, 0, TMT_BORDERCOLOR, 0), RGB(1, 2, 3));
}

// A cache hit handed the cached value out without looking at its type: after
// GetInt, GetString of the same id read the number 4 as a text pointer.
TEST(SkinThemeData, ACachedValueAnswersOnlyItsOwnType) {
    TextTheme theme(kValues);
    SkinThemeData& d = *theme.schema->OpenThemeData(L"BUTTON");
    // This query puts the int value 4 into the cache. The ones that follow ask for the same id as
    // other types, so they meet that entry first.
    EXPECT_EQ(d.GetInt(0, 0, TMT_IMAGECOUNT, 0), 4);
    String text;
    d.GetString(0, 0, TMT_IMAGECOUNT, L"default", text);
    EXPECT_EQ(text, String(L"default"));
    EXPECT_EQ(d.GetProperty(ThemeValueString, 0, 0, TMT_IMAGECOUNT), nullptr);
    EXPECT_EQ(d.GetColor(0, 0, TMT_IMAGECOUNT, 77), 77u);
    // The mistyped queries in between neither removed the entry nor replaced it.
    EXPECT_EQ(d.GetInt(0, 0, TMT_IMAGECOUNT, 0), 4);
}

TEST(SkinThemeData, AnswersAreCachedUnderTheHandlesOwnKey) {
    TextTheme theme(kValues);
    SkinThemeData& d = *theme.schema->OpenThemeData(L"BUTTON");
    // Only [Globals] has TextColor: found by the last fallback, kept here.
    EXPECT_EQ(d.GetColor(BP_CHECKBOX, CBS_CHECKEDHOT, TMT_TEXTCOLOR, 0), RGB(9, 9, 9));
    const ThemeValue* cached = nullptr;
    // The cache key packs the state from bit 20, the part from bit 14 and the property id below
    // that. State 6, part 3 and property 3803 give 6291456 + 49152 + 3803 = 6344411. The class is
    // not in the key, because each handle has a cache of its own.
    const uint32_t key = uint32_t(CBS_CHECKEDHOT) << 20 | uint32_t(BP_CHECKBOX) << 14 | TMT_TEXTCOLOR;
    ASSERT_TRUE(d.propertyCache.Lookup(key, cached));
    // The cache holds the schema's own value pointer, not a copy. It is filed under the part and
    // state that were asked for, although the value was found under class 1 with part 0 and state
    // 0.
    EXPECT_EQ(cached, theme.schema->FindProperty(1, 0, 0, TMT_TEXTCOLOR));

    // A miss is remembered too: a value that appears later is not seen.
    EXPECT_EQ(d.GetInt(0, 0, TMT_BORDERSIZE, -1), -1);
    // With part 0 and state 0 the key is just the property id. Lookup succeeds with a null value,
    // which is how a remembered miss differs from a key never asked for.
    ASSERT_TRUE(d.propertyCache.Lookup(TMT_BORDERSIZE, cached));
    EXPECT_EQ(cached, nullptr);
    ThemeValue* late = SkinSchema::ParseValue(L"BORDERSIZE", ThemeValueInt, L"3");
    late->property = TMT_BORDERSIZE;
    // The value goes straight into the schema's map under class 7, the id of BUTTON, so the handle
    // is not told of it. The next query meets the remembered null and returns the default again.
    theme.schema->properties[SkinSchema::MakeKey(7, 0, 0, TMT_BORDERSIZE)] = late;
    EXPECT_EQ(d.GetInt(0, 0, TMT_BORDERSIZE, -1), -1);
}

TEST(SkinThemeData, FieldsOutOfRangeFindNothingAndCacheNothing) {
    TextTheme theme(L"[Button]\r\nImageCount = 4\r\n[Button(Hot)]\r\nImageCount = 5\r\n");
    SkinThemeData& d = *theme.schema->OpenThemeData(L"BUTTON");
    struct Case {
        // Part and state must lie in 0 to 63 and the property in 1 to 16383 to fit their key
        // fields. Unchecked, part 64 shifted by 14 would be the same bit as state 1, and an id
        // raised by 1 << 14 would read as part 1 with the plain id, which falls back to the 4 of
        // [Button].
        int part, state, property;
    } cases[] = {{64, 0, TMT_IMAGECOUNT}, {-1, 0, TMT_IMAGECOUNT}, {0, 64, TMT_IMAGECOUNT},
                 {0, -2, TMT_IMAGECOUNT}, {0, 0, TMT_IMAGECOUNT + (1 << 14)}, {0, 0, -1}, {0, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(d.GetInt(c.part, c.state, c.property, -1), -1) << c.part << " " << c.state << " " << c.property;
    // These queries are refused before the cache is touched, whereas an ordinary miss does leave
    // an entry.
    EXPECT_EQ(d.propertyCache.GetCount(), 0);
}

// Drawing text into a white 32-bit DIB; the colours found tell what was drawn.
class TextCanvas {
public:
    TextCanvas() {
        BITMAPINFO info = {};
        // The negative height makes the DIB top-down, so row 0 is the top one. At 32 bits a row
        // has no padding, which lets Count index with y * kWidth + x.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB};
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        // Without antialiasing, glyph pixels have exactly the text colour. Smoothed edges would be
        // blends that Count does not match.
        font_ = CreateFontW(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0,
                            L"WenQuanYi Micro Hei");
        oldFont_ = SelectObject(dc_, font_);
        // White is neither the text nor the shadow colour of the tests, so untouched pixels are
        // not counted.
        for (int i = 0; i < kWidth * kHeight; ++i) pixels_[i] = 0xFFFFFF;
    }
    ~TextCanvas() {
        // The old objects go back first, since GDI does not delete a font or bitmap properly while
        // a DC still holds it.
        SelectObject(dc_, oldFont_);
        SelectObject(dc_, old_);
        DeleteObject(font_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Pixels of the colour, and the leftmost column holding one.
    int Count(COLORREF color, int* left = nullptr) const {
        // GDI may batch its drawing, so it is flushed before the pixels are read straight from
        // memory.
        GdiFlush();
        // A COLORREF keeps red in its low byte and a DIB pixel keeps blue there, so the two are
        // swapped. RGB(255, 0, 0) is 0x0000FF and is searched for as 0xFF0000.
        const DWORD bgr = GetBValue(color) | GetGValue(color) << 8 | GetRValue(color) << 16;
        int count = 0, first = kWidth;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((pixels_[y * kWidth + x] & 0xFFFFFF) == bgr) {
                    ++count;
                    first = std::min(first, x);
                }
        // When no pixel matches, left becomes kWidth, 200, which is past every maxLeft in the
        // cases below.
        if (left) *left = first;
        return count;
    }
    static const int kWidth = 200, kHeight = 40;

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    HFONT font_;
    HGDIOBJ oldFont_;
    DWORD* pixels_ = nullptr;
};

TEST(SkinThemeData, DrawTextUsesTheColourMarginsAlignmentAndShadow) {
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    const RECT area = {0, 0, TextCanvas::kWidth, TextCanvas::kHeight};
    const String text(L"宗谱");
    struct Case {
        const wchar_t* ini;
        bool shadow;
        // The leftmost red column must fall in this range. It is a range because a glyph's own
        // side bearing moves the first pixel. A caption margin of 120 expects 120 to 130, and the
        // Right case expects the same 0 to 10 as a case without alignment.
        int minLeft, maxLeft;
    } cases[] = {
        {L"[Button]\r\nTextColor = 255 0 0\r\n", false, 0, 10},
        {L"[Button]\r\nTextColor = 255 0 0\r\nTextShadowType = Single\r\nTextShadowOffset = 0, 0\r\n"
         L"TextShadowColor = 0 0 255\r\n", false, 0, 10},
        {L"[Button]\r\nTextColor = 255 0 0\r\nTextShadowType = Single\r\nTextShadowOffset = 2, 2\r\n"
         L"TextShadowColor = 0 0 255\r\n", true, 0, 10},
        {L"[Button]\r\nTextColor = 255 0 0\r\nTextShadowType = Continuous\r\nTextShadowOffset = 2, 2\r\n"
         L"TextShadowColor = 0 0 255\r\n", false, 0, 10},
        {L"[Button]\r\nTextColor = 255 0 0\r\nCaptionMargins = 120, 0, 0, 0\r\n", false, 120, 130},
        {L"[Button]\r\nTextColor = 255 0 0\r\nContentAlignment = Center\r\n", false, 60, 90},
        {L"[Button]\r\nTextColor = 255 0 0\r\nContentAlignment = Right\r\n", false, 0, 10},
    };
    for (const auto& c : cases) {
        TextTheme theme(c.ini);
        SkinThemeData& d = *theme.schema->OpenThemeData(L"BUTTON");
        // A new canvas for each case keeps the pixels of the previous one out of the counts.
        TextCanvas canvas;
        EXPECT_EQ(d.DrawText(canvas.dc(), BP_PUSHBUTTON, PBS_NORMAL, text, DT_SINGLELINE | DT_VCENTER, area), 1);
        int left = 0;
        EXPECT_GT(canvas.Count(red, &left), 20) << Utf8(c.ini);
        EXPECT_GE(left, c.minLeft) << Utf8(c.ini);
        EXPECT_LE(left, c.maxLeft) << Utf8(c.ini);
        // Blue appears just for a Single shadow with an offset other than zero. The 0, 0 offset
        // and the Continuous type draw none.
        EXPECT_EQ(canvas.Count(blue) > 0, c.shadow) << Utf8(c.ini);
        EXPECT_EQ(GetBkMode(canvas.dc()), TRANSPARENT);
    }
}

TEST(SkinThemeData, DrawTextWithoutAThemeColourKeepsTheDcs) {
    TextTheme theme(L"[Button]\r\nImageCount = 1\r\n");
    SkinThemeData& d = *theme.schema->OpenThemeData(L"BUTTON");
    TextCanvas canvas;
    // The colour is put on the DC before drawing. With no TextColor in the theme, the text has to
    // come out in it.
    SetTextColor(canvas.dc(), RGB(0, 128, 0));
    const RECT area = {0, 0, TextCanvas::kWidth, TextCanvas::kHeight};
    d.DrawText(canvas.dc(), 0, 0, String(L"宗谱"), DT_SINGLELINE, area);
    EXPECT_GT(canvas.Count(RGB(0, 128, 0)), 20);
}

TEST(SkinThemeData, GetPartSizeOfTheImageFrames) {
    const std::vector<FolderImage> images = {{L"Strip.bmp", 100, 20, RGB(10, 20, 30)},
                                             {L"Small.bmp", 40, 10, RGB(10, 20, 30)}};
    // The strip is 100x20, so five frames measure 20x20 side by side and 100x4 stacked. Uniform
    // sizing fits 20x20 into this 50x10 rectangle by the smaller ratio, 10 / 20, and gives 10x10.
    const RECT rect = {0, 0, 50, 10};
    // No image size is negative, so finding this pair again proves that the call wrote nothing.
    const SIZE untouched = {-7, -7};
    struct Case {
        const char* what;
        const wchar_t* section;
        const RECT* rect;
        // In these cases 1 asks for the frame's own size, 2 for the size drawn into the rectangle,
        // and 0 leaves the output alone yet still returns 1.
        int kind;
        int result;
        SIZE size;
    } cases[] = {
        {"five frames side by side", L"ImageFile = Strip.bmp\r\nImageCount = 5\r\n", nullptr, 1, 1, {20, 20}},
        {"five frames stacked", L"ImageFile = Strip.bmp\r\nImageCount = 5\r\nImageLayout = Vertical\r\n", nullptr, 1,
         1, {100, 4}},
        {"one frame", L"ImageFile = Strip.bmp\r\n", nullptr, 1, 1, {100, 20}},
        {"a count below 1 is 1", L"ImageFile = Strip.bmp\r\nImageCount = 0\r\n", nullptr, 1, 1, {100, 20}},
        {"stretched to the rectangle, uniform",
         L"ImageFile = Strip.bmp\r\nImageCount = 5\r\nUniformSizing = True\r\n", &rect, 2, 1, {10, 10}},
        {"stretched to the rectangle", L"ImageFile = Strip.bmp\r\nImageCount = 5\r\nSizingType = Tile\r\n", &rect, 2,
         1, {50, 10}},
        {"stretched without a rectangle", L"ImageFile = Strip.bmp\r\nImageCount = 5\r\n", nullptr, 2, 1, {0, 0}},
        {"true size", L"ImageFile = Strip.bmp\r\nImageCount = 5\r\nSizingType = TrueSize\r\n", &rect, 2, 1, {20, 20}},
        {"minimum size leaves the pair", L"ImageFile = Strip.bmp\r\n", &rect, 0, 1, untouched},
        {"the image for the size", L"ImageFile = Strip.bmp\r\nImageFile1 = Small.bmp\r\nImageSelectType = Size\r\n",
         nullptr, 1, 1, {40, 10}},
        {"a glyph chooses by the glyph",
         L"ImageFile = Strip.bmp\r\nImageFile1 = Small.bmp\r\nImageSelectType = Size\r\nGlyphType = ImageGlyph\r\n",
         nullptr, 1, 1, {100, 20}},
        {"no image for the size", L"ImageFile = Strip.bmp\r\nImageSelectType = Size\r\n", nullptr, 1, 1, {100, 20}},
        {"border fill", L"ImageFile = Strip.bmp\r\nBgType = BorderFill\r\n", nullptr, 1, 0, untouched},
        {"no background", L"ImageFile = Strip.bmp\r\nBgType = None\r\n", nullptr, 1, 0, untouched},
        {"no image", L"ImageCount = 2\r\n", nullptr, 1, 0, untouched},
        {"a missing image file", L"ImageFile = Missing.bmp\r\n", nullptr, 1, 0, untouched},
    };
    for (const auto& c : cases) {
        TextTheme theme(std::wstring(L"[Button.PushButton]\r\n") + c.section, images);
        ASSERT_NE(theme.schema, nullptr) << c.what;
        SkinThemeData& d = *theme.schema->OpenThemeData(L"BUTTON");
        // The size starts from the marker in each case, so a failing call cannot pass on what an
        // earlier one wrote.
        SIZE size = untouched;
        EXPECT_EQ(d.GetPartSize(BP_PUSHBUTTON, PBS_NORMAL, c.rect, c.kind, size), c.result) << c.what;
        EXPECT_EQ(size.cx, c.size.cx) << c.what;
        EXPECT_EQ(size.cy, c.size.cy) << c.what;
    }
}

}  // namespace
