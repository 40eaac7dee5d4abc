// Placeholder until this family's sample files are written.
#include "samples.h"

namespace radx::samples {
std::vector<sample_file> vexa_samples() { return {}; }
}  // namespace radx::samples
