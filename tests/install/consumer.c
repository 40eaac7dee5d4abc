/*
 * A program that knows radx only from its installed header and library:
 * open a file, measure it, render it, close it. It prints the resolution
 * and the coldest and hottest pixel, as `radx measure --rect` would.
 */
#include <radx/radx.h>

#include <stdio.h>
#include <stdlib.h>

static unsigned char *read_file(const char *path, long *size) {
    FILE *f = fopen(path, "rb");
    if (f == NULL) return NULL;
    unsigned char *data = NULL;
    if (fseek(f, 0, SEEK_END) == 0 && (*size = ftell(f)) > 0 && *size < 0x7FFFFFFF && fseek(f, 0, SEEK_SET) == 0) {
        data = malloc((size_t)*size);
        if (data != NULL && fread(data, 1, (size_t)*size, f) != (size_t)*size) {
            free(data);
            data = NULL;
        }
    }
    fclose(f);
    return data;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    long size = 0;
    unsigned char *data = read_file(argv[1], &size);
    if (data == NULL) {
        fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }

    RADX_CONTEXT_t *handle = NULL;
    RADX_STATUS_t status = radx_create_from_rjpeg(data, (int32_t)size, &handle);
    if (status != RADX_SUCCESS) {
        fprintf(stderr, "%s: radx_create_from_rjpeg: %d\n", argv[1], (int)status);
        free(data);
        return 1;
    }
    RADX_RESOLUTION_t res;
    status = radx_get_rjpeg_resolution(handle, &res);
    const size_t pixels = (size_t)res.width * res.height;
    float *celsius = status == RADX_SUCCESS ? malloc(pixels * sizeof(float)) : NULL;
    unsigned char *rgb = status == RADX_SUCCESS ? malloc(pixels * 3) : NULL;
    if (celsius != NULL && rgb != NULL) {
        /* Buffer sizes are in bytes: 4 a pixel for floats, 3 for RGB. */
        status = radx_measure_ex(handle, celsius, (int32_t)(pixels * sizeof(float)));
        if (status == RADX_SUCCESS) status = radx_process(handle, rgb, (int32_t)(pixels * 3));
    } else if (status == RADX_SUCCESS) {
        status = RADX_ERROR_ALLOC;
    }
    if (status == RADX_SUCCESS) {
        float low = celsius[0], high = celsius[0];
        for (size_t i = 1; i < pixels; ++i) {
            if (celsius[i] < low) low = celsius[i];
            if (celsius[i] > high) high = celsius[i];
        }
        printf("%ux%u min %.2f max %.2f\n", (unsigned)res.width, (unsigned)res.height, (double)low, (double)high);
    } else {
        fprintf(stderr, "%s: %d\n", argv[1], (int)status);
    }
    free(rgb);
    free(celsius);
    radx_destroy(handle);
    free(data);
    return status == RADX_SUCCESS ? 0 : 1;
}
