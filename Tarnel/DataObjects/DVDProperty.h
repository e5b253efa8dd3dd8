// DVDProperty: the base of every property kind. A property is one value of a data object, kept in
// one of its owner's three lists (Tarnelobject); it knows its kind, its owner's id, its index in
// the owner's list, its names and its status flags. A change arrives as a message: the property
// converts the carried value, brings it into its domain and answers 0 (unchanged), 1 (changed) or
// 2 (refused); on a change the answer holds the property, the old value and the new value, from
// which notifications and undo are built.
//
// Properties are owned through std::shared_ptr by their owner's list; the factories hand back a
// new property that the caller owns until it adds it.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDPropertyP.h"
#include "DataObjects/DVDSavedForms.h"
#include "Runtime/SequentialArchive.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>

class DVDMessage;
class DVDString;
namespace Platform {
class SequentialArchiver;
class SequentialUnarchiver;
} // namespace Platform

enum DVDPropertyType : int32_t {
    PROPERTYTYPE_NONE = 0,
    PROPERTYTYPE_STRING = 1,
    PROPERTYTYPE_ATTRIBSTRING = 2,
    PROPERTYTYPE_TEXT = 3,
    PROPERTYTYPE_UINTEGER = 4,
    PROPERTYTYPE_SINTEGER = 5,
    PROPERTYTYPE_ULINTEGER = 6,
    PROPERTYTYPE_SLINTEGER = 7,
    PROPERTYTYPE_SINGLECHOICE = 8,
    PROPERTYTYPE_MULTIPLECHOICE = 9,
    PROPERTYTYPE_FILENAME = 10,
    PROPERTYTYPE_SIZE = 11,
    PROPERTYTYPE_DURATION = 12,
    PROPERTYTYPE_CHILD = 13,
    PROPERTYTYPE_POINT = 15,
    PROPERTYTYPE_RECT = 16,
    PROPERTYTYPE_FLOAT = 17,
    PROPERTYTYPE_FONT = 18,
    PROPERTYTYPE_OIDARRAY = 20,
    PROPERTYTYPE_DICTIONARY = 21,
};

// Results of a change by message.
enum DVDPropertyChangeResult : uint32_t {
    kDVDPropertyUnchanged = 0,
    kDVDPropertyChanged = 1,
    kDVDPropertyRefused = 2,
};

class DVDUIntegerProperty;
class DVDSIntegerProperty;
class DVDULIntegerProperty;
class DVDSLIntegerProperty;
class DVDFloatProperty;
class DVDSizeProperty;
class DVDDurationProperty;
class DVDStringProperty;
class DVDPointProperty;
class DVDRectProperty;
class DVDTextProperty;
class DVDAttribStringProperty;
class DVDFilenameProperty;
class DVDChildProperty;
class DVDSingleChoiceProperty;
class DVDDynSingleChoiceProperty;
class DVDConnectionProperty;
class DVDGroupProperty;
class DVDMultipleChoiceProperty;
class DVDFontProperty;
class DVDOIDArrayProperty;
class DVDDictionaryProperty;
class DVDChoiceList;
class DVDBitset;
class DVDProject;

class DVDProperty : public DVDPropertyP,
                    public Platform::SequentialCodable,
                    public std::enable_shared_from_this<DVDProperty> {
public:
    // Status bits (archived whole as one byte).
    enum : uint8_t {
        kUserChangeable = 1u << 0,
        kUndoable = 1u << 1,
        kPersistent = 1u << 2,
        kExtended = 1u << 3,
        kCoalescAble = 1u << 4,
        kCoalescing = 1u << 5,
        // Held by more than one object (never archived): see isShared.
        kShared = 1u << 6,
    };
    // End-of-turn order of the clearing of the coalescing flag.
    static constexpr int kCoalescingClearOrder = 2000;

    // The designated initialiser's work; every kind's constructor ends here.
    DVDProperty(int32_t type, DVDOID oid, uint32_t pid, bool userChange, const QString& propName,
                const QString& persName, bool undoable = true, bool persistent = true, bool extended = false);
    ~DVDProperty() override;
    DVDProperty(const DVDProperty&) = delete;
    DVDProperty& operator=(const DVDProperty&) = delete;

    // ---- DVDPropertyP ----
    int32_t getPropertyType() const override { return mPropertyType; }
    int32_t getPropertyNameNumber() const override { return mPropertyNameNumber; }
    // The forms the two are kept in: a type code is 0 to 21 and a name number within the property
    // table; anything else (a damaged archive) becomes 0 (no kind, no number).
    static int8_t storedTypeCode(int32_t type) { return type >= 0 && type <= INT8_MAX ? int8_t(type) : 0; }
    static int16_t storedNameNumber(int32_t nr) { return nr >= 0 && nr <= INT16_MAX ? int16_t(nr) : 0; }
    QVariant currentValueForMessage() const override { return QVariant(); }

    // ---- Queries ----
    DVDOID getObjectID() const { return mObjectID; }
    uint32_t getPropertyID() const { return mPropertyID; }
    // The kept persistent name; else the table name of the number; else "".
    QString getPersistenceNameNS() const;
    // Whether the persistent name is name (an empty name never matches); reads it without a copy.
    bool persistenceNameMatches(const QString& name, Qt::CaseSensitivity cs) const;
    // The kept display name; else the persistent name's translation (the persistent name itself
    // when there is none).
    QString getPropertyNameNS() const;
    // The status bits an archive keeps (the sharing mark is the model's own business).
    uint8_t getStatus() const { return uint8_t(_status & ~kShared); }
    bool isUserChangeable() const { return _status & kUserChangeable; }
    bool isUndoable() const { return _status & kUndoable; }
    bool isPersistent() const { return _status & kPersistent; }
    bool isExtended() const { return _status & kExtended; }
    bool isCoalescAble() const { return _status & kCoalescAble; }
    bool isCoalescing() const { return _status & kCoalescing; }

    // ---- Value as text ----
    virtual QString getNSStringValue() const { return QString(); }
    std::shared_ptr<DVDString> getDVDStringValue() const;
    // Sets the value directly (no message, no checks of user-changeability).
    virtual bool setNSStringValue(const QString&) { return false; }

    // ---- Saved forms (project files, themes, styles, item descriptions) ----
    // Every kind overrides what it keeps; the setters change the value directly (no message, no
    // undo) and answer whether the form fitted the kind.
    // The value as text for saving; the base answers getNSStringValue.
    virtual QString getStringRepresentation() const { return getNSStringValue(); }
    // The base takes no text: NO.
    virtual bool setWithStringRepresentation(const QString&) { return false; }
    // The value the project file keeps under the persistent name; an invalid QVariant for none.
    // Every persistent kind gives one: the base reports a failed assertion and answers none / NO.
    virtual QVariant getDictValueRepresentation() const;
    virtual bool setWithDictValueRepresentation(const QVariant& value);
    // A tag and bytes in the machine's byte order; the base has none (tag 0) and takes none (NO).
    virtual DVDDataRepresentation getDataRepresentation() const { return {}; }
    virtual bool setWithDataRepresentation(const DVDDataRepresentation&) { return false; }
    // A persistent property writes its dictionary value under its persistent name, nothing when
    // that value is none; other properties write nothing.
    void saveToDictionary(QVariantMap& dict) const;
    // A persistent property hands the value under its persistent name, if any, to
    // setWithDictValueRepresentation; answers what that answered (false when nothing was read).
    bool loadFromDictionary(const QVariantMap& dict);

    // ---- Change by message ----
    // ret may be null. Base: answers 2 through setValueByMessage.
    virtual uint32_t setValueByMessage(DVDMessage* msg, DVDMessage* ret);
    uint32_t setValueByMessage(DVDMessage* msg) { return setValueByMessage(msg, nullptr); }
    // The types that carry a new value at index 1: 2, 3, 215, 300, 302.
    static bool checkMessageType(int32_t messageType);
    static uint16_t getMessageDataOffset(int32_t messageType) { return checkMessageType(messageType) ? 1 : 0; }
    // Appends the current value in the kind's answer encoding (undo takes it back from there).
    virtual void appendValueToMessage(DVDMessage&) const {}
    // Number of message values that the encoding uses.
    virtual uint16_t valueCountInMessage() const { return 1; }

    // ---- Asset use ----
    // The asset this property selects: a single choice over an asset list whose selected value is
    // a valid object id answers that id; every other property 0. Data objects collect their used
    // assets through it.
    virtual DVDOID getUsedAssetOID() const { return 0; }

    // ---- Flags and identity ----
    void setObjectID(DVDOID oid) { mObjectID = oid; }
    void setPropertyID(uint32_t pid) { mPropertyID = pid; }
    void setUserChangeable(bool on) { setBit(kUserChangeable, on); }
    void setUndoable(bool on) { setBit(kUndoable, on); }
    void setPersistant(bool on) { setBit(kPersistent, on); }
    void setExtended(bool on) { setBit(kExtended, on); }
    void setIsCoalescAble(bool on) { setBit(kCoalescAble, on); }
    // Sets the coalescing flag until the end of this event-loop turn (coalescable properties only).
    void setCoalescingFlag();
    void _clearCoalescingFlag() { setBit(kCoalescing, false); }
    void setStatusByte(uint8_t status) { _status = status; }

    // ---- Hooks ----
    virtual bool postProcess() { return true; }
    virtual void cleanup() {}
    // A new property of the same kind and value; the base reports a failed assertion and answers none.
    virtual std::shared_ptr<DVDProperty> clone() const;

    // ---- Sharing between objects made alike ----
    // Objects made the same way (the subtitles of one import) can hold one property object for a
    // value they all have, copy-on-write: a shared property is never changed in place. Its owner
    // id names the object it was made for, not each holder, and its index is the same in every
    // holder's list. Tarnelobject makes the holder's own copy (copyForOwner) before any change.
    bool isShared() const { return _status & kShared; }
    void markShared() { setBit(kShared, true); }
    void clearSharedMark() { setBit(kShared, false); }
    // Whether this property can be shared: a kind whose whole state is its value, bounds and names
    // (copyForOwner copies it exactly) and that no reader changes behind its const face. Links,
    // children, dictionaries and choices over object lists are never shared.
    virtual bool canBeShared() const { return false; }
    // Whether other is of the same kind and holds the same value, bounds, names, name number and
    // status (the sharing and coalescing marks aside): whether the two could be one shared object.
    // The base answers false; every kind that can be shared compares itself.
    virtual bool holdsTheSameAs(const DVDProperty& other) const
    {
        (void)other;
        return false;
    }
    // An unshared copy of this property for owner at index: kind, value, bounds, names, name number
    // and status (without the sharing and coalescing marks) the same.
    std::shared_ptr<DVDProperty> copyForOwner(DVDOID owner, uint32_t index) const;

    // "<address> : <persistent name> (<string representation>)".
    QString description() const;

    // ---- Undo and clipboard archives (DataObjects/DVDObjectArchiver.h) ----
    // Every kind names its own class, writes the base record first and then its own fields, and
    // reads them back in the same order, its own part only when hasArchivedRecord answers true.
    static constexpr int32_t kArchiveVersion = 2;
    QString archiveClassName() const override { return QStringLiteral("DVDProperty"); }
    int32_t archiveClassVersion() const override { return kArchiveVersion; }
    // Type code, property id, display name, persistent name, name number, status byte. The owner
    // id is not written.
    void encodeWithCoder(Platform::SequentialArchiver& coder) const override;
    // Reads the base record into this (freshly made) property. Without a record for the class the
    // property becomes empty (type 0, no names, no flags). The owner id is that of the project's
    // last decoded data object; the coalescing flag is cleared.
    virtual void initWithCoder(Platform::SequentialUnarchiver& coder);
    // Whether the archive holds a version above 0 for this property's class.
    bool hasArchivedRecord(const Platform::SequentialUnarchiver& coder) const;
    // Makes a kind readable from archives: make answers an instance that initWithCoder fills.
    static void registerArchiveClass(const QString& className, std::function<std::shared_ptr<DVDProperty>()> make);
    // Registers the kinds of this library (idempotent; the archivers call it).
    static void registerArchiveClasses();

    // ---- Factories ----
    static std::shared_ptr<DVDUIntegerProperty> createDVDUIntegerProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                          const QString& propName, const QString& persName,
                                                                          uint32_t value);
    static std::shared_ptr<DVDUIntegerProperty> createDVDUIntegerProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                          const QString& propName, const QString& persName,
                                                                          uint32_t value, uint32_t min, uint32_t max);
    static std::shared_ptr<DVDSIntegerProperty> createDVDSIntegerProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                          const QString& propName, const QString& persName,
                                                                          int32_t value);
    static std::shared_ptr<DVDSIntegerProperty> createDVDSIntegerProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                          const QString& propName, const QString& persName,
                                                                          int32_t value, int32_t min, int32_t max);
    static std::shared_ptr<DVDULIntegerProperty> createDVDULIntegerProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                            const QString& propName,
                                                                            const QString& persName, uint64_t value);
    static std::shared_ptr<DVDULIntegerProperty> createDVDULIntegerProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                            const QString& propName,
                                                                            const QString& persName, uint64_t value,
                                                                            uint64_t min, uint64_t max);
    static std::shared_ptr<DVDSLIntegerProperty> createDVDSLIntegerProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                            const QString& propName,
                                                                            const QString& persName, int64_t value);
    static std::shared_ptr<DVDSLIntegerProperty> createDVDSLIntegerProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                            const QString& propName,
                                                                            const QString& persName, int64_t value,
                                                                            int64_t min, int64_t max);
    static std::shared_ptr<DVDFloatProperty> createDVDFloatProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                    const QString& propName, const QString& persName,
                                                                    float value);
    static std::shared_ptr<DVDFloatProperty> createDVDFloatProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                    const QString& propName, const QString& persName,
                                                                    float value, float min, float max);
    static std::shared_ptr<DVDSizeProperty> createDVDSizeProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                  const QString& propName, const QString& persName,
                                                                  uint64_t value);
    static std::shared_ptr<DVDDurationProperty> createDVDDurationProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                          const QString& propName,
                                                                          const QString& persName, uint64_t value);
    static std::shared_ptr<DVDStringProperty> createDVDStringPropertyWithNSString(DVDOID oid, uint32_t pid,
                                                                                  bool userChange,
                                                                                  const QString& propName,
                                                                                  const QString& persName,
                                                                                  const QString& value);
    static std::shared_ptr<DVDStringProperty> createDVDStringPropertyWithNSString(DVDOID oid, uint32_t pid,
                                                                                  bool userChange,
                                                                                  const QString& propName,
                                                                                  const QString& persName,
                                                                                  const QString& value, uint8_t maxlen);

    static std::shared_ptr<DVDPointProperty> createDVDPointProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                    const QString& propName, const QString& persName,
                                                                    QPointF point);
    static std::shared_ptr<DVDRectProperty> createDVDRectProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                  const QString& propName, const QString& persName,
                                                                  QRectF rect);

    // ---- Factories: further string variants ----
    // A missing byte string becomes the empty string; the maximum length is the value's byte
    // length (a DVDString's 16-bit length), at most 255.
    static std::shared_ptr<DVDStringProperty> createDVDStringPropertyWithCString(DVDOID oid, uint32_t pid,
                                                                                 bool userChange,
                                                                                 const QString& propName,
                                                                                 const QString& persName,
                                                                                 const char* value);
    static std::shared_ptr<DVDStringProperty> createDVDStringPropertyWithCString(DVDOID oid, uint32_t pid,
                                                                                 bool userChange,
                                                                                 const QString& propName,
                                                                                 const QString& persName,
                                                                                 const char* value, uint8_t maxlen);
    static std::shared_ptr<DVDStringProperty> createDVDStringPropertyWithDVDString(DVDOID oid, uint32_t pid,
                                                                                   bool userChange,
                                                                                   const QString& propName,
                                                                                   const QString& persName,
                                                                                   const DVDString* value);
    static std::shared_ptr<DVDStringProperty> createDVDStringPropertyWithDVDString(DVDOID oid, uint32_t pid,
                                                                                   bool userChange,
                                                                                   const QString& propName,
                                                                                   const QString& persName,
                                                                                   const DVDString* value,
                                                                                   uint8_t maxlen);
    // Dictionary (extended properties): always user-changeable.
    static std::shared_ptr<DVDDictionaryProperty> createDictionaryProperty(DVDOID oid, uint32_t pid,
                                                                           const QString& propName,
                                                                           const QString& persName,
                                                                           const QVariantMap& dict, bool undoable,
                                                                           bool persistent, bool extended);

    // ---- Factories of the text, choice, link and font kinds ----
    static std::shared_ptr<DVDTextProperty> createDVDTextPropertyWithCString(DVDOID oid, uint32_t pid, bool userChange,
                                                                             const QString& propName,
                                                                             const QString& persName,
                                                                             const char* value);
    static std::shared_ptr<DVDTextProperty> createDVDTextPropertyWithNSString(DVDOID oid, uint32_t pid,
                                                                              bool userChange, const QString& propName,
                                                                              const QString& persName,
                                                                              const QString& value);
    static std::shared_ptr<DVDTextProperty> createDVDTextPropertyWithDVDString(DVDOID oid, uint32_t pid,
                                                                               bool userChange,
                                                                               const QString& propName,
                                                                               const QString& persName,
                                                                               const DVDString* value);
    static std::shared_ptr<DVDAttribStringProperty> createDVDAttribStringPropertyWithCString(
        DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName, const char* value);
    static std::shared_ptr<DVDAttribStringProperty> createDVDAttribStringPropertyWithNSString(
        DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
        const QString& value);
    static std::shared_ptr<DVDAttribStringProperty> createDVDAttribStringPropertyWithDVDString(
        DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
        const DVDString* value);
    // The styled string as the model keeps it in messages (value type 8).
    static std::shared_ptr<DVDAttribStringProperty> createDVDAttribStringPropertyWithNSAttributedString(
        DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
        const QVariant& value);
    static std::shared_ptr<DVDFilenameProperty> createDVDFilenamePropertyWithNSString(DVDOID oid, uint32_t pid,
                                                                                      bool userChange,
                                                                                      const QString& propName,
                                                                                      const QString& persName,
                                                                                      const QString& filename);
    static std::shared_ptr<DVDChildProperty> createDVDChildPropertyWithCString(DVDOID oid, uint32_t pid,
                                                                               bool userChange,
                                                                               const QString& propName,
                                                                               const QString& persName,
                                                                               const char* childName, uint32_t pos,
                                                                               DVDOID childOID, uint32_t classID);
    static std::shared_ptr<DVDChildProperty> createDVDChildPropertyWithNSString(
        DVDOID parentID, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
        const QString& childName, uint32_t pos, DVDOID childID, uint32_t classID);
    static std::shared_ptr<DVDChildProperty> createDVDChildPropertyWithDVDString(DVDOID oid, uint32_t pid,
                                                                                 bool userChange,
                                                                                 const QString& propName,
                                                                                 const QString& persName,
                                                                                 const DVDString* childName,
                                                                                 uint32_t pos, DVDOID childOID,
                                                                                 uint32_t classID);
    static std::shared_ptr<DVDChildProperty> createDVDChildPropertyWithNSString(
        DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
        const QString& childName, uint32_t pos, DVDOID childOID, uint32_t classID, bool undoable, bool persistent,
        bool extended);
    // By position in the list (initialSel) or by value (the list's findValue; not found: index all
    // ones, which keeps 0).
    static std::shared_ptr<DVDSingleChoiceProperty> createDVDSingleChoiceProperty(
        DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
        std::shared_ptr<DVDChoiceList> list, uint32_t initialSel);
    static std::shared_ptr<DVDSingleChoiceProperty> createDVDSingleChoicePropertyWithValue(
        DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
        std::shared_ptr<DVDChoiceList> list, uint64_t initialValue);
    static std::shared_ptr<DVDDynSingleChoiceProperty> createDVDDynSingleChoiceProperty(
        DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
        std::shared_ptr<DVDChoiceList> list, uint64_t initialValue, uint32_t defaultPos = 0);
    static std::shared_ptr<DVDDynSingleChoiceProperty> createDVDDynSingleChoiceProperty(
        DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
        std::shared_ptr<DVDChoiceList> list, uint64_t initialValue, bool undoable, bool persistent, bool extended);
    static std::shared_ptr<DVDConnectionProperty> createDVDConnectionProperty(
        DVDOID oid, uint32_t pid, DVDProject* project, bool userChange, const QString& propName,
        const QString& persName, std::shared_ptr<DVDChoiceList> list, uint64_t initialValue,
        int32_t connectionType = 0);
    static std::shared_ptr<DVDGroupProperty> createDVDGroupProperty(DVDOID oid, uint32_t pid, DVDProject* project,
                                                                    bool userChange, const QString& propName,
                                                                    const QString& persName,
                                                                    std::shared_ptr<DVDChoiceList> list,
                                                                    uint64_t initialValue);
    static std::shared_ptr<DVDMultipleChoiceProperty> createDVDMultipleChoiceProperty(
        DVDOID oid, uint32_t pid, bool userChange, const QString& propName, const QString& persName,
        std::shared_ptr<DVDChoiceList> list, const DVDBitset* initialSel);
    static std::shared_ptr<DVDFontProperty> createDVDFontProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                  const QString& propName, const QString& persName,
                                                                  const QString& name, float size);
    static std::shared_ptr<DVDOIDArrayProperty> createOIDArrayProperty(DVDOID oid, uint32_t pid, bool userChange,
                                                                       const QString& propName,
                                                                       const QString& persName, bool undoable,
                                                                       bool persistent, bool extended);

protected:
    // Reports a change message of a type that no kind takes (failed assertion) and answers false.
    bool checkChangeMessage(const DVDMessage* msg, const char* operation) const;
    // The names a copy passes on (the kept ones only).
    const QString& keptPropertyName() const { return mNames ? mNames->property : nullName(); }
    const QString& keptPersistenceName() const { return mNames ? mNames->persistence : nullName(); }
    // The base's part of holdsTheSameAs: kind, names, name number and status.
    bool sameBaseAs(const DVDProperty& other) const;

private:
    void setBit(uint8_t bit, bool on) { _status = on ? uint8_t(_status | bit) : uint8_t(_status & ~bit); }

    // The small fields first, packed into one word (a project holds hundreds of thousands of these).
    int8_t mPropertyType;
    uint8_t _status = 0;
    int16_t mPropertyNameNumber = 0;
    uint32_t mPropertyID;
    DVDOID mObjectID;
    static const QString& nullName();
    void keepNames(const QString& propName, const QString& persName);

    // The names a property keeps when its persistent name has no number in the property table (most
    // have one, and their names come from the table): made only for those, so that the many
    // properties of a project's objects do not each carry two empty strings.
    struct KeptNames {
        QString property;
        QString persistence;
    };
    std::unique_ptr<KeptNames> mNames;
};

using DVDPropertyPtr = std::shared_ptr<DVDProperty>;
