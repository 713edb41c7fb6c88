# shellcheck shell=bash disable=SC2154
unpack libdeflate
"$target-gcc-posix" -O2 -msse2 -mstackrealign -I. -c lib/*.c lib/x86/*.c
"$target-ar" rcs "$prefix/lib/libdeflate.a" ./*.o
cp libdeflate.h "$prefix/include"
