# Shared by run.sh and test.sh: install what is missing, then configure and build.
# Made for Debian 12 (bookworm) and later and Ubuntu 24.04 and later: the packages are
# named as there, and installed with apt-get.
# shellcheck shell=bash

# What building and running the editor and brindle-cli need.
BRINDLE_RUN_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libpng-dev zlib1g-dev
  libsndfile1-dev libasound2-dev fonts-dejavu-core)
# What the tests, the benchmarks, the package checks and the fuzz build add. clang and
# libclang-rt-dev are the distribution's default clang and its runtimes (libFuzzer, the
# sanitizers); the fuzz build finds it as clang++.
BRINDLE_TEST_PACKAGES=(libgtest-dev libbenchmark-dev python3 make dpkg-dev file
  desktop-file-utils lintian man-db appstream tiled clang libclang-rt-dev git time)
# The assemblers, the C compiler and the z80 emulator that read the exports in the tests:
# pasmo, z80asm, SDCC (sdasz80, sdldz80, makebin), libz80ex (our unpacker run on a z80), and
# Node.js with npm for asm80, which comes from npm. A Node.js that brings its own npm (such as
# NodeSource's, which conflicts with Debian's npm) is kept.
BRINDLE_TEST_PACKAGES+=(pasmo z80asm sdcc libz80ex-dev)
command -v npm >/dev/null || BRINDLE_TEST_PACKAGES+=(nodejs npm)
BRINDLE_NPM_TOOLS=(asm80@1.11.14)

# brindle_missing_packages PACKAGE...: prints those of the packages that are not installed.
brindle_missing_packages() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

# brindle_install_packages PACKAGE...: installs the missing ones with apt-get as root;
# otherwise prints the one line to run and ends the script.
brindle_install_packages() {
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "No apt-get here: this set-up is made for Debian 12 or later and Ubuntu 24.04 or" >&2
    echo "later. Install the equivalents of these packages, then the build goes on:" >&2
    echo "  $*" >&2
    return 0
  fi
  local missing
  missing=$(brindle_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
  else
    echo "Missing packages. Run this once, then try again:"
    echo "  sudo apt-get update && sudo apt-get install -y $missing"
    exit 1
  fi
}

# brindle_install_npm_tools: installs each of BRINDLE_NPM_TOOLS (NAME@VERSION, the version
# the tests were made with) whose command NAME is not on the PATH, with npm's global prefix as
# root; otherwise prints the one line to run and ends the script.
brindle_install_npm_tools() {
  local t missing=()
  for t in "${BRINDLE_NPM_TOOLS[@]}"; do command -v "${t%@*}" >/dev/null || missing+=("$t"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! command -v npm >/dev/null; then
    echo "No npm here: install Node.js and npm, then: npm install -g ${missing[*]}" >&2
    return 0
  fi
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing from npm: ${missing[*]}"
    npm install -g --no-audit --no-fund "${missing[@]}"
  else
    echo "Missing tools. Run this once, then try again:"
    echo "  sudo npm install -g ${missing[*]}"
    exit 1
  fi
}

# brindle_configure [CMAKE_OPTION...]: configures ${BRINDLE_BUILD_DIR:-build} with the options
# when it is not configured yet; a configured folder stays as it is.
brindle_configure() {
  local dir=${BRINDLE_BUILD_DIR:-build}
  [ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# brindle_build [CMAKE_OPTION...]: configures with the options (in a folder configured
# before too, so that they take effect there), then builds everything.
brindle_build() {
  local dir=${BRINDLE_BUILD_DIR:-build}
  if [ -f "$dir/build.ninja" ] && [ $# -gt 0 ]; then
    cmake -S . -B "$dir" "$@" >/dev/null
  else
    brindle_configure "$@"
  fi
  cmake --build "$dir" --parallel
}
