// Runs a call with the temperature library's sinks printing and returns
// what it wrote to standard output; the sinks are silenced again after.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "razuduzar.h"

template <typename Call>
std::string irtemp_output(int32_t level, Call &&call) {
    irtemp_log_register(level);
    testing::internal::CaptureStdout();
    call();
    std::string text = testing::internal::GetCapturedStdout();
    irtemp_log_register(2);
    return text;
}

inline bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}
