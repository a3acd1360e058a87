#!/usr/bin/env bash
# One entry for a fresh Debian 12 machine: installs what is missing, builds,
# then starts the program (run) or runs every test, fuzz target and benchmark (test).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake ninja-build g++ pkg-config ccache lld
  libwxgtk3.2-dev liblua5.1-0-dev lua5.1 zlib1g-dev libudev-dev libcairo2-dev libpango1.0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth openbox fonts-dejavu-core python3 clang clang-format libclang-rt-14-dev poppler-utils zip unzip)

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
  stage_log=$(mktemp)
  # Runs one stage of the test command and notes its seconds for the summary.
  stage() {
    local name=$1 started=$SECONDS rc=0
    shift
    "$@" || rc=$?
    printf '%-28s %6d s%s\n' "$name" $((SECONDS - started)) "$([ $rc -eq 0 ] || echo "  (failed)")" >>"$stage_log"
    return $rc
  }
  status=0
  stage "install" install_missing
  stage "layering check" bash -c 'bash scripts/check_layers.sh && bash scripts/check_format.sh' || status=1

  # Tests run on a sanitized build, so memory faults fail them. Line tables are
  # enough for the sanitizers' stack traces and cost far less to compile. The
  # tree is clang's, so the fuzz targets are built from the same objects.
  stage "configure tests" cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEM_SANITIZE=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" >/dev/null
  stage "build tests" cmake --build build/test -j "$jobs"
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export NO_AT_BRIDGE=1
  # Tests that place windows under a window manager fail, not skip, without openbox.
  export ZEM_REQUIRE_WM=1

  # One virtual display per core: ctest hands each GUI test process one of them.
  displays=$(mktemp -d)
  xvfb_pids=()
  trap 'kill "${xvfb_pids[@]}" 2>/dev/null; rm -rf "$displays" "$stage_log"' EXIT
  for i in $(seq 1 "$jobs"); do
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displays/$i" 2>/dev/null &
    xvfb_pids+=($!)
  done
  for _ in $(seq 1 300); do
    ready=0
    for i in $(seq 1 "$jobs"); do [ -s "$displays/$i" ] && ready=$((ready + 1)); done
    [ "$ready" -eq "$jobs" ] && break
    sleep 0.1
  done
  ids=$(cat "$displays"/[0-9]* | tr -d ' ' | grep -E '^[0-9]+$' | sort -n)
  [ -n "$ids" ] || { echo "no virtual display could be started" >&2; exit 1; }
  { printf '{"version":{"major":1,"minor":0},"local":[{"display":['
    printf '%s\n' $ids | sed 's/.*/{"id":"&","slots":1}/' | paste -sd, -
    printf ']}]}\n'; } >"$displays/spec.json"
  # Programs without windows still get a display, for fonts and bitmaps.
  export DISPLAY=":$(printf '%s\n' $ids | head -n 1)"

  results=build/test/tests/results
  rm -rf "$results" && mkdir -p "$results"
  stage "tests" ctest --test-dir build/test --output-on-failure -j "$jobs" \
    --resource-spec-file "$displays/spec.json" --output-junit "$PWD/$results/ctest.xml" || status=1
  python3 scripts/test_times.py "$results" 10 || true

  # Fuzz targets: libFuzzer programs of the test tree, a short fixed budget each, one per core.
  if ls tests/fuzz/fuzz_*.cpp >/dev/null 2>&1; then
    stage "build fuzz" cmake --build build/test -j "$jobs" --target fuzz_all
    runs=build/test/fuzz-runs
    mkdir -p "$runs"
    # -timeout catches hangs, with room for the sanitizers' slowest legitimate input.
    fuzz_one() {
      local f=$1 name corpus rc=0
      name=$(basename "$f")
      corpus=$runs/corpus/$name
      mkdir -p "$corpus"
      if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$corpus/"; fi
      # A target's own flags (a -max_len that reaches its hostile seeds) sit beside its source.
      local options=()
      if [ -f "tests/fuzz/$name.options" ]; then read -r -a options <"tests/fuzz/$name.options" || true; fi
      # Crash and slow inputs are kept beside the logs, not in the checkout.
      "$f" -max_total_time="${ZEM_FUZZ_SECONDS:-30}" -timeout=30 -rss_limit_mb=2048 "${options[@]}" \
        -artifact_prefix="$runs/$name-" "$corpus" >"$runs/$name.log" 2>&1 || rc=$?
      echo "$rc" >"$runs/$name.rc"
    }
    # The displays run in the background too: only the fuzzers' own processes are counted.
    fuzz_side_by_side() {
      local f running=()
      for f in build/test/fuzz/fuzz_*; do
        if [ ${#running[@]} -ge "$jobs" ]; then
          wait "${running[0]}" || true
          running=("${running[@]:1}")
        fi
        fuzz_one "$f" &
        running+=($!)
      done
      wait "${running[@]}" || true
    }
    stage "fuzz" fuzz_side_by_side
    for f in build/test/fuzz/fuzz_*; do
      name=$(basename "$f")
      echo "== $name"
      tail -n 3 "$runs/$name.log"
      [ "$(cat "$runs/$name.rc" 2>/dev/null)" = 0 ] || status=1
    done
  fi

  # Benchmarks print their figures from an optimised build; they never fail on time.
  if ls tests/bench/bench_*.cpp >/dev/null 2>&1; then
    stage "configure benchmarks" cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    stage "build benchmarks" cmake --build build/bench -j "$jobs" --target zemBench
    stage "benchmarks" build/bench/tests/zemBench --benchmark_min_time=0.05 \
      --benchmark_repetitions=1 || status=1
  fi
  echo "== seconds per stage"
  cat "$stage_log"
  exit $status
  ;;
*)
  echo "usage: $0 run|test" >&2
  exit 2
  ;;
esac
