# Shared by run.sh and test.sh: install what is missing, then configure and build in build/.
# shellcheck shell=bash

BRINDLE_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libpng-dev zlib1g-dev
  libsndfile1-dev libasound2-dev libgtest-dev libbenchmark-dev fonts-dejavu-core
  dpkg-dev file desktop-file-utils lintian man-db tiled python3 make
  clang clang-14 libclang-rt-14-dev)

brindle_missing_packages() {
  local p missing=()
  for p in "${BRINDLE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

brindle_install_packages() {
  local missing
  missing=$(brindle_missing_packages)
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

brindle_build() {
  local dir=${BRINDLE_BUILD_DIR:-build}
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  fi
  cmake --build "$dir" --parallel
}
