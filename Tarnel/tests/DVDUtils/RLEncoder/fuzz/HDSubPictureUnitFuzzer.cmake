# The HD subpicture unit's reader under libFuzzer; the test HDSubPictureUnitFuzz runs it. The unit is
# compiled into the fuzzer itself, so that its code is instrumented for coverage (the library is not).
include(${CMAKE_SOURCE_DIR}/cmake/VantaroFuzzer.cmake)
get_target_property(hdspu_fuzz_gui_includes Qt6::Gui INTERFACE_INCLUDE_DIRECTORIES)
list(FILTER hdspu_fuzz_gui_includes EXCLUDE REGEX "^/usr/include/?$")
vantaro_add_fuzzer(HDSubPictureUnitFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Tarnel/DVDUtils/RLEncoder/CHDSPUnit.cpp ${CMAKE_CURRENT_LIST_DIR}/HDSubPictureUnitFuzzer.cc
  INCLUDES ${hdspu_fuzz_gui_includes}
  LINK_ARGS -L${CMAKE_BINARY_DIR}/lib -lTarnel -lPlatformRuntime -lPlatformGraphics $<TARGET_LINKER_FILE:Qt6::Gui>
            $<TARGET_LINKER_FILE:Qt6::Core> -Wl,-rpath,${CMAKE_BINARY_DIR}/lib
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../HDSubPictureUnitFuzzTest.cpp)
