// Reading model notifications. A broadcast message becomes a notification whose user information
// holds the message and its values (DVDMessageDispatcher builds it with userInfoForMessage):
//   "DVDMessage"          the message (DVDMessagePtr)
//   "MessageTypeKey"      int, the message type
//   "NotificationSrcKey"  unsigned long long, the source object id
//   "CountValuesKey"      unsigned short, the number of values
//   "0", "1", …           each value that holds something, under its index in decimal
//   "TypesKey"            map from the index in decimal to the value type (int)
//   "PropertyKey"         the first property value, if any
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QPointF>
#include <QSizeF>
#include <QVariantMap>
#include <cstdint>
#include <memory>

class DVDMessage;
class DVDPropertyP;
namespace Platform {
struct Notification;
}

extern const char* const kDVDMessageKey;         // "DVDMessage"
extern const char* const kDVDMessageTypeKey;     // "MessageTypeKey"
extern const char* const kDVDNotificationSrcKey; // "NotificationSrcKey"
extern const char* const kDVDCountValuesKey;     // "CountValuesKey"
extern const char* const kDVDTypesKey;           // "TypesKey"
extern const char* const kDVDPropertyKey;        // "PropertyKey"

class DVDMessageHelper {
public:
    static QVariantMap userInfoForMessage(const DVDMessage& message);

    static int32_t getMessageTypeInNotification(const Platform::Notification& note);
    static DVDOID getSourceInNotification(const Platform::Notification& note);
    static uint16_t countValuesInNotification(const Platform::Notification& note);
    static std::shared_ptr<DVDPropertyP> getPropertyInNotification(const Platform::Notification& note);
    static int32_t getPropertyNameNrInNotification(const Platform::Notification& note);

    // The number at index when its recorded type matches (513, 516, 514); else an assertion and 0.
    static uint32_t getUInt32Value(uint16_t index, const Platform::Notification& note);
    static int32_t getSInt32Value(uint16_t index, const Platform::Notification& note);
    static uint64_t getUInt64Value(uint16_t index, const Platform::Notification& note);
    static void* getPointerValue(uint16_t index, const Platform::Notification& note);

    // The value type of the entry at index judged by what it holds (a rectangle reads back as 4,
    // its text); numbers by the recorded type; 0 when the index has no entry.
    static int32_t getValueType(uint16_t index, const Platform::Notification& note);
    static int32_t valueTypeForNSNumberWithTypeDict(const QVariantMap& types, uint16_t index);

    // As DVDMessage's helpers, on the "PropertyKey" property.
    static uint64_t getValueFromChoiceListPropertyInNotification(const Platform::Notification& note);
    static bool getBOOLValueFromChoiceListPropertyInNotification(const Platform::Notification& note);
    static uint64_t getValueFromULIntegerPropertyInNotification(const Platform::Notification& note);
    static DVDOID getOIDFromChildPropertyInNotification(const Platform::Notification& note);
    // The class id of the child that the child property names, through the application's
    // dispatchers; -1 without one.
    static int32_t getClassIDFromChildPropertyInNotification(const Platform::Notification& note);
    static bool notificationHasChildPropertyType(const Platform::Notification& note);
    static QPointF getValueFromPointPropertyInNotification(const Platform::Notification& note);
    static QSizeF getNSSizeFromPointPropertyInNotification(const Platform::Notification& note);
    static uint64_t getOldValueFromULIntegerPropertyInNotification(const Platform::Notification& note);
    static QPointF getOldValueFromPointPropertyInNotification(const Platform::Notification& note);
};
