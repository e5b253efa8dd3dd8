// Why a multiplexing session failed where its code alone names no cause ("General.", "Object
// creation."): out of memory (no thread or no allocation to be had), or the fault the standard library
// named. The first reason of a session stays; the session's thread (or its start) writes it and the build
// reads it once the session has ended, for the error line that names the stage and the file.
#pragma once

#include "CoreUtils/ToolSupport/CStdException.h"

#include <QString>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>

class MuxerFailureRecord {
public:
    void Record(const QString& why)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Why.isEmpty())
            m_Why = why;
    }
    QString Get() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Why;
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Why.clear();
    }

    // The reason of a thread that could not be started: the system says "Resource temporarily
    // unavailable" when the memory for its stack is not to be had.
    static QString OfThreadStart(const std::system_error& error)
    {
        const int code = error.code().value();
        const QString system = QString::fromLocal8Bit(error.code().message().c_str());
        return code == EAGAIN || code == ENOMEM
                   ? QStringLiteral("out of memory (no thread could be started: %1)").arg(system)
                   : QStringLiteral("no thread could be started (%1)").arg(system);
    }
    // The reason of the exception being handled (inside a catch).
    static QString OfCurrentException()
    {
        try {
            throw;
        } catch (const std::bad_alloc&) {
            return QStringLiteral("out of memory");
        } catch (const std::system_error& error) {
            return OfThreadStart(error);
        } catch (const std::exception& error) {
            return QString::fromLocal8Bit(error.what());
        } catch (...) {
            return QStringLiteral("an unexpected fault");
        }
    }

    // Runs a session's loop on its thread, where nothing may leave, and answers the code of what left
    // it: 0 when the loop returned, the code of a CStdException, outOfMemory for an allocation that
    // failed and otherFault for any other fault, whose reason is kept here. Every multiplexer's worker
    // runs its loop through it.
    template <class Loop>
    int32_t RunCaught(Loop&& loop, int32_t outOfMemory, int32_t otherFault)
    {
        try {
            loop();
            return 0;
        } catch (CStdException& error) {
            return error.ErrorCode();
        } catch (const std::bad_alloc&) {
            Record(OfCurrentException());
            return outOfMemory;
        } catch (...) {
            Record(OfCurrentException());
            return otherFault;
        }
    }

private:
    mutable std::mutex m_Mutex;
    QString m_Why;
};
