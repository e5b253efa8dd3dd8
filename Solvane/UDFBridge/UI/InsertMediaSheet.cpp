#include "UDFBridge/UI/InsertMediaSheet.h"

#include "Glaze/Glaze.h"

#include "UDFBuilder/Formatter/CDVDFormatter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString Text(const char* key) { return CDVDFormatter::FormattingString(key); }

bool OnMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

// ---- the bridge (worker side) ----

InsertMediaSheetBridge::InsertMediaSheetBridge(CMediaActor* actor, int nthTime, int layer, EFormatterDeviceType type)
    : mActor(actor), mNthTime(nthTime), mLayer(layer), mDeviceType(type)
{
}

InsertMediaSheetBridge::~InsertMediaSheetBridge()
{
    if (mSheet)
        mSheet->invalidateTimer();
    delete mSheet;
}

bool InsertMediaSheetBridge::doMediaSheet()
{
    if (!mSheet)
        mSheet = new InsertMediaSheet(this);
    return mSheet->doMediaInsertionDialog(mNthTime, mLayer, mDeviceType);
}

void InsertMediaSheetBridge::visualActor(EVisualStage stage)
{
    if (mSheet)
        mSheet->visualActor(stage);
}

bool InsertMediaSheetBridge::mediaActor() { return mActor && mActor->mediaInsertionActor(); }

// ---- the worker's sheet ----

InsertMediaSheet::InsertMediaSheet(InsertMediaSheetBridge* bridge)
    : mThreadInsertMediaSheet(new ThreadInsertMediaSheet(bridge))
{
}

InsertMediaSheet::~InsertMediaSheet() { delete mThreadInsertMediaSheet; }

bool InsertMediaSheet::doMediaInsertionDialog(int nthTime, int layer, EFormatterDeviceType type)
{
    mNthTime = nthTime;
    mLayer = layer;
    mDeviceType = type;
    return OCThreadCommunicator::callClient(mThreadInsertMediaSheet, ThreadInsertMediaSheet::kShowSelector, this) == 0;
}

void InsertMediaSheet::invalidateTimer()
{
    OCThreadCommunicator::callClient(mThreadInsertMediaSheet, ThreadInsertMediaSheet::kInvalidateTimerSelector, this);
}

void InsertMediaSheet::visualActor(EVisualStage stage)
{
    OCThreadCommunicator::callClient(mThreadInsertMediaSheet, uint32_t(stage), this);
}

// ---- the main thread's sheet ----

ThreadInsertMediaSheet::ThreadInsertMediaSheet(InsertMediaSheetBridge* bridge)
    : mBridge(bridge),
      mPleaseInsert(Text("NimbrelStrWritPleaseInsert4")),
      mPleaseInsertNext(Text("NimbrelStrWritPleaseInsert2")),
      mPleaseInsertNextRecorder(Text("NimbrelStrWritPleaseInsertDVDR2")),
      mPleaseInsertTape(Text("NimbrelStrWritPleaseInsertTape")),
      mPleaseInsertNextTape(Text("NimbrelStrWritPleaseInsertTape2")),
      mTapeWriteProtected(Text("NimbrelStrWritTapeWriteProtectErr")),
      mNoDisc(Text("NimbrelStrWritInsertErrNoDisc3")),
      mWrongDisc(Text("NimbrelStrWritInsertErr3")),
      mButtonFirst(Text("NimbrelStrWritButton1")),
      mWaiting(Text("NimbrelStrWritWaiting"))
{
}

ThreadInsertMediaSheet::~ThreadInsertMediaSheet()
{
    // The window belongs to the main thread: there it goes at once, elsewhere it is handed over.
    if (!mPanel)
        return;
    if (OnMainThread())
        delete mPanel;
    else
        mPanel->deleteLater();
}

// The sheet goes on the application's main window: the last active document window.
QWidget* ThreadInsertMediaSheet::MainWindow() { return Glaze::mainWindow(); }

int32_t ThreadInsertMediaSheet::threadCommunicatorClient(uint32_t selector, void* param)
{
    switch (selector) {
    case kShowSelector: {
        auto* sheet = static_cast<InsertMediaSheet*>(param);
        return doMediaInsertionDialog(sheet->getNthTime(), sheet->getLayer(), sheet->getDeviceType()) ? 0 : -36;
    }
    case kInvalidateTimerSelector:
        invalidateTimer();
        // The request is over: the window goes while we are on the main thread.
        delete mPanel;
        mPanel = nullptr;
        return 0;
    default:
        visualActor(int(selector));
        return 0;
    }
}

void ThreadInsertMediaSheet::loadPanel()
{
    QWidget* window = MainWindow();
    mPanel = new QDialog(window);
    if (window)
        mPanel->setWindowFlag(Qt::Sheet);
    mPanel->setObjectName(QStringLiteral("InsertMediaSheet"));
    mTitleField = new QLabel(mPanel);
    QFont bold = mTitleField->font();
    bold.setBold(true);
    mTitleField->setFont(bold);
    mTextField = new QLabel(mPanel);
    mTextField->setWordWrap(true);
    mCancelButton = new QPushButton(mPanel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mCancelButton);
    auto* layout = new QVBoxLayout(mPanel);
    layout->addWidget(mTitleField);
    layout->addWidget(mTextField);
    layout->addLayout(buttons);
    mPanel->setMinimumWidth(380);
    QObject::connect(mCancelButton, &QPushButton::clicked, mPanel, [this] { cancelAction(); });
}

bool ThreadInsertMediaSheet::doMediaInsertionDialog(int nthTime, int layer, EFormatterDeviceType type)
{
    if (!mPanel)
        loadPanel();
    if (!mPanel)
        return false;
    mDeviceType = type;
    mTitleField->setText(Text(type == kDeviceTypeTapeDrive ? "NimbrelStrWritTitleTape" : "NimbrelStrWritTitle"));
    if (nthTime > 1 || layer != 0) {
        if (type == kDeviceTypeTapeDrive)
            mTextField->setText(mPleaseInsertNextTape);
        else if (type == kDeviceTypeAuthoringRecorder)
            mTextField->setText(mPleaseInsertNextRecorder);
        else
            mTextField->setText(mPleaseInsertNext);
        mCancelButton->setText(Text("NimbrelStrWritButton2"));
    } else {
        mTextField->setText(type == kDeviceTypeTapeDrive ? mPleaseInsertTape : mPleaseInsert);
        mCancelButton->setText(mButtonFirst);
    }
    mPanel->setWindowModality(MainWindow() ? Qt::WindowModal : Qt::ApplicationModal);
    mDoTimer = true;
    mAccepted = false;
    mTimer = new QTimer(mPanel);
    mTimer->setInterval(kTimerIntervalMs);
    QObject::connect(mTimer, &QTimer::timeout, mPanel, [this] { checkMediaInsertion(); });
    mTimer->start();
    mPanel->exec();
    mPanel->hide();
    return mAccepted;
}

void ThreadInsertMediaSheet::checkMediaInsertion()
{
    if (!mDoTimer || !mBridge || !mBridge->mediaActor())
        return;
    mDoTimer = false;
    mAccepted = true;
    if (mPanel)
        mPanel->done(QDialog::Accepted);
}

void ThreadInsertMediaSheet::cancelAction()
{
    mAccepted = false;
    if (mPanel)
        mPanel->done(QDialog::Rejected);
}

void ThreadInsertMediaSheet::invalidateTimer()
{
    mDoTimer = false;
    if (mTimer) {
        mTimer->stop();
        delete mTimer;
        mTimer = nullptr;
    }
}

void ThreadInsertMediaSheet::visualActor(int stage)
{
    if (!mPanel)
        return;
    const bool tape = mDeviceType == kDeviceTypeTapeDrive;
    switch (stage) {
    case kVisualPleaseInsert: mTextField->setText(tape ? mPleaseInsertTape : mPleaseInsert); break;
    case kVisualPleaseInsertNext:
        mTextField->setText(tape ? mPleaseInsertNextTape
                                 : mDeviceType == kDeviceTypeAuthoringRecorder ? mPleaseInsertNextRecorder
                                                                               : mPleaseInsertNext);
        break;
    case kVisualNoDisc: mTextField->setText(mNoDisc); break;
    case kVisualWrongDisc: mTextField->setText(mWrongDisc); break;
    case kVisualWaiting:
        mTextField->setText(mWaiting);
        mCancelButton->setText(mButtonFirst);
        break;
    case kVisualWriteProtected: mTextField->setText(mTapeWriteProtected); break;
    default: mTextField->clear(); break;
    }
}

QString ThreadInsertMediaSheet::titleText() const { return mTitleField ? mTitleField->text() : QString(); }
QString ThreadInsertMediaSheet::messageText() const { return mTextField ? mTextField->text() : QString(); }
QString ThreadInsertMediaSheet::cancelTitle() const { return mCancelButton ? mCancelButton->text() : QString(); }
