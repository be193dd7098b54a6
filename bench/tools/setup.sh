# shellcheck shell=bash disable=SC2034
# Helpers shared by bench/make_world_db and bench/run (sourced, not run).
#
# CONVERTER_BENCH_BUILD_DIR  build directory to use instead of build/ (the
#                            default preset); configured as a Release build
# CONVERTER_BENCH_DATA_DIR   where the generated data bases live
#                            (default: BUILD/bench-data)
# CONVERTER_BENCH_JOBS       build jobs (default: the processors)

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bench_build_dir=${CONVERTER_BENCH_BUILD_DIR:-$bench_root/build}
bench_data_dir=${CONVERTER_BENCH_DATA_DIR:-$bench_build_dir/bench-data}
bench_jobs=${CONVERTER_BENCH_JOBS:-$(nproc 2>/dev/null || echo 2)}

# bench_ensure_packages PACKAGE...: installs the Debian packages that are missing.
bench_ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    local sudo=
    if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

# bench_has_target TARGET: whether the configured build has the target (the
# benchmark programs only come with Google Benchmark). Configures first.
bench_has_target() {
  bench_configure
  cmake --build "$bench_build_dir" --target help 2>/dev/null |
    grep -E "^(\.\.\. )?$1(:| |\$)" >/dev/null
}

# bench_configure: the optimised build, configured if it is not yet.
bench_configure() {
  if [ ! -f "$bench_build_dir/CMakeCache.txt" ]; then
    if [ -n "${CONVERTER_BENCH_BUILD_DIR:-}" ]; then
      cmake -S "$bench_root" -B "$bench_build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
    else
      (cd "$bench_root" && cmake --preset default >/dev/null)
    fi
  fi
}

# bench_build TARGET...: configures the optimised build if needed and builds
# the targets (incrementally, so the programs timed are the current sources).
bench_build() {
  if [ -x "$bench_root/scripts/install-build-deps" ]; then
    "$bench_root/scripts/install-build-deps"
  fi
  bench_configure
  cmake --build "$bench_build_dir" -j "$bench_jobs" --target "$@" >/dev/null
}
