# shellcheck shell=bash disable=SC2154
unpack libffi
./configure --host="$target" CC="$target-gcc-posix" CXX="$target-g++-posix" --prefix="$prefix" --disable-shared \
  --disable-docs --disable-multi-os-directory
make -j "$(nproc)" install
