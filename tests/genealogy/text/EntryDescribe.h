/*
 * Flattens a ParsedEntry into UTF-8 text, so that one string comparison covers the whole record
 * and a failure shows which field differs. Text fields pass through the local add, which drops
 * empty ones; the kinship code is written even when it is 0, and seeTable only when it is not.
 */
#pragma once
// The whole parse record as one line, for comparing with an expectation:
// every field that is not empty as key=value, in the record's order, joined by
// " | ". The other-names field shows its U+0001 and U+0002 as ‹ and ›.

#include <string>

#include "genealogy/text/ParsedEntry.h"
#include "support/TestSupport.h"

inline std::string DescribeEntry(const ParsedEntry& record)
{
    std::string out;
    // The separator goes in front of an item and only when something precedes it, so skipped
    // fields leave no stray bars.
    auto add = [&out](const char* key, const String& value) {
        if (value.IsEmpty())
            return;
        if (!out.empty())
            out += " | ";
        out += key;
        out += "=";
        out += testsupport::Utf8(value);
    };
    add("name", record.name);
    add("father", record.father);
    out += out.empty() ? "" : " | ";
    out += "kin=" + std::to_string(record.kinshipCode);
    add("ming", record.ming);
    add("youMing", record.youMing);
    add("yiMing", record.yiMing);
    add("zi", record.zi);
    add("youZi", record.youZi);
    add("yiZi", record.yiZi);
    // Works on a copy because Replace changes the string and the record is const.
    String other = record.otherNames;
    other.Replace(L"\x0001", L"‹");
    other.Replace(L"\x0002", L"›");
    add("other", other);
    add("hao", record.hao);
    add("youHao", record.youHao);
    add("yiHao", record.yiHao);
    add("hang", record.hang);
    add("heirTiao", record.heirTiao);
    add("heirSi", record.heirSi);
    add("heirSiSun", record.heirSiSun);
    add("heirTiaoSun", record.heirTiaoSun);
    add("siSun", record.siSun);
    add("tiaoSun", record.tiaoSun);
    // Keys count from 1 while the arrays count from 0, so sonGroups[0] appears as son1.
    for (int i = 0; i < 6; ++i)
        add(("son" + std::to_string(i + 1)).c_str(), record.sonGroups[i]);
    for (int i = 0; i < 6; ++i)
        add(("dau" + std::to_string(i + 1)).c_str(), record.daughterGroups[i]);
    // The order must follow the indexes of childLists. Too many names fail to compile, but too few
    // leave null pointers at the end.
    static const char* const childKeys[ChildListCount] = {
        "siZi", "siNv", "tiaoZi", "tiaoNv", "yangZi", "yangNv", "aiZi",
        "yiZiList", "mingLingZi", "jiZi", "aiNv", "jiNv", "zhuiZi"};
    for (int i = 0; i < ChildListCount; ++i)
        add(childKeys[i], record.childLists[i]);
    add("heirZeng", record.heirZeng);
    add("rest", record.rest);
    if (record.seeTable)
        out += " | seeTable=" + std::to_string(record.seeTable);
    return out;
}
