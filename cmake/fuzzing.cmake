# libFuzzer targets beside the code they test: klaviatura_fuzzer(name SOURCES ... LIBRARIES ...).
# Built only with -DKLAVIATURA_FUZZERS=ON and clang. Each is registered with CTest
# (label "fuzz") as a bounded run of KLAVIATURA_FUZZ_SECONDS over a copy of its seed
# corpus, the folder fuzz_corpus/<name> beside the CMakeLists.txt that declares it.
set(KLAVIATURA_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs under ctest")

function(klaviatura_fuzzer target)
  if(NOT KLAVIATURA_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  klaviatura_warnings(${target})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${target}_corpus)
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_corpus/${target})
  add_test(NAME ${target}
    COMMAND sh -c "mkdir -p '${corpus}' && { [ ! -d '${seeds}' ] || cp -n '${seeds}'/* '${corpus}'/ 2>/dev/null || true; } && exec '$<TARGET_FILE:${target}>' -max_total_time=${KLAVIATURA_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 '${corpus}'")
  set_tests_properties(${target} PROPERTIES LABELS "fuzz;no-sanitizer" TIMEOUT 600)
endfunction()
