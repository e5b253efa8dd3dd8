// Reads a replication master back from DLT tape into one disc-image file: finds the tape drive, asks
// where the image goes, and runs a CDVDTapeReader under the formatter's progress sheet on the main
// thread until the reader finishes, fails or is cancelled.
#pragma once

#include "Burning/Devices/COutputDevice.h"

#include <cstdint>
#include <string>

class CFormatterDevice;
class FormatterProgress;
class QString;
class QWidget;

class QAVDLTReaderShim : public CWritingActionsTarget {
public:
    QAVDLTReaderShim();
    ~QAVDLTReaderShim() override;
    QAVDLTReaderShim(const QAVDLTReaderShim&) = delete;
    QAVDLTReaderShim& operator=(const QAVDLTReaderShim&) = delete;

    // The whole read; always 0 (failures are shown to the user).
    int32_t doReading();

    // The first tape drive (type 252) of the tape devices, or none. The shim owns what it answers.
    virtual CFormatterDevice* getFromWhereToRead();
    // 0 with the destination chosen, -43 when the user cancelled the save panel.
    virtual int32_t getWhereToWrite();
    // The window the progress sheet and alerts belong to, or none.
    virtual QWidget* getMyWindow();

    const std::string& destination() const { return mOutputURL; }
    // The message of the final alert for a read that failed with errorText.
    static QString failureMessage(const QString& errorText);

    // Writing-actions client: the sheet steps aside while a tape is asked for.
    void startedInsertMedia() override;
    void finishedInsertMedia() override;
    void startRecordingProgress() override {}
    void updateRecordingProgress(double) override {}
    void finishRecordingProgress() override {}

protected:
    virtual void _showNoTapeError();
    virtual void showFailure(const QString& message);

private:
    CFormatterDevice* mInDevice = nullptr;
    std::string mOutputURL;
    FormatterProgress* mProgress = nullptr;
};
