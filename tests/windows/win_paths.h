// Folders of the Windows test run, as Windows programs under Wine see them.
#pragma once

#include <string>

namespace win_test {

// Where libradx.dll, the plug-ins and libv_list.ini were built.
inline std::string library_dir() { return RADX_WIN_LIBRARY_DIR; }
// What the Linux build wrote: samples, index and results.
inline std::string reference_dir() { return RADX_WIN_REFERENCE_DIR; }

}  // namespace win_test
