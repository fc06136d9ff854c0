/*
 * Keeps the pass phrase as a constant fixed at build time and hands out a pointer to it with its
 * length.
 */
#include "store/PassPhrase.h"

#ifndef ZP_DATA_PASSPHRASE
#error "ZP_DATA_PASSPHRASE is set by store/CMakeLists.txt"
#endif

namespace {
const char kPassPhrase[] = ZP_DATA_PASSPHRASE;
// sizeof counts the terminator, so an empty phrase would give 1.
static_assert(sizeof(kPassPhrase) > 1, "the data files need a pass phrase");
}  // namespace

void ConfiguredPassPhrase(const char** bytes, int* length) {
    *bytes = kPassPhrase;
    *length = static_cast<int>(sizeof(kPassPhrase) - 1);
}
