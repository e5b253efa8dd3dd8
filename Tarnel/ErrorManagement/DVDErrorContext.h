// DVDErrorContext: the ordered list of errors recorded on one thread, oldest first. Each thread has
// its own, made on first use and released when the thread ends; errors recorded on a worker thread
// are never seen by the main thread's user interface.
//
// The protocol of callers: take currentError() as a marker, run the operation (the model records
// failures with recordError), fold what was recorded since the marker into a summary with
// coalesceErrorsSinceError(marker, summary), show the summary, then clear().
#pragma once

#include "ErrorManagement/DVDError.h"

#include <optional>

class DVDErrorContext {
public:
    static inline const QString _ErrorContextThreadKey = QStringLiteral("ErrorContext");
    static inline const QString _NonPaneloftThreadExceptionName = QStringLiteral("NonPaneloftThreadException");

    DVDErrorContext() = default;
    DVDErrorContext(const DVDErrorContext&) = delete;
    DVDErrorContext& operator=(const DVDErrorContext&) = delete;

    // The calling thread's context.
    static DVDErrorContext& currentErrorContext();

    void recordError(DVDErrorPtr error);
    // The last recorded error; null when there is none.
    DVDErrorPtr currentError() const;
    // The context's own list.
    const DVDErrorList& errors() const { return _errors; }
    void clear() { _errors.clear(); }

    // The errors recorded after the marker (found by identity): all errors for no marker, none
    // (not an empty list) when the marker is the last error. A marker that is not in the list
    // throws Platform::Exception (invalid argument).
    std::optional<DVDErrorList> errorsSinceError(const DVDError* marker) const;
    // Replaces the errors after the marker by the summary, which gets them as coalesced errors.
    // Throws as errorsSinceError does, before changing anything.
    void coalesceErrorsSinceError(const DVDError* marker, DVDErrorPtr summary);
    // Makes the error current in place of the last one, which becomes its pushed error.
    void pushError(DVDErrorPtr error);

    // The same operations on the calling thread's context.
    struct ConvenienceClassCovers {
        static void clear() { currentErrorContext().clear(); }
        static void coalesceErrorsSinceError(const DVDError* marker, DVDErrorPtr summary)
        {
            currentErrorContext().coalesceErrorsSinceError(marker, std::move(summary));
        }
        static DVDErrorPtr currentError() { return currentErrorContext().currentError(); }
        static const DVDErrorList& errors() { return currentErrorContext().errors(); }
        static std::optional<DVDErrorList> errorsSinceError(const DVDError* marker)
        {
            return currentErrorContext().errorsSinceError(marker);
        }
        static void pushError(DVDErrorPtr error) { currentErrorContext().pushError(std::move(error)); }
        static void recordError(DVDErrorPtr error) { currentErrorContext().recordError(std::move(error)); }
    };

    // Whether the calling thread is the main thread (the one that runs the user interface).
    static bool _runningInPaneloftThread();
    // The boolean user default "<className>.NonPaneloftThreadException", read once per process
    // (by the first class that asks) and kept.
    static bool _shouldRaiseOnNonPaneloftThread(const QString& className = QStringLiteral("DVDErrorContext"));

private:
    DVDErrorList _errors;
};
