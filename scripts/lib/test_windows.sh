#!/usr/bin/env bash
# The "windows" target of scripts/test: cross-builds the DLL and runs its tests under Wine.
source "$(dirname "$0")/common.sh"
filter=$1

install_packages build test windows
source scripts/lib/wine.sh
if needs_emulator; then scripts/cross-build emulator; fi
scripts/cross-build deflate fmt googletest headers openssl pcre2 pugixml python qrcodegen sevenzip sqlite wine zip
build windows

# Starting pytest under Wine takes seconds, so it is spared the files in which the filter can find nothing.
test_files() {
  local file
  find tests/python -name 'test_*.py' | sort | while read -r file; do
    if grep -qiF "${filter// /$'\n'}" - "$file" <<<"$file"; then echo "$file"; fi
  done
}
mapfile -t windows_files < <(test_files | xargs -r grep -LE '^pytestmark = .*(linux_only|drives_wine)')
mapfile -t linux_files < <(test_files | xargs -r grep -l drives_wine)
((${#linux_files[@]} == 0)) || build linux stage

# test_file FILTER FILE: one line when it passes. pytest answers 5 when it is left no test.
# shellcheck disable=SC2317 # called through xargs
test_file() {
  local output status=0
  output=$(timeout 1200 scripts/wine build/stage-win32/python.exe -X utf8 -m pytest -k "$1" \
    --basetemp "C:/pytest-$$" "$2" 2>&1 </dev/null) || status=$?
  case $status in
    0) echo "$2: ${output##*$'\n'}" ;;
    5) ;;
    *) echo "$output"$'\n'"$2: FAILED ($status)" && return 1 ;;
  esac
}
export -f test_file

start_wine
status=0
ctest --preset windows -R "${filter:-.}" || status=1
printf '%s\n' "${windows_files[@]}" | xargs -r -n 1 -P "$(nproc)" bash -c 'test_file "$@"' - "$filter" || status=1
if ((${#linux_files[@]})); then
  build/stage/bin/python3 -m pytest -n auto -m drives_wine -k "$filter" "${linux_files[@]}" ||
    [[ $? == 5 && -n $filter ]] || status=1
fi
((status == 0)) || echo "Tests of the Windows DLL have failed." >&2
exit $status
