# shellcheck shell=bash disable=SC2154
# The Wine prefix that every run starts from.
use_wine "$prefix"
"${wine[@]}" wineboot --init </dev/null
"${wine[@]}" winecfg -v win10 </dev/null
"${wineserver[@]}" -w
test -s "$prefix/prefix/system.reg"
echo disable >"$prefix/prefix/.update-timestamp"
# Wine links the user's folders to the real ones.
find "$prefix/prefix/drive_c/users" -type l -delete -exec mkdir {} \;
