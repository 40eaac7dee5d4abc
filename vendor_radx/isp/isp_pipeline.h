// The pipeline's run: translate the camera's settings, build the node chain,
// run it node by node. The entry is ir_process_velto_generic::process
// (isp_types.h); these are its steps, for tests.
#pragma once

#include <cstdint>

#include "isp_nodes.h"
#include "isp_setting.h"
#include "isp_types.h"

namespace radx::isp {

// Pipeline statuses (the camera reports them as status - 32).
inline constexpr int32_t status_failed = -1;          // an allocation failed
inline constexpr int32_t status_null_pointer = -2;
inline constexpr int32_t status_invalid = -3;         // a setting or input the pipeline cannot take

// Isotherm and color-bar thresholds from counts into the 8.8 domain.
void isp_setting_isotherm(const image_processing &settings, isp_setting &setting);
void isp_setting_colorbar(const image_processing &settings, isp_setting &setting);

// The chain for one pipe type: 0 renders RGB, 1 stops after the stretch.
int32_t mx4420_isp_run(const isp_input &input, isp_setting &setting, const uint16_t *ad_lut, uint32_t lut_length,
                       void *out);

// The node chain of a run, and its diagnostic table of nodes.
int32_t build_chain(bool stretch_only, node_chain &chain);
void log_chain(const node_chain &chain);

// Runs `chain` in order; a node whose image cannot be made fails the run
// before the caller's buffer is touched.
int32_t ir_isp_run(node_chain &chain, run_state &state);

}  // namespace radx::isp
