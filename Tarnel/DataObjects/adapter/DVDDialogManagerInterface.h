// Dialog, log and progress requests of model code that runs without a window and often off the
// main thread (the data model, the assets, the compilers). Each request goes to the reporting
// context's text or progress reporter, which hands it to the application on the main thread;
// without a context (before OZR::start, after OZR::stop) requests are dropped and questions answer
// false or 0. Any thread.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class DVDProject;

class DVDDialogManagerInterface {
public:
    // ---- Dialogs and errors ----
    static int32_t sendOpenMissingAssetDialog(DVDOID project, const QList<DVDOID>& missingAssets);
    static void sendShowErrorDialog(const QString& message);
    static void sendShowErrorDialog(const QString& message, const QString& title);
    // A question with buttons (the first the default): the index of the button chosen, 0 without
    // an application to ask.
    static int32_t sendRunAlert(const QString& message, const QString& title, const QStringList& buttons);
    static void sendShowErrCodeDialog(uint32_t code);
    static void sendShowErrCodeDialog(uint32_t code, const QString& title);
    // Up to two strings inserted into the code's message.
    static void sendShowErrCodeDialog(uint32_t code, const QString& title, const QString& string,
                                      const QString& string2);
    static void showError(const QString& message);
    static void showError(const QString& message, const QString& title);

    // ---- Project log ----
    // The build transcript: it keeps its lines (the encode transcript is cleared when an encode begins,
    // and the application's own target reaches no window), so what an import or a refresh of an asset
    // has to tell the author is written there, beside the import's refused files.
    static constexpr int32_t kImportLog = 2;
    // Delayed: the line is written one second later by the main thread's event loop, whichever
    // thread asked (a build thread has no event loop of its own); without an application object
    // it is written at once.
    static void sendLogString(const QString& text, int32_t log, int32_t flag, bool delayed);
    // The project is not used: the log is the application's.
    static void sendLogStringForProject(const QString& text, const DVDProject* project, int32_t log, int32_t flag,
                                        bool delayed);
    static void sendLogStringForProject(const QString& text, const DVDProject* project, int32_t log, int32_t flag);
    static void sendLogStringForProjectToLog(const QString& text, const DVDProject* project, int32_t log);
    static void sendLogStringForProjectWithFlag(const QString& text, const DVDProject* project, int32_t flag);
    static void sendLogStringForProject(const QString& text, const DVDProject* project);

    // ---- Progress dialog ----
    static void sendStartProgressDialog();
    static void sendStartProgressDialogNoCancelButton();
    static bool sendStopProgressDialog();
    static void sendSetProgress(uint32_t thousandths);
    static void sendSetProgressText1(const QString& text);
    static void sendSetProgressText2(const QString& text);
    static void sendSetProgressToBarberPole();
    static void sendSetProgressToNormal();
    static void setProgressUsesThreadedAnimation(bool threaded);
    // "LoadProject" above, "FinishLoad" below (table "ErrorMessages").
    static void sendSetProgressFinishingLoadingText();

    // The delay of a delayed log line, in milliseconds.
    static constexpr int kLogDelayMs = 1000;
};
