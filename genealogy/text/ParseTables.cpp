// Long fixed tables of the entry parser: the warning texts, the kinship and
// name keywords, the child-list keywords and the patterns of heir clauses.

#include "genealogy/text/ParseTables.h"

namespace {

// One warning and the code it is found by. The codes have gaps (24, 35 and 36 have no row), so a
// code is not an index into the table, and a row may be added anywhere as long as its code is new.
struct ErrorText {
    int code;
    const wchar_t* text;
};

// A text with two paragraphs has two line feeds between them.
const ErrorText ErrorTexts[] = {
    {1, L"未检测到谱名。请在最开始输入谱名，并且紧跟一个逗号！"},
    {2, L"未检测到父名及父子关系。请在谱名后的逗号后面输入父名及父子关系（如：谁谁长子）！"},
    {3, L"系统检测到父名及父子关系后有“行”关键字，但是未注明行几，请检查是否输入有误！"},
    {4, L"系统检测到父名及父子关系后有重复的行几信息，请检查是否是重复输入！"},
    {5, L"系统检测到父名及父子关系后有“字”关键字，但是未说明“字什么”，请检查是否遗漏！"},
    {6, L"系统检查到父名及父子关系后有重复的“字”，请检查是否是重复输入了！" L"\n\n" L"如果该人确实有两个字，请在“字”前面加个“又”或“亦”字！"},
    {7, L"系统检测到父名及父子关系后有“又字”关键字，但是未说明“又字什么”，请检查是否遗漏！"},
    {8, L"系统检查到父名及父子关系后有重复的“又字”关键字，请检查是否是重复输入了！" L"\n\n" L"如果该人确实有两个字，请去掉前面的“又”字或将“又”字改为“亦”字！"},
    {9, L"系统检测到父名及父子关系后有“亦字”关键字，但是未说明“亦字什么”，请检查是否遗漏！"},
    {10, L"系统检查到父名及父子关系后有重复的“亦字”关键字，请检查是否是重复输入了！" L"\n\n" L"如果该人确实有两个字，请去掉前面的“亦”字或将“亦”字改为“又”字！"},
    {11, L"系统检测到父名及父子关系后有“名”关键字，但是未说明“名什么”，请检查是否遗漏！"},
    {12, L"系统检查到父名及父子关系后有重复的“名”，请检查是否是重复输入了！" L"\n\n" L"如果该人确实有两个名，请在“名”前面加个“又”或“亦”字！"},
    {13, L"系统检测到父名及父子关系后有“又名”关键字，但是未说明“又名什么”，请检查是否遗漏！"},
    {14, L"系统检查到父名及父子关系后有重复的“又名”关键字，请检查是否是重复输入了！" L"\n\n" L"如果该人确实有两个名，请去掉前面的“又”或将“又”改为“亦”！"},
    {15, L"系统检测到父名及父子关系后有“亦名”关键字，但是未说明“亦名什么”，请检查是否遗漏！"},
    {16, L"系统检查到父名及父子关系后有重复的“亦名”关键字，请检查是否是重复输入了！" L"\n\n" L"如果该人确实有两个名，请去掉前面的“亦”或将“亦”改为“又”！"},
    {17, L"系统检测到父名及父子关系后有“号”关键字，但是未说明“号什么”，请检查是否遗漏！"},
    {18, L"系统检查到父名及父子关系后有重复的“号”，请检查是否是重复输入了！" L"\n\n" L"如果该人确实有两个号，请在“号”前面加个“又”或“亦”字！"},
    {19, L"系统检测到父名及父子关系后有“又号”关键字，但是未说明“又号什么”，请检查是否遗漏！"},
    {20, L"系统检查到父名及父子关系后有重复的“又号”关键字，请检查是否是重复输入了！" L"\n\n" L"如果该人确实有两个号，请去掉前面的“又”或将“又”改为“亦”！"},
    {21, L"系统检测到父名及父子关系后有“亦号”关键字，但是未说明“亦号什么”，请检查是否遗漏！"},
    {22, L"系统检查到父名及父子关系后有重复的“亦号”关键字，请检查是否是重复输入了！" L"\n\n" L"如果该人确实有两个号，请去掉前面的“亦”或将“亦”改为“又”！"},
    {23, L"系统检测到父名及父子关系后有“讳”关键字，但是未说明“讳什么”，请检查是否遗漏！"},
    {25, L"输入的生子信息个数超过六个，请合并部分生子信息！"},
    {26, L"输入的生女信息个数超过六个，请合并部分生女信息！"},
    {27, L"兄弟姐妹之间不能同名！"},
    {28, L"输入的养子信息个数太多，请合并成一个！如：养子二/XX/YY/"},
    {29, L"输入的嗣子信息个数太多，请合并成一个！如：嗣子二/XX/YY/"},
    {30, L"输入的养女信息个数太多，请合并成一个！如：养女二/XX/YY/"},
    {31, L"输入的嗣女信息个数太多，请合并成一个！如：嗣女二/XX/YY/"},
    {32, L"输入的生子（女）信息中没有指出子（女）的个数！如：生子二/XX/YY/"},
    {33, L"输入的生子（女）信息中子女的名字没有用斜线正确隔开！如：生子二/XX/YY/"},
    {34, L"输入的生子（女）信息中没有给出子女的名字！"},
    {37, L"输入的立嗣（祧）信息中没有输入承嗣（祧）者的名字！如：立胞兄XX之子ZZ承嗣"},
    {38, L"输入的立嗣（祧）信息中承嗣（祧）者的名字太长，不能超过两个字！"},
    {39, L"无效的立嗣（祧）信息！"},
    {55, L"输入的爱子信息个数太多，请合并成一个！如：爱子二/XX/YY/"},
    {56, L"输入的继子信息个数太多，请合并成一个！如：继子二/XX/YY/"},
    {57, L"输入的爱女信息个数太多，请合并成一个！如：爱女二/XX/YY/"},
    {58, L"输入的继女信息个数太多，请合并成一个！如：继女二/XX/YY/"},
    {59, L"输入的赘子信息个数太多，请合并成一个！如：赘子二/XX/YY/"},
    {64, L"输入的嗣孙信息个数太多，请合并成一个！如：嗣孙二/XX/YY/"},
    {65, L"输入的祧孙信息个数太多，请合并成一个！如：祧孙二/XX/YY/"},
    {67, L"输入的义子信息个数太多，请合并成一个！如：义子二/XX/YY/"},
    {68, L"输入的螟蛉子信息个数太多，请合并成一个！如：螟蛉子二/XX/YY/"},
};

}  // namespace

// Scans the rows for the code and hands out the table's own literal, which lives as long as the
// program and must not be freed. A code without a row gives null, and so does 0, the value
// ReadHeirClauses returns when every clause was read; a caller has to test for null before showing
// the text.
const wchar_t* ParseErrorText(int code)
{
    for (const ErrorText& row : ErrorTexts) {
        if (row.code == code)
            return row.text;
    }
    return nullptr;
}

// Codes: 0 a son without order, 1 to 50 the n-th son, 99 the youngest,
// 89 to 98 adopted and other sons; 100 a daughter without order, 101 to 115
// the n-th daughter, 199 the youngest, 194 to 198 adopted and other
// daughters; 1000 嗣子, 2000 祧子, 2001 to 2009 heir to two or more lines,
// 3000 嗣孙, 4000 祧孙, 5000 嗣曾孙.
const KinshipKeyword KinshipKeywordTable[KinshipKeywordCount] = {
    {L"公子", 0}, {L"之子", 0}, {L"长子", 1}, {L"長子", 1}, {L"次子", 2}, {L"幼子", 99},
    {L"二子", 2}, {L"三子", 3}, {L"四子", 4}, {L"五子", 5}, {L"六子", 6}, {L"七子", 7},
    {L"八子", 8}, {L"九子", 9}, {L"十子", 10}, {L"十一子", 11}, {L"十二子", 12}, {L"十三子", 13},
    {L"十四子", 14}, {L"十五子", 15}, {L"养子", 98}, {L"爱子", 94}, {L"继子", 95}, {L"赘子", 93},
    {L"义子", 90}, {L"螟蛉子", 89}, {L"嗣孙", 3000}, {L"祧孙", 4000}, {L"承祧孙", 4000}, {L"嗣曾孙", 5000},
    {L"嗣子", 1000}, {L"祧子", 2000}, {L"兼祧子", 2001}, {L"兼祧嗣子", 2001}, {L"二祧嗣子", 2002}, {L"两祧嗣子", 2002},
    {L"三祧嗣子", 2003}, {L"四祧嗣子", 2004}, {L"五祧嗣子", 2005}, {L"六祧嗣子", 2006}, {L"七祧嗣子", 2007}, {L"八祧嗣子", 2008},
    {L"九祧嗣子", 2009}, {L"之女", 100}, {L"长女", 101}, {L"長女", 101}, {L"次女", 102}, {L"幼女", 199},
    {L"二女", 102}, {L"三女", 103}, {L"四女", 104}, {L"五女", 105}, {L"六女", 106}, {L"七女", 107},
    {L"八女", 108}, {L"九女", 109}, {L"十女", 110}, {L"十一女", 111}, {L"十二女", 112}, {L"十三女", 113},
    {L"十四女", 114}, {L"十五女", 115}, {L"爱女", 194}, {L"继女", 195}, {L"祧女", 196}, {L"嗣女", 197},
    {L"养女", 198}, {L"十六子", 16}, {L"十七子", 17}, {L"十八子", 18}, {L"十九子", 19}, {L"二十子", 20},
    {L"二十一子", 21}, {L"二十二子", 22}, {L"二十三子", 23}, {L"二十四子", 24}, {L"二十五子", 25}, {L"二十六子", 26},
    {L"二十七子", 27}, {L"二十八子", 28}, {L"二十九子", 29}, {L"三十子", 30}, {L"三十一子", 31}, {L"三十二子", 32},
    {L"三十三子", 33}, {L"三十四子", 34}, {L"三十五子", 35}, {L"三十六子", 36}, {L"三十七子", 37}, {L"三十八子", 38},
    {L"三十九子", 39}, {L"四十子", 40}, {L"四十一子", 41}, {L"四十二子", 42}, {L"四十三子", 43}, {L"四十四子", 44},
    {L"四十五子", 45}, {L"四十六子", 46}, {L"四十七子", 47}, {L"四十八子", 48}, {L"四十九子", 49}, {L"五十子", 50},
};

// Rows 0 to 25 take the punctuation before a keyword into its match, so that
// a keyword after a comma outranks the comma's own boundary match (row 26).
const NameKeyword NameKeywordTable[NameKeywordCount] = {
    {L"[，。、；]*名", 1},
    {L"[，。、；]*又名", 2},
    {L"[，。、；]*[亦一]名", 3},
    {L"[，。、；]*字", 4},
    {L"[，。、；]*又字", 5},
    {L"[，。、；]*[亦一]字", 6},
    {L"[，。、；]*号", 7},
    {L"[，。、；]*又号", 8},
    {L"[，。、；]*[亦一]号", 9},
    {L"[，。、；]*行", 16},
    {L"[，。、；]*讳", 10},
    {L"[，。、；]*学名", 11},
    {L"[，。、；]*官名", 12},
    {L"[，。、；]*法名", 13},
    {L"[，。、；]*职名", 14},
    {L"[，。、；]*笔名", 15},
    {L"[，。、；]*官讳", 17},
    {L"[，。、；]*乳名", 18},
    {L"[，。、；]*庠名", 19},
    {L"[，。、；]*派名", 20},
    {L"[，。、；]*原派名", 22},
    {L"[，。、；]*原派", 21},
    {L"[，。、；]*原行", 23},
    {L"[，。、；]*本行", 24},
    {L"[，。、；]*原名", 25},
    {L"[，。、；]*考名", 26},
    {L"[※，。/|《》？；：‘’“”［］｛｝、（）\u3000…——－！～￥％·|]|(生[子女于於缺逸年庚卒终殁歿失不未])", 65535},
    {L"(表详)|(世表)|(详[前后])|([前后]详)", 65535},
    {L"(([元原再继续又副一二三四五六付次发侧偏庶复]*[妣配娶妻室聘]))", 65535},
    {L"(官拜)|(夫妇)|(夫人)|(发室)|(幼*[殇殁歿])", 65535},
    {L"([邑府]*[监庠贡佾禀]生)|((国学)|(拨贡)生)", 65535},
    {L"(恩[授赐])|([儒孺]士)|(外[迁出])|(迁[居往陕])", 65535},
};

// Turns a code of NameKeywordTable back into its bare keyword, without the punctuation class the
// pattern carries: 17 gives 官讳. The codes are written out in both places, so one changed or added
// there must be changed here too. The result is a literal and is not freed.
const wchar_t* OtherNameLabel(unsigned code)
{
    switch (code) {
    case 10: return L"讳";
    case 11: return L"学名";
    case 12: return L"官名";
    case 13: return L"法名";
    case 14: return L"职名";
    case 15: return L"笔名";
    case 17: return L"官讳";
    case 18: return L"乳名";
    case 19: return L"庠名";
    case 20: return L"派名";
    case 21: return L"原派";
    case 22: return L"原派名";
    case 23: return L"原行";
    case 24: return L"本行";
    case 25: return L"原名";
    case 26: return L"考名";
    // Codes 1 to 9 (名, 字, 号 and their 又 and 亦 forms), 16 (行) and 65535, the code of the rows that
    // are no name keyword, have no label here.
    default: return nullptr;
    }
}

// Each row ties a keyword to its child kind, a tag and the error for a second list. 嗣子 and 祧子 have
// kinds of their own but share one error, while the other rows each have their own. No keyword
// contains another, so the order of the rows does not decide which one fits.
// NextChildKeywordPattern has to match every keyword here, or a list standing before the new one
// would not end at it.
const ChildListKeyword SonListKeywords[SonListKeywordCount] = {
    {L"养子", ChildYangZi, L"YANGZI", ParseErrorTwoYangZiLists},
    {L"爱子", ChildAiZi, L"AIZI", ParseErrorTwoAiZiLists},
    {L"义子", ChildYiZi, L"YIZI", ParseErrorTwoYiZiLists},
    {L"螟蛉子", ChildMingLingZi, L"MIZI", ParseErrorTwoMingLingZiLists},
    {L"继子", ChildJiZi, L"JIZI", ParseErrorTwoJiZiLists},
    {L"嗣子", ChildSiZi, L"SIZI", ParseErrorTwoSiZiLists},
    {L"祧子", ChildTiaoZi, L"TIAOZI", ParseErrorTwoSiZiLists},
    {L"赘子", ChildZhuiZi, L"ZHUIZI", ParseErrorTwoZhuiZiLists},
    {L"嗣孙", ChildFieldSiSun, L"SISUN", ParseErrorTwoSiSunLists},
    {L"祧孙", ChildFieldTiaoSun, L"TIAOSUN", ParseErrorTwoTiaoSunLists},
};

// Built like the son rows: 嗣女 and 祧女 differ in kind and tag but share one error. The 女 branch of
// NextChildKeywordPattern lists the first characters 养爱继嗣祧 of these keywords, and 生 besides, so a
// new daughter keyword needs its character there as well.
const ChildListKeyword DaughterListKeywords[DaughterListKeywordCount] = {
    {L"养女", ChildYangNv, L"YANGNV", ParseErrorTwoYangNvLists},
    {L"爱女", ChildAiNv, L"AINV", ParseErrorTwoAiNvLists},
    {L"继女", ChildJiNv, L"JINV", ParseErrorTwoJiNvLists},
    {L"嗣女", ChildSiNv, L"SINV", ParseErrorTwoSiNvLists},
    {L"祧女", ChildTiaoNv, L"TIAONV", ParseErrorTwoSiNvLists},
};

// The same ten words as in SonListKeywords, in another order, each with a two-letter code. The
// codes must differ from one another: YZ is 养子, so 义子 has XZ. Each also holds at least one letter
// that SeeTablePattern excludes, XZ and CS by their second letter, so its 详...下 branch cannot run
// across a code. A new code has to keep to both rules.
const HiddenWord HiddenWords[HiddenWordCount] = {
    {L"养子", L"YZ"},
    {L"嗣子", L"SZ"},
    {L"祧子", L"TZ"},
    {L"爱子", L"AZ"},
    {L"螟蛉子", L"MZ"},
    {L"继子", L"JZ"},
    {L"义子", L"XZ"},
    {L"赘子", L"ZZ"},
    {L"嗣孙", L"CS"},
    {L"祧孙", L"TS"},
};

// 立/抱/以 ... then a heir suffix (为嗣, 兼祧, 承祧孙 ...). The class after the
// first wildcard keeps 立祠, 立碑 and the like from opening a clause.
const wchar_t* const HeirClausePattern =
    L"[立抱以].*[^祠(有碑)(有茔)(有祠)，。！；※？,\\.].*"
    L"(([兼二两三四五六七八九]祧([为承继爲]*嗣曾*孙*)*)|([为承继兼爲][(祧*嗣)祧]曾*孙*))";
// Unit for unit the closing group of HeirClausePattern. SearchHeirClause promises the results of
// the clause pattern while using this one, so a change to either must be made to both. The tail
// after 祧 may be missing: 三祧 matches as it stands, and 承祧孙 is 承, one unit of the second class, no
// 曾, then 孙.
const wchar_t* const HeirSuffixPattern =
    L"(([兼二两三四五六七八九]祧([为承继爲]*嗣曾*孙*)*)|([为承继兼爲][(祧*嗣)祧]曾*孙*))";
// Single units in the form InSet takes, not a pattern: the brackets stand for themselves and the
// order has no meaning. Both full-width and half-width parentheses are listed. ； and ？ are in the
// class inside HeirClausePattern but not in this set.
const wchar_t* const HeirClauseStopSet = L"，。（/！“”《》()）※";
// The starred classes make the qualifier optional, so 兄, 胞兄 and 婿 all match. 侄 is different: its
// branch requires one qualifier before it, so 堂侄 matches and a bare 侄 does not. 本姓侄 needs a branch
// of its own because 姓 is not among those qualifiers. The wildcard before 裔孙, 后裔 and 支下 lets a
// match begin ahead of the word itself.
const wchar_t* const RelativeWordsPattern =
    L"([胞亲族(从*堂)房内外义从长幼二三四五六七八九袂(出*继)嗣]*[兄弟])|([兼两二三四五六七八发]祧)"
    L"|(（.*）)|([女赘]*婿)|(外*甥)|([胞亲族堂从房内外][子侄])|(本姓侄)|(.*裔孙)|(.*后裔)|(.*支下)";
// 嗣孙 and 祧孙 end a list as well: without them 生子一/甲/，嗣孙一/乙/ ran the
// son list on into the grandson list and was refused.
const wchar_t* const NextChildKeywordPattern =
    L"(([生养嗣祧继爱赘义]|(螟蛉))子)|([生养嗣祧继爱]女)|([嗣祧]孙)";
// Three marks of one unit each, not a word of three.
const wchar_t* const MarriageMarks = L"适盟嫁";
// The parentheses are full-width and so plain units; half-width ones would form a group and match
// no bracket in the text. An empty （） matches too, since the wildcard may take nothing.
const wchar_t* const NameNotePattern = L"（.*）";
// The excluded letters keep 详...下 from running across a list token.
const wchar_t* const SeeTablePattern =
    L"(表[详随])|([见详][前后])|([前后]详)|([名世细]表)|([详表]见)|(详情)|(详[生嗣]父)"
    L"|(详[^" L"\n" L" ，。！；※？、,\\.\\\\<^{&STYAMZJ" L"\x0001" L"殁葬/]+下)";

// Single and doubled signs are separate entries, and a sign written three times equals none of
// them. Ｏ is the full-width letter, so a plain ASCII O is not equal to it. PlaceholderNameCount
// must follow the list: a larger count would leave null pointers at the end for a loop to run
// into.
const wchar_t* const PlaceholderNames[PlaceholderNameCount] = {
    L"殇", L"幼殇", L"失传", L"失考", L"Ｏ", L"ＯＯ", L"○", L"○○", L"□", L"□□",
};
