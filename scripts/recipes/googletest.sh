# shellcheck shell=bash disable=SC2154
cmake_install /usr/src/googletest -DCMAKE_CXX_FLAGS_RELEASE=-O1
