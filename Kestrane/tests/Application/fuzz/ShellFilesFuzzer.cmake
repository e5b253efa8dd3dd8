# The shell's lists read at launch (the recovery copies, the workspace templates) under libFuzzer; the test
# ShellFilesFuzz runs it briefly. The property-list reader is compiled into the fuzzer, so that it is
# instrumented for coverage; the recovery and template code and the rest of the shell are linked from the
# shell's library (its sources lean on its precompiled header).
include(${CMAKE_SOURCE_DIR}/cmake/VantaroFuzzer.cmake)
get_target_property(shell_fuzz_widget_includes Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
get_target_property(shell_fuzz_gui_includes Qt6::Gui INTERFACE_INCLUDE_DIRECTORIES)
list(APPEND shell_fuzz_gui_includes ${shell_fuzz_widget_includes})
list(FILTER shell_fuzz_gui_includes EXCLUDE REGEX "^/usr/include/?$")
vantaro_add_fuzzer(ShellFilesFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Platform/Runtime/PropertyListReader.cpp ${CMAKE_CURRENT_LIST_DIR}/ShellFilesFuzzer.cc
  INCLUDES ${shell_fuzz_gui_includes} ${CMAKE_SOURCE_DIR}/Kestrane ${CMAKE_SOURCE_DIR}/Solvane
           ${CMAKE_SOURCE_DIR}/Stratel/Source
  LIBRARIES Kestrane
  LINK_ARGS -L${CMAKE_BINARY_DIR}/lib -lKestrane -lTarnel -lPlatformRuntime
            $<TARGET_LINKER_FILE:Qt6::Widgets> $<TARGET_LINKER_FILE:Qt6::Gui> $<TARGET_LINKER_FILE:Qt6::Core>
            -Wl,-rpath,${CMAKE_BINARY_DIR}/lib
  TEST_TARGET KestraneTests
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../ShellFilesFuzzTest.cpp)
