#include "UDFBridge/UI/ModalProgressSheet.h"

#include "Glaze/GlazeAttention.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

bool onGuiThread(const QObject* object)
{
    return QThread::currentThread() == object->thread();
}

} // namespace

ModalProgressSheet::ModalProgressSheet(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::Sheet);
    mField1 = new QLabel(this);
    mField2 = new QLabel(this);
    mBar = new QProgressBar(this);
    mBar->setRange(0, 1000); // tenths of a percent
    mBar->setValue(0);
    mBar->setFormat(QStringLiteral("0.0%"));
    mCancel = new QPushButton(tr("Cancel"), this);
    // Return, which confirms other boxes, must not stop a build: Cancel is no default button. Escape is
    // its key (keyPressEvent).
    mCancel->setAutoDefault(false);
    mCancel->setDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mField1);
    layout->addWidget(mBar);
    layout->addWidget(mField2);
    layout->addLayout(buttons);
    // The sheet is as large as its contents and cannot be resized: a window manager then frames it
    // as a box (no resize handle along its bottom edge), and a text that changes never leaves part of
    // it outside the window. The texts keep one width and wrap, so a long name makes the sheet taller,
    // not wider than the project window.
    for (QLabel* field : {mField1, mField2}) {
        field->setWordWrap(true);
        field->setFixedWidth(kTextWidth);
    }
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(mCancel, &QPushButton::clicked, this, [this] { cancelProgress(); });
}

ModalProgressSheet::~ModalProgressSheet() = default;

void ModalProgressSheet::show(QWidget* window)
{
    mParentWindow = window;
    if (window && parentWidget() != window)
        setParent(window, windowFlags() | Qt::Sheet);
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QDialog::show();
}

int ModalProgressSheet::runModalSession(QWidget* window)
{
    show(window);
    // No attention asked for while the work runs: only its end is worth drawing the user back.
    Glaze::doBouncyBouncy(false);
    mTimer = new QTimer(this);
    mTimer->setInterval(kIdleIntervalMs);
    connect(mTimer, &QTimer::timeout, this, [this] { idleTimeCallback(); });
    mTimer->start();
    mRunning = true;
    // An event loop of its own rather than exec(): a dialog's exec() ends as soon as it is hidden,
    // and a suspended sheet must keep the run going until the work itself has ended.
    setResult(QDialog::Rejected);
    QEventLoop session;
    mSession = &session;
    session.exec(QEventLoop::DialogExec);
    mSession = nullptr;
    const int result = this->result();
    mRunning = false;
    mTimer->stop();
    delete mTimer;
    mTimer = nullptr;
    hide();
    // Tell the user, when another application is in front, that the work has ended (the window's
    // entry asks for attention until the user comes back to it).
    Glaze::doBouncyBouncy(true);
    Glaze::requestUserAttention(window);
    return result;
}

void ModalProgressSheet::keyPressEvent(QKeyEvent* event)
{
    if (mSession && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // As the Cancel button does, and only while it can be pressed.
        if (mCancel->isEnabled())
            cancelProgress();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ModalProgressSheet::reject()
{
    if (mSession)
        return;
    QDialog::reject();
}

void ModalProgressSheet::stopModalSession()
{
    if (mSession) {
        setResult(QDialog::Rejected);
        mSession->quit();
        return;
    }
    done(QDialog::Rejected);
}

void ModalProgressSheet::wake()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (mRunning)
                idleTimeCallback();
        },
        Qt::QueuedConnection);
}

void ModalProgressSheet::idleTimeCallback()
{
    if (mCallback)
        mCallback->idleProgress();
}

void ModalProgressSheet::cancelProgress()
{
    if (!mCallback || mCallback->cancelProgress() == 0)
        stopModalSession();
}

void ModalProgressSheet::setProgress(int32_t part, int32_t total)
{
    if (!onGuiThread(this)) {
        QMetaObject::invokeMethod(this, [this, part, total] { applyProgress(part, total); }, Qt::QueuedConnection);
        return;
    }
    applyProgress(part, total);
}

void ModalProgressSheet::applyProgress(int32_t part, int32_t total)
{
    mLastPart = part;
    mLastTotal = total;
    int64_t tenths = total > 0 ? int64_t(part) * 1000 / total : 0;
    tenths = std::clamp<int64_t>(tenths, 0, 1000);
    mBar->setValue(int(tenths));
    mBar->setFormat(QStringLiteral("%1.%2%").arg(tenths / 10).arg(tenths % 10));
}

void ModalProgressSheet::setTextOfField_1(const QString& text)
{
    if (!onGuiThread(this)) {
        QMetaObject::invokeMethod(this, [this, text] { applyText(mField1, text); }, Qt::QueuedConnection);
        return;
    }
    applyText(mField1, text);
}

void ModalProgressSheet::setTextOfField_2(const QString& text)
{
    if (!onGuiThread(this)) {
        QMetaObject::invokeMethod(this, [this, text] { applyText(mField2, text); }, Qt::QueuedConnection);
        return;
    }
    applyText(mField2, text);
}

void ModalProgressSheet::applyText(QLabel* field, const QString& text)
{
    if (field->text() == text)
        return;
    field->setText(text);
    if (field->isVisible())
        field->repaint();
}

void ModalProgressSheet::enableCancelButton(bool enable)
{
    if (!onGuiThread(this)) {
        QMetaObject::invokeMethod(this, [this, enable] { mCancel->setEnabled(enable); }, Qt::QueuedConnection);
        return;
    }
    mCancel->setEnabled(enable);
}

void ModalProgressSheet::suspendProgress()
{
    OCThreadCommunicator::callClient(this, kSuspendSelector, nullptr);
}

void ModalProgressSheet::resumeProgress()
{
    OCThreadCommunicator::callClient(this, kResumeSelector, nullptr);
}

int32_t ModalProgressSheet::threadCommunicatorClient(uint32_t selector, void*)
{
    if (selector == kSuspendSelector) {
        hide();
    } else if (selector == kResumeSelector) {
        show(mParentWindow);
        applyProgress(mLastPart, mLastTotal);
    }
    return 0;
}

QString ModalProgressSheet::textOfField_1() const
{
    return mField1->text();
}

QString ModalProgressSheet::textOfField_2() const
{
    return mField2->text();
}

QString ModalProgressSheet::percentText() const
{
    QString text = mBar->format();
    text.chop(1);
    return text;
}

bool ModalProgressSheet::isCancelEnabled() const
{
    return mCancel->isEnabled();
}
