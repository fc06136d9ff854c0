#pragma once
// Lets GoogleTest show a String in the message of a failed assertion.

#include <ostream>

#include "foundation/String.h"
#include "support/TestSupport.h"

inline void PrintTo(const String& s, std::ostream* os) { *os << '"' << testsupport::Utf8(s) << '"'; }
