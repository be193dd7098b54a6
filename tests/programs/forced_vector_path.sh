#!/bin/sh
# The built programs' tests (the golden files, the threads, the fault table)
# with both programs' kernels forced onto one code path through their
# variables; a path that this processor lacks is skipped (exit 77).
# Usage: forced_vector_path.sh PATH PROGRAMS_TESTS CONVERSION_TESTS
path=$1
programs_tests=$2
conversion_tests=$3
flags=$(grep -m 1 '^flags' /proc/cpuinfo)
has() {
    for flag in "$@"; do
        case " $flags " in
        *" $flag "*) ;;
        *) return 1 ;;
        esac
    done
}
case $path in
plain) ;;
avx2) has avx2 fma || { echo "skipped: no AVX2 with FMA here"; exit 77; } ;;
avx512) has avx512f avx512vl || { echo "skipped: no AVX-512 here"; exit 77; } ;;
*) echo "unknown code path $path" >&2; exit 2 ;;
esac
export VENTEX_VECTOR_PATH=$path KESTEX_VECTOR_PATH=$path
"$programs_tests" --gtest_brief=1 &&
    "$conversion_tests" --gtest_brief=1 --gtest_filter='FaultTable.*'
