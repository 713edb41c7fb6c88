# shellcheck shell=bash disable=SC2154
unpack sqlite3
./configure --disable-tcl
make sqlite3.c
"$target-gcc-posix" -O2 -shared -static-libgcc -DSQLITE_API='__declspec(dllexport)' sqlite3.c \
  -o "$prefix/bin/sqlite3.dll" -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a"
cp sqlite3.h "$prefix/include"
delay_library "$prefix/bin/sqlite3.dll" sqlite3
