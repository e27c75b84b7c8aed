#!/usr/bin/env bash
# Builds, once, the libraries the Windows build links that Debian ships no Windows build of:
# googletest from Debian's /usr/src/googletest, libsodium and brotli from Debian's own sources,
# and nlohmann-json's headers, all into build-deps/windows (ignored by git). A library already
# there is left alone; remove build-deps/windows to build them again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=$root/build-deps/windows
work=$root/build-deps/windows-work
toolchain=$root/cmake/mingw-w64-x86_64.cmake
host=x86_64-w64-mingw32
mkdir -p "$prefix" "$work"

built() { [ -f "$prefix/.built-$1" ]; }
mark_built() { touch "$prefix/.built-$1"; }
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# Debian's source packages: a source list beside the system's binary one, same mirrors.
debian_source() {
  local package=$1
  local list=/etc/apt/sources.list.d/voltwise-deb-src.sources
  if [ ! -f "$list" ]; then
    echo "windows-deps: adding Debian's source packages to apt ($list)" >&2
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee "$list" >/dev/null
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  rm -rf "$work/$package"
  mkdir -p "$work/$package"
  # The newest source first (with its security fixes); where a mirror lacks it, the release's own.
  # apt warns that its sandbox user cannot read the folder; the download is checked all the same.
  local wanted
  for wanted in "$package" "$package/bookworm"; do
    if (cd "$work/$package" && apt-get source -qq "$wanted" 2>"$work/apt.log" >/dev/null); then
      find "$work/$package" -mindepth 1 -maxdepth 1 -type d | head -n1
      return
    fi
    echo "windows-deps: no source for $wanted here:" >&2
    grep -v unsandboxed "$work/apt.log" >&2 || true
  done
  return 1
}

if ! built nlohmann-json; then
  echo "windows-deps: nlohmann-json (headers)"
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
  mark_built nlohmann-json
fi

if ! built googletest; then
  echo "windows-deps: googletest"
  cmake -S /usr/src/googletest -B "$work/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$work/googletest" >/dev/null
  cmake --install "$work/googletest" >/dev/null
  mark_built googletest
fi

if ! built libsodium; then
  echo "windows-deps: libsodium (Debian's source)"
  src=$(debian_source libsodium) || exit 1
  # Debian's source has no generated configure script.
  (cd "$src" && autoreconf -fi >/dev/null 2>&1 && ./configure -q --host=$host --prefix="$prefix" --disable-shared --enable-static \
    --disable-dependency-tracking CC=$host-gcc-posix >/dev/null && make -s -j2 >/dev/null && make -s install >/dev/null)
  mark_built libsodium
fi

if ! built brotli; then
  echo "windows-deps: brotli (Debian's source)"
  src=$(debian_source brotli) || exit 1
  cmake -S "$src" -B "$work/brotli" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DBROTLI_DISABLE_TESTS=ON -Wno-dev -Wno-deprecated >/dev/null
  cmake --build "$work/brotli" >/dev/null
  cmake --install "$work/brotli" >/dev/null
  mark_built brotli
fi
rm -rf "$work"
