# The door kit's tests in moki_tests: the examples run through the test kit,
# and doors built against an installed tree.
target_link_libraries(moki_tests PRIVATE moki_testing)
target_compile_definitions(moki_tests PRIVATE
  HELLO_BINARY="$<TARGET_FILE:hello>"
  HELLO_C_BINARY="$<TARGET_FILE:hello-c>"
  MENU_BINARY="$<TARGET_FILE:menu>"
  CHAT_BINARY="$<TARGET_FILE:chat>")
add_dependencies(moki_tests hello hello-c menu chat)
add_test(NAME scripts.doors_include_only_the_api
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/door_includes_test.sh
                 ${CMAKE_CURRENT_SOURCE_DIR})
