// The shared test scene: a facade-and-sky gradient with an overheating
// joint, a cold pipe and a warm window, plus sensor noise. Each camera
// family turns these temperatures into its own counts.
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace radx::samples {

std::vector<float> scene_celsius(uint32_t width, uint32_t height, const scene_options &o) {
    std::vector<float> out(static_cast<size_t>(width) * height);
    std::mt19937 rng(o.seed);
    std::normal_distribution<float> noise(0.0f, o.noise_c);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float hot_x = 0.68f * w, hot_y = 0.36f * h, hot_r = 0.05f * std::min(w, h);
    const float cold_x = 0.24f * w, cold_y = 0.72f * h, cold_r = 0.08f * std::min(w, h);
    for (uint32_t y = 0; y < height; ++y) {
        const float fy = static_cast<float>(y) / std::max(1.0f, h - 1.0f);
        for (uint32_t x = 0; x < width; ++x) {
            const float fx = static_cast<float>(x) / std::max(1.0f, w - 1.0f);
            float t = o.background_low_c + (o.background_high_c - o.background_low_c) * fy;
            t += 2.0f * std::sin(6.0f * fx);   // uneven facade
            // A warm window, 45 degC, with soft edges.
            if (fx > 0.08f && fx < 0.30f && fy > 0.12f && fy < 0.40f) t = 0.5f * t + 22.0f;
            const float dxh = static_cast<float>(x) - hot_x, dyh = static_cast<float>(y) - hot_y;
            t += (o.hot_spot_c - t) * std::exp(-(dxh * dxh + dyh * dyh) / (2.0f * hot_r * hot_r));
            const float dxc = static_cast<float>(x) - cold_x, dyc = static_cast<float>(y) - cold_y;
            t += (o.cold_spot_c - t) * std::exp(-(dxc * dxc + dyc * dyc) / (2.0f * cold_r * cold_r));
            out[static_cast<size_t>(y) * width + x] = t + noise(rng);
        }
    }
    return out;
}

std::vector<uint8_t> gray_preview(const std::vector<float> &celsius) {
    if (celsius.empty()) return {};
    const auto [lo, hi] = std::minmax_element(celsius.begin(), celsius.end());
    const float span = std::max(*hi - *lo, 1e-3f);
    std::vector<uint8_t> out(celsius.size());
    for (size_t i = 0; i < celsius.size(); ++i)
        out[i] = static_cast<uint8_t>(std::clamp((celsius[i] - *lo) / span * 255.0f, 0.0f, 255.0f));
    return out;
}

}  // namespace radx::samples
