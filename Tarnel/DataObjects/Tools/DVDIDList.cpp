#include "DataObjects/Tools/DVDIDList.h"

void DVDIDListRegisterArchiveClass()
{
    Platform::registerSequentialClass(QStringLiteral("DVDIDList"), [](Platform::SequentialUnarchiver& coder) {
        return std::static_pointer_cast<Platform::SequentialCodable>(
            DVDIDList<Platform::SequentialCodable>::initWithCoder(coder));
    });
}
