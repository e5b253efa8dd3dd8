// Error dialogs, error texts and log lines of model code, importers and worker threads, run on
// the application's text reporter on the main thread while the reporting thread waits.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>

// What the application implements. An operation it does not implement is reported as a failed
// assertion (and answers 0).
class OZRAppTextReporter {
public:
    virtual ~OZRAppTextReporter() = default;
    // The missing-asset dialog for a project (its object id) and the ids of the missing assets;
    // answers the dialog's result.
    virtual int32_t openMissingAssetDialog(DVDOID project, const QList<DVDOID>& missingAssets);
    virtual void errorDialog(const QString& message);
    virtual void errorDialog(const QString& message, const QString& title);
    virtual void logString(const QString& text, int32_t log, int32_t flag);
    virtual void showError(const QString& message, const QString& title);
    // A question with buttons (the first the default); answers the index of the button chosen.
    virtual int32_t alertDialog(const QString& message, const QString& title, const QStringList& buttons);
};

class OZRTextReporter {
public:
    void setAppTextReporter(std::shared_ptr<OZRAppTextReporter> reporter);
    std::shared_ptr<OZRAppTextReporter> appTextReporter() const;

    // Forwarded to the application's reporter.
    int32_t openMissingAssetDialog(DVDOID project, const QList<DVDOID>& missingAssets);
    void errorDialog(const QString& message);
    void errorDialog(const QString& message, const QString& title);
    void logString(const QString& text, int32_t log, int32_t flag);
    void showError(const QString& message, const QString& title);
    // 0 (the default button) when the application has no reporter.
    int32_t alertDialog(const QString& message, const QString& title, const QStringList& buttons);

    // Made from those.
    void errorDialogWithCode(uint32_t code);
    void errorDialogWithCode(uint32_t code, const QString& title);
    // The code's text, used as a format with string (and string2) when they are given.
    void errorDialogWithCode(uint32_t code, const QString& title, const QString& string, const QString& string2);
    void logString(const QString& text);
    void logString(const QString& text, int32_t log);
    void logStringWithFlag(const QString& text, int32_t flag);
    void showError(const QString& message);

    // The text of a status code from the string table "KolvarErrors"; a null string for 0 and for
    // codes that are not in the status-code table.
    static QString mapErrCodeToNSString(uint32_t code);
    // The message of errorDialogWithCode for a code's text.
    static QString formatErrorMessage(const QString& text, const QString& string, const QString& string2);

private:

    mutable std::mutex m_mutex;
    std::shared_ptr<OZRAppTextReporter> mAppTextReporter;
};
