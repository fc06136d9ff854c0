#pragma once
// Generations (世数) as users type them, as the family tree derives them, and
// as a lineage chart spans them.

#include "foundation/String.h"

// No clan book counts this many generations: a typed value past it is a
// slip of the keyboard, not a generation.
const int kMaxGeneration = 999;

enum class GenerationText {
    kValid,
    kEmpty,      // nothing but spaces
    kZero,
    kNegative,
    kNotNumber,  // anything but an optionally signed run of digits
    kTooLarge,   // past kMaxGeneration
};

// Reads a typed generation; value is set only for kValid.
GenerationText ReadGeneration(const wchar_t* text, int& value);

// "世数不能超过999！": what a value past kMaxGeneration is told.
const wchar_t* GenerationTooLargeMessage();

// A child's generation, one after its parent's. A file written before the
// bound existed may hold generations near the top of the 32-bit range; the
// child of such a one stays at the top rather than wrapping to a negative.
int ChildGeneration(int parentGeneration);

// "【%d－%d世】%s" with the lineage's generation range from its start
// generation and the generations per lineage chart; the stripped name alone
// for a start below 1.
String FormatLineageLabel(int startGeneration, const wchar_t* lineageName);
