#include "VEZIMessageTracer.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDMessageClient.h"
#include "DataObjects/Tarnelobject.h"
#include "Runtime/Log.h"

#include <QHash>
#include <cstdio>
#include <cxxabi.h>
#include <typeinfo>

namespace {

// Counts every message seen, traced or not, so traced lines show gaps.
uint32_t gMessageCounter = 0;
// Set while a line is being made: messages sent meanwhile are counted only.
bool gFormatting = false;

const QHash<int32_t, QString>& messageToStringMap()
{
    static const QHash<int32_t, QString> map = [] {
        static const struct {
            int32_t type;
            const char* name;
        } names[] = {
        {0, "eMESSAGE_NONE"},
        {1, "eMESSAGE_SEND_PROPERTY"},
        {2, "eMESSAGE_CHANGE_PROPERTY_BY_ID"},
        {3, "eMESSAGE_CHANGE_PROPERTY_BY_PERSNAME"},
        {4, "eMESSAGE_PROPERTY_CHANGED"},
        {5, "eMESSAGE_PROPERTY_CHANGE_ERROR"},
        {200, "eMESSAGE_SEND_CHILD"},
        {201, "eMESSAGE_ADD_CHILD"},
        {202, "eMESSAGE_INSERT_CHILD_WITHDATA"},
        {203, "eMESSAGE_DELETE_CHILD"},
        {204, "eMESSAGE_MOVE_CHILD"},
        {205, "eMESSAGE_FIND_CHILD_BY_ID"},
        {206, "eMESSAGE_CHILD_ADDED"},
        {207, "eMESSAGE_CHILD_CHANGED"},
        {208, "eMESSAGE_CHILD_MOVED"},
        {209, "eMESSAGE_CHILD_DELETED"},
        {210, "eMESSAGE_NUM_AND_POS_OF_SIBLINGS"},
        {211, "eMESSAGE_DELETE_CHILD_WITH_REFERENCE"},
        {212, "eMESSAGE_DELETE_CHILD_FOR_UNDO"},
        {213, "eMESSAGE_DELETE_SELECTED_CHILDREN"},
        {214, "eMESSAGE_MOVE_SELECTED_CHILDREN"},
        {215, "eMESSAGE_CHANGE_SELECTED_CHILDREN_PROPERTY"},
        {216, "eMESSAGE_CHANGE_SELECTED_CHILDREN_START"},
        {217, "eMESSAGE_CHANGE_SELECTED_CHILDREN_FINISH"},
        {218, "eMESSAGE_ADD_SLIDESHOW_CHILD"},
        {219, "eMESSAGE_CREATE_CHILD"},
        {220, "eMESSAGE_ADD_CREATED_CHILD"},
        {280, "eMESSAGE_WHICH_OBJECTS_ARE_IN_USE"},
        {300, "eMESSAGE_SET_EXTPROPERTY_BY_NAME"},
        {301, "eMESSAGE_EXTPROPERTY_CHANGED"},
        {302, "eMESSAGE_SET_EXTPROPERTY_BY_ID"},
        {350, "eMESSAGE_COPYPROPERTIES_OBJECT_ONLY"},
        {351, "eMESSAGE_COPYPROPERTIES_ALL_RECURSIV"},
        {360, "eMESSAGE_DUPLICATE_OBJECT"},
        {361, "eMESSAGE_COPY_OBJECT_TO_ARRAY"},
        {451, "eMESSAGE_IS_VALID"},
        {452, "eMESSAGE_IS_ARRAY"},
        {600, "eMESSAGE_IS_DIRTY"},
        {601, "eMESSAGE_DIRTY_FLAG_CHANGED"},
        {602, "eMESSAGE_VALIDITY_CHANGED"},
        {750, "eMESSAGE_PROJECT_PATH_CHANGED"},
        {751, "eMESSAGE_PROJECT_LOADED"},
        {752, "eMESSAGE_CLOSING_PROJECT"},
        {753, "eMESSAGE_PROJECT_CLOSED"},
        {754, "eMESSAGE_PROJECT_SAVED"},
        {800, "eMESSAGE_FOCUS_CHANGED"},
        {801, "eMESSAGE_RESET"},
        {1000, "eMESSAGE_AUTO_ASSIGN_BUTTON_NAVIGATION"},
        {1100, "eMESSAGE_ADD_SLIDE"},
        {1300, "eMESSAGE_SET_BACKGROUND"},
        {1400, "eMESSAGE_ADD_ASSET"},
        {1402, "eMESSAGE_REPLACE_ASSET_WITH_ENCODED_FILE"},
        {1403, "eMESSAGE_REPLACE_ASSET_WITH_FILE"},
        {1404, "eMESSAGE_ADD_ASSETFOLDER_IF_NOT_EXISTS"},
        {1405, "eMESSAGE_ADD_ASSETFOLDER"},
        {1430, "eMESSAGE_ADD_CLIP"},
        {1550, "eMESSAGE_COPY_CHILD"},
        {1554, "eMESSAGE_PASTE_CHILD"},
        {1680, "eMESSAGE_SERVERS_TERMINATED"},
        {1701, "eMESSAGE_MPEGSERVER_VIMOVIDEO_FILE"},
        {1702, "eMESSAGE_MPEGSERVER_STOPENCODING"},
        {1703, "eMESSAGE_MPEGSERVER_TERMINATE"},
        {1704, "eMESSAGE_MPEGSERVER_CANCELENCODING"},
        {1705, "eMESSAGE_MPEGSERVER_CLEARWAITINGLIST"},
        {1706, "eMESSAGE_MPEGSERVER_ACCEPT_REQUESTS_ON"},
        {1707, "eMESSAGE_MPEGSERVER_ACCEPT_REQUESTS_OFF"},
        {1721, "eMESSAGE_AIFFSERVER_ENCODE_VIMOAUDIO_FILE"},
        {1722, "eMESSAGE_AIFFSERVER_STOPENCODING"},
        {1723, "eMESSAGE_AIFFSERVER_TERMINATE"},
        {1724, "eMESSAGE_AIFFSERVER_CLEARWAITINGLIST"},
        {1725, "eMESSAGE_AIFFSERVER_ACCEPT_REQUESTS_ON"},
        {1726, "eMESSAGE_AIFFSERVER_ACCEPT_REQUESTS_OFF"},
        {1900, "eMESSAGE_SHOW_ALERT"},
        {1901, "eMESSAGE_SHOW_OPEN_DIALOG"},
        {2100, "eMESSAGE_START_PROGRESS"},
        {2101, "eMESSAGE_SET_PROGRESS"},
        {2103, "eMESSAGE_SET_PROGRESS_TEXT_1"},
        {2104, "eMESSAGE_SET_PROGRESS_TEXT_2"},
        {2105, "eMESSAGE_SET_PROGRESS_WAITING"},
        {2106, "eMESSAGE_SET_PROGRESS_NORMAL"},
        {2108, "eMESSAGE_CLOSE_PROGRESS"},
        {2204, "eMESSAGE_ADD_STRING_TO_LOG_WINDOW"},
        {2304, "eMESSAGE_SHOW_MISSING_FILES"},
        {3000, "eMESSAGE_ADD_SLIDESHOW_CLIP"},
        {3001, "eMESSAGE_DELETE_SLIDESHOW_CLIP"},
        {3003, "eMESSAGE_MOVE_SLIDESHOW_CLIP"},
        {3004, "eMESSAGE_CHANGE_SLIDESHOW_CLIP_DURATION"},
        {3005, "eMESSAGE_ASSOCIATE_SLIDESHOW_AUDIO_CLIP"},
        {3006, "eMESSAGE_CONVERT_SLIDESHOW_TO_TRACK"},
        {3100, "eMESSAGE_BUTTON_ALIGN_LEFT"},
        {3101, "eMESSAGE_BUTTON_ALIGN_RIGHT"},
        {3102, "eMESSAGE_BUTTON_ALIGN_VERTICALCENTER"},
        {3103, "eMESSAGE_BUTTON_ALIGN_TOP"},
        {3104, "eMESSAGE_BUTTON_ALIGN_BOTTOM"},
        {3105, "eMESSAGE_BUTTON_ALIGN_HORIZONTALCENTER"},
        {3106, "eMESSAGE_BUTTON_SPACE_EQUAL_VERTICAL"},
        {3107, "eMESSAGE_BUTTON_SPACE_EQUAL_HORIZONTAL"},
        {3108, "eMESSAGE_BUTTON_MAKE_SAME_SIZE"},
        {3200, "eMESSAGE_APPLY_QAVTHEME"},
        {3201, "eMESSAGE_APPLY_QAVSTYLE"},
        {3400, "eMESSAGE_START_COMPLEX_CHANGE"}
        };
        QHash<int32_t, QString> m;
        for (const auto& entry : names)
            m.insert(entry.type, QString::fromLatin1(entry.name));
        return m;
    }();
    return map;
}

QString classNameOf(const DVDMessageClient& client)
{
    if (const auto* object = dynamic_cast<const Tarnelobject*>(&client))
        return object->getClassName();
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(client).name(), nullptr, nullptr, &status);
    const QString name = status == 0 && demangled ? QString::fromLatin1(demangled) : QString::fromLatin1(typeid(client).name());
    std::free(demangled);
    return name;
}

void logString(const QString& line)
{
    // Written as plain text, never as a format.
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

std::shared_ptr<VEZIMessageTracer> VEZIMessageTracer::install()
{
    auto tracer = std::make_shared<VEZIMessageTracer>();
    Platform::systemLog(QStringLiteral("+[VEZIMessageTracer install]"));
    DVDMessageDispatcher::setMessageTracer(tracer);
    return tracer;
}

QString VEZIMessageTracer::stringForMessageType(int32_t type)
{
    return messageToStringMap().value(type, QStringLiteral("eMESSAGE"));
}

void VEZIMessageTracer::traceMessageType(int32_t type)
{
    m_messageTypesToTrace.insert(type);
}

QString VEZIMessageTracer::stringForOid(DVDOID oid, const DVDMessageDispatcher* dispatcher)
{
    const QString number = QString::number(quint64(oid));
    if (!isValidOID(oid))
        return number;
    const DVDMessageClient* client = dispatcher ? dispatcher->getObjectPtr(oid) : nullptr;
    return QStringLiteral("%1:%2").arg(client ? classNameOf(*client) : QStringLiteral("nil"), number);
}

void VEZIMessageTracer::willSendMessage(DVDMessageDispatcher* dispatcher, DVDMessage* message)
{
    ++gMessageCounter;
    if (gFormatting || !message || !m_messageTypesToTrace.contains(message->getMessageType()))
        return;
    gFormatting = true;
    const QString line = QStringLiteral("%1 %2 %3.%4")
                             .arg(gMessageCounter, 6, 10, QLatin1Char('0'))
                             .arg(stringForOid(message->getMessageSource(), dispatcher),
                                  stringForOid(message->getMessageTarget(), dispatcher),
                                  stringForMessageType(message->getMessageType()));
    logString(line);
    gFormatting = false;
}
