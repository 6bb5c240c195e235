# The door kit's tests in moki_tests: the examples run through the test kit,
# and doors built against an installed tree.
target_link_libraries(moki_tests PRIVATE moki_testing)
target_compile_definitions(moki_tests PRIVATE
  HELLO_BINARY="$<TARGET_FILE:hello>"
  HELLO_C_BINARY="$<TARGET_FILE:hello-c>"
  MENU_BINARY="$<TARGET_FILE:menu>"
  CHAT_BINARY="$<TARGET_FILE:chat>"
  SERVICES_BINARY="$<TARGET_FILE:services>")
add_dependencies(moki_tests hello hello-c menu chat services)
add_test(NAME scripts.doors_include_only_the_api
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/door_includes_test.sh
                 ${CMAKE_CURRENT_SOURCE_DIR})
# The C interface's ABI against the baseline in abi/ (scripts/abi-baseline).
add_test(NAME scripts.abi_keeps_to_its_baseline
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/abi_check.sh $<TARGET_FILE:moki>
                 ${CMAKE_CURRENT_SOURCE_DIR}/abi/libmoki.so.3.abi)
set_tests_properties(scripts.abi_keeps_to_its_baseline PROPERTIES SKIP_RETURN_CODE 77)
