# plugins_e2e_tests: the engine through ssr-test-server with every protocol and obfuscator,
# and quorvex-cli tunnel with every plug-in name. Labelled e2e.
add_executable(plugins_e2e_tests ${CMAKE_CURRENT_LIST_DIR}/plugins_tunnel_test.cpp)
target_link_libraries(plugins_e2e_tests PRIVATE links_core test_support GTest::gtest GTest::gtest_main)
target_include_directories(plugins_e2e_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
add_dependencies(plugins_e2e_tests ssr-test-server)
if(TARGET quorvex-cli)
  target_compile_definitions(plugins_e2e_tests PRIVATE QUORVEX_CLI_BINARY="$<TARGET_FILE:quorvex-cli>")
  add_dependencies(plugins_e2e_tests quorvex-cli)
endif()
quorvex_warnings(plugins_e2e_tests)
gtest_discover_tests(plugins_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS e2e TIMEOUT 600)
