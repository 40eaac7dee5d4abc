// Create and destroy on a state of the test's own, over the fake loader:
// the lines of a successful create and the failures that must leave no
// plug-in context behind and nothing in the caller's pointer.
#include <gtest/gtest.h>

#include "dispatch.h"
#include "fake_loader.h"
#include "jpeg_bytes.h"
#include "temp_dir.h"

using namespace front_test;
namespace front = radx::front;

namespace {

// The fixture lists one plug-in named test, and its file carries the matching vendor tag. Logging
// is set to debug through the front's own setter, so the debug lines appear.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        reset_fake(dir.file("libradx.so"));
        dir.write("libv_list.ini", "[windows_release_dll_list]\ntest=libv_test.so\n");
        s.logger.set_file(dir.file("radx.log").c_str());
        front::set_verbose_level(s, RADX_VERBOSE_LEVEL_DEBUG);
    }

    std::vector<std::string> lines() const { return log_lines(read_text(dir.file("radx.log"))); }

    temp_dir dir;
    front::state s{this, fake_loader_os()};
    // The model contains %s so the log can show it is printed literally, not used as a format
    // string.
    const bytes file = jpeg_file({segment(0xE1, camera_exif("Orlen", "T%s1", 160, 120)),
                                  segment(0xE4, vendor_payload("test"))});
    // The sentinel is never dereferenced. It only shows whether create wrote to the caller's
    // pointer.
    RADX_CONTEXT_t *const sentinel = reinterpret_cast<RADX_CONTEXT_t *>(uintptr_t{0x5EA1});
};

// Replaces the state's handle allocator to make the allocation fail.
RADX_CONTEXT_t *no_memory() { return nullptr; }

}  // namespace

// A successful create writes a new handle, adds it to s.handles, and logs the camera model and the
// plug-in it matched. destroy calls the plug-in's destroy once and removes the handle.
TEST_F(Dispatch, CreateAndDestroyLogTheirSteps) {
    RADX_CONTEXT_t *h = sentinel;
    ASSERT_EQ(front::create_from_rjpeg(s, file.data(), static_cast<int32_t>(file.size()), &h), RADX_SUCCESS);
    ASSERT_NE(h, sentinel);
    EXPECT_EQ(s.handles.size(), 1u);
    ASSERT_EQ(front::destroy(s, h), RADX_SUCCESS);
    EXPECT_EQ(fake().destroyed.size(), 1u);
    EXPECT_EQ(s.handles.size(), 0u);

    std::vector<std::string> own;   // the loader's lines are checked elsewhere
    for (const std::string &l : lines())
        if (l.find("__radx_load_dll") == std::string::npos) own.push_back(l);
    char address[32];
    // The address is formatted with %p, as the logger prints it, so the expected lines match on
    // every platform.
    std::snprintf(address, sizeof address, "%p", static_cast<void *>(h));
    EXPECT_EQ(own, (std::vector<std::string>{
                       "[I][radx_create_from_rjpeg] [FUNC][radx_create_from_rjpeg]",
                       "[I][radx_create_from_rjpeg] CameraModel : Orlen-T%s1",
                       "[I][radx_create_from_rjpeg] found matched libv, name : [test] [libv_test.so]",
                       std::string("[D][radx_create_from_rjpeg] Create a new RADX handle : ") + address,
                       "[D][radx_create_from_rjpeg] Append the RADX handle to context list. Current list size = [1]",
                       "[I][radx_destroy] [FUNC][radx_destroy]",
                       std::string("[D][radx_destroy] delete handle ") + address,
                       "[D][radx_destroy] Remove the RADX handle from context list and destroy it. Current list size = [0]",
                   }));
}

// The plug-in context is created and then destroyed, so a failed front handle leaves no context
// behind. The caller's pointer is left untouched.
TEST_F(Dispatch, HandleAllocationFailureFreesThePluginContext) {
    s.new_handle = no_memory;
    RADX_CONTEXT_t *h = sentinel;
    EXPECT_EQ(front::create_from_rjpeg(s, file.data(), static_cast<int32_t>(file.size()), &h), RADX_ERROR_ALLOC);
    EXPECT_EQ(h, sentinel);
    EXPECT_EQ(fake().created, 1);
    EXPECT_EQ(fake().destroyed.size(), 1u);
    EXPECT_EQ(s.handles.size(), 0u);
    EXPECT_EQ(lines().back(), "[E][radx_create_from_rjpeg] malloc radx_context_new failed");
}

// When the plug-in's create fails, its status is passed through if negative and mapped to
// RADX_ERROR_ALLOC if positive. No handle is recorded, and destroy is never called, since the
// plug-in returned no context.
TEST_F(Dispatch, PluginStatusesOfCreate) {
    const struct { RADX_STATUS_t plugin, want; } cases[] = {
        {RADX_ERROR_HEADER, RADX_ERROR_HEADER},
        {-40, -40},                      // inner-library codes pass through
        {5, RADX_ERROR_ALLOC},           // would read as success with no handle
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.plugin);
        fake().create_status = c.plugin;
        RADX_CONTEXT_t *h = sentinel;
        EXPECT_EQ(front::create_from_rjpeg(s, file.data(), static_cast<int32_t>(file.size()), &h), c.want);
        EXPECT_EQ(h, sentinel);
        EXPECT_EQ(s.handles.size(), 0u);
        EXPECT_EQ(lines().back(), "[E][radx_create_from_rjpeg] parse R-JPEG failed " + std::to_string(c.plugin));
    }
    EXPECT_TRUE(fake().destroyed.empty());
}
