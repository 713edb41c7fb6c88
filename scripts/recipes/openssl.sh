# shellcheck shell=bash disable=SC2154
unpack openssl
CC=gcc-posix ./Configure mingw shared no-tests --cross-compile-prefix="$target-" --prefix="$prefix" --libdir=lib \
  -static-libgcc
make -j "$(nproc)" build_sw
make install_dev install_runtime_libs install_modules
delay_library "$prefix/bin/libcrypto-3.dll" crypto
delay_library "$prefix/bin/libssl-3.dll" ssl
