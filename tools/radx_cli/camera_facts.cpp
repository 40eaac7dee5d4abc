// Make, model, pixel dimensions and vendor tag as libradx reads them: the
// same reader and override table, so the tool shows the plug-in the
// library picks.
#include "camera_facts.h"

// Narrow characters only: the list file is plain ASCII.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION   // Debian keeps the template bodies behind this
#include <SimpleIni.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <mutex>

#include "camera_model_reader.h"
#include "platform.h"
#include <radx/radx.h>
#include "vendor_tag.h"

namespace radx::cli {

camera_facts read_camera_facts(const std::vector<uint8_t> &file) {
    const auto count = static_cast<int32_t>(std::min<size_t>(file.size(), INT32_MAX));
    const front::camera_info info = front::read_camera_model(file.data(), count);
    camera_facts facts{info.make, info.model, info.image_width, info.image_height, {}};
    // The segment's eight bytes are padded with NULs; a blank tag names nothing.
    facts.segment_tag = info.vendor_tag.c_str();
    if (facts.segment_tag.empty()) facts.segment_tag = "none";
    return facts;
}

std::string vendor_tag(const camera_facts &facts) {
    front::camera_info info;
    info.model = facts.model;
    info.image_width = facts.exif_width;
    info.image_height = facts.exif_height;
    info.vendor_tag = facts.segment_tag;
    const std::string tag = front::vendor_tag_for_image(info);
    return tag.empty() ? "none" : tag;
}

std::string plugin_file(const std::string &tag) {
    // The list lies beside libradx; it is read once per process.
    static std::once_flag once;
    static CSimpleIniA ini;
    static bool loaded = false;
    std::call_once(once, [] {
        int error = 0;
        const std::filesystem::path lib =
            platform::module_path(reinterpret_cast<const void *>(&radx_create_from_rjpeg), &error);
        if (lib.empty()) return;
        std::ifstream f(lib.parent_path() / "libv_list.ini", std::ios::binary);
        if (!f) return;
        const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        loaded = ini.LoadData(text) >= 0;
    });
    if (!loaded) return {};
    // libradx compares keys with case; the INI library does not.
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys("windows_release_dll_list", keys);
    for (const auto &k : keys)
        if (tag == k.pItem) return ini.GetValue("windows_release_dll_list", k.pItem, "");
    return {};
}

}  // namespace radx::cli
