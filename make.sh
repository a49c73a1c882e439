#!/usr/bin/env bash
# Vexalon's one entry point on a Debian machine:
#   ./make.sh run    install what is missing, build, start the editor
#   ./make.sh test   install what is missing, build with sanitizers, run every test
#   ./make.sh bench  install what is missing, build optimised, run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libfreetype-dev libfontconfig-dev
          fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
          libx11-dev xvfb xdotool x11-utils imagemagick
          libpixman-1-dev libmagick++-dev)   # benchmarks only: outside references

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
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
    *)
        echo "usage: $0 run|test|bench" >&2
        exit 2
        ;;
esac
