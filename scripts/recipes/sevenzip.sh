# shellcheck shell=bash disable=SC2154
# The 7-Zip library, for the tests: an installation brings its own.
unpack 7zip
mkdir compat
for header in NTSecAPI Windows Psapi; do echo "#include <${header,,}.h>" >"compat/$header.h"; done
make -C CPP/7zip/Bundles/Format7zF -f makefile.gcc -j "$(nproc)" IS_MINGW=1 MSYSTEM=MINGW32 O="$PWD/objects" \
  CC="$target-gcc-posix -I$PWD/compat" CXX="$target-g++-posix -I$PWD/compat" RC="$target-windres -I$PWD/compat" \
  DISABLE_RAR=1 CFLAGS_WARN_WALL=-w LDFLAGS_STATIC=-static \
  LIB2="-loleaut32 -luuid -ladvapi32 -luser32 -lole32 -lshell32"
cp objects/7z.dll "$prefix/bin/7z-x86.dll"
