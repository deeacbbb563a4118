# quorvex_version: the generated header "quorvex_version.h" with QUORVEX_VERSION, the project's
# VERSION. Everything that shows or sends the release reads it from there, and CPack names the
# package with the same PROJECT_VERSION.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/generated/version/quorvex_version.h @ONLY)
add_library(quorvex_version INTERFACE)
target_include_directories(quorvex_version INTERFACE ${CMAKE_BINARY_DIR}/generated/version)
