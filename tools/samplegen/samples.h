// Every kind of synthetic sample file, for demos (`radx sample`) and tests.
// Each plug-in family writes its own kinds in sample_<family>.cpp.
#pragma once

#include <string>
#include <vector>

#include "rjpeg_writer.h"

namespace radx::samples {

struct sample_file {
    std::string kind;   // "class-d", "class-g", "vexa", "lumo"
    std::string name;   // file name, for example "class_d_qv40r_640x512.jpg"
    bytes data;
};

// Class-D and class-G files of the native plug-in.
std::vector<sample_file> native_samples();
// Second-family files: both APP4 layouts, every APP5 table kind.
std::vector<sample_file> vexa_samples();
// Paramline files: both EXIF byte orders, low- and high-range curve sets.
std::vector<sample_file> lumo_samples();

// The kinds above, in this order: "class-d", "class-g", "vexa", "lumo".
std::vector<std::string> sample_kinds();

// All samples whose kind is in `kinds` (every kind when empty), each a
// frame of one survey flight (flight_line.h): GPS, capture time and angles.
std::vector<sample_file> all_samples(const std::vector<std::string> &kinds = {});

}  // namespace radx::samples
