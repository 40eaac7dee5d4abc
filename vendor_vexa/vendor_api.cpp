// The second-family plug-in's one export: the vendor table of its slots,
// each wrapped so that no exception leaves the library.
#include <new>

#include "adapter_log.h"
#include "slots.h"

namespace vexa {
namespace {

// The slot the table holds for an operation: no exception leaves it; an
// allocation failure anywhere inside becomes RADX_ERROR_ALLOC.
template <auto Operation>
struct at_edge;

// The partial specialization takes its parameter list from the type of the function pointer, so
// `slot` has exactly the signature of the operation it wraps and fits the table entry of that
// type. An operation whose return type is not RADX_STATUS_t matches no specialization and does not
// compile.
template <typename... Args, RADX_STATUS_t (*Operation)(Args...)>
struct at_edge<Operation> {
    static RADX_STATUS_t slot(Args... args) noexcept {
        // The arguments are passed on as they came. They are the pointers and scalars of the
        // public slot, so the wrapper adds no copies of buffers.
        try {
            return Operation(args...);
        } catch (const std::bad_alloc &) {
            // The message names "slot" rather than the wrapped operation, so the log does not say
            // which table entry ran out of memory.
            log_message("[%s][%d] out of memory\n", "slot", __LINE__);
            return RADX_ERROR_ALLOC;
        } catch (...) {
            // Any other exception is reported as an inner-library failure, so the noexcept promise
            // holds for every wrapped operation.
            log_message("[%s][%d] unexpected failure\n", "slot", __LINE__);
            return RADX_ERROR_INNER;
        }
    }
};

}  // namespace
}  // namespace vexa

// The table is filled by one aggregate assignment, so the entries must follow the field order of
// RADX_VENDOR_API_t, as the index comments mark. set_verbose_level returns void, so at_edge cannot
// wrap it and it is stored as it is. A null `api` returns before anything is written.
extern "C" RADX_EXPORT RADX_STATUS_t radx_vendor_get_api(RADX_VENDOR_API_t *api) {
    vexa::log_trace("[%s][%d] start\n", __func__, __LINE__);
    if (api == nullptr) {
        vexa::log_message("[%s][%d] nullptr pointer\n", __func__, __LINE__);
        return RADX_ERROR_NULL_POINTER;
    }
    *api = RADX_VENDOR_API_t{
        /*  0 */ vexa::at_edge<vexa::create_from_rjpeg>::slot,
        /*  1 */ vexa::at_edge<vexa::destroy>::slot,
        /*  2 */ vexa::at_edge<vexa::get_rjpeg_version>::slot,
        /*  3 */ vexa::at_edge<vexa::get_rjpeg_resolution>::slot,
        /*  4 */ vexa::at_edge<vexa::get_original_raw>::slot,
        /*  5 */ vexa::at_edge<vexa::process>::slot,
        /*  6 */ vexa::at_edge<vexa::process_strech>::slot,
        /*  7 */ vexa::at_edge<vexa::measure>::slot,
        /*  8 */ vexa::at_edge<vexa::measure_ex>::slot,
        /*  9 */ vexa::at_edge<vexa::set_isotherm>::slot,
        /* 10 */ vexa::at_edge<vexa::get_isotherm>::slot,
        /* 11 */ vexa::at_edge<vexa::set_color_bar>::slot,
        /* 12 */ vexa::at_edge<vexa::get_color_bar>::slot,
        /* 13 */ vexa::at_edge<vexa::get_color_bar_adaptive_params>::slot,
        /* 14 */ vexa::at_edge<vexa::set_pseudo_color>::slot,
        /* 15 */ vexa::at_edge<vexa::get_pseudo_color>::slot,
        /* 16 */ vexa::at_edge<vexa::set_enhancement_params>::slot,
        /* 17 */ vexa::at_edge<vexa::get_enhancement_params>::slot,
        /* 18 */ vexa::at_edge<vexa::set_measurement_params>::slot,
        /* 19 */ vexa::at_edge<vexa::get_measurement_params>::slot,
        /* 20 */ vexa::at_edge<vexa::get_measurement_params_range>::slot,
        /* 21 */ vexa::at_edge<vexa::get_pseudo_color_lut>::slot,
        /* 22 */ vexa::set_verbose_level,
    };
    vexa::log_trace("[%s][%d] end\n", __func__, __LINE__);
    return RADX_SUCCESS;
}

