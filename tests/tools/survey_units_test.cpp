// The pieces of the survey outputs on their own: the unit conversions
// pixel by pixel, and the index files' round trip, order and GeoJSON form.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>

#include "failure.h"
#include "survey_index.h"
#include "temperature_units.h"

namespace radx::cli {
namespace {

// Copies the float's bytes into an integer so that values compare by bit pattern, where -0 and 0
// differ and a NaN equals itself.
uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST(TemperatureUnits, KelvinIsRoundedOnceFromTheExactSum) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float c : {-273.15f, -40.0f, 0.0f, 0.1f, 25.0f, 36.6f, 140.06857f, 480.1241f, 1e-7f}) {
        SCOPED_TRACE(c);
        // The expected value adds in double and rounds to float only once; adding in float would
        // round 273.15 first and then the sum, and the bit comparison catches any one-ulp
        // difference that makes.
        EXPECT_EQ(bits(kelvin_from_celsius(c)), bits(static_cast<float>(static_cast<double>(c) + 273.15)));
    }
    // Zero adds nothing, so the result is 273.15 rounded to float, the same float the literal
    // 273.15f names.
    EXPECT_EQ(kelvin_from_celsius(0.0f), 273.15f);
    // NaN and infinity pass through unchanged instead of being clamped.
    EXPECT_TRUE(std::isnan(kelvin_from_celsius(nan)));
    EXPECT_EQ(kelvin_from_celsius(inf), inf);
}

TEST(TemperatureUnits, CentikelvinRoundsAndSaturates) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each expected value is round((celsius + 273.15) * 100) clamped to 0..65535: 0.004 gives
    // 27315.4 and rounds down, 0.006 gives 27315.6 and rounds up, 382.2 reaches 65535 and 382.19
    // stays one below, 480 would be 75315 and saturates, -300 clamps to 0, and NaN reads as 0.
    const struct {
        float celsius;
        uint16_t expected;
    } cases[] = {
        {0.0f, 27315},      {25.0f, 29815},     {-20.0f, 25315},   {140.0f, 41315},
        {0.004f, 27315},    {0.006f, 27316},    {-273.15f, 0},     {-300.0f, 0},
        {382.2f, 65535},    {382.19f, 65534},   {480.0f, 65535},   {nan, 0},
        {inf, 65535},       {-inf, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.celsius);
        EXPECT_EQ(centikelvin_from_celsius(c.celsius), c.expected);
    }
    // A 3 x 1 raster with one ordinary, one saturating and one missing pixel.
    raster<float> r{3, 1, {25.0f, 480.0f, nan}};
    // Starting at 7 shows the count is replaced rather than added to: only the 480 pixel counts,
    // giving 1.
    uint64_t saturated = 7;
    const raster<uint16_t> out = to_centikelvin(r, saturated);
    EXPECT_EQ(out.pixels, (std::vector<uint16_t>{29815, 65535, 0}));
    EXPECT_EQ(saturated, 1u);   // the missing reading is no saturation
}

TEST(TemperatureUnits, OptionsChooseOneForm) {
    // The form name comes first, then the two flags; an empty name with neither flag means
    // celsius.
    EXPECT_EQ(parse_temperature_form("", false, false), temperature_form::celsius);
    EXPECT_EQ(parse_temperature_form("celsius", false, false), temperature_form::celsius);
    EXPECT_EQ(parse_temperature_form("kelvin", false, false), temperature_form::kelvin);
    EXPECT_EQ(parse_temperature_form("", true, false), temperature_form::int16_tenths);
    EXPECT_EQ(parse_temperature_form("", false, true), temperature_form::uint16_centikelvin);
    // Names match case-sensitively; two flags, or a name together with a flag, even celsius, ask
    // for two forms and are a usage_error.
    EXPECT_THROW(parse_temperature_form("Kelvin", false, false), usage_error);
    EXPECT_THROW(parse_temperature_form("", true, true), usage_error);
    EXPECT_THROW(parse_temperature_form("celsius", false, true), usage_error);
}

// Four rows: a placed ok row, a failed row whose name and error carry commas, quotes and a newline
// to exercise CSV quoting, an alarm row without position, and a copy of the first with the same
// 40.1 maximum but no position, so that the tie is ordered by file name.
std::vector<index_row> some_rows() {
    std::vector<index_row> rows(4);
    rows[0].file = "a/cool.jpg";
    rows[0].status = "ok";
    rows[0].min = -18.2f, rows[0].max = 40.1f, rows[0].mean = 14.0431, rows[0].max_x = 3, rows[0].max_y = 4;
    rows[0].latitude = 47.3721, rows[0].longitude = 8.5417, rows[0].altitude = 550.1;
    rows[0].capture_time = "2026-06-14T10:30:00+00:00";
    rows[0].png = "a/cool.png", rows[0].tiff = "a/cool.tiff", rows[0].json = "a/cool.json";
    rows[0].alarm = false;
    rows[1].file = "b, \"quoted\"\nname.jpg";
    rows[1].status = "failed";
    rows[1].error = "b: radx_create_from_rjpeg failed, \"-7\"";
    rows[1].latitude = -33.8688197, rows[1].longitude = -151.2092955;
    rows[2].file = "hot.jpg";
    rows[2].status = "ok";
    rows[2].min = 0.5f, rows[2].max = 480.1241f, rows[2].mean = 25.9049, rows[2].max_x = 435, rows[2].max_y = 184;
    rows[2].alarm = true;
    rows[2].png = "hot.png", rows[2].tiff = "hot.tiff", rows[2].json = "hot.json";
    rows[3] = rows[0];
    rows[3].file = "a/also_40.jpg";
    // Resetting the optionals makes this copy unplaced, so the GeoJSON leaves it out.
    rows[3].latitude.reset(), rows[3].longitude.reset(), rows[3].altitude.reset();
    return rows;
}

// Compares field by field, the optional ones included, so a lost or invented value fails the round
// trip.
void expect_same(const index_row &a, const index_row &b) {
    EXPECT_EQ(a.file, b.file);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.latitude, b.latitude);
    EXPECT_EQ(a.longitude, b.longitude);
    EXPECT_EQ(a.altitude, b.altitude);
    EXPECT_EQ(a.capture_time, b.capture_time);
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
    EXPECT_EQ(a.mean, b.mean);
    EXPECT_EQ(a.max_x, b.max_x);
    EXPECT_EQ(a.max_y, b.max_y);
    EXPECT_EQ(a.alarm, b.alarm);
    EXPECT_EQ(a.png, b.png);
    EXPECT_EQ(a.tiff, b.tiff);
    EXPECT_EQ(a.json, b.json);
    EXPECT_EQ(a.error, b.error);
}

TEST(SurveyIndexFiles, CsvReadsBackExactlyHottestFirst) {
    auto rows = some_rows();
    sort_hottest_first(rows);
    // 480 first; the two 40.1 rows by file name; the failed one last.
    ASSERT_EQ(rows[0].file, "hot.jpg");
    ASSERT_EQ(rows[1].file, "a/also_40.jpg");
    ASSERT_EQ(rows[2].file, "a/cool.jpg");
    ASSERT_EQ(rows[3].status, "failed");
    const std::string csv = index_csv(rows);
    const auto back = parse_index_csv(csv, "index.csv");
    ASSERT_EQ(back.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) expect_same(back[i], rows[i]);
    // Writing the parsed rows again gives the same bytes, so values such as mean 14.0431 print in
    // a form that reads back unchanged.
    EXPECT_EQ(index_csv(back), csv);
    // Windows line ends read the same.
    std::string crlf;
    // Every \n becomes \r\n; only the number of rows read back is checked.
    for (char c : csv) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // ...except inside the quoted name, which keeps its own line end.
    EXPECT_EQ(parse_index_csv(crlf, "x").size(), rows.size());
}

TEST(SurveyIndexFiles, GeoJsonHasLongitudeFirstAndOnlyPlacedFiles) {
    auto rows = some_rows();
    sort_hottest_first(rows);
    // Features keep the sorted order but only placed rows: hot.jpg and also_40.jpg have no
    // position, leaving cool.jpg, then the failed row; coordinates are [longitude, latitude], and
    // the failed row, though placed, carries no max property.
    const auto g = nlohmann::json::parse(index_geojson(rows));
    ASSERT_EQ(g["features"].size(), 2u);
    EXPECT_EQ(g["features"][0]["properties"]["file"], "a/cool.jpg");
    EXPECT_EQ(g["features"][0]["geometry"]["coordinates"], nlohmann::json({8.5417, 47.3721}));
    EXPECT_EQ(g["features"][0]["properties"]["max"], 40.1);
    EXPECT_EQ(g["features"][0]["properties"]["alarm"], false);
    EXPECT_EQ(g["features"][1]["geometry"]["coordinates"], nlohmann::json({-151.2092955, -33.8688197}));
    EXPECT_FALSE(g["features"][1]["properties"].contains("max"));
}

TEST(SurveyIndexFiles, ForeignOrDamagedCsvIsRefusedWithItsName) {
    const std::string good = index_csv(some_rows());
    // The first line of a good file, newline included, so each case below differs only in its data
    // row.
    const std::string header = good.substr(0, good.find('\n') + 1);
    // Each damaged text is paired with a word its message must contain: empty or foreign headers,
    // a row with too few fields, a latitude that is no number, an alarm value not accepted as
    // written, and a negative max_x.
    const struct {
        std::string text;
        const char *message;
    } cases[] = {
        {"", "unexpected header"},
        {"file,status\nx,ok\n", "unexpected header"},
        {header + "x,ok\n", "has 2 fields"},
        {header + "x,ok,north,,,,,,,,,,,,,\n", "latitude"},
        {header + "x,ok,,,,,,,,,,yes,,,,\n", "alarm"},
        {header + "x,ok,,,,,,,,-1,,,,,,\n", "max_x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_index_csv(c.text, "shard.csv");
            ADD_FAILURE() << "accepted";
        } catch (const failure &e) {
            // Every refusal names the file it came from, here shard.csv, as well as what was
            // wrong.
            EXPECT_NE(std::string(e.what()).find("shard.csv"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace radx::cli
