#include "VEZIDocumentTypes.h"

#include "Runtime/Bundle.h"
#include "Runtime/PropertyList.h"

#include <QFileInfo>
#include <QHash>

const QStringList& VEZIDocumentTypes::nonProjectTypes()
{
    static const QStringList types{template_DocumentType,
                                   style_DocumentType,
                                   configuration_DocumentType,
                                   trackItemDescription_DocumentType,
                                   slideshowItemDescription_DocumentType,
                                   menuItemDescription_DocumentType,
                                   scriptItemDescription_DocumentType,
                                   mpegParseInformation_DocumentType,
                                   transition_DocumentType,
                                   gprmPartitionInfo_DocumentType,
                                   ac3AudioFile_DocumentType};
    return types;
}

QString VEZIDocumentTypes::typeForFile(const QString& path)
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const QString file = Platform::Bundle::named(QStringLiteral("Kestrane"))
                                 .pathForResource(QStringLiteral("DocumentTypes"), QStringLiteral("plist"));
        const QVariantMap dict = Platform::readPropertyListFile(file).value_or(QVariant()).toMap();
        for (auto it = dict.begin(); it != dict.end(); ++it)
            t.insert(it.key().toLower(), it.value().toString());
        return t;
    }();
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(u'/'))
        clean.chop(1); // a bundle named with its trailing slash
    return table.value(QFileInfo(clean).suffix().toLower());
}
