#pragma once
// Shapes of genealogy text that a naive reading makes quadratic: runs of one
// keyword or comma, long heir lists, many heir clauses and the like. The
// parser's benchmark and the live checker's benchmark time them at 2,000
// units and beyond.

#include <functional>

#include "foundation/String.h"

namespace textshapes {

struct Shape {
    const char* name;
    String (*make)(int units);  // a text of about `units` units
};

extern const Shape kShapes[];
extern const int kShapeCount;

// `unit` written `times` times.
String Repeat(const wchar_t* unit, int times);
// Two-unit names that all differ (up to 89 x 89 of them), for lists of many
// heirs or children; no unit of them begins a keyword.
String DistinctName(int i);

// Seconds per call of `once`: the best of a few rounds, each repeated often
// enough for the clock.
double BestSeconds(const std::function<void()>& once);

}  // namespace textshapes
