# The door kit's tests in moki_tests: the examples run through the test kit,
# and doors built against an installed tree.
target_link_libraries(moki_tests PRIVATE moki_testing)
# A door in C for the input services' end-to-end tests.
enable_language(C)
add_executable(input-door tests/doors/input_door.c)
set_target_properties(input-door PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
target_link_libraries(input-door PRIVATE moki::moki)
target_compile_definitions(moki_tests PRIVATE
  HELLO_BINARY="$<TARGET_FILE:hello>"
  HELLO_C_BINARY="$<TARGET_FILE:hello-c>"
  MENU_BINARY="$<TARGET_FILE:menu>"
  CHAT_BINARY="$<TARGET_FILE:chat>"
  SERVICES_BINARY="$<TARGET_FILE:services>"
  ONELINER_BINARY="$<TARGET_FILE:oneliner>"
  INPUT_DOOR_BINARY="$<TARGET_FILE:input-door>")
add_dependencies(moki_tests hello hello-c menu chat services oneliner input-door)
add_test(NAME scripts.doors_include_only_the_api
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/door_includes_test.sh
                 ${CMAKE_CURRENT_SOURCE_DIR})
# The C interface's ABI against the baseline in abi/ (scripts/abi-baseline).
add_test(NAME scripts.abi_keeps_to_its_baseline
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/abi_check.sh $<TARGET_FILE:moki>
                 ${CMAKE_CURRENT_SOURCE_DIR}/abi/libmoki.so.3.abi)
set_tests_properties(scripts.abi_keeps_to_its_baseline PROPERTIES SKIP_RETURN_CODE 77)
# The Python package's tests (tests/python/) with pytest, on the build
# tree's library: a missing pytest fails, and so does a run of no tests
# (pytest's exit 5). Not in the sanitizer build: a library built with ASan
# cannot be loaded into a python3 built without it.
if(NOT MOKI_SANITIZE)
  enable_language(C)
  add_library(moki_old_for_python_tests SHARED tests/python/old_libmoki.c)
  execute_process(COMMAND ${MOKI_PYTHON3} -c "import pytest" RESULT_VARIABLE moki_no_pytest
                  OUTPUT_QUIET ERROR_QUIET)
  if(MOKI_PYTHON3 AND moki_no_pytest EQUAL 0)
    add_test(NAME python.package
             COMMAND ${MOKI_PYTHON3} -m pytest -q -p no:cacheprovider
                     ${CMAKE_CURRENT_SOURCE_DIR}/tests/python)
  else()
    add_test(NAME python.package
             COMMAND sh -c "echo 'python3 with pytest is needed: scripts/install-deps --tests' >&2; exit 1")
  endif()
  set_tests_properties(python.package PROPERTIES TIMEOUT 300 ENVIRONMENT
    "MOKI_LIBRARY=$<TARGET_FILE:moki>;MOKI_MAKE_DEMO_NODE=$<TARGET_FILE:make-demo-node>;PYTHONPATH=${CMAKE_CURRENT_SOURCE_DIR}/python;PYTHONDONTWRITEBYTECODE=1;MOKI_TEST_HELLO_BINARY=$<TARGET_FILE:hello>;MOKI_TEST_OLD_LIBRARY=$<TARGET_FILE:moki_old_for_python_tests>;MOKI_TEST_CMAKE=${CMAKE_COMMAND};MOKI_TEST_BUILD_DIR=${CMAKE_BINARY_DIR}")
endif()
