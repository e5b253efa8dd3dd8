// Logging by aspect and detail level, and the two assertion back ends.
//
// A line is written when the aspect's detail level (0 unless set) is at least the call's level,
// compared as unsigned 32-bit numbers: level-0 calls always print, an aspect set to -1 prints all.
// Nested work indents with TSLogIndent/TSLogOutdent; each level puts "|  " before the text.
//
// Assertions never stop the program. TSAssert() reports through _TSAssertionToLog and lets the
// caller carry on with its default result; the support library's NorvAssert…() checks go to the
// current TSAssertionHandler, whose default raises an internal-inconsistency exception.
#pragma once

#include "Runtime/Format.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <typeinfo>

// ---- Logging ----

void TSLogv(const QString& aspect, uint32_t level, const QString& format, const Platform::FormatArgList& args);
void TSLogIndentv(const QString& aspect, uint32_t level, const QString& format, const Platform::FormatArgList& args);
void TSLogOutdentv(const QString& aspect, uint32_t level, const QString& format, const Platform::FormatArgList& args);

template <typename... Args>
inline void TSLog(const QString& aspect, uint32_t level, const QString& format, const Args&... args)
{
    TSLogv(aspect, level, format, Platform::FormatArgList{Platform::FormatArg(args)...});
}
// A null format writes no line but still indents.
template <typename... Args>
inline void TSLogIndent(const QString& aspect, uint32_t level, const QString& format, const Args&... args)
{
    TSLogIndentv(aspect, level, format, Platform::FormatArgList{Platform::FormatArg(args)...});
}
template <typename... Args>
inline void TSLogOutdent(const QString& aspect, uint32_t level, const QString& format, const Args&... args)
{
    TSLogOutdentv(aspect, level, format, Platform::FormatArgList{Platform::FormatArg(args)...});
}

uint32_t TSGetLogIndentLevel();
void TSSetLogIndentLevel(uint32_t level);
// A null or empty aspect is a support-library assertion failure; the lookup then answers 0 and
// the store of a null aspect is refused.
int32_t TSGetLogDetailLevelForAspect(const QString& aspect);
void TSSetLogDetailLevelForAspect(const QString& aspect, int32_t level);

// Sets the aspect's level from the integer user default of that key (class initialisers do this).
void TSSetLogDetailLevelFromDefault(const QString& aspect, const QString& defaultsKey);

// ---- Short forms of objects in messages ----

// "<Class:0x0000abcd>" for an object, "<Class>" for a class.
QString descriptionForAssertionMessage(const QString& className, const void* object);
// "<Class:0xabcd>" (alternate hexadecimal form, field width 8) for an object.
QString shortDescription(const QString& className, const void* object);
// The readable class name of a C++ type.
QString TSClassName(const std::type_info& type);

// An object named in an assertion: its class and address (both may be empty).
struct TSAssertionObject {
    QString className;
    const void* address = nullptr;

    TSAssertionObject() = default;
    template <typename T>
    TSAssertionObject(const T* object) : className(object ? TSClassName(typeid(*object)) : QString()), address(object)
    {
    }
    bool isNull() const { return address == nullptr; }
};

// ---- Assertion back ends ----

// Stores 0 under the user default "VEZI_TSAssert", sets that aspect's level from it, and logs the
// function, file and line at level 0. Object, selector and message are accepted and not used.
void _TSAssertionToLogv(const TSAssertionObject& object, const char* selector, const char* function,
                        const char* file, int line, const QString& format, const Platform::FormatArgList& args);
template <typename... Args>
inline void _TSAssertionToLog(const TSAssertionObject& object, const char* selector, const char* function,
                              const char* file, int line, const QString& format, const Args&... args)
{
    _TSAssertionToLogv(object, selector, function, file, line, format,
                       Platform::FormatArgList{Platform::FormatArg(args)...});
}

// Hands the failure to the current TSAssertionHandler: as a method failure when selector is not
// null, otherwise as a function failure. Returns when the handler returns.
void _TSAssertionFailureHandlerv(const TSAssertionObject& object, const char* selector, const char* function,
                                 const char* file, int line, const QString& format, const Platform::FormatArgList& args);
template <typename... Args>
inline void _TSAssertionFailureHandler(const TSAssertionObject& object, const char* selector, const char* function,
                                       const char* file, int line, const QString& format, const Args&... args)
{
    _TSAssertionFailureHandlerv(object, selector, function, file, line, format,
                                Platform::FormatArgList{Platform::FormatArg(args)...});
}

class TSAssertionHandler {
public:
    virtual ~TSAssertionHandler() = default;

    // The current handler; a plain TSAssertionHandler is made when there is none.
    static std::shared_ptr<TSAssertionHandler> currentHandler();
    // Replaces the current handler (null allowed: the next currentHandler() makes a default one).
    static void setCurrentHandler(std::shared_ptr<TSAssertionHandler> handler);

    // Raise Platform::Exception (internal inconsistency) with the reason
    // "ASSERTION FAILURE in <file>:<line> (object=<obj>, selector=<sel>): <message>" or
    // "ASSERTION FAILURE in <file>:<line> (function=<fn>): <message>". Subclasses may return instead.
    virtual void handleFailureInMethod(const QString& selector, const TSAssertionObject& object, const QString& fileName,
                                       uint32_t line, const QString& format, const Platform::FormatArgList& args);
    virtual void handleFailureInFunction(const QString& functionName, const QString& fileName, uint32_t line,
                                         const QString& format, const Platform::FormatArgList& args);

    template <typename... Args>
    void handleFailureInMethodDescription(const QString& selector, const TSAssertionObject& object, const QString& file,
                                          uint32_t line, const QString& description, const Args&... args)
    {
        handleFailureInMethod(selector, object, file, line, description, Platform::FormatArgList{Platform::FormatArg(args)...});
    }
    template <typename... Args>
    void handleFailureInFunctionDescription(const QString& functionName, const QString& file, uint32_t line,
                                            const QString& description, const Args&... args)
    {
        handleFailureInFunction(functionName, file, line, description, Platform::FormatArgList{Platform::FormatArg(args)...});
    }
};

// ---- Assertion macros ----

// The assertion every file uses: logs and carries on.
#define TSAssert(cond)                                                                                       \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            _TSAssertionToLog(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__,         \
                              QStringLiteral("Assertion failed: %s"), #cond);                                \
    } while (0)

// The support library's checks: go to the current assertion handler.
#define NorvAssert(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            _TSAssertionFailureHandler(TSAssertionObject(), nullptr, __PRETTY_FUNCTION__, __FILE__, __LINE__, \
                                       QStringLiteral("Assertion failed: %s"), #cond);                       \
    } while (0)

// Checks that a string argument is non-null and non-empty, naming the argument.
void _NorvAssertNonEmptyString(const QString& value, const char* argumentName, const char* function,
                               const char* file, int line);
#define NorvAssertNonEmptyString(arg) _NorvAssertNonEmptyString((arg), #arg, __PRETTY_FUNCTION__, __FILE__, __LINE__)
