#!/usr/bin/env bash
# Cross-builds the third-party libraries from Debian's source packages into one
# prefix: SQLite (amalgamation), libjpeg-turbo, libpng, libtiff and GoogleTest,
# all static, for x86_64-w64-mingw32. Called by setup.sh only when the prefix
# for this script's exact contents is missing.
#   build-deps.sh <prefix>
set -euo pipefail

prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
toolchain=$here/../cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
jobs=$(nproc)

# Upstream tarballs do not change between Debian revisions, so these pins hold
# while bookworm ships further security patches on top of them.
declare -A pins=(
  [sqlite3_3.40.1.orig.tar.xz]=aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655
  [libjpeg-turbo_2.1.5.orig.tar.gz]=254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c
  [libpng1.6_1.6.39.orig.tar.gz]=a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441
  [tiff_4.5.0.orig.tar.bz2]=638f43d7dea33948d5dee7f39572fc0194d9cc3c74195de9dd26a4388a1f880a
)

work=$(mktemp -d /tmp/zp-deps.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== fetching Debian sources"
apt-get source --download-only sqlite3/bookworm libjpeg-turbo/bookworm \
    libpng1.6/bookworm tiff/bookworm >/dev/null 2>fetch.log || { cat fetch.log; exit 1; }
for f in "${!pins[@]}"; do
  echo "${pins[$f]}  $f" | sha256sum --check --quiet || { echo "checksum mismatch: $f"; exit 1; }
done
# dpkg-source checks every file against the sums listed in its .dsc and
# applies Debian's patches (security fixes included).
for dsc in *.dsc; do
  dpkg-source --no-copy -x "$dsc" >/dev/null 2>&1 || { echo "dpkg-source failed: $dsc"; exit 1; }
done

rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/bin"

echo "== sqlite3"
mkdir sqlite-build
( cd sqlite-build
  make -f ../sqlite3-3.40.1/Makefile.linux-gcc TOP=../sqlite3-3.40.1 sqlite3.c >make.log 2>&1 \
    || { cat make.log; exit 1; }
  # The data store depends on these: pages of 1024 bytes under the codec, no
  # WAL or mmap (they would bypass it), temporary files only in memory.
  # SQLITE_WIN32_NO_OVERLAPPED: a seek and a plain ReadFile or WriteFile in
  # place of one call with an OVERLAPPED offset, which Wine serves many times
  # slower (a file handle belongs to one connection, so the seek is safe).
  ${triple}-gcc-posix -O2 -c sqlite3.c -o sqlite3.o \
    -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_WAL -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DEFAULT_PAGE_SIZE=1024 -DSQLITE_TEMP_STORE=3 -DSQLITE_MAX_MMAP_SIZE=0 \
    -DSQLITE_WIN32_MALLOC=0 -DSQLITE_WIN32_NO_OVERLAPPED
  ${triple}-ar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$prefix/include/" )

cmake_common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
              -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix")
zlib=(-DZLIB_INCLUDE_DIR=/usr/$triple/include -DZLIB_LIBRARY=/usr/$triple/lib/libz.a)

build() { # name srcdir cmake-args...
  local name=$1 src=$2; shift 2
  echo "== $name"
  cmake -S "$src" -B "build-$name" "${cmake_common[@]}" "$@" >"cfg-$name.log" 2>&1 \
    || { cat "cfg-$name.log"; exit 1; }
  cmake --build "build-$name" -j"$jobs" >"bld-$name.log" 2>&1 || { tail -50 "bld-$name.log"; exit 1; }
  cmake --install "build-$name" >/dev/null
}

build libjpeg-turbo libjpeg-turbo-2.1.5 -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=ON -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm

build libpng libpng1.6-1.6.39 "${zlib[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DSKIP_INSTALL_PROGRAMS=ON

build tiff tiff-4.5.0 "${zlib[@]}" -DBUILD_SHARED_LIBS=OFF -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON \
  -Djpeg12=OFF -Dpixarlog=ON -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF \
  -Dlibdeflate=OFF -Dcxx=OFF -Dtiff-tools=ON -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
  -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a"

build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=ON

echo "== dependencies installed in $prefix"
