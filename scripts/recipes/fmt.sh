# shellcheck shell=bash disable=SC2154
unpack fmtlib
cmake_install . -DFMT_TEST=OFF -DFMT_DOC=OFF
