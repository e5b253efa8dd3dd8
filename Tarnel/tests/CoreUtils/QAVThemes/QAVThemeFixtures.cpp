#include "QAVThemeFixtures.h"

#include "Runtime/PropertyList.h"

namespace QAVThemeFixtures {

bool writeBundle(const QString& path, const QVariantMap& description)
{
    const QString folder = path + "/Contents/Resources/English.lproj";
    return QDir().mkpath(folder) &&
           Platform::writePropertyListFile(description, folder + "/Description.plist", Platform::PropertyListFormat::XML);
}

} // namespace QAVThemeFixtures
