#include "DVDUtils/EncodingBridge/DVDEncoderDefaults.h"

#include "M2V/Encoder.h"
#include "Runtime/Bundle.h"
#include "Runtime/PropertyList.h"

std::unique_ptr<DVDEncoderDefaults> DVDEncoderDefaults::encoderDefaults()
{
    return std::make_unique<DVDEncoderDefaults>();
}

const char* DVDEncoderDefaults::encoderVersionCString()
{
    return M2V::Encoder::version();
}

DVDEncoderDefaults::DVDEncoderDefaults()
    : DVDEncoderDefaults(Platform::Bundle::named(QStringLiteral("Tarnel"))
                             .pathForResource(QStringLiteral("DVD"), QStringLiteral("plist")))
{
}

DVDEncoderDefaults::DVDEncoderDefaults(const QString& plistPath)
{
    if (plistPath.isEmpty())
        return;
    if (const auto plist = Platform::readPropertyListFile(plistPath))
        _DVDEncoderPlist = plist->toMap();
}

bool DVDEncoderDefaults::embedVersionInUserData() const
{
    const QVariant value = _DVDEncoderPlist.value(QStringLiteral("EmbedVersionInUserData"));
    return value.isValid() && uint8_t(value.toLongLong()) != 0;
}
