#pragma once
// MD5 (RFC 1321): the data-file key is the digest of the pass phrase.

#include <cstddef>
#include <cstdint>

struct Md5Context {
    uint32_t state[4];
    uint32_t count[2];       // number of bits, modulo 2^64, low word first
    unsigned char buffer[64];
};

void md5_init(Md5Context* context);
void md5_update(Md5Context* context, const void* bytes, size_t length);
// Pads, appends the bit length, writes the digest and wipes the context.
void md5_final(unsigned char digest[16], Md5Context* context);
