# Sanitizer builds apply to every target of the tree so that the engine, its tests
# and the tools that drive it share one runtime.
if(QUORVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(QUORVEX_SANITIZED=1)
endif()
if(QUORVEX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(QUORVEX_SANITIZED=1)
endif()
if(QUORVEX_FUZZ)
  # Coverage instrumentation for everything the fuzz targets link; the targets add the
  # libFuzzer driver themselves.
  # Every report is fatal, so a target cannot run on past one and "pass".
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
