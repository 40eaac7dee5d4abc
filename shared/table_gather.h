// Per-pixel lookups through a table that holds one entry per count: the
// last step of every measurement and of the paramline rendering once the
// per-count tables are built. The result is the table's entry, whatever
// path copies it, so these only decide how fast the copy runs: eight
// lookups a step with AVX2 gathers where the processor has them, one at a
// time elsewhere.
//
// Every index must lie inside the table; the callers' tables hold an entry
// for every count their frames can carry. Nothing is read outside the
// table or the counts, and nothing is written outside out[0, n).
#pragma once

#include <cstddef>
#include <cstdint>

namespace radx::table_gather {

// out[i] = table[index[i]]
void gather(const float *table, const uint16_t *index, float *out, size_t n);
// out[i] = table[index[i]]; `table_size` entries, so that no wider load
// reaches past the last one.
void gather(const int16_t *table, size_t table_size, const uint16_t *index, int16_t *out, size_t n);

// Signed counts over a 65536-entry table that starts at the entry of count
// -32768: out[i] = table[count[i] + 32768].
void gather_signed(const float *table, const int16_t *count, float *out, size_t n);
void gather_signed(const int16_t *table, const int16_t *count, int16_t *out, size_t n);
// Three bytes a pixel, for rendering through a per-count colour table: the
// word's lowest byte, then the next two.
void gather_rgb_signed(const uint32_t *table, const int16_t *count, uint8_t *rgb, size_t n);

// Whether the wide paths run on this processor (for the tests, which check
// both paths, and for the benchmark's labels).
bool wide_paths();
// Off forces the one-at-a-time path, so that tests can compare both on a
// processor that has the wide one. Not meant for use while other threads
// gather.
void use_wide_paths(bool on);

}  // namespace radx::table_gather
