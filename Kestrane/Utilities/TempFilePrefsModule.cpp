#include "Utilities/TempFilePrefsModule.h"

#include <QDir>

QString TempFilePrefsModule::localizedPathFromPath(const QString& path)
{
    if (path.isEmpty())
        return QString("");
    const QString clean = QDir::cleanPath(path);
    const QString home = QDir::cleanPath(QDir::homePath());
    if (home.size() > 1 && (clean == home || clean.startsWith(home + u'/')))
        return QStringLiteral("~") + clean.mid(home.size());
    return QDir::toNativeSeparators(clean);
}
