# The layered-picture reader under libFuzzer; the test LayeredPictureFuzz runs it over pictures the test
# writes byte by byte.
include(${CMAKE_SOURCE_DIR}/cmake/VantaroFuzzer.cmake)
get_target_property(layered_fuzz_gui_includes Qt6::Gui INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER layered_fuzz_gui_includes EXCLUDE REGEX "^/usr/include/?$")
# The reader is compiled into the fuzzer itself, so that its code is instrumented for coverage (the
# libraries are not).
vantaro_add_fuzzer(LayeredPictureFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Platform/Graphics/LayeredPicture.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LayeredPictureFuzzer.cc
  INCLUDES ${layered_fuzz_gui_includes}
  LINK_ARGS -L${CMAKE_BINARY_DIR}/lib -lPlatformRuntime -lPlatformGraphics $<TARGET_LINKER_FILE:Qt6::Gui>
            $<TARGET_LINKER_FILE:Qt6::Core> -Wl,-rpath,${CMAKE_BINARY_DIR}/lib
  LIBRARIES PlatformGraphics
  TEST_TARGET PlatformTests
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../LayeredPictureFuzzTest.cpp)
