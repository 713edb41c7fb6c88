# shellcheck shell=bash disable=SC2154
unpack pugixml
cmake_install .
