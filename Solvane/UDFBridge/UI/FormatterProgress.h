// What reports the formatter's work: the progress sheet of worker-driven loops (hidden while the
// author is asked for a medium), the receiver of the preparation's layout stages, the burn run's
// logger, and the shortening of a text from its start to fit a width.
#pragma once

#include "UDFBridge/DVDLogging.h"
#include "UDFBridge/UI/ModalProgressSheet.h"
#include "UDFBridge/Utils/CDVDDOLogging.h"

#include <QString>

class CUDFDVDFormatter;
class ModalProgressController;
class QFontMetrics;

// The object whose cancelProgress is asked before the sheet's own flag is set.
class FormatterProgressCallback {
public:
    virtual ~FormatterProgressCallback() = default;
    // 0 lets the sheet mark the run as cancelled.
    virtual int32_t cancelProgress() = 0;
};

class FormatterProgress : public ModalProgressSheet {
public:
    static constexpr int kRunContinues = -1002;

    explicit FormatterProgress(QWidget* parent = nullptr);
    ~FormatterProgress() override;

    // Shows the sheet on window and begins its modal run; runSession turns the run once.
    void show(QWidget* window);
    int runSession();
    void closeProgress();
    // The Cancel button's action; only the Cancel button itself marks the run cancelled.
    void cancelProgress(QObject* sender);
    bool didUserCancel() const { return mUserCanceled; }
    void setCallbackID(FormatterProgressCallback* callback) { mCallbackID = callback; }
    QPushButton* cancelButton() const;
    // The second line exists only once the sheet was shown; the first line's text is kept before.
    void setTextOfField_2(const QString& text) override;

private:
    FormatterProgressCallback* mCallbackID = nullptr;
    bool mUserCanceled = false;
    bool mShown = false;
    bool mLoaded = false;
    bool mHoldsAttention = false; // up, with the attention flag held off
};

// The preparation's stages as the text and bar of its progress window (total 6).
class CUDFPreparationProgressIdler : public CProgressIdler {
public:
    CUDFPreparationProgressIdler(ModalProgressController* controller, CUDFDVDFormatter* formatter);

    void Idle(int stage) override { SetMainStage(stage); }
    void SetMainStage(int stage);
    void SetSubStage(int) {}
    void SetProgress(int, float, float) {}

    // The text key and bar value of a stage (an empty key for stage 0).
    static const char* StageKey(int stage, bool udf250);
    static float StageProgress(int stage);
    static constexpr float kStageTotal = 6.0f;

private:
    ModalProgressController* mController;
    CUDFDVDFormatter* mFormatter;
};

// The burn run's logger: lines go into the project's log.
class CDVDFormatterLogging : public CDVDDOLogging {
public:
    using CDVDDOLogging::CDVDDOLogging;
    // Logs the "formatting" table's text for key.
    void logMessageID(const char* key) { logDOMessage(key, "formatting"); }
};

// text shortened from its start (an ellipsis in front) so that it fits width; an empty text when
// not even the ellipsis fits.
QString StringByTruncatingStartToWidth(const QString& text, const QFontMetrics& metrics, int width);
