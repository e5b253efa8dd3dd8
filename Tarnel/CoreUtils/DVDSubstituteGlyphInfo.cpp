#include "CoreUtils/DVDSubstituteGlyphInfo.h"

Platform::SequentialCodablePtr DVDSubstituteGlyphInfo::initWithCoder(Platform::SequentialUnarchiver&)
{
    return std::make_shared<DVDGlyphInfo>();
}

void DVDSubstituteGlyphInfo::registerArchiveClass()
{
    Platform::registerSequentialClass(QStringLiteral("DVDSubstituteGlyphInfo"), &DVDSubstituteGlyphInfo::initWithCoder);
}

const QStringList& DVDSubstituteGlyphInfo::glyphInfoClassNames()
{
    static const QStringList names{QStringLiteral("NSGlyphInfo"), QStringLiteral("NSIdentityGlyphInfo"),
                                   QStringLiteral("NSGlyphNameGlyphInfo"), QStringLiteral("NSCIDGlyphInfo")};
    return names;
}

Platform::SequentialCodablePtr unarchiveObjectAndSubstituteGlyphInfoWithData(const QByteArray& data)
{
    if (!Platform::isSequentialClassRegistered(QStringLiteral("DVDSubstituteGlyphInfo")))
        DVDSubstituteGlyphInfo::registerArchiveClass();
    Platform::SequentialUnarchiver coder(data);
    const QStringList& names = DVDSubstituteGlyphInfo::glyphInfoClassNames();
    for (qsizetype i = names.size(); i-- > 0;)
        coder.decodeClassNameAsClassName(names[i], QStringLiteral("DVDSubstituteGlyphInfo"));
    return coder.decodeRootObject();
}
