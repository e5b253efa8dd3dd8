// The archive record shared by every property kind, and the registration of the kinds that
// archives may create.
#include "DataObjects/DVDChildProperty.h"
#include "DataObjects/DVDChoiceList.h"
#include "DataObjects/DVDChoiceProperty.h"
#include "DataObjects/DVDDictionaryProperty.h"
#include "DataObjects/DVDGeometryProperty.h"
#include "DataObjects/DVDNumericProperty.h"
#include "DataObjects/DVDObjectArchiver.h"
#include "DataObjects/DVDObjectLinkProperty.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"
#include "DataObjects/DVDStringProperty.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Tarnelobject.h"

#include <mutex>

void DVDProperty::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    coder.encodeInt(mPropertyType);
    coder.encodeUnsignedInt(mPropertyID);
    coder.encodeString(keptPropertyName().isNull() ? QStringLiteral("") : keptPropertyName());
    coder.encodeString(keptPersistenceName().isNull() ? QStringLiteral("") : keptPersistenceName());
    coder.encodeInt(mPropertyNameNumber);
    coder.encodeUnsignedChar(getStatus());
}

bool DVDProperty::hasArchivedRecord(const Platform::SequentialUnarchiver& coder) const
{
    return coder.versionForClassName(archiveClassName()) > 0;
}

void DVDProperty::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    DVDOID owner = 0;
    if (auto* reader = dynamic_cast<DVDUnarchiver*>(&coder))
        if (DVDProject* project = reader->getProject())
            if (const Tarnelobject* last = project->getLastDecodedBaseObject())
                owner = last->getID();
    mObjectID = owner;
    if (!hasArchivedRecord(coder)) {
        mPropertyType = PROPERTYTYPE_NONE;
        mPropertyID = 0;
        mNames.reset();
        mPropertyNameNumber = 0;
        _status = 0;
        return;
    }
    mPropertyType = storedTypeCode(coder.decodeInt());
    mPropertyID = coder.decodeUnsignedInt();
    // A name read as "" was none when it was written.
    const QString name = coder.decodeString();
    const QString persName = coder.decodeString();
    keepNames(name.isEmpty() ? QString() : name, persName.isEmpty() ? QString() : persName);
    mPropertyNameNumber = storedNameNumber(coder.decodeInt());
    _status = uint8_t(coder.decodeUnsignedChar() & ~(kCoalescing | kShared));
}

void DVDProperty::registerArchiveClass(const QString& className, std::function<std::shared_ptr<DVDProperty>()> make)
{
    Platform::registerSequentialClass(className, [make](Platform::SequentialUnarchiver& coder) {
        std::shared_ptr<DVDProperty> property = make();
        property->initWithCoder(coder);
        return std::static_pointer_cast<Platform::SequentialCodable>(property);
    });
}

namespace {
// The list a choice kind starts with while it is being read; the record names the real one by number.
std::shared_ptr<DVDChoiceList> listWhileReading()
{
    return std::make_shared<DVDChoiceList>();
}
} // namespace

void DVDProperty::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerArchiveClass(QStringLiteral("DVDProperty"),
                             [] { return std::make_shared<DVDProperty>(PROPERTYTYPE_NONE, 0, 0, false, QString(), QString()); });
        registerArchiveClass(QStringLiteral("DVDUIntegerProperty"),
                             [] { return std::make_shared<DVDUIntegerProperty>(0, 0, false, QString(), QString(), 0u); });
        registerArchiveClass(QStringLiteral("DVDSIntegerProperty"),
                             [] { return std::make_shared<DVDSIntegerProperty>(0, 0, false, QString(), QString(), 0); });
        registerArchiveClass(QStringLiteral("DVDULIntegerProperty"), [] {
            return std::make_shared<DVDULIntegerProperty>(0, 0, false, QString(), QString(), uint64_t(0));
        });
        registerArchiveClass(QStringLiteral("DVDSLIntegerProperty"), [] {
            return std::make_shared<DVDSLIntegerProperty>(0, 0, false, QString(), QString(), int64_t(0));
        });
        registerArchiveClass(QStringLiteral("DVDFloatProperty"),
                             [] { return std::make_shared<DVDFloatProperty>(0, 0, false, QString(), QString(), 0.f); });
        registerArchiveClass(QStringLiteral("DVDSizeProperty"), [] {
            return std::make_shared<DVDSizeProperty>(0, 0, false, QString(), QString(), uint64_t(0));
        });
        registerArchiveClass(QStringLiteral("DVDDurationProperty"), [] {
            return std::make_shared<DVDDurationProperty>(0, 0, false, QString(), QString(), uint64_t(0));
        });
        registerArchiveClass(QStringLiteral("DVDPointProperty"), [] {
            return std::make_shared<DVDPointProperty>(0, 0, false, QString(), QString(), QPointF());
        });
        registerArchiveClass(QStringLiteral("DVDRectProperty"), [] {
            return std::make_shared<DVDRectProperty>(0, 0, false, QString(), QString(), QRectF());
        });
        registerArchiveClass(QStringLiteral("DVDStringProperty"), [] {
            return std::make_shared<DVDStringProperty>(0, 0, false, QString(), QString(), QString(), uint8_t(0));
        });
        registerArchiveClass(QStringLiteral("DVDChildProperty"), [] {
            return std::make_shared<DVDChildProperty>(0, 0, false, QString(), QString(), QString(), 0, 0, 0);
        });
        registerArchiveClass(QStringLiteral("DVDTextProperty"), [] {
            return std::make_shared<DVDTextProperty>(PROPERTYTYPE_TEXT, 0, 0, false, QString(), QString(), QString());
        });
        registerArchiveClass(QStringLiteral("DVDFilenameProperty"), [] {
            return std::make_shared<DVDFilenameProperty>(PROPERTYTYPE_FILENAME, 0, 0, false, QString(), QString(),
                                                         QString());
        });
        registerArchiveClass(QStringLiteral("DVDSingleChoiceProperty"), [] {
            return std::make_shared<DVDSingleChoiceProperty>(PROPERTYTYPE_SINGLECHOICE, 0, 0, false, QString(),
                                                             QString(), listWhileReading(), 0u);
        });
        registerArchiveClass(QStringLiteral("DVDDynSingleChoiceProperty"), [] {
            return std::make_shared<DVDDynSingleChoiceProperty>(PROPERTYTYPE_SINGLECHOICE, 0, 0, false, QString(),
                                                                QString(), listWhileReading(), uint64_t(0));
        });
        registerArchiveClass(QStringLiteral("DVDMultipleChoiceProperty"), [] {
            return std::make_shared<DVDMultipleChoiceProperty>(PROPERTYTYPE_MULTIPLECHOICE, 0, 0, false, QString(),
                                                               QString(), listWhileReading());
        });
        registerArchiveClass(QStringLiteral("DVDConnectionProperty"), [] {
            return std::make_shared<DVDConnectionProperty>(PROPERTYTYPE_SINGLECHOICE, 0, 0, nullptr, false, QString(),
                                                           QString(), listWhileReading(), uint64_t(0));
        });
        registerArchiveClass(QStringLiteral("DVDGroupProperty"), [] {
            return std::make_shared<DVDGroupProperty>(PROPERTYTYPE_SINGLECHOICE, 0, 0, nullptr, false, QString(),
                                                      QString(), listWhileReading(), uint64_t(0));
        });
        registerArchiveClass(QStringLiteral("DVDOIDArrayProperty"), [] {
            return std::make_shared<DVDOIDArrayProperty>(PROPERTYTYPE_OIDARRAY, 0, 0, false, QString(), QString(),
                                                         false, false, false);
        });
        registerArchiveClass(QStringLiteral("DVDDictionaryProperty"), [] {
            return std::make_shared<DVDDictionaryProperty>(0, 0, QString(), QString(), QVariantMap());
        });
        registerArchiveClass(QStringLiteral("DVDAttribStringProperty"), [] {
            return std::make_shared<DVDAttribStringProperty>(PROPERTYTYPE_ATTRIBSTRING, 0, 0, false, QString(),
                                                             QString(), DVDStyledText());
        });
        registerArchiveClass(QStringLiteral("DVDFontProperty"), [] {
            return std::make_shared<DVDFontProperty>(0, 0, false, QString(), QString(), QString(), 0.f);
        });
    });
}
