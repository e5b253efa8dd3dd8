#include "NorvSupport/ToolSupport/TSDebug.h"

#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Runtime/UserDefaults.h"

#include <QHash>
#include <atomic>
#include <cxxabi.h>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

const QString kAssertAspect = QStringLiteral("VEZI_TSAssert");

// The aspect table and the indentation cache are process-wide and written from worker threads
// (compiler and multiplexer threads set levels and fail assertions), so each has a lock.
std::mutex g_aspectMutex;
QHash<QString, int32_t>* g_aspects = nullptr; // made on the first store

std::atomic<uint32_t> g_indentLevel{0};

std::mutex g_indentMutex;
std::vector<QString> g_indentStrings;

std::mutex g_handlerMutex;
std::shared_ptr<TSAssertionHandler> g_currentHandler;

QString indentationString(uint32_t level)
{
    std::lock_guard lock(g_indentMutex);
    if (g_indentStrings.empty()) {
        g_indentStrings = {QString(), QStringLiteral("|  "), QStringLiteral("|  |  "), QStringLiteral("|  |  |  ")};
    }
    while (g_indentStrings.size() <= level)
        g_indentStrings.push_back(g_indentStrings.back() + QStringLiteral("|  "));
    return g_indentStrings[level];
}

bool levelPasses(const QString& aspect, uint32_t level)
{
    return static_cast<uint32_t>(TSGetLogDetailLevelForAspect(aspect)) >= level;
}

void writeLine(const QString& format, const Platform::FormatArgList& args)
{
    const uint32_t indent = g_indentLevel.load();
    if (indent == 0)
        Platform::systemLog(Platform::formatString(format, args));
    else
        Platform::systemLog(Platform::formatString(indentationString(indent) + format, args));
}

void checkAspect(const QString& aspect, const char* function)
{
    if (aspect.isNull())
        _TSAssertionFailureHandler(TSAssertionObject(), nullptr, function, __FILE__, __LINE__,
                                   QStringLiteral("%s should be a non-empty string, but it is nil"), "aspect");
    else if (aspect.isEmpty())
        _TSAssertionFailureHandler(TSAssertionObject(), nullptr, function, __FILE__, __LINE__,
                                   QStringLiteral("%s should be a non-empty string, but it's an empty string"), "aspect");
}

} // namespace

void TSLogv(const QString& aspect, uint32_t level, const QString& format, const Platform::FormatArgList& args)
{
    if (!levelPasses(aspect, level))
        return;
    writeLine(format, args);
}

void TSLogIndentv(const QString& aspect, uint32_t level, const QString& format, const Platform::FormatArgList& args)
{
    if (!levelPasses(aspect, level))
        return;
    if (!format.isNull())
        writeLine(format, args);
    g_indentLevel.fetch_add(1);
}

void TSLogOutdentv(const QString& aspect, uint32_t level, const QString& format, const Platform::FormatArgList& args)
{
    if (!levelPasses(aspect, level))
        return;
    uint32_t current = g_indentLevel.load();
    while (current > 0 && !g_indentLevel.compare_exchange_weak(current, current - 1)) {
    }
    if (!format.isNull())
        writeLine(format, args);
}

uint32_t TSGetLogIndentLevel()
{
    return g_indentLevel.load();
}

void TSSetLogIndentLevel(uint32_t level)
{
    g_indentLevel.store(level);
}

int32_t TSGetLogDetailLevelForAspect(const QString& aspect)
{
    checkAspect(aspect, "TSGetLogDetailLevelForAspect");
    std::lock_guard lock(g_aspectMutex);
    if (!g_aspects || aspect.isNull())
        return 0;
    return g_aspects->value(aspect, 0);
}

void TSSetLogDetailLevelForAspect(const QString& aspect, int32_t level)
{
    checkAspect(aspect, "TSSetLogDetailLevelForAspect");
    if (aspect.isNull())
        return;
    std::lock_guard lock(g_aspectMutex);
    if (!g_aspects)
        g_aspects = new QHash<QString, int32_t>();
    g_aspects->insert(aspect, level);
}

void TSSetLogDetailLevelFromDefault(const QString& aspect, const QString& defaultsKey)
{
    TSSetLogDetailLevelForAspect(aspect, int32_t(Platform::UserDefaults::standard().integerForKey(defaultsKey)));
}

QString TSClassName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

QString descriptionForAssertionMessage(const QString& className, const void* object)
{
    if (!object)
        return QStringLiteral("<%1>").arg(className);
    return Platform::stringWithFormat(QStringLiteral("<%@:0x%08llx>"), className,
                                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(object)));
}

QString shortDescription(const QString& className, const void* object)
{
    if (!object)
        return QStringLiteral("<%1>").arg(className);
    return Platform::stringWithFormat(QStringLiteral("<%@:%#8llx>"), className,
                                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(object)));
}

void _TSAssertionToLogv(const TSAssertionObject&, const char*, const char* function, const char* file, int line,
                        const QString&, const Platform::FormatArgList&)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    defaults.setInteger(0, kAssertAspect);
    TSSetLogDetailLevelForAspect(kAssertAspect, int32_t(defaults.integerForKey(kAssertAspect)));
    TSLog(kAssertAspect, 0, QStringLiteral("TSAssert: <TSAssertionToLog>\n\tFunction: %s\n\tFile: %s\n\tLine: %i\n"),
          function ? function : "", file ? file : "", line);
}

void _TSAssertionFailureHandlerv(const TSAssertionObject& object, const char* selector, const char* function,
                                 const char* file, int line, const QString& format, const Platform::FormatArgList& args)
{
    const std::shared_ptr<TSAssertionHandler> handler = TSAssertionHandler::currentHandler();
    const QString fileName = QString::fromUtf8(file ? file : "");
    if (selector)
        handler->handleFailureInMethod(QString::fromUtf8(selector), object, fileName, uint32_t(line), format, args);
    else
        handler->handleFailureInFunction(QString::fromUtf8(function ? function : ""), fileName, uint32_t(line), format,
                                         args);
}

void _NorvAssertNonEmptyString(const QString& value, const char* argumentName, const char* function, const char* file,
                               int line)
{
    if (value.isNull())
        _TSAssertionFailureHandler(TSAssertionObject(), nullptr, function, file, line,
                                   QStringLiteral("%s should be a non-empty string, but it is nil"), argumentName);
    else if (value.isEmpty())
        _TSAssertionFailureHandler(TSAssertionObject(), nullptr, function, file, line,
                                   QStringLiteral("%s should be a non-empty string, but it's an empty string"),
                                   argumentName);
}

std::shared_ptr<TSAssertionHandler> TSAssertionHandler::currentHandler()
{
    std::lock_guard lock(g_handlerMutex);
    if (!g_currentHandler)
        g_currentHandler = std::make_shared<TSAssertionHandler>();
    return g_currentHandler;
}

void TSAssertionHandler::setCurrentHandler(std::shared_ptr<TSAssertionHandler> handler)
{
    std::lock_guard lock(g_handlerMutex);
    if (handler != g_currentHandler)
        g_currentHandler = std::move(handler);
}

void TSAssertionHandler::handleFailureInMethod(const QString& selector, const TSAssertionObject& object,
                                               const QString& fileName, uint32_t line, const QString& format,
                                               const Platform::FormatArgList& args)
{
    const QString message = Platform::formatString(format, args);
    const QString reason =
        Platform::stringWithFormat(QStringLiteral("ASSERTION FAILURE in %@:%u (object=%@, selector=%@): %@"), fileName,
                                   line, descriptionForAssertionMessage(object.className, object.address), selector,
                                   message);
    throw Platform::Exception(Platform::kInternalInconsistencyException, reason);
}

void TSAssertionHandler::handleFailureInFunction(const QString& functionName, const QString& fileName, uint32_t line,
                                                 const QString& format, const Platform::FormatArgList& args)
{
    const QString message = Platform::formatString(format, args);
    const QString reason = Platform::stringWithFormat(QStringLiteral("ASSERTION FAILURE in %@:%u (function=%@): %@"),
                                                      fileName, line, functionName, message);
    throw Platform::Exception(Platform::kInternalInconsistencyException, reason);
}
