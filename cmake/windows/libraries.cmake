# The third-party libraries, as targets "lib::NAME" that mean the same on both systems.
set(ZORV_CROSS ${PROJECT_SOURCE_DIR}/build/cross) # filled by scripts/cross-build

add_compile_definitions(_WIN32_WINNT=0x0601 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOGDI NOMINMAX)
add_compile_options(-Wa,-mbig-obj)
# The cold part of a function can come out empty. Its unwinding record then shares an address with the next
# one, and hides it: an exception thrown there ends the process.
add_compile_options(-fno-reorder-blocks-and-partition)
add_link_options(-static -Wl,--dynamicbase,--nxcompat,--no-insert-timestamp)

# zorv_cross_library(name recipe [file in its lib/...])
function(zorv_cross_library name recipe)
  add_library(lib::${name} INTERFACE IMPORTED)
  target_include_directories(lib::${name} INTERFACE ${ZORV_CROSS}/${recipe}/include)
  list(TRANSFORM ARGN PREPEND ${ZORV_CROSS}/${recipe}/lib/)
  target_link_libraries(lib::${name} INTERFACE ${ARGN})
endfunction()

zorv_cross_library(boost headers)
zorv_cross_library(deflate deflate libdeflate.a)
zorv_cross_library(fmt fmt libfmt.a)
zorv_cross_library(pcre2 pcre2 libpcre2-8.a)
zorv_cross_library(pugixml pugixml libpugixml.a)
zorv_cross_library(qrcodegen qrcodegen libqrcodegencpp.a)
zorv_cross_library(rapidjson headers)
zorv_cross_library(zip zip libzip.a)
zorv_cross_library(zlib headers)
target_compile_definitions(lib::pcre2 INTERFACE PCRE2_STATIC)
# A 64-bit time_t, as libzip was built with: its structures hold one. Elsewhere time_t stays at 32 bits, which
# libstdc++'s waits were built for.
target_compile_definitions(lib::zip INTERFACE ZIP_STATIC __MINGW_USE_VC2005_COMPAT)
target_link_libraries(lib::boost INTERFACE ws2_32 mswsock)
target_link_libraries(lib::zip INTERFACE z)
target_link_libraries(lib::zlib INTERFACE z)

# Delay-loaded: the code loads these DLLs by their full path before its first call.
zorv_cross_library(openssl openssl libssl-delay.a libcrypto-delay.a)
zorv_cross_library(sqlite sqlite libsqlite3-delay.a)
target_link_libraries(lib::openssl INTERFACE delayimp)
target_link_libraries(lib::sqlite INTERFACE delayimp)

zorv_cross_library(python python libpython3.dll.a)
zorv_cross_library(embedded_python python libpython3.dll.a)

set(GTest_DIR ${ZORV_CROSS}/googletest/lib/cmake/GTest)
find_package(GTest CONFIG REQUIRED)
