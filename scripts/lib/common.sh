# shellcheck shell=bash
# Shared by the scripts, which all work from the root of the checkout.
set -euo pipefail
caller_folder=$PWD
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

as_root() {
  if [[ $EUID == 0 ]]; then "$@"; else sudo "$@"; fi
}

# install_packages SECTION...: installs what is missing of these sections of packages.txt.
install_packages() {
  local section package missing=()
  for section; do
    while read -r package; do
      [[ $(dpkg-query -Wf '${db:Status-Status}\n' "$package" 2>/dev/null | sort | head -n 1) == installed ]] ||
        missing+=("$package")
    done < <(awk -v wanted="[$section]" '/^\[/ { on = $0 == wanted; next } on && /^[a-z0-9]/ { print $1 }' packages.txt)
  done
  ((${#missing[@]})) || return 0
  echo "Installing ${missing[*]}"
  [[ ${missing[*]} != *:i386* ]] || as_root dpkg --add-architecture i386
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -qq -y --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${missing[@]}"
  # Makes CMake look again: it leaves the tests out where it has not found GoogleTest.
  touch CMakeLists.txt
}

# A Node that is there already may not be Debian's, whose packages would replace it.
install_node() {
  type node npm &>/dev/null || install_packages node
}

# build PRESET [TARGET]: without a target, the staged module and the native tests.
build() {
  [[ -f build/$1/build.ninja ]] || cmake --preset "$1" --log-level=WARNING
  cmake --build --preset "$1" --target "${2:-all}" "${@:3}"
}

# start_staged ARGUMENT...: runs the staged interpreter in the folder that the script was called from.
start_staged() {
  local python=$PWD/build/stage/bin/python3
  cd "$caller_folder" && exec "$python" "$@"
}
