// A plug-in that needs a DLL of its own, found only beside it: its binding
// status comes from that DLL, so libradx sees the status only when the
// loader searched the plug-in's folder for the plug-in's dependencies.
#include <radx/radx.h>

#ifdef RADX_DEP_HELPER
extern "C" RADX_EXPORT RADX_STATUS_t dep_helper_status(void) { return -77; }
#else
extern "C" __declspec(dllimport) RADX_STATUS_t dep_helper_status(void);

extern "C" RADX_EXPORT RADX_STATUS_t radx_vendor_get_api(RADX_VENDOR_API_t *) { return dep_helper_status(); }
#endif
