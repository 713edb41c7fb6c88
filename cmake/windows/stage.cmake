# Lays out ZORV_STAGE as an installation folder, around the cross-built interpreter.
file(COPY ${ZORV_CROSS}/python/home/ DESTINATION ${ZORV_STAGE})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZORV_CROSS}/python/complete)
configure_file(cmake/openssl.cnf ${ZORV_STAGE}/openssl.cnf COPYONLY)

string(REPLACE . , ZORV_VERSION_NUMBERS ${PROJECT_VERSION})
configure_file(cmake/windows/version.rc.in version.rc @ONLY)
enable_language(RC)
add_library(zorv_version OBJECT ${PROJECT_BINARY_DIR}/version.rc)
set_target_properties(zorv_version PROPERTIES COMPILE_OPTIONS "")
target_sources(zorvlicences PRIVATE $<TARGET_OBJECTS:zorv_version>)

set_target_properties(zorvlicences PROPERTIES SUFFIX .pyd LIBRARY_OUTPUT_DIRECTORY ${ZORV_STAGE}/Lib/site-packages)
target_link_options(zorvlicences PRIVATE -s)
add_custom_target(stage ALL DEPENDS zorvlicences)

# Test programs run in the stage, where they find the interpreter and "DLLs" as the module does.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${ZORV_STAGE})
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine)
add_library(zorv_load_openssl OBJECT tests/support/windows/load_openssl.cpp)
target_link_libraries(zorv_load_openssl PRIVATE zorv_platform GTest::gtest)
set(ZORV_TEST_SETUP zorv_load_openssl)

# What tests need beside the module: each NAME.exe.cpp or NAME.dll.cpp becomes helpers/NAME.exe or NAME.dll.
file(GLOB helpers CONFIGURE_DEPENDS tests/support/windows/*.exe.cpp tests/support/windows/*.dll.cpp)
foreach(source IN LISTS helpers)
  cmake_path(GET source STEM name)
  if(source MATCHES "\\.dll\\.cpp$")
    add_library(${name} MODULE ${source})
    target_link_options(${name} PRIVATE -Wl,--kill-at)
  else()
    add_executable(${name} ${source})
  endif()
  target_link_libraries(${name} PRIVATE zorv_platform)
  set_target_properties(${name} PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${ZORV_STAGE}/helpers
                        LIBRARY_OUTPUT_DIRECTORY ${ZORV_STAGE}/helpers)
endforeach()
