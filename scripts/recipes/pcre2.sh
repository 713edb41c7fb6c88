# shellcheck shell=bash disable=SC2154
unpack pcre2
cmake_install . -DPCRE2_SUPPORT_JIT=ON -DPCRE2_BUILD_TESTS=OFF -DPCRE2_BUILD_PCRE2GREP=OFF
