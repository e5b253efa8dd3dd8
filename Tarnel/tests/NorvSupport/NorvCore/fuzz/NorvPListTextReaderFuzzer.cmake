# A libFuzzer target for the text property-list reader and the unarchiver behind it, built with
# clang when clang and its fuzzer runtime are installed (not in sanitizer builds: the library is
# then instrumented by the other compiler's runtime). The test NorvPListTextReaderFuzz runs it briefly.
if(VANTARO_BUILD_TESTS AND NOT VANTARO_SANITIZE)
  find_program(VANTARO_CLANGXX NAMES clang++ clang++-14)
  if(VANTARO_CLANGXX)
    execute_process(COMMAND ${VANTARO_CLANGXX} -print-resource-dir
                    OUTPUT_VARIABLE clang_resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS "${clang_resource_dir}/lib/linux/libclang_rt.fuzzer-x86_64.a")
      set(fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
      set(fuzz_out ${CMAKE_BINARY_DIR}/bin/NorvPListTextReaderFuzzer)
      set(core ${CMAKE_SOURCE_DIR}/Tarnel/NorvSupport/NorvCore)
      get_target_property(fuzz_qt_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
      list(TRANSFORM fuzz_qt_includes PREPEND -I)
      add_custom_command(OUTPUT ${fuzz_out}
        COMMAND ${VANTARO_CLANGXX} -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -DQT_CORE_LIB
                ${fuzz_qt_includes} -I${CMAKE_SOURCE_DIR}/Tarnel -I${CMAKE_SOURCE_DIR}/Platform
                ${core}/NorvPListTextReader.cpp ${core}/NorvPListASCIIDescription.cpp
                ${fuzz_dir}/NorvPListTextReaderFuzzer.cc -o ${fuzz_out}
                -L${CMAKE_BINARY_DIR}/lib -lTarnel -lPlatformRuntime $<TARGET_LINKER_FILE:Qt6::Core>
                -Wl,-rpath,${CMAKE_BINARY_DIR}/lib
        DEPENDS ${core}/NorvPListTextReader.cpp ${core}/NorvPListASCIIDescription.cpp
                ${fuzz_dir}/NorvPListTextReaderFuzzer.cc Tarnel
        COMMENT "Building the text property-list fuzzer with clang"
        VERBATIM)
      add_custom_target(NorvPListTextReaderFuzzer ALL DEPENDS ${fuzz_out})
      add_dependencies(NorvPListTextReaderFuzzer Tarnel PlatformRuntime)
    endif()
  endif()
endif()
