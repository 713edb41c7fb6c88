# Lays out ZORV_STAGE as an installation folder. The interpreter is a copy and its library is linked in, so
# that both lie inside the base directory and survive the pruning of sys.path.
file(MAKE_DIRECTORY ${ZORV_STAGE}/bin ${ZORV_STAGE}/lib)
file(CREATE_LINK /usr/lib/python3.11 ${ZORV_STAGE}/lib/python3.11 SYMBOLIC)
file(CREATE_LINK /usr/lib/python3 ${ZORV_STAGE}/lib/python3 SYMBOLIC)
configure_file(cmake/openssl.cnf ${ZORV_STAGE}/openssl.cnf COPYONLY)

set_target_properties(zorvlicences PROPERTIES
                      LIBRARY_OUTPUT_DIRECTORY ${ZORV_STAGE}/local/lib/python3.11/dist-packages)
target_link_options(zorvlicences PRIVATE -Wl,--exclude-libs,ALL)
add_custom_target(stage ALL DEPENDS zorvlicences)

if(ZORV_SANITIZERS)
  add_executable(python3 tests/support/sanitized_python.cpp)
  target_link_libraries(python3 PRIVATE lib::embedded_python)
  set_target_properties(python3 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZORV_STAGE}/bin)
  add_dependencies(stage python3)
else()
  configure_file(/usr/bin/python3.11 ${ZORV_STAGE}/bin/python3 COPYONLY)
endif()
