#include <gtest/gtest.h>

#include "foundation/RegExp.h"
#include "genealogy/text/ChineseNumber.h"
#include "genealogy/text/EraCalendar.h"
#include "genealogy/text/EraTable.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

using testsupport::Utf8;

// A pasted run of a dynasty's name, far longer than the program's stack would
// allow one C++ frame per repetition.
std::wstring Repeated(const wchar_t* unit, int times, const wchar_t* tail) {
    std::wstring text;
    for (int i = 0; i < times; ++i) text += unit;
    return text + tail;
}

const std::wstring kWeiRun = Repeated(L"北魏", 10000, L"太平真君五年");
const std::wstring kQingRun = Repeated(L"清", 25000, L"康熙元年");
// The rows of 北宋, 南宋, 春秋宋 and 刘宋 may all begin with 宋.
const std::wstring kSongRun = Repeated(L"宋", 20000, L"建隆三年");
// A pasted note between the year number and its 年, long, and deep.
const std::wstring kLongNote = L"康熙六十一（" + Repeated(L"注", 20000, L"）年");
const std::wstring kDeepNote = L"康熙六十一" + Repeated(L"（", 10000, L"") + Repeated(L"）", 10000, L"年");

struct PhraseCase {
    const wchar_t* phrase;
    int year;
    const wchar_t* eraText;     // checked only for years
    const wchar_t* sexagenary;
    int matchedLength;
    int gregorian;
};

const PhraseCase kPhrases[] = {
    // Era with a year number
    {L"康熙六十一年", 1722, L"康熙六十一年", L"壬寅", 6, 0},
    {L"康熙元年", 1662, L"康熙元年", L"壬寅", 4, 0},
    {L"康熙十年", 1671, L"康熙十年", L"辛亥", 4, 0},
    {L"康熙六十年", 1721, L"康熙六十年", L"辛丑", 5, 0},
    {L"康熙六十二年", 1723, L"康熙六十二年", L"癸卯", 6, 0},  // the grace year
    {L"清圣祖康熙六十一年", 1722, L"清圣祖康熙六十一年", L"壬寅", 9, 0},
    {L"乾隆廿年", 1755, L"乾隆二十年", L"乙亥", 4, 0},
    {L"宣统三年", 1911, L"宣统三年", L"辛亥", 4, 0},
    {L"康熙六十一年（壬寅）生", 1722, L"康熙六十一年", L"壬寅", 6, 0},
    {L"公元康熙元年", 1662, L"康熙元年", L"壬寅", 6, 0},
    // Sexagenary years
    {L"乾隆壬寅年", 1782, L"乾隆四十七年", L"壬寅", 5, 0},
    {L"光绪甲午年", 1894, L"光绪二十年", L"甲午", 5, 0},
    {L"乾隆壬寅", 1782, L"乾隆四十七年", L"壬寅", 4, 0},
    {L"光绪二十年岁次甲午", 1894, L"光绪二十年", L"甲午", 9, 0},
    // 民国
    {L"民国十年", 1921, L"民国十年", L"辛酉", 4, 0},
    {L"民国元年", 1912, L"民国元年", L"壬子", 4, 0},
    {L"民国廿五年", 1936, L"民国二十五年", L"丙子", 5, 0},
    {L"民国丙子年", 1936, L"民国二十五年", L"丙子", 5, 0},
    // Gregorian and PRC forms
    {L"一九八四年", 1984, L"公元一九八四年", L"甲子", 5, 1},
    {L"１９８４年", 1984, L"公元１９８４年", L"甲子", 5, 1},
    {L"公元1949年", 1949, L"公元1949年", L"己丑", 7, 1},
    {L"二○一二年", 2012, L"公元二○一二年", L"壬辰", 5, 1},
    {L"中华人民共和国五〇年", 1950, L"公元一九五〇年", L"庚寅", 10, 1},
    {L"建国一〇年", 2010, L"公元二零一〇年", L"庚寅", 5, 1},
    {L"共和国己丑年", 1949, L"公元一九四九年", L"己丑", 6, 1},
    {L"共和五〇年", 1950, L"公元一九五〇年", L"庚寅", 5, 1},
    // The same era name later in history
    {L"天禧三年", 1019, L"天禧三年", L"己未", 4, 0},
    {L"天禧二十年", 1197, L"天禧二十年", L"丁巳", 5, 0},
    // 共和 of 西周: the earliest era, before -840
    {L"共和十年", -832, L"共和十年", L"己巳", 4, 0},
    {L"共和庚申年", -841, L"共和元年", L"庚申", 5, 0},
    {L"共和元年", -841, L"共和元年", L"庚申", 4, 0},
    // Rulers counted by reign years
    {L"赵武灵王十年", -316, L"赵武灵王十年", L"乙巳", 6, 0},
    {L"郑桓公元年", -806, L"郑桓公元年", L"乙未", 5, 0},  // 公元 here is no Gregorian prefix
    {L"鲁隐公元年", -722, L"鲁隐公元年", L"己未", 5, 0},
    {L"公元元年", -100000, nullptr, nullptr, 0, 0},
    // Eras hidden by earlier rows that read fewer of the written units
    {L"太平真君五年", 444, L"太平真君五年", L"甲申", 6, 0},
    {L"福圣承道二年", 1054, L"福圣承道二年", L"甲午", 6, 0},
    {L"天授礼法延祚五年", 1042, L"天授礼法延祚五年", L"壬午", 8, 0},
    {L"惠帝元康三年", 293, L"惠帝元康三年", L"癸丑", 6, 0},
    {L"天授二年", 691, L"天授二年", L"辛卯", 4, 0},
    {kWeiRun.c_str(), 444, kWeiRun.c_str(), L"甲申", 20006, 0},
    {kQingRun.c_str(), 1662, kQingRun.c_str(), L"壬寅", 25004, 0},
    {kSongRun.c_str(), 962, kSongRun.c_str(), L"壬戌", 20004, 0},
    // Each part may repeat, but only in its own place, and only the parts of one row
    {L"清圣祖圣祖康熙元年", 1662, L"清圣祖圣祖康熙元年", L"壬寅", 9, 0},
    {L"宋康熙元年", -100000, nullptr, nullptr, 0, 0},
    {L"圣祖清康熙元年", -100000, nullptr, nullptr, 0, 0},
    {L"清圣祖元年", -100000, nullptr, nullptr, 0, 0},  // an era row needs its era
    // Rows that gave plainly wrong years
    {L"晋武帝太康元年", 280, L"晋武帝太康元年", L"庚子", 7, 0},
    {L"晋元帝太康元年", -100000, nullptr, nullptr, 0, 0},  // 东晋元帝 had no 太康
    {L"宋前废帝永光元年", 465, L"宋前废帝永光元年", L"乙巳", 8, 0},
    {L"宋废帝景和元年", 465, L"宋废帝景和元年", L"乙巳", 7, 0},
    {L"宋孝武帝景和元年", -100000, nullptr, nullptr, 0, 0},
    {L"后燕永康三年", 398, L"后燕永康三年", L"戊戌", 6, 0},
    {L"后梁凤历二年", -100003, nullptr, nullptr, 0, 0},
    {L"楚若敖元年", -790, L"楚若敖元年", L"辛亥", 5, 0},
    {L"周悼王元年", -520, L"周悼王元年", L"辛巳", 5, 0},
    {L"弘光元年", 1645, L"弘光元年", L"乙酉", 4, 0},
    {L"天福十二年", 947, L"天福十二年", L"丁未", 5, 0},      // 后汉 counted on in 后晋's 天福
    {L"后汉天福十二年", 947, L"后汉天福十二年", L"丁未", 7, 0},
    {L"天福八年", 943, L"天福八年", L"癸卯", 4, 0},
    {L"赧王元年", -314, L"赧王元年", L"丁未", 4, 0},
    {L"周赧王五十九年", -256, L"周赧王五十九年", L"乙巳", 7, 0},
    {L"普泰二年", 532, L"普泰二年", L"壬子", 4, 0},
    {L"鲁昭公元年", -541, L"鲁昭公元年", L"庚申", 5, 0},
    {L"鲁襄公三十一年", -542, L"鲁襄公三十一年", L"己未", 7, 0},
    {L"秦庄襄王元年", -249, L"秦庄襄王元年", L"壬子", 6, 0},
    {L"辽道宗寿昌二年", 1096, L"辽道宗寿昌二年", L"丙子", 7, 0},
    {L"唐大和五年", 831, L"唐大和五年", L"辛亥", 5, 0},
    {L"唐太和五年", 831, L"唐太和五年", L"辛亥", 5, 0},
    {L"辽大康二年", 1076, L"辽大康二年", L"丙辰", 5, 0},
    {L"辽太康二年", 1076, L"辽太康二年", L"丙辰", 5, 0},
    {L"太康二年", 281, L"太康二年", L"辛丑", 4, 0},        // 西晋's is written with 太
    {L"辽大安二年", 1086, L"辽大安二年", L"丙寅", 5, 0},
    {L"洪武三十一年", 1398, L"洪武三十一年", L"戊寅", 6, 0},
    {L"洪武三十三年", 1400, L"洪武三十三年", L"庚辰", 6, 0},  // 建文's years renamed into 洪武
    {L"洪武三十五年", 1402, L"洪武三十五年", L"壬午", 6, 0},
    {L"洪武三十六年", -100003, nullptr, nullptr, 0, 0},
    // Rows whose patterns could not compile before
    {L"燕元二年", 385, L"燕元二年", L"乙酉", 4, 0},
    {L"后燕世祖武成帝燕元二年", 385, L"后燕世祖武成帝燕元二年", L"乙酉", 11, 0},
    {L"西秦高祖更始二年", 410, L"西秦高祖更始二年", L"庚戌", 8, 0},
    // Failures
    {L"康熙六十三年", -100003, nullptr, nullptr, 0, 0},
    {L"康熙壬寅年", -100004, nullptr, nullptr, 0, 0},
    {L"民国三十八年", -100003, nullptr, nullptr, 0, 0},
    {L"一九八四五年", -100000, nullptr, nullptr, 0, 0},
    {L"一九八X年", -100002, nullptr, nullptr, 0, 0},
    {L"康熙年间", -100001, nullptr, nullptr, 0, 0},
    {L"某年", -100001, nullptr, nullptr, 0, 0},
    {L"约康熙十年", -100001, nullptr, nullptr, 0, 0},
    {L"康熙\u3000年", -100001, nullptr, nullptr, 0, 0},
    {L"公元", -100000, nullptr, nullptr, 0, 0},
    {L"", -100000, nullptr, nullptr, 0, 0},
    {L"康熙", -100000, nullptr, nullptr, 0, 0},
    {L"大哈哈三年", -100000, nullptr, nullptr, 0, 0},
    {L"康熙甲年", -100002, nullptr, nullptr, 0, 0},
    {L"康熙年", -100001, nullptr, nullptr, 0, 0},
    {L"建国年", -100001, nullptr, nullptr, 0, 0},      // no year: not year 0
    {L"中华人民共和国年", -100001, nullptr, nullptr, 0, 0},
    // Year numbers written digit by digit, as the editor writes typed digits
    // (0 as ○), and with hundreds: read whole or refused, never cut short
    {L"光绪二○年", 1894, L"光绪二十年", L"甲午", 5, 0},
    {L"光绪二〇年", 1894, L"光绪二十年", L"甲午", 5, 0},
    {L"光绪一〇年", 1884, L"光绪十年", L"甲申", 5, 0},
    {L"乾隆五〇年", 1785, L"乾隆五十年", L"乙巳", 5, 0},
    {L"民国三〇年", 1941, L"民国三十年", L"辛巳", 5, 0},
    {L"乾隆四十有三年", 1778, L"乾隆四十三年", L"戊戌", 7, 0},
    {L"民国一〇〇年", -100003, nullptr, nullptr, 0, 0},
    {L"康熙一百年", -100003, nullptr, nullptr, 0, 0},
    {L"乾隆一百零一年", -100003, nullptr, nullptr, 0, 0},
    {L"康熙二百年", -100003, nullptr, nullptr, 0, 0},
    {L"康熙三十月年", -100002, nullptr, nullptr, 0, 0},
    {L"元光元封四年", -100002, nullptr, nullptr, 0, 0},
    // A note or spaces between the year number and 年 are passed over, the
    // number still read whole
    {L"康熙六十一（壬寅）年", 1722, L"康熙六十一年", L"壬寅", 10, 0},
    {L"康熙六十一(壬寅)年", 1722, L"康熙六十一年", L"壬寅", 10, 0},
    {L"康熙六十一 年", 1722, L"康熙六十一年", L"壬寅", 7, 0},
    {L"康熙六十一\u00A0年", 1722, L"康熙六十一年", L"壬寅", 7, 0},
    {L"康熙六十一 （壬寅） 年生", 1722, L"康熙六十一年", L"壬寅", 12, 0},
    {L"康熙元（壬寅）年", 1662, L"康熙元年", L"壬寅", 8, 0},
    {L"康熙六十一（壬寅(清)）年", 1722, L"康熙六十一年", L"壬寅", 13, 0},
    {L"康熙六十一（壬寅)年", 1722, L"康熙六十一年", L"壬寅", 10, 0},
    {L"康熙六十一（壬寅年）年", 1722, L"康熙六十一年", L"壬寅", 11, 0},
    {L"康熙六十一（壬寅）年（注）生", 1722, L"康熙六十一年", L"壬寅", 10, 0},
    {L"光绪二○（甲午）年", 1894, L"光绪二十年", L"甲午", 9, 0},  // digits as the editor writes them
    {L"民国十（辛酉）年", 1921, L"民国十年", L"辛酉", 8, 0},
    {L"一九八四 年", 1984, L"公元一九八四年", L"甲子", 6, 1},
    {L"1984(甲子)年", 1984, L"公元1984年", L"甲子", 9, 1},
    {kLongNote.c_str(), 1722, L"康熙六十一年", L"壬寅", 20008, 0},
    {kDeepNote.c_str(), 1722, L"康熙六十一年", L"壬寅", 20006, 0},
    // A note elsewhere keeps the reading it had: cut as noise, or its pair
    // taken for the sexagenary when it comes before any number
    {L"康熙（圣祖）六十一年", 1722, L"康熙六十一年", L"壬寅", 10, 0},
    {L"乾隆（壬寅）年", 1782, L"乾隆四十七年", L"壬寅", 5, 0},
    {L"乾隆（壬寅）六十 年", 1782, L"乾隆四十七年", L"壬寅", 5, 0},
    {L"康熙六十一\u3000年", -100001, nullptr, nullptr, 0, 0},  // a character left blank
    {L"康熙六十一（壬寅年", -100002, nullptr, nullptr, 0, 0},   // no note without its close
    {L"康熙六十一）年", -100002, nullptr, nullptr, 0, 0},
    {L"康熙六十（壬寅）一年", -100002, nullptr, nullptr, 0, 0},  // a number is not read across a note
    {L"康熙六十三（癸卯）年", -100003, nullptr, nullptr, 0, 0},
    // A 元 that ends an era's name (开元, 贞元, 至元) is no year number: the
    // note after the name holds the sexagenary, as after any other name, and
    // only a number after the name has its note cut
    {L"开元（癸丑）年", 713, L"开元元年", L"癸丑", 5, 0},
    {L"开元（甲子）年", 724, L"开元十二年", L"甲子", 5, 0},
    {L"开元(癸丑)年", 713, L"开元元年", L"癸丑", 5, 0},
    {L"开元（癸丑)年", 713, L"开元元年", L"癸丑", 5, 0},
    {L"开元 （癸丑） 年", 713, L"开元元年", L"癸丑", 6, 0},
    {L"唐开元（癸丑）年", 713, L"唐开元元年", L"癸丑", 6, 0},
    {L"唐玄宗开元（甲子）年", 724, L"唐玄宗开元十二年", L"甲子", 8, 0},
    {L"贞元（乙丑）年", 785, L"贞元元年", L"乙丑", 5, 0},
    {L"兴元（甲子）年", 784, L"兴元元年", L"甲子", 5, 0},
    {L"宝元（戊寅）年", 1038, L"宝元元年", L"戊寅", 5, 0},
    {L"庆元（乙卯）年", 1195, L"庆元元年", L"乙卯", 5, 0},
    {L"至元（甲子）年", 1264, L"至元元年", L"甲子", 5, 0},
    {L"元至元（甲子）年", 1264, L"元至元元年", L"甲子", 6, 0},
    {L"元惠宗至元（乙亥）年", 1335, L"元惠宗至元元年", L"乙亥", 8, 0},
    {L"建元（辛丑）年", -140, L"建元元年", L"辛丑", 5, 0},
    {L"开元元（癸丑）年", 713, L"开元元年", L"癸丑", 8, 0},
    {L"开元十二（甲子）年", 724, L"开元十二年", L"甲子", 9, 0},
    {L"开元癸丑年", 713, L"开元元年", L"癸丑", 5, 0},
    {L"开元甲子年", 724, L"开元十二年", L"甲子", 5, 0},
    {L"乾隆（丙辰）年", 1736, L"乾隆元年", L"丙辰", 5, 0},
    {L"开元（注）年", -100001, nullptr, nullptr, 0, 0},  // a note without a sexagenary: no year
    // Rulers of one name in one state: the bare name reaches the earlier
    // one, and a year past his reign goes on to the later one
    {L"燕文公六年", -549, L"燕文公六年", L"壬子", 5, 0},
    {L"燕文公二十九年", -333, L"燕文公二十九年", L"戊子", 7, 0},
    {L"燕后文公二十九年", -333, L"燕后文公二十九年", L"戊子", 8, 0},
    {L"燕文公辛巳年", -340, L"燕文公二十二年", L"辛巳", 6, 0},
    {L"燕前文公二十九年", -100003, nullptr, nullptr, 0, 0},
    {L"燕简公十二年", -493, L"燕简公十二年", L"戊申", 6, 0},
    {L"燕简公二十年", -395, L"燕简公二十年", L"丙戌", 6, 0},
    {L"秦惠公十年", -491, L"秦惠公十年", L"庚戌", 5, 0},
    {L"秦惠公十二年", -388, L"秦惠公十二年", L"癸巳", 6, 0},
    {L"秦惠公十五年", -100003, nullptr, nullptr, 0, 0},
    {L"宋昭公九年", -611, L"宋昭公九年", L"庚戌", 5, 0},
    {L"宋昭公二十年", -449, L"宋昭公二十年", L"壬辰", 6, 0},
    {L"鲁文公十八年", -609, L"鲁文公十八年", L"壬子", 6, 0},
    {L"鲁文公二十年", -283, L"鲁文公二十年", L"戊寅", 6, 0},
    {L"郑厉公四年", -697, L"郑厉公四年", L"甲申", 5, 0},
    {L"郑厉公七年", -673, L"郑厉公七年", L"戊申", 5, 0},  // his second reign
    {L"郑厉公九年", -100003, nullptr, nullptr, 0, 0},
    {L"齐废公元年", -685, L"齐废公元年", L"丙申", 5, 0},   // 无知
    {L"齐废公二年", -642, L"齐废公二年", L"己卯", 5, 0},   // 无亏
    {L"齐废公五年", -379, L"齐废公五年", L"壬寅", 5, 0},   // 田剡
    {L"齐废公十年", -374, L"齐废公十年", L"丁未", 5, 0},
    {L"齐废公十一年", -100003, nullptr, nullptr, 0, 0},
    {L"齐中废公五年", -100003, nullptr, nullptr, 0, 0},
    // 十, 廿 and 卅 alone are bound to the era like every other number
    {L"宣统十年", -100003, nullptr, nullptr, 0, 0},
    {L"雍正廿年", -100003, nullptr, nullptr, 0, 0},
    {L"民国卅年", 1941, L"民国三十年", L"辛巳", 4, 0},
    {L"宣统卅年", -100003, nullptr, nullptr, 0, 0},
};

void CheckPhrases() {
    for (const PhraseCase& c : kPhrases) {
        DatePhrase out{};
        out.matchedLength = -7;
        int year = EraCalendar::ParseDatePhrase(c.phrase, &out);
        EXPECT_EQ(c.year, year) << Utf8(c.phrase);
        if (c.year <= -100000 || year != c.year) continue;
        EXPECT_STREQ(c.eraText, out.eraText.c_str()) << Utf8(c.phrase) << " era text " << Utf8(out.eraText);
        EXPECT_STREQ(c.sexagenary, out.sexagenary.c_str()) << Utf8(c.phrase);
        EXPECT_EQ(c.matchedLength, out.matchedLength) << Utf8(c.phrase);
        EXPECT_EQ(c.gregorian, out.gregorian) << Utf8(c.phrase);
        // The same phrase without an out record gives the same year.
        EXPECT_EQ(c.year, EraCalendar::ParseDatePhrase(c.phrase, nullptr)) << Utf8(c.phrase);
    }
}

TEST(EraCalendarTest, ParsesDatePhrases) {
    ASSERT_TRUE(testsupport::RunOnProgramStack(CheckPhrases));
    EXPECT_EQ(-100000, EraCalendar::ParseDatePhrase(nullptr, nullptr));
}

TEST(EraCalendarTest, FirstYearsAgreeWithHistory) {
    const struct {
        const wchar_t* phrase;
        int year;
    } kKnown[] = {
        {L"洪武元年", 1368}, {L"康熙元年", 1662}, {L"乾隆元年", 1736},
        {L"光绪元年", 1875}, {L"民国元年", 1912}, {L"贞观元年", 627},
        {L"崇祯十七年", 1644}, {L"建隆元年", 960}, {L"开元元年", 713},
    };
    for (const auto& k : kKnown) {
        EXPECT_EQ(k.year, EraCalendar::ParseDatePhrase(k.phrase, nullptr)) << Utf8(k.phrase);
    }
}

// Traditional forms go through LCMapStringW's simplified-Chinese mapping.
TEST(EraCalendarTest, AcceptsTraditionalForms) {
    DatePhrase out{};
    int year = EraCalendar::ParseDatePhrase(L"民國十年", &out);
    if (testsupport::IsWine()) {
        GTEST_SKIP() << "Wine's LCMapStringW with LCMAP_SIMPLIFIED_CHINESE succeeds but returns the text "
                        "unchanged (民國 stays 民國); the mapping is checked on Windows";
    }
    EXPECT_EQ(1921, year);
    EXPECT_STREQ(L"民国十年", out.eraText.c_str());
    EXPECT_STREQ(L"辛酉", out.sexagenary.c_str());
    EXPECT_EQ(4, out.matchedLength);
    // An era name ending in 元, written in its traditional form, before a note.
    EXPECT_EQ(785, EraCalendar::ParseDatePhrase(L"貞元（乙丑）年", nullptr));
    EXPECT_EQ(1038, EraCalendar::ParseDatePhrase(L"寶元（戊寅）年", nullptr));
}

TEST(EraCalendarTest, SplitsEraTextAndSexagenary) {
    const struct {
        const wchar_t* phrase;
        int result;
        const wchar_t* eraText;
        const wchar_t* sexagenary;
    } kSplits[] = {
        {L"康熙六十一年生", 1, L"康熙六十一", L""},
        {L"乾隆壬寅年", 1, L"乾隆", L"壬寅"},
        {L"乾隆壬寅", 0, L"乾隆", L"壬寅"},
        {L"公元一九八四年", 3, L"一九八四", L""},
        {L"农历康熙（清）元年", 6, L"康熙元", L""},
        {L"光绪二十年岁次甲午", 3, L"光绪二十", L"甲午"},
        {L"公元", -100000, L"", L""},
        {L"吉日年", -100001, L"吉日", L""},
        // Noise goes leftmost first, and a cut can make a new word of the
        // units around it.
        {L"公（注）元康熙元年", 6, L"康熙元", L""},
        {L"农公元历康熙元年", 5, L"康熙元", L""},
        {L"岁岁次康熙元年", 3, L"", L""},
        {L"鲁隐公元年", 1, L"鲁隐公元", L""},
        // A note runs from its "（" to the first "）" after it; a "（" with
        // none after it stays.
        {L"（甲（乙）丙）康熙元年", 6, L"丙）康熙元", L""},
        {L"（康熙元年", 1, L"（康熙元", L""},
        {L"康熙（甲）（乙）元年", 7, L"康熙元", L""},
        // Between a year number and its 年, a note and spaces go whole.
        {L"康熙六十一（壬寅）年", 5, L"康熙六十一", L""},
        {L"康熙六十一 (壬寅) 年生", 7, L"康熙六十一", L""},
    };
    for (const auto& s : kSplits) {
        String era, sexagenary;
        EXPECT_EQ(s.result, EraCalendar::SplitDatePhrase(s.phrase, era, sexagenary)) << Utf8(s.phrase);
        EXPECT_STREQ(s.eraText, era.c_str()) << Utf8(s.phrase);
        EXPECT_STREQ(s.sexagenary, sexagenary.c_str()) << Utf8(s.phrase);
    }

    // A pasted run of brackets that nothing closes, then of noise words: each
    // 公元 goes but the last, which is 公 with 元年.
    ASSERT_TRUE(testsupport::RunOnProgramStack([] {
        const std::wstring run = Repeated(L"（", 10000, L"") + Repeated(L"公元", 10000, L"年");
        String era, sexagenary;
        EXPECT_EQ(19999, EraCalendar::SplitDatePhrase(run.c_str(), era, sexagenary));
        EXPECT_EQ(Repeated(L"（", 10000, L"公元"), std::wstring(era.c_str()));
    }));
}

TEST(EraCalendarTest, ParsesYearNumbers) {
    const struct {
        const wchar_t* text;
        const wchar_t* sexagenary;
        int year;
    } kNumbers[] = {
        // base 1661, bound 1724 (康熙)
        {L"元", nullptr, 1662},          {L"元年", nullptr, 1662},      {L"十", nullptr, 1671},
        {L"十一", nullptr, 1672},        {L"二十", nullptr, 1681},      {L"廿一", nullptr, 1682},
        {L"六十二", nullptr, 1723},      {L"六十三", nullptr, -100003}, {L"一二三四五六七八九一二三", nullptr, -100003},
        {L"", L"癸卯", 1663},            {L"", L"壬寅", 1662},          {L"", L"甲丑", -100002},
        {L"", nullptr, -100001},         {L"甲", nullptr, -100002},     {L"年年", nullptr, -100001},
        // Digit by digit, zeros included
        {L"二○", nullptr, 1681},         {L"二〇", nullptr, 1681},      {L"二零", nullptr, 1681},
        {L"二Ｏ", nullptr, 1681},         {L"一○", nullptr, 1671},      {L"六二", nullptr, 1723},
        {L"一〇〇", nullptr, -100003},
        // 有 joins tens and units
        {L"十有五", nullptr, 1676},       {L"二十有五", nullptr, 1686},  {L"十有", nullptr, -100002},
        // What cannot be read whole is no year, whatever it begins with
        {L"三十月", nullptr, -100002},    {L"元元", nullptr, -100002},   {L"六十一二", nullptr, -100002},
        {L"二十○", nullptr, -100002},     {L"十十", nullptr, -100002},   {L"一百五", nullptr, -100002},
        {L"元十", nullptr, -100002},
    };
    for (const auto& n : kNumbers) {
        EXPECT_EQ(n.year, EraCalendar::ParseYearNumber(n.text, 1661, n.sexagenary, 1724)) << Utf8(n.text);
    }
    // Hundreds, in an era long enough to hold them.
    const struct {
        const wchar_t* text;
        int year;
    } kHundreds[] = {
        {L"一百", 100},      {L"百", -100002},     {L"一百零一", 101}, {L"一百〇五", 105}, {L"一百一十", 110},
        {L"一百十五", 115},  {L"一百二十三", 123}, {L"二百", 200},     {L"一〇〇", 100},   {L"一百零", -100002},
        {L"一百零十", -100002},
    };
    for (const auto& h : kHundreds) {
        EXPECT_EQ(h.year, EraCalendar::ParseYearNumber(h.text, 0, nullptr, 1000)) << Utf8(h.text);
    }
    // 卅 alone used to skip the bound check.
    EXPECT_EQ(-100003, EraCalendar::ParseYearNumber(L"卅", 1908, nullptr, 1913));
    EXPECT_EQ(1938, EraCalendar::ParseYearNumber(L"卅", 1908, nullptr, 1939));
}

TEST(EraCalendarTest, NormalizesPrcYears) {
    const struct {
        const wchar_t* text;
        const wchar_t* sexagenary;
        bool result;
        const wchar_t* normalized;
    } kForms[] = {
        {L"中华人民共和国五〇", nullptr, true, L"一九五〇"},
        {L"共和国三五", nullptr, true, L"二零三五"},
        {L"建国一九八四", nullptr, true, L"一九八四"},
        {L"共和国", L"甲子", true, L"一九二四"},
        {L"共和国", L"癸亥", true, L"一九八三"},
        {L"建国", nullptr, true, L""},
        {L"共和十年", nullptr, false, L"共和十年"},
        {L"共和三十", nullptr, false, L"共和三十"},
        {L"共和三", nullptr, false, L"共和三"},
        {L"共和五〇", nullptr, true, L"一九五〇"},
        {L"共和二十一年", nullptr, true, L"二十一年"},
        {L"康熙十", nullptr, false, L"康熙十"},
    };
    for (const auto& f : kForms) {
        String t = f.text;
        EXPECT_EQ(f.result, EraCalendar::NormalizePrcYear(t, f.sexagenary)) << Utf8(f.text);
        EXPECT_STREQ(f.normalized, t.c_str()) << Utf8(f.text);
    }
}

TEST(EraCalendarTest, NamesSexagenaryYears) {
    const struct {
        int year;
        const wchar_t* name;
    } kNames[] = {
        {1984, L"甲子"}, {1983, L"癸亥"}, {1, L"辛酉"}, {0, L"辛酉"}, {-1, L"庚申"},
        {-840, L"辛酉"}, {-841, L"庚申"}, {-842, L"己未"}, {-900, L"辛酉"}, {-2000, L"辛丑"},
    };
    for (const auto& n : kNames) {
        String name;
        EraCalendar::FormatSexagenary(n.year, name);
        EXPECT_STREQ(n.name, name.c_str()) << n.year;
    }
    // Consecutive years walk the cycle one step at a time, far into BC.
    for (int year = -3000; year < 2100; ++year) {
        if (year == 0) continue;  // 0 is read as 1, the year after it
        String a, b;
        EraCalendar::FormatSexagenary(year, a);
        EraCalendar::FormatSexagenary(year + 1, b);
        int i = EraCalendar::SexagenaryIndex(a);
        ASSERT_GE(i, 0) << year;
        ASSERT_EQ((i + 1) % 60, EraCalendar::SexagenaryIndex(b)) << year;
    }
}

TEST(EraCalendarTest, IndexesTheSexagenaryCycle) {
    EXPECT_EQ(0, EraCalendar::SexagenaryIndex(L"甲子"));
    EXPECT_EQ(1, EraCalendar::SexagenaryIndex(L"乙丑"));
    EXPECT_EQ(38, EraCalendar::SexagenaryIndex(L"壬寅年"));
    EXPECT_EQ(59, EraCalendar::SexagenaryIndex(L"癸亥"));
    EXPECT_EQ(-1, EraCalendar::SexagenaryIndex(L"甲丑"));
    EXPECT_EQ(-1, EraCalendar::SexagenaryIndex(L"甲"));
    EXPECT_EQ(-1, EraCalendar::SexagenaryIndex(L""));
    EXPECT_EQ(-1, EraCalendar::SexagenaryIndex(nullptr));
}

TEST(EraCalendarTest, FormatsEraYears) {
    EXPECT_STREQ(L"元年", EraCalendar::FormatEraYear(1662, 98).c_str());
    EXPECT_STREQ(L"六十一年", EraCalendar::FormatEraYear(1722, 98).c_str());
    EXPECT_STREQ(L"前一年", EraCalendar::FormatEraYear(1660, 98).c_str());
    EXPECT_STREQ(L"三十八年", EraCalendar::FormatEraYear(1949, EraRowMinguo).c_str());
    EXPECT_STREQ(L"", EraCalendar::FormatEraYear(1722, -1).c_str());
}

TEST(EraCalendarTest, EveryRowCompiles) {
    RegExp regex;
    for (int row = 0; row < EraSearchedRows; ++row) {
        EXPECT_TRUE(EraCalendar::BuildEraRegex(row, regex)) << "row " << row;
    }
    ASSERT_TRUE(EraCalendar::BuildEraRegex(98, regex));
    EXPECT_TRUE(regex.Search(L"清圣祖康熙十年", 0));
    EXPECT_EQ(5, regex.matchEnd);
    EXPECT_FALSE(regex.Search(L"清圣祖", 0));  // the era is required
    EXPECT_FALSE(EraCalendar::BuildEraRegex(-1, regex));
}

// One full spelling of a pattern: its first alternative, the first member of
// each class, and every optional part written once (北*宋 gives 北宋).
std::wstring SpellAt(const wchar_t*& p) {
    std::wstring out;
    while (*p && *p != L')' && *p != L'|') {
        if (*p == L'(') {
            ++p;
            std::wstring first = SpellAt(p);
            while (*p == L'|') {
                ++p;
                SpellAt(p);
            }
            if (*p == L')') ++p;
            out += first;
        } else if (*p == L'[') {
            out += *++p;
            while (*p && *p != L']') ++p;
            if (*p) ++p;
        } else if (*p == L'*' || *p == L'?' || *p == L'+') {
            ++p;
        } else {
            out += *p++;
        }
    }
    return out;
}

std::wstring Spell(const wchar_t* pattern) {
    if (!pattern) return L"";
    return SpellAt(pattern);
}

// The shortest spelling of a pattern of letters and classes: every optional
// unit left out (后*文公 gives 文公, 姜*齐 gives 齐).
std::wstring BareSpell(const wchar_t* pattern) {
    std::wstring out;
    for (const wchar_t* p = pattern; p && *p;) {
        wchar_t unit = *p++;
        if (unit == L'[') {
            unit = *p;
            while (*p && *p != L']') ++p;
            if (*p) ++p;
        }
        if (*p == L'*' || *p == L'?') {
            ++p;
            continue;
        }
        out += unit;
    }
    return out;
}

// Every row must be reachable by its full name: a row that does not compile,
// or that an earlier row hides, fails here.
TEST(EraCalendarTest, EveryRowIsReachedByItsFullName) {
    // Rulers whose state had two of the same name; the table cannot tell them
    // apart and the first one answers for the years of his reign.
    const int kSameName[] = {282, 442, 462, 520};
    for (int row = 0; row < EraSearchedRows; ++row) {
        const EraRow& r = EraTable[row];
        std::wstring name = Spell(r.dynasty) + Spell(r.emperor) + Spell(r.era);
        int year = EraCalendar::ParseEraYear((name + L"元").c_str(), nullptr, nullptr);
        if (std::find(std::begin(kSameName), std::end(kSameName), row) != std::end(kSameName)) {
            EXPECT_NE(r.first, year) << "row " << row << " is no longer hidden: drop it from the list";
            continue;
        }
        EXPECT_EQ(r.first, year) << "row " << row << " " << Utf8(name.c_str());
    }
}

// Every era whose name ends in 元, by its full name with the sexagenary of
// its first year in a note before 年: the 元 ends the name, so the note is
// the year. With a year number after the name the note goes and the number
// is read.
TEST(EraCalendarTest, EraNamesEndingInYuanTakeTheSexagenaryOfTheirNote) {
    int rows = 0;
    for (int row = 0; row < EraSearchedRows; ++row) {
        const EraRow& r = EraTable[row];
        const std::wstring era = Spell(r.era);
        if (era.empty() || era.back() != L'元') continue;
        ++rows;
        const std::wstring name = Spell(r.dynasty) + Spell(r.emperor) + era;
        String sexagenary;
        EraCalendar::FormatSexagenary(r.first, sexagenary);
        const std::wstring cycle = sexagenary.c_str();
        for (const std::wstring& phrase : {name + L"（" + cycle + L"）年", name + L"(" + cycle + L")年",
                                           name + L" （" + cycle + L"） 年", name + L"元（" + cycle + L"）年"}) {
            EXPECT_EQ(r.first, EraCalendar::ParseDatePhrase(phrase.c_str(), nullptr))
                << "row " << row << " " << Utf8(phrase.c_str());
        }
    }
    EXPECT_GT(rows, 0);
}

// Rows mended against the chronology of 史记 (十二诸侯年表, 六国年表): a
// ruler's 元年 is the year after his predecessor died, and his row ends where
// his successor's begins (the last year is one of grace). Each row is reached
// by its full name, as a user writes it.
TEST(EraCalendarTest, MendedRowsBeginAndEndAsHistoryHasThem) {
    const struct {
        int row;
        int first;
        int last;
    } kMended[] = {
        // 后梁凤历, 后燕永康; 西晋武帝's and 宋前废帝's eras
        {189, 913, 913}, {736, 396, 398}, {652, 265, 275}, {653, 275, 280}, {654, 280, 290}, {655, 290, 290},
        {800, 465, 466}, {801, 465, 466},
        // 周
        {217, -544, -520}, {218, -520, -519}, {219, -519, -475}, {220, -475, -468},
        // 楚
        {234, -799, -790}, {235, -790, -763}, {236, -763, -757}, {240, -676, -671}, {241, -671, -625},
        {246, -544, -540}, {247, -540, -529}, {249, -528, -515}, {250, -515, -488}, {251, -488, -431},
        {254, -401, -380}, {255, -380, -369}, {262, -228, -227}, {263, -227, -223},
        // 郑
        {275, -806, -770}, {276, -770, -743}, {277, -743, -700}, {278, -700, -696}, {279, -696, -694},
        {280, -694, -693}, {281, -693, -679}, {282, -679, -672}, {283, -672, -627}, {293, -500, -462},
        {294, -462, -454}, {295, -454, -423},
        // 晋
        {315, -780, -745}, {316, -745, -738}, {317, -738, -723}, {318, -723, -717}, {322, -679, -676},
        {323, -676, -650}, {328, -620, -606}, {329, -606, -599}, {330, -599, -580}, {331, -580, -572},
        {332, -572, -557}, {334, -531, -525}, {335, -525, -511},
        // 燕
        {372, -492, -454}, {373, -454, -438}, {377, -361, -332}, {378, -332, -320}, {379, -320, -311},
        {380, -311, -278}, {383, -257, -254}, {384, -254, -221},
        // 姜齐, 鲁, 宋
        {389, -730, -697}, {390, -697, -685}, {404, -488, -484}, {405, -484, -480}, {431, -572, -541},
        {432, -541, -509}, {457, -610, -588}, {458, -588, -575},
        // 陈
        {468, -831, -795}, {469, -795, -780}, {470, -780, -777}, {471, -777, -754}, {473, -744, -706},
        {474, -706, -706}, {475, -706, -699},
        // 赵, 秦
        {487, -408, -399}, {488, -399, -386}, {496, -235, -227}, {497, -227, -222}, {498, -821, -777},
        {527, -250, -249}, {528, -249, -246},
    };
    for (const auto& m : kMended) {
        const EraRow& r = EraTable[m.row];
        EXPECT_EQ(m.first, r.first) << "row " << m.row;
        EXPECT_EQ(m.last, r.last) << "row " << m.row;
        // 郑厉公 reigned twice; his name reaches the first reign, and the
        // second only for the years past the first.
        if (m.row == 282) continue;
        const std::wstring name = Spell(r.dynasty) + Spell(r.emperor) + Spell(r.era);
        auto year = [&](int number) {
            wchar_t digits[8];
            FormatChineseNumber(number, digits, true);
            return EraCalendar::ParseEraYear((name + (number == 1 ? L"元" : digits)).c_str(), nullptr, nullptr);
        };
        const int years = m.last - m.first + 1;
        // Past a reign linked to a later ruler of the name, his years follow;
        // an era row spelled in full does not reach its namesake.
        const int past = !r.era && r.link > m.row ? EraTable[r.link].first + years : -100003;
        EXPECT_EQ(m.first, year(1)) << "row " << m.row << " " << Utf8(name.c_str());
        EXPECT_EQ(m.last, year(years)) << "row " << m.row << " " << Utf8(name.c_str());
        EXPECT_EQ(past, year(years + 1)) << "row " << m.row << " " << Utf8(name.c_str());
    }
}

TEST(EraCalendarTest, TableRowsAreConsistent) {
    EXPECT_EQ(2, EraTable[202].grace);
    for (int row = 0; row < EraTableSize; ++row) {
        const EraRow& r = EraTable[row];
        EXPECT_LE(r.first, r.last) << "row " << row;
        EXPECT_TRUE(r.era || r.emperor) << "row " << row;
        if (row != 202) {
            EXPECT_EQ(1, r.grace) << "row " << row;
        }
        if (r.link >= 0 && !r.era) {
            // A reign links to the next ruler of its name in its state: the
            // name without its optional parts (燕文公, not 燕后文公) reaches both.
            ASSERT_GT(r.link, row) << "row " << row;
            ASSERT_LT(r.link, EraSearchedRows) << "row " << row;
            const EraRow& linked = EraTable[r.link];
            ASSERT_FALSE(linked.era) << "row " << row;
            RegExp own, other;
            ASSERT_TRUE(EraCalendar::BuildEraRegex(row, own));
            ASSERT_TRUE(EraCalendar::BuildEraRegex(r.link, other));
            for (const std::wstring& name : {BareSpell(r.dynasty) + BareSpell(r.emperor),
                                             BareSpell(linked.dynasty) + BareSpell(linked.emperor)}) {
                EXPECT_TRUE(own.Search(name.c_str(), 0) && own.matchEnd == static_cast<int>(name.size()))
                    << "row " << row << " " << Utf8(name.c_str());
                EXPECT_TRUE(other.Search(name.c_str(), 0) && other.matchEnd == static_cast<int>(name.size()))
                    << "row " << r.link << " " << Utf8(name.c_str());
            }
        } else if (r.link >= 0) {
            // A link joins two rows of one era name; each row may accept a
            // spelling of its own besides (唐大和 and 魏太和).
            ASSERT_LT(r.link, EraTableSize) << "row " << row;
            const EraRow& linked = EraTable[r.link];
            ASSERT_TRUE(r.era && linked.era) << "row " << row;
            RegExp own((std::wstring(L"^(") + r.era + L")$").c_str());
            RegExp other((std::wstring(L"^(") + linked.era + L")$").c_str());
            EXPECT_TRUE(other.Search(Spell(r.era).c_str(), 0)) << "row " << row;
            EXPECT_TRUE(own.Search(Spell(linked.era).c_str(), 0)) << "row " << row;
        }
    }
    EXPECT_EQ(1912, EraTable[EraRowMinguo].first);
    EXPECT_STREQ(L"中华人民共和国", EraTable[EraRowPrc].era);
}

}  // namespace
