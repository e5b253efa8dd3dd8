// libFuzzer target: text property lists from arbitrary bytes, then the unarchiver over whatever
// they hold. Any outcome but a crash, a hang or a sanitizer report is fine.
#include "NorvSupport/NorvCore/NorvPListASCIIDescription.h"
#include "NorvSupport/NorvCore/NorvPListUnarchiver.h"
#include "Runtime/Exception.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QVariant plist;
    try {
        plist = plistWithDescriptionData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Platform::Exception&) {
        return 0;
    }
    if (plist.typeId() != QMetaType::QVariantMap)
        return 0;
    // What was read must write and read again.
    const QVariant again = plistWithDescriptionData(plistDescriptionUTF8Data(plist.toMap()));
    if (again.typeId() != QMetaType::QVariantMap)
        __builtin_trap();
    try {
        NorvPListUnarchiver::unarchivedRootObjectFromPListArchive(plist, plist.toMap().value("user"));
    } catch (const Platform::Exception&) {
    }
    return 0;
}
