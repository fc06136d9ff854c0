/*
 * Turns typed generations into checked numbers, and generations into the labels of lineages. The
 * parser reports its outcome as an enum and writes the caller's value only on success, so the
 * caller's old number survives bad input. The lineage label alone depends on the global state,
 * which gives the length of its range.
 */
#include "app/Generation.h"

#include <climits>

#include "app/AppState.h"
#include "genealogy/text/LineageName.h"

GenerationText ReadGeneration(const wchar_t* text, int& value) {
    const wchar_t* p = text != nullptr ? text : L"";
    while (*p == L' ') ++p;
    const wchar_t* end = p;
    while (*end != 0) ++end;
    while (end > p && end[-1] == L' ') --end;
    if (p == end) return GenerationText::kEmpty;
    bool negative = false;
    if (*p == L'-' || *p == L'+') {
        negative = *p == L'-';
        ++p;
    }
    if (p == end) return GenerationText::kNotNumber;
    // Digits past the bound are only counted, so no length of text overflows.
    long long number = 0;
    for (const wchar_t* digit = p; digit < end; ++digit) {
        if (*digit < L'0' || *digit > L'9') return GenerationText::kNotNumber;
        // For "12345" the number stops at 1234, already past the bound. The loop still runs on, so
        // "12345x" is not a number rather than too large.
        if (number <= kMaxGeneration) number = number * 10 + (*digit - L'0');
    }
    // Zero is tested before the sign, so "-0" is zero; "-1000" is negative, not too large.
    if (number == 0) return GenerationText::kZero;
    if (negative) return GenerationText::kNegative;
    if (number > kMaxGeneration) return GenerationText::kTooLarge;
    value = static_cast<int>(number);
    return GenerationText::kValid;
}

const wchar_t* GenerationTooLargeMessage() {
    static_assert(kMaxGeneration == 999, "the message names the bound");
    return L"世数不能超过999！";
}

int ChildGeneration(int parentGeneration) {
    return parentGeneration < INT_MAX ? parentGeneration + 1 : INT_MAX;
}

String FormatLineageLabel(int startGeneration, const wchar_t* lineageName) {
    const String name = LineageName::StripMarkup(lineageName ? lineageName : L"");
    if (startGeneration < 1) return name;
    String label;
    // The start counts as one of the generations: start 6 with 5 per chart gives 6 to 10.
    label.Format(L"【%d－%d世】%s", startGeneration, startGeneration + g_appState.generationsPerLineage - 1,
                 name.c_str());
    return label;
}
