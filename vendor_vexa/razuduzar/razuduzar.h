/*
 * razuduzar.h - the temperature library of the second sensor family.
 *
 * Plain C functions over caller-owned buffers: readout of 16-bit frames at a
 * point, along a line or over a rectangle; the radiometric correction of a
 * measured temperature through tau (atmospheric transmissivity x 16384)
 * tables; and the fixed-point calibration arithmetic of the sensor (KE/BE,
 * Kn/Bn, NUC polynomials and NUC-to-temperature tables).
 *
 * Every function returns 0 on success and -1 after an error line (the sloped
 * line reading returns -2 when it cannot allocate its point list); the alarm
 * functions return an alarm code, calculate_tau returns its value. Outputs
 * are written only on success. The library is silent until
 * irtemp_log_register is called.
 *
 * Frames are row-major u16, their size packed in one u32 "image_res": width
 * in the low 16 bits, height in the high 16 bits.
 */
#ifndef RAZUDUZAR_H
#define RAZUDUZAR_H

#include <stdint.h>

#include <radx/radx_export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- readout records --------------------------------------------------- */

typedef struct irtemp_point {
    int32_t x; /* column, 0 at the left */
    int32_t y; /* row, 0 at the top */
} irtemp_point_t;

typedef struct irtemp_line {
    irtemp_point_t start;
    irtemp_point_t end;
} irtemp_line_t;

typedef struct irtemp_rect {
    int32_t x; /* top-left corner */
    int32_t y;
    int32_t w; /* size in pixels */
    int32_t h;
} irtemp_rect_t;

/* Result of a line or rectangle reading, in the frame's own unit. */
typedef struct irtemp_reading {
    uint16_t max;
    uint16_t min;
    uint16_t avg;
    irtemp_point_t max_point;
    irtemp_point_t min_point;
} irtemp_reading_t;

typedef struct irtemp_threshold {
    int32_t high;
    int32_t low;
} irtemp_threshold_t;

/* Alarm codes of the two threshold functions. */
enum {
    IRTEMP_ALARM_NONE = 0,
    IRTEMP_ALARM_HIGH = 1,
    IRTEMP_ALARM_LOW = 2,
    IRTEMP_ALARM_INVALID = 3
};

/* ---- correction records ------------------------------------------------ */

/* Measurement conditions of enhance_distance_temp_correct. */
typedef struct env_correct_param {
    float dist; /* metres */
    float ems;  /* emissivity, 0..1 */
    float hum;  /* relative humidity as a fraction, 0..1 */
    float ta;   /* ambient temperature, degrees Celsius */
    float tu;   /* reflected temperature, degrees Celsius (not read) */
} env_correct_param;

/* Size of the correct_table handed to enhance_distance_temp_correct: a
 * 256-byte head whose little-endian u16 at byte 2 chooses the grid layout
 * (64 or more: 42 rows x 88 distances, else 56 rows x 64 distances), then the
 * grid of little-endian u16 tau entries, row by row. */
#define IRTEMP_CORRECT_TABLE_SIZE 8192
#define IRTEMP_CORRECT_TABLE_HEAD 256

/* Tables of the four direct lookups (native u16, no head):
 * ambient-humidity table [4 humidity][14 ambient][64 distance] and
 * target-temperature table [56 target][64 distance]. */
#define IRTEMP_AMBIENT_TABLE_ENTRIES (4 * 14 * 64)
#define IRTEMP_TARGET_TABLE_ENTRIES (56 * 64)

/* ---- calibration records ----------------------------------------------- */

/* Integer environment: E and Tau in 1/128 with Ta, Tu in kelvin (first
 * form), or E and Tau in 1/16384 with Ta, Tu in 1/16 K ("new" form). */
typedef struct env_param {
    int32_t ems;
    int32_t tau;
    int32_t ta;
    int32_t tu;
} env_param;

/* NUC(T) = c0 + (c1 * T + c2 * T^2) / 2^20, T in kelvin. */
typedef struct nuc_factor {
    int32_t c0;
    int32_t c1;
    int32_t c2;
} nuc_factor;

/* A gain and offset pair: KE/BE, Kn/Bn or a recalibrated K/B. */
typedef struct kb_pair {
    int32_t k;
    int32_t b;
} kb_pair;

typedef struct env_factor {
    int32_t k;
    int32_t b;
} env_factor;

typedef struct kn_bn_param {
    int16_t p0;
    int16_t p1;
    uint16_t p2;
} kn_bn_param;

typedef struct kt_info {
    uint16_t k0;
    uint16_t k1;
} kt_info;

/* Gain flags of the KE/BE functions; other values skip the Ta/Tu checks. */
enum { IRTEMP_LOW_GAIN = 0, IRTEMP_HIGH_GAIN = 1 };

/* A NUC table: 8192 temperatures in 1/16 K, indexed by NUC / 2. */
#define IRTEMP_NUC_TABLE_ENTRIES 8192

/* ---- readout ----------------------------------------------------------- */

RADX_EXPORT int32_t get_point_temp(const uint16_t *src, uint32_t image_res, irtemp_point_t point,
                                   uint16_t *temp);
RADX_EXPORT int32_t get_line_temp(const uint16_t *src, uint32_t image_res, irtemp_line_t line,
                                  irtemp_reading_t *reading);
RADX_EXPORT int32_t get_rect_temp(const uint16_t *src, uint32_t image_res, irtemp_rect_t rect,
                                  irtemp_reading_t *reading);
RADX_EXPORT int32_t get_NUC_value(const uint16_t *src, uint32_t image_res, irtemp_point_t point,
                                  uint16_t *nuc);
RADX_EXPORT int32_t point_over_threshold_alarm(irtemp_threshold_t threshold, uint16_t value);
RADX_EXPORT int32_t line_rect_over_threshold_alarm(irtemp_threshold_t threshold,
                                                   irtemp_reading_t reading);

/* 0: debug and error lines print; 1: errors only; anything else: silent. */
RADX_EXPORT int32_t irtemp_log_register(int32_t level);
RADX_EXPORT const char *irtemp_version(void);

/* ---- correction -------------------------------------------------------- */

RADX_EXPORT int32_t temp_correct(float ems, uint16_t tau, float ta, float temp, float *out);
RADX_EXPORT int32_t reverse_temp_correct(float ems, uint16_t tau, float ta, float temp,
                                         float *out);
/* min(16384, (a - b) / (c - d) x 16384), truncated; -1 when c equals d. */
RADX_EXPORT int32_t calculate_tau(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
RADX_EXPORT int32_t read_tau(const uint16_t *table, float hum, float ta, float dist,
                             uint16_t *tau);
RADX_EXPORT int32_t write_tau(uint16_t *table, float hum, float ta, float dist, uint16_t value);
RADX_EXPORT int32_t read_tau_with_target_temp_and_dist(const uint16_t *table, float target_temp,
                                                       float dist, uint16_t *tau);
RADX_EXPORT int32_t write_tau_with_target_temp_and_dist(uint16_t *table, float target_temp,
                                                        float dist, uint16_t value);
/* table_size must be at least IRTEMP_CORRECT_TABLE_SIZE bytes. */
RADX_EXPORT int32_t enhance_distance_temp_correct(const env_correct_param *param,
                                                  const void *correct_table, uint32_t table_size,
                                                  float temp, float *new_temp);

/* ---- calibration ------------------------------------------------------- */

RADX_EXPORT int32_t calculate_KE_and_BE(const env_param *env, const nuc_factor *factor,
                                        uint8_t gain, kb_pair *out);
RADX_EXPORT int32_t calculate_new_KE_and_BE(const env_param *env, const nuc_factor *factor,
                                            uint8_t gain, kb_pair *out);
RADX_EXPORT int32_t calculate_org_KE_and_BE_with_nuc_t(const env_param *env,
                                                       const uint16_t *nuc_table, uint8_t gain,
                                                       kb_pair *out);
RADX_EXPORT int32_t calculate_new_KE_and_BE_with_nuc_t(const env_param *env,
                                                       const uint16_t *nuc_table, uint8_t gain,
                                                       kb_pair *out);
RADX_EXPORT int32_t calculate_Kn_and_Bn(const kn_bn_param *param, const kt_info *kt, int32_t o0,
                                        int32_t o1, kb_pair *out);
RADX_EXPORT int32_t single_point_recalibrate_KB(const kb_pair *kb, int32_t x, double t,
                                                kb_pair *out);
RADX_EXPORT int32_t double_point_recalibrate_KB(const kb_pair *kb, int32_t x0, int32_t x1,
                                                double t0, double t1, kb_pair *out);
RADX_EXPORT int32_t env_temp_calculate(int32_t k0, int32_t k1, int32_t e0, int32_t e1, uint16_t x,
                                       double *out);
RADX_EXPORT int32_t calculate_nuc_with_nuc_factor(const nuc_factor *factor, float temp,
                                                  uint16_t *nuc);
RADX_EXPORT int32_t reverse_calc_NUC_with_env_correct(const nuc_factor *factor, double temp_k,
                                                      uint16_t *nuc);
RADX_EXPORT int32_t recalc_NUC_with_env_correct(const env_factor *factor, uint16_t x,
                                                uint16_t *nuc);
RADX_EXPORT int32_t reverse_calc_NUC_without_env_correct(const env_factor *factor, uint16_t x,
                                                         uint16_t *nuc);
RADX_EXPORT int32_t generate_high_gain_nuc_t(const nuc_factor *factor, uint16_t *nuc_table);
RADX_EXPORT int32_t generate_low_gain_nuc_t(const nuc_factor *factor, uint16_t *nuc_table);
RADX_EXPORT int32_t reverse_calc_NUC_with_nuc_t(const uint16_t *nuc_table, float temp,
                                                uint16_t *nuc);
RADX_EXPORT int32_t remap_temp(const uint16_t *nuc_table, uint16_t nuc, uint16_t *temp);
/* count is the array's length (1..65536); from and to must lie inside it. */
RADX_EXPORT int32_t find_start_and_end_addr(const uint16_t *array, uint16_t from, uint16_t to,
                                            int32_t count, uint16_t *start, uint16_t *end);

#ifdef __cplusplus
}
#endif

#endif /* RAZUDUZAR_H */
