# shellcheck shell=bash disable=SC2154
unpack qr-code-generator
"$target-g++-posix" -O2 -c cpp/qrcodegen.cpp
"$target-ar" rcs "$prefix/lib/libqrcodegencpp.a" qrcodegen.o
install -D -m 644 -t "$prefix/include/qrcodegen" cpp/qrcodegen.hpp
