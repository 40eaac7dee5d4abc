// Sample files of every kind for the hostile-input tests, and the pieces of
// a file (its segments) that the tests cut and change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <radx/radx.h>

namespace radx::hostile {

using bytes = std::vector<uint8_t>;

struct named_file {
    std::string name;
    bytes data;
};

// Every kind, both byte orders, small frames where the kind allows them.
std::vector<named_file> files_of_every_kind();

// One marker segment of a file: where its marker starts and where its
// payload starts and ends.
struct segment {
    size_t start;
    size_t payload;
    size_t end;
    uint8_t marker;
};
// The segments from SOI up to the start of the picture.
std::vector<segment> segments_of(const bytes &file);

// What opening a file and using everything it offers gave. A step of an
// opened file may be refused (a file may carry a palette or measurement
// values the plug-in will not use until the caller sets others), but only
// with a negative status and with the caller's buffer left as it was.
struct usage {
    RADX_STATUS_t open = 0;        // 0, or the refusal
    bool handle_left_null = true;  // a refused open left the caller's pointer alone
    std::vector<std::string> refused_steps;   // "name status" of steps that were refused
    std::vector<std::string> faults;          // positive statuses, buffers written by a refusal
};
usage open_and_use(const bytes &file);

}  // namespace radx::hostile
