// Runs the layered-picture reader's libFuzzer target (built with clang) for a fixed number of inputs
// from seeds the test writes byte by byte: a bounded amount of work, not a time limit.
#include "LayeredPictureWriter.h"
#include "../Support/FuzzRun.h"

#include <gtest/gtest.h>

using namespace TestFixtures;

TEST(LayeredPictureFuzz, RunsBrieflyWithoutFindings)
{
    const auto fuzzer = FuzzRun::find("LayeredPictureFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    // Seeds: RGB layers raw and PackBits with a Unicode name, greyscale with a raw merged image, a flat
    // file, layers that list no channels, and a layer of far more pixels than its file holds (refused:
    // read, it would fail the fuzzer's own budget check at once).
    std::vector<TestLayer> layers(2);
    layers[0] = {QStringLiteral("Back"), QRect(0, 0, 12, 9), solid(12, 9, qRgba(200, 10, 10, 255))};
    layers[0].packBits = true;
    layers[1] = {QStringLiteral("Über"), QRect(-2, 3, 6, 5), solid(6, 5, qRgba(10, 200, 10, 128))};
    layers[1].unicodeName = true;
    layers[1].hidden = true;
    const QByteArray seeds[] = {
        writeLayeredPicture(12, 9, layers, solid(12, 9, qRgba(1, 2, 3, 255))),
        writeLayeredPicture(7, 5, {layers[0]}, solid(7, 5, qRgba(90, 90, 90, 255)), false, true),
        writeLayeredPicture(9, 4, {}, solid(9, 4, qRgba(9, 8, 7, 6))),
        declaredLayersPicture(3, 16, 400),
        declaredLayersPicture(1, 1000, 0),
    };
    FuzzRun::run(*fuzzer, seeds, 20000, 4096);
}
