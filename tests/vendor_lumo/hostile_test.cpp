// Hostile input: files with random bytes in the EXIF and segment headers,
// and paramlines full of random coefficients. Every call ends with a status;
// the sanitizer build checks that no read, write or conversion goes astray.
#include <gtest/gtest.h>

#include <random>

#include "gray_temperature.h"
#include "lumo_fixture.h"
#include "render.h"
#include "rjpeg_reader.h"

using namespace lumo_test;

TEST(LumoHostile, CorruptedHeadersNeverReadOutside) {
    file_parts parts;
    // A valid flat frame, so that every failure comes from the bytes changed below.
    parts.raw.assign(640 * 512, 100);
    const bytes good = build_file(parts);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 800; ++round) {
        bytes file = good;
        // Each round changes one to six bytes.
        const int flips = 1 + round % 6;
        for (int k = 0; k < flips; ++k) {
            // Mostly the EXIF block, sometimes a segment length field.
            const size_t at = round % 3 == 0 ? std::uniform_int_distribution<size_t>(0, file.size() - 1)(rng)
                                             : std::uniform_int_distribution<size_t>(0, 120)(rng);
            // A random position may get its original value back, leaving some rounds unchanged.
            file[at] = static_cast<uint8_t>(byte(rng));
        }
        // Every fifth round also cuts the file at a random length, from empty to whole.
        const size_t cut = round % 5 == 0 ? std::uniform_int_distribution<size_t>(0, file.size())(rng) : file.size();
        const bytes part(file.begin(), file.begin() + cut);
        lumo::rjpeg_blocks blocks;
        // An empty file is passed as a null pointer with size 0.
        const int32_t s = lumo::read_exif_data(part.empty() ? nullptr : part.data(), part.size(), blocks);
        // Any outcome is a status of 0 or below; a failure here means the reader returned a
        // positive value.
        ASSERT_LE(s, 0);
        if (s == 0) {
            // A read that succeeds must still yield a full frame and a paramline of at least 270
            // bytes.
            ASSERT_EQ(blocks.raw.size(), 640u * 512u);
            ASSERT_GE(blocks.paramline.size(), 270u);
        }
    }
}

TEST(LumoHostile, RandomParamlinesConvertOrFail) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<int16_t> frame(640 * 512);
    // A fixed scrambled frame that covers much of the int16 range.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<int16_t>(i * 2654435761u >> 16);
    std::vector<float> celsius(frame.size());
    std::vector<uint8_t> rgb(3 * frame.size());
    for (int round = 0; round < 60; ++round) {
        bytes p(300);
        for (auto &b : p) b = static_cast<uint8_t>(byte(rng));
        // Only the first two bytes are fixed; every coefficient after them is random.
        p[0] = 0xAA;
        p[1] = 0x55;
        lumo::lumo_measure_param m;
        // Every field stays inside the limits the edge states in fast_paths_test probe: emissivity
        // 1..100, humidity 0..100, distance 5..5000, reflection -400..5500.
        m.emissivity = static_cast<uint16_t>(1 + round % 100);
        m.humidity = static_cast<uint16_t>(round % 101);
        m.distance = static_cast<uint16_t>(5 + round * 83 % 4996);
        m.reflection = static_cast<int16_t>(-400 + round * 97 % 5901);
        const int32_t s = lumo::convertgray2temper(frame.data(), p.data(), p.size(), frame.size(), m, celsius.data());
        // In-range states must convert, however wild the coefficients, and produce no NaN.
        ASSERT_EQ(s, 0);
        for (float c : celsius) ASSERT_FALSE(std::isnan(c));
        lumo::render_settings settings;
        settings.manual_bar = round % 2 == 0;
        // Bars reversed at huge magnitudes or spanning nearly the whole float range.
        settings.bar_high = round % 3 == 0 ? -1.0e30f : 3.0e38f;
        settings.bar_low = round % 3 == 0 ? 1.0e30f : -3.0e38f;
        settings.isotherm = round % 4 < 2;
        settings.isotherm_high = 1.0e9f;
        settings.isotherm_low = -1.0e9f;
        settings.brightness = round % 101;
        lumo::reported_range shown{};
        const int32_t r = lumo::render(frame.data(), frame.size(), p.data(), p.size(), m, settings, rgb.data(), shown);
        ASSERT_TRUE(r == 0 || r == -1) << r;  // -1: a zero gain in the inverse
        std::vector<float> stretched(frame.size());
        // The result is not checked; the call runs so that the sanitizer build sees its reads and
        // writes.
        lumo::stretch(frame.data(), frame.size(), stretched.data());
    }
}
