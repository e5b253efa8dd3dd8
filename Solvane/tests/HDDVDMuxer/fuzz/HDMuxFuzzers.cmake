# The HD VOBU table's reader under libFuzzer (the compiler reads its tables back from checksum records
# on disc); the test HDMuxFuzz runs it.
include(${CMAKE_SOURCE_DIR}/cmake/VantaroFuzzer.cmake)
set(hdmux_fuzz_link -L${CMAKE_BINARY_DIR}/lib -lSolvane -lTarnel -lPlatformRuntime $<TARGET_LINKER_FILE:Qt6::Core>
    -Wl,-rpath,${CMAKE_BINARY_DIR}/lib)
vantaro_add_fuzzer(HDVobuTableFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Solvane/HDDVDMuxer/HDVobuTable.cpp ${CMAKE_SOURCE_DIR}/Solvane/Compiler/VobuTableChunk.cpp
          ${CMAKE_SOURCE_DIR}/Tarnel/CoreUtils/ToolSupport/CArchiver.cpp ${CMAKE_CURRENT_LIST_DIR}/HDVobuTableFuzzer.cc
  INCLUDES ${CMAKE_SOURCE_DIR}/Solvane
  LIBRARIES Solvane
  LINK_ARGS ${hdmux_fuzz_link}
  TEST_TARGET SolvaneTests
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../HDMuxFuzzTest.cpp)
