// No file can make the library take more memory than a small multiple of
// its own size, the fixed tables and the frames its declared size implies;
// a declared frame the file cannot fill is refused before it is allocated.
// Each case runs in a child process, whose peak resident size getrusage
// reports; outside the sanitizer build the child's address space is capped
// as well, so that an allocation never touched is caught too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hostile_files.h"
#include "sample_native.h"
#include "sample_vexa.h"

namespace {

using radx::hostile::bytes;
using radx::samples::rjpeg_writer;

constexpr uint64_t mib = 1024 * 1024;
// The plug-ins' fixed tables (curves, distance grids, palettes) and the
// library's own state.
constexpr uint64_t fixed_tables = 16 * mib;
#ifdef RADX_HOSTILE_SANITIZED
constexpr uint64_t shadow_factor = 3;   // AddressSanitizer's shadow and quarantine
#else
constexpr uint64_t shadow_factor = 1;
#endif

// The dimension entries of our writer's EXIF block, in either byte order
// and either type, set to the largest value their type holds. Returns how
// many were changed.
int raise_exif_dimensions(bytes &file) {
    int changed = 0;
    const size_t limit = std::min<size_t>(file.size(), 4096);
    for (size_t at = 0; at + 12 <= limit; ++at) {
        const uint8_t *e = file.data() + at;
        for (const uint8_t tag : {0x02, 0x03}) {
            const bool le_long = e[0] == tag && e[1] == 0xA0 && e[2] == 4 && e[3] == 0 && e[4] == 1 && !e[5] && !e[6] && !e[7];
            const bool le_short = e[0] == tag && e[1] == 0xA0 && e[2] == 3 && e[3] == 0 && e[4] == 1 && !e[5] && !e[6] && !e[7];
            const bool be_long = e[0] == 0xA0 && e[1] == tag && e[2] == 0 && e[3] == 4 && !e[4] && !e[5] && !e[6] && e[7] == 1;
            const bool be_short = e[0] == 0xA0 && e[1] == tag && e[2] == 0 && e[3] == 3 && !e[4] && !e[5] && !e[6] && e[7] == 1;
            if (le_long || be_long) std::memset(file.data() + at + 8, 0xFF, 4);
            if (le_short) file[at + 8] = file[at + 9] = 0xFF;
            if (be_short) file[at + 8] = file[at + 9] = 0xFF;
            if (le_long || be_long || le_short || be_short) ++changed;
        }
    }
    return changed;
}

bytes gray8() { return bytes(64, 128); }

bytes class_g_declaring(uint32_t width, uint32_t height) {
    const radx::samples::class_g_calibration cal;
    const auto scene = radx::samples::scene_celsius(32, 24);
    return rjpeg_writer()
        .exif("RADX", "VQ L", width, height)
        .app(2, radx::samples::class_g_block(cal, width, height))
        .app(3, radx::samples::curve_payload(radx::samples::native_curve()))
        .app(4, radx::samples::counts_payload(radx::samples::class_g_counts(scene, cal)))
        .preview_gray(8, 8, gray8())
        .build();
}

bytes vexa_declaring(uint16_t width, uint16_t height) {
    radx::samples::vexa_file_options o;
    o.width = width;
    o.height = height;
    const auto scene = radx::samples::scene_celsius(32, 24);
    return rjpeg_writer()
        .exif(o.make, o.model, width, height)
        .app(4, radx::samples::vexa_app4_payload(o))
        .app(3, radx::samples::vexa_app3_payload(scene))
        .app(5, radx::samples::vexa_app5_payload(o))
        .preview_gray(8, 8, gray8())
        .build();
}

struct child_report {
    RADX_STATUS_t status = 1;
    long grown_kib = -1;   // peak resident size after, less before
    int faults = 0;
};

uint64_t address_space_now() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Opens and uses the file in a child; the child's report comes back
// through a pipe. A child that dies reports nothing.
bool run_in_child(const bytes &file, uint64_t budget, child_report *out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(nullptr);
    // The child starts with this process's resident size as its peak: give
    // the free heap back first, or the child could reuse it unseen.
    malloc_trim(0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
#ifndef RADX_HOSTILE_SANITIZED
        const rlimit cap{address_space_now() + budget, address_space_now() + budget};
        setrlimit(RLIMIT_AS, &cap);
#endif
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const auto u = radx::hostile::open_and_use(file);
        getrusage(RUSAGE_SELF, &after);
        child_report r;
        r.status = u.open;
        r.grown_kib = after.ru_maxrss - before.ru_maxrss;
        r.faults = static_cast<int>(u.faults.size());
        const bool sent = write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    const bool got = read(fds[0], out, sizeof *out) == static_cast<ssize_t>(sizeof *out);
    close(fds[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return got && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

struct limit_case {
    std::string name;
    bytes file;
    uint64_t frame_pixels;   // the frame a file that opens may hold (0: it must be refused)
};

std::vector<limit_case> cases() {
    std::vector<limit_case> out;
    for (auto &f : radx::hostile::files_of_every_kind()) {
        // As written, and with the EXIF dimensions at their largest.
        bytes raised = f.data;
        EXPECT_EQ(raise_exif_dimensions(raised), 2) << f.name;
        out.push_back({f.name, f.data, 640 * 512});
        out.push_back({f.name + "_exif_raised", std::move(raised), 640 * 512});
    }
    out.push_back({"class_g_declares_16_bits", class_g_declaring(0xFFFF, 0xFFFF), 0});
    out.push_back({"class_g_declares_32_bits", class_g_declaring(0xFFFFFFFFu, 0xFFFFFFFFu), 0});
    out.push_back({"class_g_declares_a_wide_band", class_g_declaring(0xFFFF, 256), 0});
    out.push_back({"vexa_declares_16_bits", vexa_declaring(0xFFFF, 0xFFFF), 0});
    out.push_back({"vexa_declares_a_wide_band", vexa_declaring(0xFFFF, 256), 0});
    return out;
}

// Bytes per pixel of every buffer a frame may need at once: frames,
// renderings, work images and the callers' own output buffers.
constexpr uint64_t bytes_per_frame_pixel = 96;

class ResourceLimits : public ::testing::TestWithParam<limit_case> {
protected:
    static void SetUpTestSuite() {
        // Plug-ins loaded and their tables built once, before any child:
        // what a child adds is then only what the file makes it take.
        for (const auto &f : radx::hostile::files_of_every_kind()) radx::hostile::open_and_use(f.data);
    }
};

TEST_P(ResourceLimits, PeakMemoryStaysWithinWhatTheFileImplies) {
    const limit_case &c = GetParam();
    const uint64_t budget =
        shadow_factor * (4 * c.file.size() + fixed_tables + bytes_per_frame_pixel * c.frame_pixels);
    child_report r;
    ASSERT_TRUE(run_in_child(c.file, budget, &r)) << "the child died or could not report";
    RecordProperty("grown_kib", static_cast<int>(r.grown_kib));
    RecordProperty("open_status", r.status);
    EXPECT_LE(static_cast<uint64_t>(r.grown_kib) * 1024, budget) << "grew by " << r.grown_kib << " KiB";
    if (c.frame_pixels == 0) {
        EXPECT_LT(r.status, 0) << "a frame the file cannot fill must be refused";
    }
    // Refused before any allocation: never an allocation failure.
    EXPECT_NE(r.status, RADX_ERROR_ALLOC);
    EXPECT_NE(r.status, RADX_ERROR_NULL_POINTER);
    EXPECT_EQ(r.faults, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ResourceLimits, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return info.param.name; });

}  // namespace
