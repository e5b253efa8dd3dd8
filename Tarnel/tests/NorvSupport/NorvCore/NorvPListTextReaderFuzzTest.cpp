#include "NorvSupport/NorvCore/NorvPListASCIIDescription.h"
#include "../../../../Platform/tests/Support/FuzzRun.h"

#include <gtest/gtest.h>

namespace {

// Runs the libFuzzer target (built with clang) for a fixed number of inputs from a small seed corpus:
// a bounded amount of work (a few seconds), not a time limit.
TEST(NorvPListTextReaderFuzz, RunsBrieflyWithoutFindings)
{
    const auto fuzzer = FuzzRun::find("NorvPListTextReaderFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    const QByteArray seeds[] = {
        plistDescriptionUTF8Data({{"archiveVersion", "1"},
                                  {"objects", QVariantMap{{"0A0000000000000000000001", QVariantMap{{"isa", "NorvObject"}}}}},
                                  {"rootObject", "0A0000000000000000000001"}}),
        "{ a = (1, \"two\", <0fa0>, {}); \"k\" = \"\\U20ac\\101\"; }",
        "// !$*UTF8*$!\n/* c */ ( a, b, )",
        "{ objects = { x = { isa = Gone; fallbackIsa = NorvObject; }; }; rootObject = x; }",
    };
    // The fuzzer inherits the sanitizer settings of the test run, leak checking included.
    FuzzRun::run(*fuzzer, seeds, 30000, 2048);
}

} // namespace
