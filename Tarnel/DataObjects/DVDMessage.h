// DVDMessage: the typed message by which every change and many queries of project data travel.
// It carries a message type, source and target object ids, optionally the message it answers
// (its cause) and an ordered list of typed values. A query is answered in the same message: the
// receiver appends its answer behind the request's values and the sender reads them afterwards.
//
// Messages are shared (std::shared_ptr): a cause is kept by its answers, a broadcast by the
// notification that carries it. Make them with createDVDMessage(); a message is used by one
// thread at a time (worker threads hand theirs over through DVDMessageSenderDelegate).
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DVDBitset;
class DVDChoiceList;
class DVDMessageClient;
class DVDPropertyP;
class DVDString;

enum DVDMessageValueType : int32_t {
    eDATATYPE_NONE = 0, // no such value
    eDATATYPE_ANYOBJECT = 1,
    eDATATYPE_PROPERTY = 2,
    eDATATYPE_STRING = 3,
    eDATATYPE_NSSTRING = 4,
    eDATATYPE_CHOICELIST = 5,
    eDATATYPE_BITSET = 6,
    eDATATYPE_NSDATA = 7,
    eDATATYPE_NSATTRIBSTRING = 8,
    eDATATYPE_NSDICTIONARY = 9,
    eDATATYPE_NSARRAY = 10,
    eDATATYPE_NSRECT = 11,
    eDATATYPE_VOIDP = 256,
    eDATATYPE_CHARP = 257,
    eDATATYPE_UINT16 = 512,
    eDATATYPE_UINT32 = 513,
    eDATATYPE_UINT64 = 514,
    eDATATYPE_SINT16 = 515,
    eDATATYPE_SINT32 = 516,
    eDATATYPE_SINT64 = 517,
    eDATATYPE_BOOLEAN = 518,
    eDATATYPE_FLOAT = 519,
};
// Types 1..255 hold objects, 256..511 pointers.
constexpr bool DVDIsObjectValueType(int32_t type) { return type >= 1 && type <= 255; }
constexpr bool DVDIsPointerValueType(int32_t type) { return type >= 256 && type <= 511; }

enum DVDMessageType : int32_t {
    eMESSAGE_NONE = 0,
    eMESSAGE_SEND_PROPERTY = 1,
    eMESSAGE_CHANGE_PROPERTY_BY_ID = 2,
    eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME = 3,
    eMESSAGE_PROPERTY_CHANGED = 4,
    eMESSAGE_PROPERTY_CHANGE_ERROR = 5,
    eMESSAGE_SEND_CHILD = 200,
    eMESSAGE_ADD_CHILD = 201,
    eMESSAGE_INSERT_CHILD_WITHDATA = 202,
    eMESSAGE_DELETE_CHILD = 203,
    eMESSAGE_MOVE_CHILD = 204,
    eMESSAGE_FIND_CHILD_BY_ID = 205,
    eMESSAGE_CHILD_ADDED = 206,
    eMESSAGE_CHILD_CHANGED = 207,
    eMESSAGE_CHILD_MOVED = 208,
    eMESSAGE_CHILD_DELETED = 209,
    eMESSAGE_NUM_AND_POS_OF_SIBLINGS = 210,
    eMESSAGE_DELETE_CHILD_WITH_REFERENCE = 211,
    eMESSAGE_DELETE_CHILD_FOR_UNDO = 212,
    eMESSAGE_DELETE_SELECTED_CHILDREN = 213,
    eMESSAGE_MOVE_SELECTED_CHILDREN = 214,
    eMESSAGE_CHANGE_SELECTED_CHILDREN_PROPERTY = 215,
    eMESSAGE_CHANGE_SELECTED_CHILDREN_START = 216,
    eMESSAGE_CHANGE_SELECTED_CHILDREN_FINISH = 217,
    eMESSAGE_ADD_SLIDESHOW_CHILD = 218,
    eMESSAGE_CREATE_CHILD = 219,
    eMESSAGE_ADD_CREATED_CHILD = 220,
    eMESSAGE_WHICH_OBJECTS_ARE_IN_USE = 280,
    eMESSAGE_SET_EXTPROPERTY_BY_NAME = 300,
    eMESSAGE_EXTPROPERTY_CHANGED = 301,
    eMESSAGE_SET_EXTPROPERTY_BY_ID = 302,
    eMESSAGE_COPYPROPERTIES_OBJECT_ONLY = 350,
    eMESSAGE_COPYPROPERTIES_ALL_RECURSIV = 351,
    eMESSAGE_DUPLICATE_OBJECT = 360,
    eMESSAGE_COPY_OBJECT_TO_ARRAY = 361,
    eMESSAGE_IS_VALID = 451,
    eMESSAGE_IS_ARRAY = 452,
    eMESSAGE_IS_DIRTY = 600,
    eMESSAGE_DIRTY_FLAG_CHANGED = 601,
    eMESSAGE_VALIDITY_CHANGED = 602,
    eMESSAGE_PROJECT_PATH_CHANGED = 750,
    eMESSAGE_PROJECT_LOADED = 751,
    eMESSAGE_CLOSING_PROJECT = 752,
    eMESSAGE_PROJECT_CLOSED = 753,
    eMESSAGE_PROJECT_SAVED = 754,
    eMESSAGE_FOCUS_CHANGED = 800,
    eMESSAGE_RESET = 801,
    eMESSAGE_AUTO_ASSIGN_BUTTON_NAVIGATION = 1000,
    eMESSAGE_ADD_SLIDE = 1100,
    eMESSAGE_SET_BACKGROUND = 1300,
    eMESSAGE_ADD_ASSET = 1400,
    eMESSAGE_REPLACE_ASSET_WITH_ENCODED_FILE = 1402,
    eMESSAGE_REPLACE_ASSET_WITH_FILE = 1403,
    eMESSAGE_ADD_ASSETFOLDER_IF_NOT_EXISTS = 1404,
    eMESSAGE_ADD_ASSETFOLDER = 1405,
    eMESSAGE_ADD_CLIP = 1430,
    eMESSAGE_COPY_CHILD = 1550,
    eMESSAGE_PASTE_CHILD = 1554,
    eMESSAGE_SERVERS_TERMINATED = 1680,
    eMESSAGE_MPEGSERVER_VIMOVIDEO_FILE = 1701,
    eMESSAGE_MPEGSERVER_STOPENCODING = 1702,
    eMESSAGE_MPEGSERVER_TERMINATE = 1703,
    eMESSAGE_MPEGSERVER_CANCELENCODING = 1704,
    eMESSAGE_MPEGSERVER_CLEARWAITINGLIST = 1705,
    eMESSAGE_MPEGSERVER_ACCEPT_REQUESTS_ON = 1706,
    eMESSAGE_MPEGSERVER_ACCEPT_REQUESTS_OFF = 1707,
    eMESSAGE_AIFFSERVER_ENCODE_VIMOAUDIO_FILE = 1721,
    eMESSAGE_AIFFSERVER_STOPENCODING = 1722,
    eMESSAGE_AIFFSERVER_TERMINATE = 1723,
    eMESSAGE_AIFFSERVER_CLEARWAITINGLIST = 1724,
    eMESSAGE_AIFFSERVER_ACCEPT_REQUESTS_ON = 1725,
    eMESSAGE_AIFFSERVER_ACCEPT_REQUESTS_OFF = 1726,
    eMESSAGE_SHOW_ALERT = 1900,
    eMESSAGE_SHOW_OPEN_DIALOG = 1901,
    eMESSAGE_START_PROGRESS = 2100,
    eMESSAGE_SET_PROGRESS = 2101,
    eMESSAGE_SET_PROGRESS_TEXT_1 = 2103,
    eMESSAGE_SET_PROGRESS_TEXT_2 = 2104,
    eMESSAGE_SET_PROGRESS_WAITING = 2105,
    eMESSAGE_SET_PROGRESS_NORMAL = 2106,
    eMESSAGE_CLOSE_PROGRESS = 2108,
    eMESSAGE_ADD_STRING_TO_LOG_WINDOW = 2204,
    eMESSAGE_SHOW_MISSING_FILES = 2304,
    eMESSAGE_ADD_SLIDESHOW_CLIP = 3000,
    eMESSAGE_DELETE_SLIDESHOW_CLIP = 3001,
    eMESSAGE_MOVE_SLIDESHOW_CLIP = 3003,
    eMESSAGE_CHANGE_SLIDESHOW_CLIP_DURATION = 3004,
    eMESSAGE_ASSOCIATE_SLIDESHOW_AUDIO_CLIP = 3005,
    eMESSAGE_CONVERT_SLIDESHOW_TO_TRACK = 3006,
    eMESSAGE_BUTTON_ALIGN_LEFT = 3100,
    eMESSAGE_BUTTON_ALIGN_RIGHT = 3101,
    eMESSAGE_BUTTON_ALIGN_VERTICALCENTER = 3102,
    eMESSAGE_BUTTON_ALIGN_TOP = 3103,
    eMESSAGE_BUTTON_ALIGN_BOTTOM = 3104,
    eMESSAGE_BUTTON_ALIGN_HORIZONTALCENTER = 3105,
    eMESSAGE_BUTTON_SPACE_EQUAL_VERTICAL = 3106,
    eMESSAGE_BUTTON_SPACE_EQUAL_HORIZONTAL = 3107,
    eMESSAGE_BUTTON_MAKE_SAME_SIZE = 3108,
    eMESSAGE_APPLY_QAVTHEME = 3200,
    eMESSAGE_APPLY_QAVSTYLE = 3201,
    eMESSAGE_START_COMPLEX_CHANGE = 3400,
};

// One value of a message. The first five live inside the message; later ones are chained behind.
struct _MessgValue {
    _MessgValue* next = nullptr;
    int32_t type = eDATATYPE_NONE;
    union {
        void* PointerValue;
        uint16_t UInt16Value;
        int16_t SInt16Value;
        uint32_t UInt32Value;
        int32_t SInt32Value;
        uint64_t UInt64Value;
        int64_t SInt64Value;
        uint8_t BOOLValue;
        float FloatValue;
        float NSRectValue[4]; // x, y, width, height
    } value{};
    QVariant idValue;      // the object of an object type; holding it keeps the object alive
    bool retained = false; // idValue holds a reference
};

class DVDMessage;
using DVDMessagePtr = std::shared_ptr<DVDMessage>;

class DVDMessage : public std::enable_shared_from_this<DVDMessage> {
    struct Passkey {};

public:
    static constexpr int kInlineValues = 5;

    // Creation goes through the factories so that every message is shared.
    DVDMessage(Passkey, int32_t type, DVDOID source, DVDOID target, DVDMessagePtr cause);
    ~DVDMessage();
    DVDMessage(const DVDMessage&) = delete;
    DVDMessage& operator=(const DVDMessage&) = delete;

    static DVDMessagePtr createDVDMessage(int32_t type, DVDOID source, DVDOID target, DVDMessagePtr refMessage = nullptr);
    // A message answering this one: its target is this message's source and its cause this message.
    DVDMessagePtr createResponseDVDMessage(int32_t type, DVDOID source);

    int32_t getMessageType() const { return m_MessageType; }
    DVDOID getMessageSource() const { return m_MessageSource; }
    DVDOID getMessageTarget() const { return m_MessageTarget; }
    uint16_t getCountValues() const { return m_countValues; }
    const DVDMessagePtr& getCauseMessage() const { return m_ResponseToMessage; }
    bool isBroadcastMessage() const { return DVDOIDIsBroadcast(m_MessageTarget); }
    bool isReceived() const { return m_received; }
    bool isProcessed() const { return m_processed; }
    void setMessageType(int32_t type) { m_MessageType = type; }
    void setMessageSource(DVDOID source) { m_MessageSource = source; }
    void setMessageTarget(DVDOID target) { m_MessageTarget = target; }
    void setReceived() { m_received = true; }
    void setProcessed() { m_processed = true; }

    // The value type at index, 0 when there is no such value.
    int32_t getValueType(uint16_t index) const;

    // Type, source and target to 0, the cause dropped, flags cleared, all values freed.
    void reset();
    // Clears the two flags only.
    void clear();

    // A copy with the same type, ids, cause, flags and values (objects are shared, not copied).
    DVDMessagePtr cloneAlloc() const;
    DVDMessagePtr cloneAutorelease() const { return cloneAlloc(); }
    void appendValueFromMessage(const DVDMessage& other, uint16_t index);
    // Frees the values of msg and of the chain of messages it answers, then drops the reference.
    static void freeDVDMessageAndRelease(DVDMessagePtr& msg);

    // ---- Appending values ----
    void appendIDValue(const QVariant& object);
    void appendIDValue(const std::shared_ptr<DVDMessageClient>& object);
    void appendPropertyValue(const std::shared_ptr<DVDPropertyP>& property);
    void appendStringValue(const std::shared_ptr<DVDString>& string);
    void appendNSStringValue(const QString& string);
    void appendChoiceListValue(const std::shared_ptr<DVDChoiceList>& list);
    void appendBitsetValue(const std::shared_ptr<DVDBitset>& bitset);
    void appendNSDataValue(const QByteArray& data);
    void appendNSAttributedStringValue(const QVariant& styledText);
    void appendNSDictionaryValue(const QVariantMap& dictionary);
    void appendNSArrayValue(const QVariantList& array);
    void appendNSRectValue(const QRectF& rect);
    void appendPointerValue(void* pointer);
    void appendCharPointerValue(const char* pointer);
    void appendVoidPointerValue(void* pointer); // stored as a character pointer (type 257)
    void appendUInt16Value(uint16_t v);
    void appendUInt32Value(uint32_t v);
    void appendUInt64Value(uint64_t v);
    void appendSInt16Value(int16_t v);
    void appendSInt32Value(int32_t v);
    void appendSInt64Value(int64_t v);
    void appendBoolValue(bool v);
    void appendFloatValue(float v);

    // ---- Reading values ----
    // A missing value or one of another type is a failed assertion and gives the empty value.
    QVariant getIDValue(uint16_t index) const; // any object type (1..255)
    std::shared_ptr<DVDMessageClient> getIDObject(uint16_t index) const; // type 1 holding a client
    std::shared_ptr<DVDPropertyP> getPropertyValue(uint16_t index) const;
    std::shared_ptr<DVDString> getStringValue(uint16_t index) const;
    QString getNSStringValue(uint16_t index) const;
    std::shared_ptr<DVDChoiceList> getChoiceListValue(uint16_t index) const;
    std::shared_ptr<DVDBitset> getBitsetValue(uint16_t index) const;
    QByteArray getNSDataValue(uint16_t index) const;
    QVariant getNSAttributedStringValue(uint16_t index) const;
    QVariantMap getNSDictionaryValue(uint16_t index) const;
    QVariantList getNSArrayValue(uint16_t index) const;
    QRectF getNSRectValue(uint16_t index) const;
    void* getPointerValue(uint16_t index) const; // any pointer type (256..511)
    const char* getCharPointerValue(uint16_t index) const;
    void* getVoidPointerValue(uint16_t index) const;
    uint16_t getUInt16Value(uint16_t index) const;
    uint32_t getUInt32Value(uint16_t index) const;
    uint64_t getUInt64Value(uint16_t index) const;
    int16_t getSInt16Value(uint16_t index) const;
    int32_t getSInt32Value(uint16_t index) const;
    int64_t getSInt64Value(uint16_t index) const;
    bool getBoolValue(uint16_t index) const;
    float getFloatValue(uint16_t index) const;

    // The value at index as a notification carries it (numbers keep their C type); an invalid
    // QVariant when the value holds no object.
    QVariant notificationValue(uint16_t index) const;

    // ---- Helpers on the message's properties ----
    std::shared_ptr<DVDPropertyP> getPropertyFromMessage() const; // the first PROPERTY value
    int32_t getPropertyNameNr() const;
    uint64_t getValueFromChoiceListProperty() const;
    bool getBOOLValueFromChoiceListProperty() const;
    float getValueFromFloatProperty() const;
    uint32_t getValueFromUIntegerProperty() const;
    QRectF getValueFromRectProperty() const;
    QPointF getValueFromPointProperty() const;
    QSizeF getNSSizeFromPointProperty() const;
    DVDOID getOIDFromChildProperty() const;
    uint64_t getOldValueFromULIntegerProperty() const;
    bool hasChildPropertyType() const;

    // Length of the chain behind the inline values (for tests of the value layout).
    size_t chainedValueCount() const { return m_moreValues.size(); }

private:
    const _MessgValue* findValue(uint16_t index) const;
    // The value at index when it has the type (or lies in [typeLow, typeHigh]); else an assertion.
    const _MessgValue* valueOfType(uint16_t index, int32_t typeLow, int32_t typeHigh) const;
    _MessgValue& appendRecord(int32_t type);
    void appendObject(int32_t type, QVariant object);
    void freeValues();

    int32_t m_MessageType = 0;
    DVDOID m_MessageSource = 0;
    DVDOID m_MessageTarget = 0;
    DVDMessagePtr m_ResponseToMessage;
    bool m_received = false;
    bool m_processed = false;
    uint16_t m_countValues = 0;
    std::array<_MessgValue, kInlineValues> m_firstValues;
    std::vector<std::unique_ptr<_MessgValue>> m_moreValues; // records 6 and later, in chain order
    _MessgValue* m_lastValue = nullptr;
};

Q_DECLARE_METATYPE(DVDMessagePtr)
