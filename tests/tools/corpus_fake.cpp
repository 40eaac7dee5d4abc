// Stand-in files: a small scene within -20..150 degC, an odd size and a
// single pixel.
#include "corpus.h"
#include "fake_radx.h"

namespace radx::test {

std::vector<std::string> corpus_kinds() { return {"fake"}; }

std::vector<corpus_file> corpus(const std::string &) {
    std::vector<corpus_file> out;
    const struct {
        uint32_t w, h;
        const char *name;
    } sizes[] = {{16, 12, "fake_scene.jpg"}, {7, 5, "Fake_Odd.JPG"}, {1, 1, "fake_dot.jpeg"}};
    for (const auto &s : sizes) {
        std::vector<float> t(size_t{s.w} * s.h);
        for (size_t i = 0; i < t.size(); ++i) t[i] = -18.0f + static_cast<float>((i * 37) % 160) * 0.975f;
        out.push_back({"fake", s.name, fake_rjpeg(s.w, s.h, t)});
    }
    return out;
}

std::string cli_program() { return RADX_CLI_PROGRAM; }

}  // namespace radx::test
