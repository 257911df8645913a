#!/usr/bin/env bash
# Builds Varnholt on Debian.
#   ./build.sh        build build/varnholt (x86-64) and build/varnholt32 (i386), the tests
#                     and the measuring programs
#   ./build.sh run    build only build/varnholt, quietly, then start it (UCI on standard
#                     input and output)
#   ./build.sh test   build both programs and run every test: x86-64 (also each test
#                     binary whole, in one process), i386, AddressSanitizer +
#                     UndefinedBehaviorSanitizer, ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-build}
case "$mode" in
  build|run|test) ;;
  *) echo "usage: $0 [build|run|test]" >&2; exit 2 ;;
esac
# Standard output belongs to the engine under "run": everything else goes to standard error.
if [ "$mode" = run ]; then exec 3>&1 1>&2; fi
# At most six parallel jobs: the build machines are shared.
jobs=${VARNHOLT_JOBS:-$(nproc 2>/dev/null || echo 4)}
if [ "$jobs" -gt 6 ]; then jobs=6; fi

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v make >/dev/null || missing+=(make)
command -v g++ >/dev/null || missing+=(g++)
if [ "$mode" != run ]; then
  [ -d /usr/src/googletest ] || missing+=(googletest)
  if command -v g++ >/dev/null; then
    echo 'int main() { return 0; }' | g++ -m32 -x c++ - -o /tmp/varnholt-m32-probe.$$ 2>/dev/null || missing+=(g++-multilib)
    rm -f /tmp/varnholt-m32-probe.$$
  fi
fi
# The PGN oracle test runs the chessops library on Node.js.
if [ "$mode" = test ]; then
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "Installing ${missing[*]} ..."
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Please install: ${missing[*]}  (sudo apt-get install ${missing[*]})" >&2
    exit 1
  fi
fi

# VARNHOLT_TABLE_BANNER names the 64-byte banner file of compressed table files; once
# given it stays in each build's settings.
banner=()
if [ -n "${VARNHOLT_TABLE_BANNER:-}" ]; then banner=(-DVARNHOLT_TABLE_BANNER="$(realpath "$VARNHOLT_TABLE_BANNER")"); fi

configure_and_build() {  # directory, cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -DVARNHOLT_TESTS=ON "${banner[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# A Release build guided by a profile: an instrumented bench, built in DIR/profile, searches
# the bench positions; then DIR is built with that profile. Identical results, faster code.
build_with_profile() {  # directory, target or "all", cmake arguments...
  local dir=$1 target=$2; shift 2
  local data
  data="$(pwd)/$dir/profile/data"
  # The tests stay off in the training build, whatever the caller asks of the real one.
  cmake -S . -B "$dir/profile" -DCMAKE_BUILD_TYPE=Release "${banner[@]}" \
    -DVARNHOLT_PROFILE=generate -DVARNHOLT_PROFILE_DIR="$data" "$@" -DVARNHOLT_TESTS=OFF >/dev/null
  cmake --build "$dir/profile" --target varnholt-bench -j "$jobs"
  local benches=("$dir"/profile/bench/varnholt-bench*)  # varnholt-bench32 in the i386 build
  local bench=${benches[0]} stamp="$data/trained"
  # The training takes a minute or two: it runs again only when the instrumented bench has
  # changed since the last one that finished.
  if [ ! -f "$stamp" ] || [ "$bench" -nt "$stamp" ]; then
    rm -rf "$data"
    # Deeper than the signature's nine iterations: real searches run deeper, and there the
    # openings and middlegames, not the small endgames, take the time.
    "$bench" --iterations 13 >/dev/null
    mkdir -p "$data" && touch "$stamp"
  fi
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "${banner[@]}" \
    -DVARNHOLT_PROFILE=use -DVARNHOLT_PROFILE_DIR="$data" "$@" >/dev/null
  cmake --build "$dir" --target "$target" -j "$jobs"
}

if [ "$mode" = run ]; then
  # Only the engine, and its build output only when the build fails.
  log=$(mktemp /tmp/varnholt-build.XXXXXX)
  # Input typed ahead belongs to the engine, not to the build.
  if ! build_with_profile build varnholt -DVARNHOLT_TESTS=OFF >"$log" 2>&1 </dev/null; then
    cat "$log"; rm -f "$log"; exit 1
  fi
  rm -f "$log"
  echo 'Varnholt now reads UCI commands: type "uci" to begin and "quit" to end.'
  exec build/varnholt 1>&3 3>&-
fi

build_with_profile build all -DVARNHOLT_TESTS=ON
build_with_profile build/i386 all -DVARNHOLT_TESTS=ON -DVARNHOLT_I386=ON
# The programs and the measuring programs of both builds stand side by side in build/.
for program in build/i386/varnholt32 build/i386/bench/varnholt-* build/bench/varnholt-*; do
  [ -f "$program" ] && [ -x "$program" ] && cp "$program" build/
done

if [ "$mode" = test ]; then
  # chessops for the PGN oracle, as its lock file pins it.
  oracle=tests/pgn-oracle
  if [ ! -f $oracle/node_modules/.package-lock.json ] || [ $oracle/package-lock.json -nt $oracle/node_modules/.package-lock.json ]; then
    (cd $oracle && npm ci --no-audit --no-fund --loglevel=error)
  fi
  configure_and_build build/sanitize -DCMAKE_BUILD_TYPE=Sanitize
  configure_and_build build/thread -DCMAKE_BUILD_TYPE=Thread
  ctest --test-dir build --output-on-failure -j "$jobs"
  # ctest runs each test in a process of its own; once more each whole test binary in one
  # process, so that a test that passes only alone (on state another test left) fails.
  (cd build && tests/varnholt_tests --gtest_brief=1 && tests/varnholt_tablefile_tests --gtest_brief=1)
  ctest --test-dir build/i386 --output-on-failure -j "$jobs"
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
  # Under ThreadSanitizer only the tests that run search threads are worth the time.
  setarch "$(uname -m)" -R ctest --test-dir build/thread --output-on-failure -j "$jobs" -R 'Threads'
  echo "All tests passed."
fi
