# shellcheck shell=bash disable=SC2154
# The header-only libraries, apart from the rest of /usr/include.
ln -s /usr/include/{boost,rapidjson} "$prefix/include"
