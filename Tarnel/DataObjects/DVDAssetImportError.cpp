#include "DataObjects/DVDAssetImportError.h"

#include "Runtime/Bundle.h"

QString DVDAssetImportError::localizedText(const QString& key)
{
    if (key.isEmpty())
        return QString();
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    return bundle.localizedString(key, QString(), QStringLiteral("ErrorMessages"));
}

std::shared_ptr<DVDWrongTVSystemError> DVDWrongTVSystemError::withFilename(const QString& path,
                                                                          bool currentTVSystemIsNTSC)
{
    const QString name = QFileInfo(path).fileName();
    const QString key = currentTVSystemIsNTSC ? QStringLiteral("Wrong TV SystemNTSCKey")
                                              : QStringLiteral("Wrong TV SystemPALKey");
    auto error = errorWithFormat<DVDWrongTVSystemError>(localizedText(key), name);
    error->setFilename(name);
    return error;
}
