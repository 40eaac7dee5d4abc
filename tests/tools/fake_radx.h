// The stand-in libradx of the tool's tests (see fake_radx.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include <radx/radx_export.h>

// Temperature the stand-in reports for a stored value at a distance.
RADX_EXPORT float fake_temperature(float stored, float distance);

// The bytes of a stand-in file.
RADX_EXPORT std::vector<uint8_t> fake_rjpeg(uint32_t width, uint32_t height, const std::vector<float> &temps);
