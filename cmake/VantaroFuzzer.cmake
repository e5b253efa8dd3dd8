# libFuzzer targets, built with clang (scripts/packages.txt installs it with its fuzzer runtime) and run
# briefly by a test in every test run.
#
# The test build is compiled by clang (scripts/test.sh), and a fuzzer links clang's sanitizer runtimes
# like the test programs. Where the libraries are instrumented by g++'s AddressSanitizer instead, a
# fuzzer's own code is instrumented by clang for that runtime and links g++'s sanitizer libraries
# (first, as the runtime demands), never clang's, so that one runtime serves the whole process.
#
# vantaro_add_fuzzer(<name> SOURCES <files...> [LINK_ARGS <args...>] [INCLUDES <dirs...>]
#                    [LIBRARIES <targets...>] [TEST_TARGET <suite>] TEST_SOURCE <test file>)
# builds bin/<name> from the sources, makes the test suite (TarnelTests unless TEST_TARGET names
# another) depend on it and defines VANTARO_FUZZERS_BUILT in the test file, so that its test fails,
# rather than skips, when the fuzzer is missing. INCLUDES adds header folders to Tarnel's and
# Platform's; LIBRARIES names the project libraries (besides Tarnel) that LINK_ARGS links.
function(vantaro_add_fuzzer name)
  cmake_parse_arguments(FZ "" "TEST_SOURCE;TEST_TARGET" "SOURCES;LINK_ARGS;INCLUDES;LIBRARIES" ${ARGN})
  if(NOT FZ_TEST_TARGET)
    set(FZ_TEST_TARGET TarnelTests)
  endif()
  list(TRANSFORM FZ_INCLUDES PREPEND -I)
  if(NOT VANTARO_BUILD_TESTS)
    return()
  endif()
  find_program(VANTARO_CLANGXX NAMES clang++ clang++-14)
  if(NOT VANTARO_CLANGXX)
    message(WARNING "clang++ not found: the fuzz targets are not built (scripts/packages.txt installs it)")
    return()
  endif()
  execute_process(COMMAND ${VANTARO_CLANGXX} -print-resource-dir
                  OUTPUT_VARIABLE clang_resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${clang_resource_dir}/lib/linux/libclang_rt.fuzzer-x86_64.a")
    message(WARNING "clang's fuzzer runtime not found: the fuzz targets are not built")
    return()
  endif()
  set(fuzz_out ${CMAKE_BINARY_DIR}/bin/${name})
  get_target_property(fuzz_qt_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  list(TRANSFORM fuzz_qt_includes PREPEND -I)
  set(fuzz_sources ${FZ_SOURCES})
  set(fuzz_driver)
  if(VANTARO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The whole build is clang's: the fuzzer links clang's sanitizer runtimes like every test program.
    set(fuzz_compile -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    set(fuzz_link ${fuzz_compile})
    list(APPEND fuzz_sources ${CMAKE_SOURCE_DIR}/cmake/fuzz/FuzzerSanitizerDefaults.cc)
  elseif(VANTARO_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE gcc_asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libubsan.so
                    OUTPUT_VARIABLE gcc_ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    # clang's own sanitizer runtimes stay out (-fno-sanitize-link-runtime); the fuzzer's driver is linked
    # by hand, and g++'s runtimes come first on the command line so that they load first.
    set(fuzz_compile -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                     -fno-sanitize=vptr,function)
    set(fuzz_link ${fuzz_compile} -fno-sanitize-link-runtime ${gcc_asan} ${gcc_ubsan})
    set(fuzz_driver ${clang_resource_dir}/lib/linux/libclang_rt.fuzzer-x86_64.a)
  else()
    set(fuzz_compile -fsanitize=fuzzer,address,undefined)
    set(fuzz_link ${fuzz_compile})
  endif()
  # Each source is compiled on its own through the compiler cache (a warm build then only links the
  # fuzzer), into a folder of the fuzzer's own.
  set(fuzz_objects)
  set(fuzz_index 0)
  foreach(src IN LISTS fuzz_sources)
    get_filename_component(src_name ${src} NAME_WE)
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/${name}.fuzz/${fuzz_index}-${src_name}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CCACHE_PROGRAM} ${VANTARO_CLANGXX} -std=c++20 -g1 -O1 -fPIC ${fuzz_compile} -DQT_CORE_LIB
              ${fuzz_qt_includes} -I${CMAKE_SOURCE_DIR}/Tarnel -I${CMAKE_SOURCE_DIR}/Platform ${FZ_INCLUDES}
              -ffile-prefix-map=${CMAKE_SOURCE_DIR}=${vantaro_source_from_build}
              -ffile-prefix-map=${CMAKE_BINARY_DIR}=.
              -c ${src} -o ${obj}
      DEPENDS ${src}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      COMMENT "Compiling ${src_name} for the fuzzer ${name}"
      VERBATIM)
    list(APPEND fuzz_objects ${obj})
    math(EXPR fuzz_index "${fuzz_index} + 1")
  endforeach()
  add_custom_command(OUTPUT ${fuzz_out}
    COMMAND ${VANTARO_CLANGXX} ${fuzz_link} ${fuzz_objects} -o ${fuzz_out} ${fuzz_driver} ${FZ_LINK_ARGS}
    DEPENDS ${fuzz_objects} ${fuzz_driver} Tarnel ${FZ_LIBRARIES}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Linking the fuzzer ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${fuzz_out})
  add_dependencies(${name} Tarnel PlatformRuntime ${FZ_LIBRARIES})
  if(TARGET ${FZ_TEST_TARGET})
    add_dependencies(${FZ_TEST_TARGET} ${name})
    set_property(SOURCE ${FZ_TEST_SOURCE} APPEND PROPERTY COMPILE_DEFINITIONS VANTARO_FUZZERS_BUILT=1)
  endif()
endfunction()
