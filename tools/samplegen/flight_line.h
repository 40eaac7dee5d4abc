// Where and when each sample file was taken: a survey flight along a short
// straight line, one frame every two seconds, the camera looking straight
// down. Mapping tools place images from exactly these facts: a GPS fix and
// altitude, the capture time, the focal length, and the gimbal and flight
// angles (in an XMP packet, as survey cameras write them).
#pragma once

#include <cstddef>
#include <string>

#include "rjpeg_writer.h"

namespace radx::samples {

// The XMP namespace of the angles, with the property names below.
inline constexpr const char flight_xmp_namespace[] = "http://radx.invalid/ns/flight/1.0/";
inline constexpr const char flight_xmp_prefix[] = "flight";

struct flight_point {
    double latitude = 0.0;     // decimal degrees, north positive
    double longitude = 0.0;    // decimal degrees, east positive
    double altitude_m = 0.0;   // above sea level
    std::string capture_time;  // EXIF form "YYYY:MM:DD HH:MM:SS", UTC
    double focal_length_mm = 0.0;
    // Degrees. Gimbal pitch -90 looks straight down; yaw is the heading,
    // clockwise from north.
    double gimbal_roll = 0.0, gimbal_pitch = 0.0, gimbal_yaw = 0.0;
    double flight_roll = 0.0, flight_pitch = 0.0, flight_yaw = 0.0;
};

// Frame `index` of the flight line.
flight_point flight_line_point(size_t index);

// The XMP packet (APP1 payload with its namespace header) holding the angles.
bytes flight_xmp_payload(const flight_point &p);

// `file` (a JPEG whose first APP1 is an EXIF block) with a GPS IFD, the
// capture time and focal length in the Exif IFD, and the XMP packet right
// after the EXIF block. The EXIF block's byte order and its existing
// entries and values stay as they were; everything else in the file stays
// byte for byte. Throws std::invalid_argument when there is no EXIF block.
bytes with_flight_metadata(const bytes &file, const flight_point &p);

}  // namespace radx::samples
