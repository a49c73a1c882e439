#!/usr/bin/env bash
# Vexalon's one entry point on a Debian machine:
#   ./make.sh run    install what is missing, build, start the editor
#   ./make.sh test   install what is missing, build with sanitizers, run every test
#   ./make.sh bench  install what is missing, build optimised, run the benchmarks
#   ./make.sh fuzz [SECONDS [HARNESS...]]
#                    build the fuzzing harnesses with clang under the sanitizers and run
#                    each one (or those named) for SECONDS (default 60), seeded from the
#                    program folder's files and the checked-in corpus in fuzz/corpus
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev
          fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
          libx11-dev xvfb xdotool x11-utils imagemagick
          libpixman-1-dev libmagick++-dev)   # benchmarks only: outside references

install_missing() {  # extra packages...
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

jobs=$(nproc)
configure_build() {  # dir, cmake options...
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

case "${1:-}" in
    run)
        install_missing
        configure_build build/release -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_BENCH=OFF
        cd build/release/bin && exec ./vexalon
        ;;
    test)
        install_missing
        configure_build build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_SANITIZE=ON -DVX_BENCH=ON
        ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 600
        ;;
    bench)
        install_missing
        configure_build build/bench -DCMAKE_BUILD_TYPE=Release -DVX_TESTS=OFF -DVX_BENCH=ON
        exec build/bench/benchbin/vxbench "${@:2}"
        ;;
    fuzz)
        install_missing clang
        seconds=${2:-60}
        configure_build build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX_SANITIZE=ON -DVX_FUZZ=ON \
            -DVX_TESTS=OFF -DVX_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
        names=("${@:3}")
        [ ${#names[@]} -eq 0 ] && read -r -a names <<< "$(tr ';' ' ' < build/fuzz/fuzzbin/harnesses.txt)"
        for name in "${names[@]}"; do
            seeds=build/fuzz/seeds/$name work=build/fuzz/corpus/$name
            fuzz/seeds.sh "$name" build/fuzz/bin "$seeds"
            mkdir -p "$work" build/fuzz/findings "fuzz/corpus/$name"
            echo "== fuzz_$name for $seconds s"
            # New inputs go to the build's corpus; what crashes or hangs goes to
            # build/fuzz/findings, to be fixed and added to fuzz/corpus/$name.
            build/fuzz/fuzzbin/fuzz_"$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
                -dict=fuzz/vexalon.dict -artifact_prefix="build/fuzz/findings/$name-" -print_final_stats=1 \
                "$work" "fuzz/corpus/$name" "$seeds"
        done
        ;;
    *)
        echo "usage: $0 run|test|bench|fuzz [SECONDS [HARNESS...]]" >&2
        exit 2
        ;;
esac
