// Writes one property's archive record into a sequential archive and reads it back into a fresh
// property, as the object archiver does for the properties of an object.
#pragma once

#include "DataObjects/DVDProperty.h"
#include "Runtime/SequentialArchive.h"

#include <functional>
#include <memory>

namespace PropertyArchiveSupport {

class Holder : public Platform::SequentialCodable {
public:
    explicit Holder(std::shared_ptr<DVDProperty> p) : property(std::move(p)) {}
    QString archiveClassName() const override { return property->archiveClassName(); }
    int32_t archiveClassVersion() const override { return version; }
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override { property->encodeWithCoder(coder); }

    std::shared_ptr<DVDProperty> property;
    int32_t version = 2;
};

// The fresh property the next read fills.
inline std::function<std::shared_ptr<DVDProperty>()>& nextFresh()
{
    static std::function<std::shared_ptr<DVDProperty>()> make;
    return make;
}

inline QByteArray archive(const std::shared_ptr<DVDProperty>& p, int32_t version = 2)
{
    Holder holder(p);
    holder.version = version;
    return Platform::SequentialArchiver::archivedDataWithRootObject(&holder);
}

// Reads an archive's root record, written under className, into the property fresh makes (an
// empty property of that class, which initWithCoder fills).
inline std::shared_ptr<DVDProperty> readBack(const QByteArray& bytes, const QString& className,
                                             std::function<std::shared_ptr<DVDProperty>()> fresh)
{
    // The record is read under the property's own class name (its version decides), by a factory
    // of the tests' own, so the real classes' registrations stay untouched.
    const QString readerName = QStringLiteral("PropertyArchiveSupport.Holder");
    Platform::registerSequentialClass(readerName, [](Platform::SequentialUnarchiver& coder) {
        auto property = nextFresh()();
        property->initWithCoder(coder);
        return std::make_shared<Holder>(property);
    });
    nextFresh() = std::move(fresh);
    Platform::SequentialUnarchiver reader(bytes);
    reader.decodeClassNameAsClassName(className, readerName);
    const auto root = reader.decodeRootObject();
    const auto holder = std::dynamic_pointer_cast<Holder>(root);
    return holder ? holder->property : nullptr;
}

// fresh: an empty property of the same class, which initWithCoder fills.
inline std::shared_ptr<DVDProperty> roundTrip(const std::shared_ptr<DVDProperty>& p,
                                              std::function<std::shared_ptr<DVDProperty>()> fresh,
                                              int32_t version = 2)
{
    return readBack(archive(p, version), p->archiveClassName(), std::move(fresh));
}

} // namespace PropertyArchiveSupport
