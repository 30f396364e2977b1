#!/usr/bin/env bash
# Builds the Debian package of Ruvo: an optimised build configured for /usr
# (the module path compiled into the program is then the packaged one),
# packaged by CPack. The last line printed is the package's path.
#
#   bash scripts/build-deb.sh [BUILD_DIR]     (default: build/package)
#
# JOBS=N limits the parallel compile jobs (default: the number of processors).
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build/package}
jobs=${JOBS:-$(nproc)}

# Debian's hardening flags (fortified functions, read-only relocations bound
# at start); no debug information, since the package is stripped.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
cppflags=$(dpkg-buildflags --get CPPFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S "$source_dir" -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DRUVO_WERROR=ON \
  -DRUVO_BUILD_TESTS=OFF -DRUVO_BUILD_BENCH=OFF \
  "-DCMAKE_C_FLAGS=$cppflags $(dpkg-buildflags --get CFLAGS)" \
  "-DCMAKE_CXX_FLAGS=$cppflags $(dpkg-buildflags --get CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags" \
  "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" >/dev/null
cmake --build "$build_dir" -j "$jobs"

# Only the package made now is left to find.
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
packages=("$build_dir"/*.deb)
if [ ${#packages[@]} -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  echo "build-deb: expected one package in $build_dir" >&2
  exit 1
fi
echo "${packages[0]}"
