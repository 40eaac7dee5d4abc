// Second-family sample files: an APP4 header in either layout, the raw
// frame in APP3 (16-bit counts of 1/64 K, split over several segments) and
// an APP5 segment with no table, an old 56 x 64 table or a new 42 x 88 one.
// The pieces are exposed so that tests can build variants and break them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rjpeg_writer.h"
#include "scene.h"

namespace radx::samples {

enum class vexa_table { none, old_layout, new_layout };

struct vexa_file_options {
    bool magic = true;   // 32-byte preamble FF D2 D1 FF "vexa\0\0\0\0"; else the 224-byte layout
    std::string make = "Vexa";
    std::string model = "VX640";
    uint16_t width = 640;
    uint16_t height = 512;
    uint8_t gain = 1;
    uint8_t color_mode = 3;                          // the image library's mode (3 = iron)
    std::array<uint8_t, 4> version = {1, 0, 0, 0};   // a.b.c.d; ignored without magic
    vexa_table table = vexa_table::none;
    uint32_t dist_table_version = 0xFFFFFFFFu;       // used when table != none
    float env_temp_c = 25.0f;
    float dist_m = 5.0f;
    float emissivity = 0.95f;
    float humidity = 0.5f;                           // fraction
    float ref_temp_c = 25.0f;
    size_t app3_chunk = max_segment_payload;         // APP3 payload per segment
    scene_options scene;
};

// A 16-bit count of 1/64 K, as the sensor stores it.
uint16_t vexa_count64(float celsius);

bytes vexa_app4_payload(const vexa_file_options &o);
// Little-endian counts of `celsius` (width x height values).
bytes vexa_app3_payload(const std::vector<float> &celsius);
bytes vexa_app5_payload(const vexa_file_options &o);

// The scene as the objects are: what a measurement of the file reads,
// degrees Celsius.
std::vector<float> vexa_object_scene(const vexa_file_options &o);

// The frame the file carries: the object scene as the sensor sees it through
// the file's atmosphere and emissivity (degrees Celsius), so that the
// plug-in's distance and emissivity correction gives the object scene back.
std::vector<float> vexa_scene(const vexa_file_options &o);

// The whole file: SOI, EXIF, APP4, APP3..., APP5, a gray preview.
bytes vexa_file(const vexa_file_options &o);

// Axes of the sample tables (metres; kelvin of the first row, 25 K steps).
const std::vector<float> &vexa_old_distance_axis();
const std::vector<float> &vexa_new_distance_axis();

}  // namespace radx::samples
