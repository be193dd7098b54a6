#!/bin/sh
# vector_path_suite.sh PATH SUITE [ARGS...]: runs a test program with
# VENTEX_VECTOR_PATH and KESTEX_VECTOR_PATH set to PATH, so that every run
# the suite starts takes that code path's kernels; skipped (exit 77) on a
# processor that lacks the path's extensions, where the programs would pass
# the variable over with a warning.
path=$1
shift
flags=$(grep -m 1 '^flags' /proc/cpuinfo 2>/dev/null)
has() {
    case " $flags " in *" $1 "*) return 0 ;; esac
    return 1
}
case $path in
plain) ;;
avx2) has avx2 && has fma || { echo "skipped: no AVX2 with FMA"; exit 77; } ;;
avx512) has avx512f && has avx512vl || { echo "skipped: no AVX-512 F and VL"; exit 77; } ;;
*) echo "unknown code path $path" >&2; exit 2 ;;
esac
VENTEX_VECTOR_PATH=$path KESTEX_VECTOR_PATH=$path exec "$@"
