// libFuzzer target: marker lists from arbitrary bytes, read as the text list a user imports (from a
// file, as the program reads it) and as the encoder's marker user data. Any outcome but a crash, a
// hang or a sanitizer report is fine; a list that reads is valid and its markers have names.
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

const QString& ListPath()
{
    static const QString path = [] {
        char name[] = "/tmp/MarkerListFuzzer.XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        return QString::fromLocal8Bit(name) + QStringLiteral("/markers.txt");
    }();
    return path;
}

void Check(const CMPEGMarkerArray& array)
{
    if (array.status() != 0 && array.count() != 0)
        __builtin_trap(); // a refused list offers no markers
    for (int i = 0; i < array.count(); ++i) {
        if (!array.markerAtIndex(i))
            __builtin_trap();
        (void)array.nameOfMarkerAtIndex(i);
        (void)array.scrtimeOfMarkerAtIndex(i, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(ListPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    Check(*CMPEGMarkerArray::initWithImportFile(ListPath()));
    for (int32_t format : {0, 4})
        Check(*CMPEGMarkerArray::initWithUserData(data, int64_t(size), format));
    return 0;
}
