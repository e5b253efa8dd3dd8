// Runs the thumbnail cache archive fuzzer (built with clang) for a fixed number of inputs from seeds
// that are real archives: a bounded amount of work, not a time limit.
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDThumbnailImages.h"
#include "../../../../Platform/tests/Support/FuzzRun.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(ThumbnailCacheArchiveFuzz, RunsBrieflyWithoutFindings)
{
    const auto fuzzer = FuzzRun::find("ThumbnailCacheArchiveFuzzer");
    if (!fuzzer)
        GTEST_SKIP() << FuzzRun::kNotBuilt;
    // Seeds: an empty cache, and one with entries with and without a path.
    ThumbnailCache empty;
    ThumbnailCache some(100000, 1000);
    QImage small(12, 9, QImage::Format_ARGB32_Premultiplied);
    small.fill(qRgb(1, 2, 3));
    some.addThumbnailForPath(DVDThumbnailImages::fromQImage(small), QString(""), 5, 7, 9, QSizeF(12, 9));
    some.addThumbnailForPath(DVDThumbnailImages::fromQImage(small.scaled(10, 10)), QStringLiteral("/nowhere/p.png"),
                             0, 8, 0, QSizeF(10, 10));
    const QByteArray seeds[] = {empty.archivedData(), some.archivedData()};
    FuzzRun::run(*fuzzer, seeds, 20000, 4096);
}
