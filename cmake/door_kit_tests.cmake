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
  INPUT_DOOR_BINARY="$<TARGET_FILE:input-door>")
add_dependencies(moki_tests hello hello-c menu chat input-door)
add_test(NAME scripts.doors_include_only_the_api
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/door_includes_test.sh
                 ${CMAKE_CURRENT_SOURCE_DIR})
# The C interface's ABI against the baseline in abi/ (scripts/abi-baseline).
add_test(NAME scripts.abi_keeps_to_its_baseline
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/abi_check.sh $<TARGET_FILE:moki>
                 ${CMAKE_CURRENT_SOURCE_DIR}/abi/libmoki.so.3.abi)
set_tests_properties(scripts.abi_keeps_to_its_baseline PROPERTIES SKIP_RETURN_CODE 77)
