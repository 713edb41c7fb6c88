# Adds every subfolder of FOLDER that has a CMakeLists.txt.
function(zorv_add_subdirectories folder)
  file(GLOB lists CONFIGURE_DEPENDS ${folder}/*/CMakeLists.txt)
  foreach(list IN LISTS lists)
    cmake_path(GET list PARENT_PATH subfolder)
    add_subdirectory(${subfolder})
  endforeach()
endfunction()

# The sources below the current folder, without those of the other operating system.
function(zorv_sources result)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
  set(other_system posix windows)
  list(REMOVE_ITEM other_system ${ZORV_SYSTEM})
  list(FILTER sources EXCLUDE REGEX "(^|/)${other_system}/")
  set(${result} ${sources} PARENT_SCOPE)
endfunction()

# zorv_library(name [PUBLIC ...] [PRIVATE ...] [POSIX ...] [WINDOWS ...])
# Makes the current folder the static library zorv_<name>. POSIX and WINDOWS list one system's libraries.
function(zorv_library name)
  cmake_parse_arguments(PARSE_ARGV 1 links "" "" "PUBLIC;PRIVATE;POSIX;WINDOWS")
  string(TOUPPER ${ZORV_SYSTEM} system)
  zorv_sources(sources)
  add_library(zorv_${name} STATIC ${sources})
  target_include_directories(zorv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zorv_${name} PUBLIC ${links_PUBLIC} PRIVATE ${links_PRIVATE} ${links_${system}})
endfunction()

# zorv_test(name [library...]): makes the current folder the test program of zorv_<name>.
function(zorv_test name)
  zorv_sources(sources)
  add_executable(${name}_test ${sources})
  target_link_libraries(${name}_test PRIVATE zorv_${name} zorv_test_support GTest::gmock_main ${ARGN}
                        ${ZORV_TEST_SETUP})
  add_test(NAME ${name} COMMAND ${name}_test --gtest_brief=1)
endfunction()
