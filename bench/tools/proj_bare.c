/* proj_bare VERTEX_FILE PROJ_STRING REPEATS
 *
 * Times PROJ's forward projection alone over every vertex of a benchmark data
 * base: the vertex file holds (longitude, latitude) pairs in decimal degrees
 * as little-endian doubles, in the data base's record order. The whole file is
 * loaded and converted to radians before any timing, so that only
 * proj_trans_generic over the arrays is measured. Each repeat starts from a
 * fresh copy of the input; the best and the median repeat are reported.
 *
 * PROJ_STRING is a bare operation such as "+proj=merc +a=6378137
 * +b=6356752.314245 +lon_0=0" (radians in, metres out).
 *
 * Output, one line: vertices=N best_ns=B median_ns=M failed=F first_x=X
 * first_y=Y (ns per vertex; F vertices that PROJ refused; the first vertex's
 * result, for a look at the units).
 */
#include <proj.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double seconds_now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static int compare_doubles(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static double *load_pairs(const char *path, size_t *pair_count) {
    FILE *file = fopen(path, "rb");
    if (file == NULL) {
        perror(path);
        return NULL;
    }
    if (fseek(file, 0, SEEK_END) != 0) {
        perror(path);
        fclose(file);
        return NULL;
    }
    const long size = ftell(file);
    rewind(file);
    if (size <= 0 || size % 16 != 0) {
        fprintf(stderr,
                "%s: not a file of (longitude, latitude) double pairs\n", path);
        fclose(file);
        return NULL;
    }
    double *pairs = malloc((size_t)size);
    if (pairs == NULL || fread(pairs, 1, (size_t)size, file) != (size_t)size) {
        fprintf(stderr, "%s: cannot be read\n", path);
        free(pairs);
        fclose(file);
        return NULL;
    }
    fclose(file);
    *pair_count = (size_t)size / 16;
    return pairs;
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: proj_bare VERTEX_FILE PROJ_STRING REPEATS\n");
        return 2;
    }
    const int repeats = atoi(argv[3]);
    if (repeats < 1) {
        fprintf(stderr, "proj_bare: REPEATS must be at least 1\n");
        return 2;
    }
    size_t n = 0;
    double *pairs = load_pairs(argv[1], &n);
    if (pairs == NULL) {
        return 1;
    }

    PJ_CONTEXT *context = proj_context_create();
    PJ *projection = proj_create(context, argv[2]);
    if (projection == NULL) {
        fprintf(
            stderr, "proj_bare: PROJ refuses '%s': %s\n", argv[2],
            proj_context_errno_string(context, proj_context_errno(context)));
        proj_context_destroy(context);
        free(pairs);
        return 1;
    }

    double *lam = malloc(n * sizeof *lam), *phi = malloc(n * sizeof *phi);
    double *x = malloc(n * sizeof *x), *y = malloc(n * sizeof *y);
    double *times = malloc((size_t)repeats * sizeof *times);
    if (lam == NULL || phi == NULL || x == NULL || y == NULL || times == NULL) {
        fprintf(stderr, "proj_bare: out of memory\n");
        return 1;
    }
    for (size_t i = 0; i < n; ++i) {
        lam[i] = proj_torad(pairs[2 * i]);
        phi[i] = proj_torad(pairs[2 * i + 1]);
    }
    free(pairs);

    for (int r = 0; r < repeats; ++r) {
        memcpy(x, lam, n * sizeof *x);
        memcpy(y, phi, n * sizeof *y);
        const double start = seconds_now();
        proj_trans_generic(projection, PJ_FWD, x, sizeof *x, n, y, sizeof *y, n,
                           NULL, 0, 0, NULL, 0, 0);
        times[r] = seconds_now() - start;
    }
    size_t failed = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!isfinite(x[i]) || !isfinite(y[i]) || x[i] == HUGE_VAL ||
            y[i] == HUGE_VAL) {
            ++failed;
        }
    }
    qsort(times, (size_t)repeats, sizeof *times, compare_doubles);
    const double median =
        repeats % 2 ? times[repeats / 2]
                    : (times[repeats / 2 - 1] + times[repeats / 2]) / 2;
    printf("vertices=%zu best_ns=%.3f median_ns=%.3f failed=%zu first_x=%.2f "
           "first_y=%.2f\n",
           n, times[0] * 1e9 / (double)n, median * 1e9 / (double)n, failed,
           x[0], y[0]);

    proj_destroy(projection);
    proj_context_destroy(context);
    free(lam);
    free(phi);
    free(x);
    free(y);
    free(times);
    return 0;
}
