// The processing nodes of the rendering pipeline. Each node creates its own
// output image from its input (or, for "camera", writes the caller's
// buffer); a node that is off passes a copy of its input on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "isp_image.h"
#include "isp_setting.h"
#include "isp_types.h"

namespace radx::isp {

enum node_type : uint8_t {
    node_sen = 0,
    node_str_pc = 4,
    node_cm_yuv = 7,
    node_cfc = 16,
    node_isotherm = 17,
    node_y2r = 20,
    node_camera = 21,
};

// Everything a run shares between its nodes.
struct run_state {
    const isp_input &input;
    isp_setting &setting;
    uint8_t *isotherm_map;        // one byte a pixel, 1 inside the isotherm range
    const uint16_t *ad_lut;
    uint32_t lut_length;
    void *out;                    // the caller's buffer, checked by the caller
};

class isp_node {
public:
    isp_node(const char *name, uint8_t type, bool enabled, uint8_t out_format)
        : name_(name), type_(type), enabled_(enabled), out_format_(out_format) {}
    virtual ~isp_node() = default;
    isp_node(const isp_node &) = delete;
    isp_node &operator=(const isp_node &) = delete;

    const char *name() const { return name_; }
    uint8_t type() const { return type_; }
    bool enabled() const { return enabled_; }
    int32_t method() const { return 1; }
    uint8_t out_format() const { return out_format_; }

    // False for a node that writes only the caller's buffer.
    virtual bool creates_image() const { return true; }
    // This node's zero-filled output image; null when it cannot be made.
    virtual image_ptr create_output(const imgf *in, const run_state &state) const = 0;
    // 0, or a negative status when the input is not what the node takes.
    virtual int32_t run(const imgf *in, imgf *out, run_state &state) = 0;

private:
    const char *name_;
    uint8_t type_;
    bool enabled_;
    uint8_t out_format_;
};

using node_chain = std::vector<std::unique_ptr<isp_node>>;

// A node of the given type, or null for a type the pipeline does not know.
std::unique_ptr<isp_node> make_node(uint8_t type, bool enabled);

}  // namespace radx::isp
