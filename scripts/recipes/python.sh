# shellcheck shell=bash disable=SC2154
# CPython for the tests, built from the file lists of its Visual Studio projects and linked to the UCRT as the
# official one is. $prefix/home is an installation folder.
# Needs: ffi openssl sqlite
unpack python3.11
host_python=/usr/bin/python3.11
home=$prefix/home
mkdir -p "$home/DLLs" compat

# What the sources expect of Microsoft's compiler.
echo '#include <windows.h>' >compat/Windows.h
sed -i 's/\b_MSC_VER\b/MS_WINDOWS/' Modules/{posixmodule.c,selectmodule.c,_ssl.c,clinic/_ssl.c.h} Include/fileobject.h
sed -i '/^#if defined _MSC_VER && _MSC_VER >= 1900/c #if 1\n#include <stdlib.h>\n_invalid_parameter_handler __cdecl _set_thread_local_invalid_parameter_handler(_invalid_parameter_handler);' \
  Include/internal/pycore_fileutils.h
sed -i '/^#if.*_MSC_VER/c #if 1' PC/invalid_parameter_handler.c
sed -i -e 's/SIZEOF_TIME_T 4/SIZEOF_TIME_T 8/' \
  -e 's/COMPILER "\[gcc\]"/COMPILER "[GCC 32 bit (Intel)]"\n#define PYD_PLATFORM_TAG "win32"/' PC/pyconfig.h
sed -i -z 's/static int\n_Py_CheckPython3/int\n_Py_CheckPython3/' Python/dynload_win.c
sed -i -e '/Macros based on the IPPROTO enum/{n;s/.*/#if 0/}' -e '/^#elif defined(_MSC_VER) && _MSC_VER>1201/c #elif 1' \
  Modules/socketmodule.c

frozen=()
while read -r source module header; do
  "$host_python" Programs/_freeze_module.py "$module" "$source" "$header"
  [[ $module == getpath ]] || frozen+=("$header:$module")
done < <(tr -d '\r' <PCbuild/_freeze_module.vcxproj | tr '\134' / | sed -nE \
  's,.*<(None|GetPath) Include="\.\./(.*)">,\2,p; s,.*<ModName>(.*)<.*,\1,p; s,.*<OutFile>.\(PySourcePath\)(.*)<.*,\1,p' |
  paste - - -)
"$host_python" Tools/scripts/deepfreeze.py "${frozen[@]}" -o Python/deepfreeze/deepfreeze.c

"$target-gcc-posix" -dumpspecs | sed s/-lmsvcrt/-lucrtbase/ >ucrt.specs
cc=("$target-gcc-posix" -specs=ucrt.specs -static-libgcc -O2 -s -w -std=c11 -fms-extensions -fwrapv -fno-strict-aliasing
  -msse2 -mfpmath=sse -mstackrealign -D_UCRT -DNDEBUG -DWIN32 -DPY3_DLLNAME='L"python3"'
  -I{PC,Include,Include/internal,Python,compat} -I"$cross"/{ffi,openssl,sqlite}/include
  -L"$prefix/lib" -L"$cross"/{ffi,openssl,sqlite}/lib)

# project NAME OUTPUT OPTION...
project() {
  mkdir "$1.objects"
  tr '\134' / <"PCbuild/$1.vcxproj" | sed -nE 's,.*<ClCompile Include="\.\./([^"]*)".*,\1,p' |
    awk -v folder="$1.objects" '{ print $0, "-o", folder "/" NR ".o" }' | xargs -L 1 -P "$(nproc)" "${cc[@]}" "${@:3}" -c
  "${cc[@]}" -shared -o "$home/$2" "$1.objects"/*.o "${@:3}"
}
extension() { project "$1" "DLLs/$1.pyd" "${@:2}" -lpython311; }

sed -i '1i #define PREFIX NULL\n#define EXEC_PREFIX NULL\n#define VERSION NULL\n#define PYDEBUGEXT ""\n#define PLATLIBDIR "DLLs"' \
  Modules/getpath.c
project pythoncore python311.dll -D{_USRDLL,Py_BUILD_CORE,Py_BUILD_CORE_BUILTIN,Py_ENABLE_SHARED,_Py_HAVE_ZLIB} \
  -DMS_DLL_ID='"3.11-32"' -DVPATH='"../.."' -Wl,--out-implib,"$prefix/lib/libpython311.dll.a" \
  -l{:libz.a,version,ws2_32,pathcch,bcrypt}
"${cc[@]}" -municode -Wl,--stack,4000000 -o "$home/python.exe" Programs/python.c -lpython311

# python3.dll forwards the stable ABI.
{
  echo -e 'LIBRARY python3.dll\nEXPORTS'
  sed -nE 's/^EXPORT_FUNC\((\w+)\).*/\1=python311.\1/p; s/^EXPORT_DATA\((\w+)\).*/\1=python311.\1 DATA/p' PC/python3dll.c
} >forwards.def
"$target-gcc-posix" -shared -nostdlib -Wl,-e,0 -o "$home/python3.dll" forwards.def
sed -E 's/=python311\.\w+//' forwards.def >python3.def
"$target-dlltool" -d python3.def -l "$prefix/lib/libpython3.dll.a"

for name in _asyncio _multiprocessing _overlapped _queue select unicodedata; do extension "$name" -lws2_32; done
extension _ctypes -DFFI_BUILDING -l{:libffi.a,ole32,oleaut32,uuid}
extension _elementtree -IModules/expat -DXML_STATIC
extension _hashlib -lcrypto
extension _socket -l{ws2_32,iphlpapi}
extension _sqlite3 -DMODULE_NAME='"sqlite3"' -lsqlite3
extension _ssl -l{ssl,crypto,ws2_32,crypt32}
extension _uuid -lrpcrt4
extension pyexpat -IModules/expat -DXML_STATIC -DPYEXPAT_EXPORTS

cp -r Include/* PC/pyconfig.h "$prefix/include"
cp "$cross"/{openssl,sqlite}/bin/*.dll "$home/DLLs"
rm -r Lib/{test,idlelib,tkinter,turtledemo,lib2to3,ensurepip}
cp -r Lib "$home"
cp -rL /usr/lib/python3/dist-packages/{_pytest,attr,iniconfig,packaging,pluggy,py,pytest} "$home/Lib/site-packages"
"$host_python" -m compileall -qf -j 0 --invalidation-mode unchecked-hash "$home/Lib"
