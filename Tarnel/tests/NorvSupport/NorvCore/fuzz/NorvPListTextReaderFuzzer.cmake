# The text property-list reader and the unarchiver behind it under libFuzzer; the test
# NorvPListTextReaderFuzz runs it.
include(${CMAKE_SOURCE_DIR}/cmake/VantaroFuzzer.cmake)
set(norv_core ${CMAKE_SOURCE_DIR}/Tarnel/NorvSupport/NorvCore)
vantaro_add_fuzzer(NorvPListTextReaderFuzzer
  SOURCES ${norv_core}/NorvPListTextReader.cpp ${norv_core}/NorvPListASCIIDescription.cpp
          ${norv_core}/NorvPListUnarchiver.cpp ${CMAKE_CURRENT_LIST_DIR}/NorvPListTextReaderFuzzer.cc
  LINK_ARGS -L${CMAKE_BINARY_DIR}/lib -lTarnel -lPlatformRuntime $<TARGET_LINKER_FILE:Qt6::Core>
            -Wl,-rpath,${CMAKE_BINARY_DIR}/lib
  TEST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../NorvPListTextReaderFuzzTest.cpp)
