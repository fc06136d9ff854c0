#pragma once
// The record that the entry parser fills from one person's genealogy text
// (谱文), and the numbered errors that stop a parse.

#include "foundation/String.h"

// Every code the parser can set; each has one fixed warning text
// (ParseErrorText). The gaps in the numbering are codes the parser never sets.
enum ParseErrorCode : int {
    ParseErrorNone = 0,
    ParseErrorNoName = 1,               // no comma after 谱名 (or nothing before it)
    ParseErrorNoFather = 2,             // no father's name and kinship keyword
    ParseErrorEmptyHang = 3,            // 行
    ParseErrorTwiceHang = 4,
    ParseErrorEmptyZi = 5,              // 字
    ParseErrorTwiceZi = 6,
    ParseErrorEmptyYouZi = 7,           // 又字
    ParseErrorTwiceYouZi = 8,
    ParseErrorEmptyYiZi = 9,            // 亦字
    ParseErrorTwiceYiZi = 10,
    ParseErrorEmptyMing = 11,           // 名
    ParseErrorTwiceMing = 12,
    ParseErrorEmptyYouMing = 13,        // 又名
    ParseErrorTwiceYouMing = 14,
    ParseErrorEmptyYiMing = 15,         // 亦名
    ParseErrorTwiceYiMing = 16,
    ParseErrorEmptyHao = 17,            // 号
    ParseErrorTwiceHao = 18,
    ParseErrorEmptyYouHao = 19,         // 又号
    ParseErrorTwiceYouHao = 20,
    ParseErrorEmptyYiHao = 21,          // 亦号
    ParseErrorTwiceYiHao = 22,
    ParseErrorEmptyOtherName = 23,      // 讳, 学名, 官名 ...
    ParseErrorTooManySonGroups = 25,    // a seventh 生子 group
    ParseErrorTooManyDaughterGroups = 26,
    ParseErrorSameChildName = 27,
    ParseErrorTwoYangZiLists = 28,      // 养子
    ParseErrorTwoSiZiLists = 29,        // 嗣子 or 祧子
    ParseErrorTwoYangNvLists = 30,      // 养女
    ParseErrorTwoSiNvLists = 31,        // 嗣女 or 祧女
    ParseErrorNoChildCount = 32,
    ParseErrorBadChildSlashes = 33,     // also a wrong count or a name too long
    ParseErrorEmptyChildName = 34,
    ParseErrorNoHeirName = 37,
    ParseErrorHeirNameTooLong = 38,
    ParseErrorHeirNameNotFound = 39,
    ParseErrorTwoAiZiLists = 55,        // 爱子
    ParseErrorTwoJiZiLists = 56,        // 继子
    ParseErrorTwoAiNvLists = 57,        // 爱女
    ParseErrorTwoJiNvLists = 58,        // 继女
    ParseErrorTwoZhuiZiLists = 59,      // 赘子
    ParseErrorTwoSiSunLists = 64,       // 嗣孙
    ParseErrorTwoTiaoSunLists = 65,     // 祧孙
    ParseErrorTwoYiZiLists = 67,        // 义子
    ParseErrorTwoMingLingZiLists = 68,  // 螟蛉子
};

// The warning shown for a code, exactly as users have always seen it; null for
// 0 and for every number that is not a code.
const wchar_t* ParseErrorText(int code);

// Indexes of ParsedEntry::childLists.
enum ChildListField : int {
    ChildSiZi,      // 嗣子
    ChildSiNv,      // 嗣女
    ChildTiaoZi,    // 祧子
    ChildTiaoNv,    // 祧女
    ChildYangZi,    // 养子
    ChildYangNv,    // 养女
    ChildAiZi,      // 爱子
    ChildYiZi,      // 义子
    ChildMingLingZi,// 螟蛉子
    ChildJiZi,      // 继子
    ChildAiNv,      // 爱女
    ChildJiNv,      // 继女
    ChildZhuiZi,    // 赘子
    ChildListCount
};

// Lists of names are slash lists: /A/B/ for the names A and B, an empty text
// for no names.
class ParsedEntry {
public:
    ParsedEntry();
    void Reset();

    // True when the record holds no child group, child list or heir list and
    // its rest text is a see-table phrase (表详, 见前 ...).
    bool IsSeeTableOnly() const;

    short kinshipCode;        // code of the kinship keyword; -1 without a father
    unsigned short seeTable;  // IsSeeTableOnly() at the end of a parse
    String name;              // 谱名
    String father;
    String ming, youMing, yiMing;   // 名, 又名, 亦名
    String zi, youZi, yiZi;         // 字, 又字, 亦字
    // The other-name keyword met last (讳, 学名 ...), as
    // \x01 d label \x02 d \x01 e value \x02 e.
    String otherNames;
    String hao, youHao, yiHao;      // 号, 又号, 亦号
    String hang;                    // 行
    // Heirs named in heir clauses (立某为嗣 ...).
    String heirTiao, heirSi, heirSiSun, heirTiaoSun;  // 祧, 嗣, 嗣+孙, 祧+孙
    String siSun, tiaoSun;          // the child lists 嗣孙 and 祧孙
    String sonGroups[6];            // 生子 groups, in text order
    String daughterGroups[6];       // 生女 groups
    String childLists[ChildListCount];
    String heirZeng;                // heirs of clauses followed by 曾
    // What remains of the text, with markers standing for the parts taken.
    String rest;
};
