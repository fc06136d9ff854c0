// The cipher of the data files' pages: XXTEA under the MD5 of the pass phrase.

#include "store/PageCodec.h"

#include <windows.h>

#include <cstring>

#include "store/Md5.h"

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "pages are enciphered as little-endian words in place"
#endif

namespace {

constexpr uint32_t kDelta = 0x9E3779B9;

// The mixing step of XXTEA: z is the word before the one being changed, y the word after it, both
// taken round the ring. The key index stays within 0 to 3: p = 5 and e = 2 give 1 ^ 2 = 3.
inline uint32_t Mx(uint32_t z, uint32_t y, uint32_t sum, const uint32_t* key, int p, uint32_t e) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

// Reads the key bytes low byte first, whatever their alignment: 01 02 03 04 becomes 0x04030201.
void LoadKeyWords(const unsigned char* key, uint32_t words[4]) {
    for (int i = 0; i < 4; ++i) {
        words[i] = static_cast<uint32_t>(key[4 * i]) | static_cast<uint32_t>(key[4 * i + 1]) << 8 |
                   static_cast<uint32_t>(key[4 * i + 2]) << 16 |
                   static_cast<uint32_t>(key[4 * i + 3]) << 24;
    }
}

// SecureZeroMemory, because a plain memset just before a free may be optimized away.
void Wipe(void* block, size_t size) {
    if (block) SecureZeroMemory(block, size);
}

}  // namespace

int codecXxtea(uint32_t* v, int n, const uint32_t key[4]) {
    if (n > 1) {
        // Fewer words need more rounds: 2 words get 6 + 26 = 32, while the 256 words of a page get
        // 6 + 0 = 6.
        int rounds = 6 + 52 / n;
        uint32_t sum = 0, z = v[n - 1], y;
        do {
            sum += kDelta;
            uint32_t e = (sum >> 2) & 3;
            int p;
            for (p = 0; p < n - 1; ++p) {
                y = v[p + 1];
                // z carries the word just enciphered into the next step, while y is still the old
                // value of its neighbour; decryption depends on exactly this order.
                z = v[p] += Mx(z, y, sum, key, p, e);
            }
            y = v[0];
            z = v[n - 1] += Mx(z, y, sum, key, p, e);
        } while (--rounds);
        return 0;
    }
    if (n < -1) {
        n = -n;
        int rounds = 6 + 52 / n;
        // Decryption starts from the sum that encryption ended with, then runs both the rounds and
        // the words backwards.
        uint32_t sum = static_cast<uint32_t>(rounds) * kDelta, z, y = v[0];
        do {
            uint32_t e = (sum >> 2) & 3;
            int p;
            for (p = n - 1; p > 0; --p) {
                z = v[p - 1];
                y = v[p] -= Mx(z, y, sum, key, p, e);
            }
            z = v[n - 1];
            y = v[0] -= Mx(z, y, sum, key, p, e);
            sum -= kDelta;
        } while (--rounds);
        return 0;
    }
    return 1;
}

void* codecTransformPage(CodecContext* context, void* data, unsigned pageNumber, int mode) {
    (void)pageNumber;  // the page number takes no part in the cipher
    if (!context || mode > 7) return data;
    uint32_t key[4];
    switch (mode) {
    case 0:
    case 2:
    case 3:
        if (!context->readKey) return data;
        LoadKeyWords(context->readKey, key);
        // A negative count selects decryption: -(1024 / 4) = -256 words.
        codecXxtea(static_cast<uint32_t*>(data), -(kCodecPageSize / 4), key);
        return data;
    case 6:
    case 7: {
        // Journal images are enciphered with readKey because mode 2 deciphers them with that same
        // key.
        const unsigned char* k = mode == 6 ? context->writeKey : context->readKey;
        if (!k) return data;
        LoadKeyWords(k, key);
        // The caller's page must stay readable after the write, so only the copy is enciphered.
        // The result lasts until the next write through this context, which reuses the buffer.
        std::memcpy(context->scratchPage, data, kCodecPageSize);
        codecXxtea(reinterpret_cast<uint32_t*>(context->scratchPage), kCodecPageSize / 4, key);
        return context->scratchPage;
    }
    default:
        return data;
    }
}

unsigned char* codecDeriveKey(const void* passPhrase, int length) {
    if (!passPhrase || length < 1) return nullptr;
    auto* key = static_cast<unsigned char*>(sqlite3_malloc(kCodecKeySize));
    if (!key) return nullptr;
    std::memset(key, 0, kCodecKeySize);
    Md5Context md5;
    md5_init(&md5);
    md5_update(&md5, passPhrase, static_cast<size_t>(length));
    // The digest fills the 16 bytes of the key exactly.
    md5_final(key, &md5);
    return key;
}

CodecContext* codecNew(unsigned char* key) {
    auto* context = static_cast<CodecContext*>(sqlite3_malloc(sizeof(CodecContext)));
    if (!context) return nullptr;
    std::memset(context, 0, sizeof(*context));
    context->scratchPage = static_cast<unsigned char*>(sqlite3_malloc(kCodecPageSize));
    if (!context->scratchPage) {
        sqlite3_free(context);
        return nullptr;
    }
    // Both fields share one buffer, which codecRelease has to free only once.
    context->readKey = context->writeKey = key;
    return context;
}

void codecFree(void* context) {
    // codecRelease reads through its argument at once, so null has to stop here.
    if (context) codecRelease(static_cast<CodecContext*>(context));
}

void codecRelease(CodecContext* context) {
    if (context->readKey) {
        Wipe(context->readKey, kCodecKeySize);
        sqlite3_free(context->readKey);
    }
    // Skipped when both fields hold the same buffer, which has already been wiped and freed above.
    if (context->writeKey && context->writeKey != context->readKey) {
        Wipe(context->writeKey, kCodecKeySize);
        sqlite3_free(context->writeKey);
    }
    if (context->scratchPage) {
        Wipe(context->scratchPage, kCodecPageSize);
        sqlite3_free(context->scratchPage);
    }
    sqlite3_free(context);
}
