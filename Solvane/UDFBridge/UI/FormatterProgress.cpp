#include "UDFBridge/UI/FormatterProgress.h"

#include "DVDUtils/ModalProgress/ModalProgressController.h"
#include "Glaze/GlazeAttention.h"
#include "UDFBuilder/Formatter/CUDFDVDFormatter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>

// ---- FormatterProgress ----

FormatterProgress::FormatterProgress(QWidget* parent) : ModalProgressSheet(parent)
{
    setObjectName(QStringLiteral("FormatterProgress"));
    // The sheet's own Cancel goes through cancelProgress(sender) so that the flag is set.
    if (QPushButton* button = cancelButton()) {
        button->disconnect(this);
        connect(button, &QPushButton::clicked, this, [this, button] { cancelProgress(button); });
    }
}

FormatterProgress::~FormatterProgress()
{
    if (mHoldsAttention)
        Glaze::doBouncyBouncy(true);
}

QPushButton* FormatterProgress::cancelButton() const { return findChild<QPushButton*>(); }

void FormatterProgress::show(QWidget* window)
{
    ModalProgressSheet::show(window);
    if (!mHoldsAttention)
        Glaze::doBouncyBouncy(false);
    mHoldsAttention = true;
    mShown = true;
    mLoaded = true;
}

void FormatterProgress::setTextOfField_2(const QString& text)
{
    if (mLoaded)
        ModalProgressSheet::setTextOfField_2(text);
}

int FormatterProgress::runSession()
{
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    OCThreadCommunicator::idle();
    return mShown ? kRunContinues : 0;
}

void FormatterProgress::closeProgress()
{
    mShown = false;
    hide();
    if (!mHoldsAttention)
        return;
    mHoldsAttention = false;
    Glaze::doBouncyBouncy(true);
    Glaze::requestUserAttention(parentWindow());
}

void FormatterProgress::cancelProgress(QObject* sender)
{
    if (!mCallbackID || mCallbackID->cancelProgress() == 0)
        mUserCanceled = sender != nullptr && sender == cancelButton();
}

// ---- CUDFPreparationProgressIdler ----

CUDFPreparationProgressIdler::CUDFPreparationProgressIdler(ModalProgressController* controller,
                                                           CUDFDVDFormatter* formatter)
    : mController(controller), mFormatter(formatter)
{
}

const char* CUDFPreparationProgressIdler::StageKey(int stage, bool udf250)
{
    switch (stage) {
    case 0: return "";
    case 1: return "kDVDFormatterCreateDirectoryPreparing";
    case 2: return "kDVDFormatterCreateDirectoryBuildingISO";
    case 3: return "kDVDFormatterCreateDirectoryBuildingJoliet";
    case 4: return udf250 ? "kDVDFormatterCreateDirectoryBuildingUDF250" : "kDVDFormatterCreateDirectoryBuildingUDF";
    default: return "kDVDFormatterCreateDirectoryFinishing";
    }
}

float CUDFPreparationProgressIdler::StageProgress(int stage)
{
    return stage >= 0 && stage <= 4 ? float(stage + 1) : kStageTotal;
}

void CUDFPreparationProgressIdler::SetMainStage(int stage)
{
    if (!mController)
        return;
    const char* key = StageKey(stage, mFormatter && mFormatter->GetUDF250Flag());
    QString text = *key ? CDVDFormatter::FormattingString(key) : QString();
    mController->setMainText(text);
    mController->setProgress(StageProgress(stage), kStageTotal);
}

// ---- truncation ----

QString StringByTruncatingStartToWidth(const QString& text, const QFontMetrics& metrics, int width)
{
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= width)
        return text;
    if (width - metrics.horizontalAdvance(QChar(0x2026)) <= 0)
        return QString();
    return metrics.elidedText(text, Qt::ElideLeft, width);
}
