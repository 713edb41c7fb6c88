# The third-party libraries, as targets "lib::NAME" that mean the same on both systems.
function(zorv_system_library name)
  add_library(lib::${name} INTERFACE IMPORTED)
  target_link_libraries(lib::${name} INTERFACE ${ARGN})
endfunction()

zorv_system_library(boost pthread)
zorv_system_library(deflate deflate)
zorv_system_library(fmt fmt)
zorv_system_library(openssl ssl crypto)
zorv_system_library(pcre2 pcre2-8)
zorv_system_library(pugixml pugixml)
zorv_system_library(qrcodegen qrcodegencpp)
zorv_system_library(rapidjson)
zorv_system_library(sqlite sqlite3)
zorv_system_library(zip zip)
zorv_system_library(zlib z)

# An extension takes the interpreter's symbols from its host; only test programs link the interpreter.
zorv_system_library(python)
target_include_directories(lib::python INTERFACE /usr/include/python3.11)
zorv_system_library(embedded_python lib::python python3.11)

find_package(GTest CONFIG QUIET)
