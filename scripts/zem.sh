#!/usr/bin/env bash
# One entry for a fresh Debian 12 machine: installs what is missing, builds,
# then starts the program (run) or runs every test, fuzz target and benchmark (test).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ pkg-config ccache
  libwxgtk3.2-dev liblua5.1-0-dev zlib1g-dev libudev-dev libcairo2-dev libpango1.0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth fonts-dejavu-core clang libclang-rt-14-dev poppler-utils zip unzip)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc)

case "${1:-}" in
run)
  install_missing
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEM_TESTS=OFF
  cmake --build build/release -j "$jobs"
  exec ./build/release/bin/zemConfig
  ;;
test)
  install_missing
  bash scripts/check_layers.sh
  # Tests run on a sanitized build, so memory faults fail them.
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEM_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
  cmake --build build/test -j "$jobs"
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export NO_AT_BRIDGE=1
  status=0
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build/test --output-on-failure -j "$jobs" || status=$?

  # Fuzz targets: clang with libFuzzer, a short fixed budget each.
  if ls tests/fuzz/fuzz_*.cpp >/dev/null 2>&1; then
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEM_FUZZ=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
    cmake --build build/fuzz -j "$jobs" --target fuzz_all
    # -timeout catches hangs; under the sanitizers one legitimate input can take
    # over ten seconds (custom-id arrays of 65,535 elements are registered and indexed).
    for f in build/fuzz/fuzz/fuzz_*; do
      name=$(basename "$f")
      corpus=build/fuzz/corpus/$name
      mkdir -p "$corpus"
      [ -d "tests/fuzz/corpus/$name" ] && cp -r "tests/fuzz/corpus/$name/." "$corpus/"
      echo "== $name"
      "$f" -max_total_time="${ZEM_FUZZ_SECONDS:-30}" -timeout=30 -rss_limit_mb=2048 "$corpus" 2>&1 | tail -n 3 || status=1
    done
  fi

  # Benchmarks print their figures from an optimised build; they never fail on time.
  if ls tests/bench/bench_*.cpp >/dev/null 2>&1; then
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build build/bench -j "$jobs" --target zemBench
    xvfb-run -a build/bench/tests/zemBench --benchmark_min_time=0.05 --benchmark_repetitions=1 || status=1
  fi
  exit $status
  ;;
*)
  echo "usage: $0 run|test" >&2
  exit 2
  ;;
esac
