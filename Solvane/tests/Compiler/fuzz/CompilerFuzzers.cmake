# The closed-caption parsers (DVD and HD) and the VOB data caches' reader (DVD and HD files) under libFuzzer; the
# test CompilerFuzz runs them. Both read files that come from outside the program. The HD cache's source comes
# before the DVD cache's, whose explicit instantiations must follow the HD header's declarations of them.
include(${CMAKE_SOURCE_DIR}/cmake/VantaroFuzzer.cmake)
set(solvane_fuzz_link -L${CMAKE_BINARY_DIR}/lib -lSolvane -lTarnel -lPlatformRuntime $<TARGET_LINKER_FILE:Qt6::Core>
    -Wl,-rpath,${CMAKE_BINARY_DIR}/lib)
vantaro_add_fuzzer(CloseCaptionParserFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Solvane/Compiler/CCloseCaptionParser.cpp ${CMAKE_CURRENT_LIST_DIR}/CloseCaptionParserFuzzer.cc
  INCLUDES ${CMAKE_SOURCE_DIR}/Solvane
  LIBRARIES Solvane
  LINK_ARGS ${solvane_fuzz_link}
  TEST_TARGET SolvaneTests
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../CompilerFuzzTest.cpp)
vantaro_add_fuzzer(HDCloseCaptionParserFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Solvane/Compiler/CHDCloseCaptionParser.cpp ${CMAKE_SOURCE_DIR}/Solvane/Compiler/CCloseCaptionParser.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HDCloseCaptionParserFuzzer.cc
  INCLUDES ${CMAKE_SOURCE_DIR}/Solvane
  LIBRARIES Solvane
  LINK_ARGS ${solvane_fuzz_link}
  TEST_TARGET SolvaneTests
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../CompilerFuzzTest.cpp)
vantaro_add_fuzzer(VobDataCacheFuzzer
  SOURCES ${CMAKE_SOURCE_DIR}/Solvane/HDCompiler/CHDVobDataCache.cpp ${CMAKE_SOURCE_DIR}/Solvane/Compiler/CVobDataCache.cpp
          ${CMAKE_SOURCE_DIR}/Solvane/Compiler/CVobuTable.cpp ${CMAKE_SOURCE_DIR}/Solvane/HDDVDMuxer/HDVobuTable.cpp
          ${CMAKE_SOURCE_DIR}/Solvane/Compiler/VobuTableChunk.cpp
          ${CMAKE_SOURCE_DIR}/Tarnel/CoreUtils/ToolSupport/CArchiver.cpp ${CMAKE_CURRENT_LIST_DIR}/VobDataCacheFuzzer.cc
  INCLUDES ${CMAKE_SOURCE_DIR}/Solvane
  LIBRARIES Solvane
  LINK_ARGS ${solvane_fuzz_link}
  TEST_TARGET SolvaneTests
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../CompilerFuzzTest.cpp)
