// The two tau grids used by files that carry no table of their own: G1 for
// gain mode 1 and G0 for gain mode 0. Both are in the old layout: 56 rows
// (target -25 degC to 1350 degC in 25 K steps) by 64 columns (0.25 m to 50 m),
// entries tau x 16384. Every row is flat from column 39 (5 m) on, so only
// columns 0..39 are written out; the tables are expanded at compile time.
#include <array>

#include "vexa_context.h"

namespace vexa {

namespace {

using row40 = std::array<int32_t, 40>;
using grid = old_grid;

// G1's five distinct rows: rows 0..3 share the first, rows 7..55 the last.
constexpr row40 g1_row0 = {16384, 16224, 16069, 15923, 15792, 15679, 15590, 15520, 15466, 15422,
                           15385, 15350, 15316, 15281, 15244, 15204, 15160, 15112, 15062, 15010,
                           14908, 14816, 14746, 14703, 14677, 14648, 14601, 14516, 14247, 14079,
                           13958, 13898, 13943, 13831, 13724, 13676, 13638, 13599, 13517, 13517};
constexpr row40 g1_row4 = {16384, 16215, 16051, 15895, 15754, 15630, 15528, 15445, 15377, 15320,
                           15270, 15224, 15180, 15137, 15094, 15049, 15001, 14952, 14901, 14851,
                           14757, 14674, 14606, 14556, 14517, 14483, 14442, 14377, 14176, 14048,
                           13962, 13892, 13861, 13764, 13677, 13622, 13567, 13509, 13418, 13353};
constexpr row40 g1_row5 = {16384, 16206, 16033, 15868, 15716, 15581, 15466, 15370, 15288, 15218,
                           15155, 15098, 15044, 14993, 14943, 14893, 14842, 14791, 14741, 14693,
                           14606, 14532, 14467, 14408, 14357, 14318, 14283, 14238, 14104, 14017,
                           13965, 13886, 13779, 13698, 13631, 13568, 13497, 13418, 13320, 13189};
constexpr row40 g1_row6 = {16384, 16198, 16016, 15843, 15683, 15540, 15418, 15314, 15225, 15148,
                           15081, 15021, 14965, 14913, 14862, 14811, 14760, 14708, 14658, 14610,
                           14525, 14456, 14393, 14331, 14273, 14222, 14177, 14131, 14025, 13939,
                           13862, 13771, 13672, 13593, 13515, 13440, 13366, 13287, 13156, 13001};
constexpr row40 g1_row7 = {16384, 16190, 16000, 15818, 15650, 15499, 15369, 15257, 15162, 15079,
                           15008, 14944, 14886, 14832, 14780, 14729, 14677, 14625, 14575, 14527,
                           14445, 14380, 14320, 14254, 14188, 14126, 14071, 14025, 13946, 13861,
                           13759, 13656, 13566, 13488, 13399, 13312, 13235, 13156, 12993, 12812};

// Of G0 only five columns of three rows are known: rows 0..3, row 10 and
// rows 21..55 at columns 0, 1, 15, 27 and 39. The rest is built so that
// every known value holds exactly and each row keeps the shape of a G1 row:
//  - along a row, the loss 16384 - tau between two known columns a < b
//    follows the loss of G1's hottest row (rows 7..55), scaled so that both
//    ends land on the known values (piecewise-linear rescaling of the
//    template's loss). The template falls steadily, so G0's known rows
//    fall with distance as G1's do; the template's shape is kept without
//    G1's small rises, which a rescaling would have magnified;
//  - rows 4..9 and 11..20 interpolate linearly, column by column, between
//    the known rows around them (3 and 10, 10 and 21);
//  - columns 40..63 repeat column 39, as in G1.
// Rounding is half up on integers, so the table is exact and reproducible.
constexpr std::array<int32_t, 5> g0_known_cols = {0, 1, 15, 27, 39};
constexpr std::array<int32_t, 5> g0_row0_known = {16384, 16251, 15057, 14664, 13140};
constexpr std::array<int32_t, 5> g0_row10_known = {16384, 16154, 14442, 13558, 12182};
constexpr std::array<int32_t, 5> g0_row21_known = {16384, 15941, 13074, 11895, 10224};

// floor(num / den + 1/2) for den > 0, any sign of num.
constexpr int64_t div_round_half_up(int64_t num, int64_t den) {
    const int64_t n2 = 2 * num + den;
    const int64_t d2 = 2 * den;
    return n2 >= 0 ? n2 / d2 : -((-n2 + d2 - 1) / d2);
}

constexpr row40 rescale(const row40 &tmpl, const std::array<int32_t, 5> &known) {
    row40 out{};
    for (size_t s = 0; s + 1 < g0_known_cols.size(); ++s) {
        const int32_t a = g0_known_cols[s], b = g0_known_cols[s + 1];
        const int64_t tmpl_span = tmpl[a] - tmpl[b];       // loss gained by the template
        const int64_t known_span = known[s] - known[s + 1];
        for (int32_t k = a; k <= b; ++k) {
            const int64_t tmpl_loss = tmpl[a] - tmpl[k];
            out[k] = known[s] - static_cast<int32_t>(div_round_half_up(tmpl_loss * known_span, tmpl_span));
        }
    }
    return out;
}

constexpr row40 blend(const row40 &from, const row40 &to, int32_t step, int32_t steps) {
    row40 out{};
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = from[k] + static_cast<int32_t>(div_round_half_up(int64_t{to[k] - from[k]} * step, steps));
    return out;
}

constexpr std::array<uint16_t, old_grid_cols> widen(const row40 &r) {
    std::array<uint16_t, old_grid_cols> out{};
    for (size_t k = 0; k < old_grid_cols; ++k) out[k] = static_cast<uint16_t>(r[k < 40 ? k : 39]);
    return out;
}

constexpr grid make_g1() {
    grid g{};
    for (size_t r = 0; r < old_grid_rows; ++r) {
        const row40 &src = r <= 3 ? g1_row0 : r == 4 ? g1_row4 : r == 5 ? g1_row5 : r == 6 ? g1_row6 : g1_row7;
        g[r] = widen(src);
    }
    return g;
}

constexpr grid make_g0() {
    const row40 cool = rescale(g1_row7, g0_row0_known);
    const row40 mid = rescale(g1_row7, g0_row10_known);
    const row40 hot = rescale(g1_row7, g0_row21_known);
    grid g{};
    for (int32_t r = 0; r < static_cast<int32_t>(old_grid_rows); ++r) {
        row40 row = hot;
        if (r <= 3) row = cool;
        else if (r < 10) row = blend(cool, mid, r - 3, 7);
        else if (r == 10) row = mid;
        else if (r < 21) row = blend(mid, hot, r - 10, 11);
        g[r] = widen(row);
    }
    return g;
}

constexpr grid g1 = make_g1();
constexpr grid g0 = make_g0();

static_assert(g0[0][15] == 15057 && g0[10][27] == 13558 && g0[55][39] == 10224, "known G0 values hold");
static_assert(g1[3][31] == 13898 && g1[55][63] == 12812, "G1 rows expand as given");

}  // namespace

const old_grid builtin_grid_g1 = g1;
const old_grid builtin_grid_g0 = g0;

}  // namespace vexa
