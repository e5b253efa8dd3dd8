# The H.264 units of a movie (the decoder configuration record, parameter sets, SEI and slice headers)
# under libFuzzer, through the read stream that the import's parse and the build's read drive, and the
# unit parsers alone (the read stream's own SEI walks included), many times faster; the test
# H264MovieFuzz runs both. The read stream and the unit parsers are compiled into the fuzzer itself, so
# that their code is instrumented for coverage.
include(${CMAKE_SOURCE_DIR}/cmake/VantaroFuzzer.cmake)
set(avc_src ${CMAKE_SOURCE_DIR}/Tarnel/DataObjects/AVC)
vantaro_add_fuzzer(H264MovieFuzzer
  SOURCES ${avc_src}/NALUnit.cpp ${avc_src}/SPSNALUnit.cpp ${avc_src}/SEINALUnits.cpp
          ${avc_src}/VimoH264FileReadStream.cpp ${CMAKE_CURRENT_LIST_DIR}/H264MovieFuzzer.cc
  LINK_ARGS -L${CMAKE_BINARY_DIR}/lib -lTarnel -lPlatformPellador -lPlatformMedia -lPlatformRuntime
            $<TARGET_LINKER_FILE:Qt6::Core> -Wl,-rpath,${CMAKE_BINARY_DIR}/lib
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../H264MovieFuzzTest.cpp)
# The unit fuzzer includes the read stream's source too, for its file-local SEI walks.
vantaro_add_fuzzer(H264UnitFuzzer
  SOURCES ${avc_src}/NALUnit.cpp ${avc_src}/SPSNALUnit.cpp ${avc_src}/SEINALUnits.cpp
          ${avc_src}/VimoH264FileReadStream.cpp ${CMAKE_CURRENT_LIST_DIR}/H264UnitFuzzer.cc
  LINK_ARGS -L${CMAKE_BINARY_DIR}/lib -lTarnel -lPlatformPellador -lPlatformMedia -lPlatformRuntime
            $<TARGET_LINKER_FILE:Qt6::Core> -Wl,-rpath,${CMAKE_BINARY_DIR}/lib
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../H264MovieFuzzTest.cpp)
