#include "table_gather.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <type_traits>

// Not on Windows: its 64-bit stack keeps 16-byte alignment, which spilled
// 32-byte vectors of a function-level AVX2 target do not get there.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#include <immintrin.h>
#define RADX_GATHER_AVX2 1
#endif

namespace radx::table_gather {
namespace {

// A signed count's slot is its bit pattern with the top bit flipped:
// -32768 -> 0, 0 -> 32768, 32767 -> 65535.
constexpr uint16_t sign_flip = 0x8000;

uint16_t slot(int16_t count) { return static_cast<uint16_t>(static_cast<uint16_t>(count) ^ sign_flip); }

std::atomic<bool> wide_allowed{true};

void put_le64(uint8_t *at, uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &word, 8);
    } else {
        for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(word >> (8 * i));
    }
}

#if defined(RADX_GATHER_AVX2)

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// Eight 16-bit indices, flipped by `flip`, widened to 32 bits.
__attribute__((target("avx2"))) inline __m256i indices8(const void *at, __m128i flip) {
    return _mm256_cvtepu16_epi32(_mm_xor_si128(_mm_loadu_si128(static_cast<const __m128i *>(at)), flip));
}

// Each returns how many leading elements it wrote; the caller finishes the rest.
__attribute__((target("avx2"))) size_t floats_avx2(const float *table, const void *index, uint16_t flip,
                                                    float *out, size_t n) {
    const auto *idx = static_cast<const uint16_t *>(index);
    const __m128i f = _mm_set1_epi16(static_cast<short>(flip));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256 a = _mm256_i32gather_ps(table, indices8(idx + i, f), 4);
        const __m256 b = _mm256_i32gather_ps(table, indices8(idx + i + 8, f), 4);
        _mm256_storeu_ps(out + i, a);
        _mm256_storeu_ps(out + i + 8, b);
    }
    return i;
}

// 16-bit entries come from the aligned 32-bit pair holding them, which lies
// inside a table of an even number of entries; the entry's half is then
// shifted down.
__attribute__((target("avx2"))) inline __m256i halves8(const int16_t *table, __m256i index) {
    const __m256i pair = _mm256_srli_epi32(index, 1);
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int *>(table), pair, 4);
    const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(1)), 4);
    return _mm256_and_si256(_mm256_srlv_epi32(words, shift), _mm256_set1_epi32(0xFFFF));
}

__attribute__((target("avx2"))) size_t shorts_avx2(const int16_t *table, const void *index, uint16_t flip,
                                                    int16_t *out, size_t n) {
    const auto *idx = static_cast<const uint16_t *>(index);
    const __m128i f = _mm_set1_epi16(static_cast<short>(flip));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = halves8(table, indices8(idx + i, f));
        const __m256i b = halves8(table, indices8(idx + i + 8, f));
        // Values below 65536 pack unchanged; the pack interleaves the
        // halves of a and b by 128-bit lane, which the permute undoes.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), packed);
    }
    return i;
}

// Eight words to 24 bytes: each 128-bit lane keeps the low three bytes of
// its four words in its first twelve bytes. Each lane is stored as sixteen
// bytes, the last four of which the next store overwrites, so the loop
// stops while a whole further 16-byte store still fits in the buffer.
__attribute__((target("avx2"))) size_t rgb_avx2(const uint32_t *table, const int16_t *count, uint8_t *rgb,
                                                 size_t n) {
    const __m128i f = _mm_set1_epi16(static_cast<short>(sign_flip));
    const __m256i keep3 = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t i = 0;
    // The second lane's store ends at byte 3 * i + 28, inside 3 * n while i + 10 <= n.
    for (; i + 10 <= n; i += 8) {
        const __m256i words =
            _mm256_i32gather_epi32(reinterpret_cast<const int *>(table), indices8(count + i, f), 4);
        const __m256i packed = _mm256_shuffle_epi8(words, keep3);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(rgb + 3 * i), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(rgb + 3 * i + 12), _mm256_extracti128_si256(packed, 1));
    }
    return i;
}

#endif

bool wide() {
#if defined(RADX_GATHER_AVX2)
    return has_avx2() && wide_allowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// A signed count is read as its 16-bit pattern (the same object seen as
// unsigned) and flipped into its slot; unsigned indices are not flipped.
// `table_size` matters only to the 16-bit entries' pairwise loads.
template <typename T>
void lookups(const T *table, size_t table_size, const void *index, uint16_t flip, T *out, size_t n) {
    const auto *idx = static_cast<const uint16_t *>(index);
    size_t i = 0;
#if defined(RADX_GATHER_AVX2)
    if constexpr (std::is_same_v<T, float>) {
        if (wide()) i = floats_avx2(table, idx, flip, out, n);
    } else {
        if (table_size % 2 == 0 && wide()) i = shorts_avx2(table, idx, flip, out, n);
    }
#else
    (void)table_size;
#endif
    for (; i < n; ++i) out[i] = table[static_cast<uint16_t>(idx[i] ^ flip)];
}

}  // namespace

bool wide_paths() { return wide(); }

void use_wide_paths(bool on) { wide_allowed.store(on, std::memory_order_relaxed); }

void gather(const float *table, const uint16_t *index, float *out, size_t n) {
    lookups(table, 65536, index, 0, out, n);
}

void gather(const int16_t *table, size_t table_size, const uint16_t *index, int16_t *out, size_t n) {
    lookups(table, table_size, index, 0, out, n);
}

void gather_signed(const float *table, const int16_t *count, float *out, size_t n) {
    lookups(table, 65536, count, sign_flip, out, n);
}

void gather_signed(const int16_t *table, const int16_t *count, int16_t *out, size_t n) {
    lookups(table, 65536, count, sign_flip, out, n);
}

void gather_rgb_signed(const uint32_t *table, const int16_t *count, uint8_t *rgb, size_t n) {
    size_t i = 0;
#if defined(RADX_GATHER_AVX2)
    if (wide()) i = rgb_avx2(table, count, rgb, n);
#endif
    // Two pixels are six bytes, written as one eight-byte word whose last
    // two bytes the next word overwrites; the last pixels go byte by byte,
    // so nothing is written past the buffer.
    auto low3 = [&](size_t k) { return uint64_t{table[slot(count[k])] & 0xFFFFFFu}; };
    for (; i + 5 <= n; i += 4) {
        const uint64_t first = low3(i) | low3(i + 1) << 24;
        const uint64_t second = low3(i + 2) | low3(i + 3) << 24;
        put_le64(rgb + 3 * i, first);
        put_le64(rgb + 3 * i + 6, second);
    }
    for (; i < n; ++i) {
        const uint32_t w = table[slot(count[i])];
        rgb[3 * i] = static_cast<uint8_t>(w);
        rgb[3 * i + 1] = static_cast<uint8_t>(w >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(w >> 16);
    }
}

}  // namespace radx::table_gather
