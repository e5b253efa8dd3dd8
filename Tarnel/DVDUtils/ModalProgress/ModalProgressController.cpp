#include "DVDUtils/ModalProgress/ModalProgressController.h"

#include "Glaze/Glaze.h"
#include "Glaze/GlazeAttention.h"
#include "Runtime/MainThread.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The one modal session of the sheet mode (main thread only).
QPointer<ModalProgressController>& modalSession()
{
    static QPointer<ModalProgressController> session;
    return session;
}

std::function<void(bool)>& attentionHandler()
{
    static std::function<void(bool)> handler;
    return handler;
}

std::atomic<uint32_t> shownWindows{0};
std::atomic<uint32_t> pausesEndedByWork{0};

constexpr int kBarScale = 10000; // the bar's integer steps over the whole total

} // namespace

ModalProgressController::ModalProgressController(ModalProgressCaller* caller) : m_notified(caller) {}

ModalProgressController::~ModalProgressController()
{
    if (modalSession() == this)
        modalSession() = nullptr;
    askForAttention(true);
    delete m_window;
}

uint32_t ModalProgressController::windowsShown()
{
    return shownWindows.load();
}

uint32_t ModalProgressController::openingPausesEndedByWork()
{
    return pausesEndedByWork.load();
}

void ModalProgressController::setAttentionHandler(std::function<void(bool)> handler)
{
    attentionHandler() = std::move(handler);
}

void ModalProgressController::askForAttention(bool allowed)
{
    if (m_holdsAttention == !allowed)
        return;
    m_holdsAttention = !allowed;
    Glaze::doBouncyBouncy(allowed);
    if (attentionHandler())
        attentionHandler()(allowed);
}

QString ModalProgressController::currentMainText() const
{
    std::lock_guard lock(m_mutex);
    return m_currentMainText;
}

QString ModalProgressController::currentSubText() const
{
    std::lock_guard lock(m_mutex);
    return m_currentSubText;
}

double ModalProgressController::currentValue() const
{
    std::lock_guard lock(m_mutex);
    return m_currentValue;
}

void ModalProgressController::schedule(void (ModalProgressController::*step)())
{
    ++m_scheduledRedraws;
    QPointer<ModalProgressController> self(this);
    Platform::performOnMainThread([self, step] {
        if (self)
            (self.data()->*step)();
    });
}

void ModalProgressController::pumpModalSession()
{
    // The sheet mode's work runs on the main thread; a worker never pumps it.
    if (modalSession() && Platform::isMainThread())
        QApplication::processEvents(QEventLoop::AllEvents);
}

void ModalProgressController::setMainText(const QString& text)
{
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        changed = !m_hasMainText || text != m_currentMainText;
        m_currentMainText = text;
        m_hasMainText = true;
    }
    if (m_interfaceLoaded && changed)
        schedule(&ModalProgressController::doSetMainText);
    pumpModalSession();
}

void ModalProgressController::setSubText(const QString& text)
{
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        changed = !m_hasSubText || text != m_currentSubText;
        m_currentSubText = text;
        m_hasSubText = true;
    }
    if (m_interfaceLoaded && changed) {
        if (modalSession() && Platform::isMainThread())
            doSetSubText();
        else
            schedule(&ModalProgressController::doSetSubText);
    }
    pumpModalSession();
}

void ModalProgressController::setProgress(float value, float total)
{
    bool draw;
    {
        std::lock_guard lock(m_mutex);
        draw = std::fabs(double(value) - m_currentValue) >= double(m_granularity.load()) ||
               std::fabs(double(total) - m_maxValue) >= 0.1;
        m_currentValue = value;
        m_maxValue = total;
    }
    if (draw)
        schedule(&ModalProgressController::doSetProgress);
    pumpModalSession();
}

void ModalProgressController::doSetMainText()
{
    if (!m_mainText)
        return;
    m_mainText->setText(currentMainText());
    m_mainText->repaint();
}

void ModalProgressController::doSetSubText()
{
    if (!m_subText)
        return;
    m_subText->setText(currentSubText());
    m_subText->repaint();
}

void ModalProgressController::doSetProgress()
{
    if (!m_progressBar)
        return;
    double value, total;
    {
        std::lock_guard lock(m_mutex);
        value = m_currentValue;
        total = m_maxValue;
    }
    if (!m_barberPole) {
        m_progressBar->setRange(0, kBarScale);
        const double fraction = total > 0 ? std::clamp(value / total, 0.0, 1.0) : 0.0;
        m_progressBar->setValue(int(std::lround(fraction * kBarScale)));
    }
    m_progressBar->repaint();
    pumpModalSession();
}

void ModalProgressController::pause(int microseconds, QEventLoop* opening)
{
    // The main thread waits here, but hand-offs from the worker (its texts, its end) still run: a
    // worker that ends within the pause must never wait on a main thread that sleeps.
    if (!QCoreApplication::instance()) {
        QThread::usleep(unsigned(microseconds));
        return;
    }
    QEventLoop own;
    QEventLoop& loop = opening ? *opening : own;
    QTimer::singleShot((microseconds + 999) / 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ModalProgressController::openingPause()
{
    m_inRunLoop = true;
    if (m_endCalled) {
        // The work ended before the pause began: there is nothing to wait for.
        ++pausesEndedByWork;
    } else if (QCoreApplication::instance()) {
        QEventLoop loop;
        m_openingLoop = &loop;
        pause(kOpeningPauseMicroseconds, &loop);
        m_openingLoop = nullptr;
    } else {
        pause(kOpeningPauseMicroseconds);
    }
    m_inRunLoop = false;
}

bool ModalProgressController::loadInterface()
{
    if (m_window)
        return true;
    auto* window = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window->setObjectName(QStringLiteral("ModalProgress"));
    window->setPalette(Glaze::darkPalette());
    window->setAutoFillBackground(true);
    window->setMinimumWidth(440);
    auto* layout = new QVBoxLayout(window);
    m_mainText = new QLabel(window);
    m_mainText->setObjectName(QStringLiteral("mainText"));
    QFont bold = m_mainText->font();
    bold.setBold(true);
    m_mainText->setFont(bold);
    m_progressBar = new QProgressBar(window);
    m_progressBar->setTextVisible(false);
    m_progressBar->setRange(0, kBarScale);
    m_subText = new QLabel(window);
    m_subText->setObjectName(QStringLiteral("subText"));
    m_cancelButton = new QPushButton(QObject::tr("Cancel"), window);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(m_cancelButton, &QPushButton::clicked, this, [this] { doCancel(); });
    layout->addWidget(m_mainText);
    layout->addWidget(m_progressBar);
    auto* row = new QHBoxLayout;
    row->addWidget(m_subText, 1);
    row->addWidget(m_cancelButton);
    layout->addLayout(row);
    m_window = window;
    m_interfaceLoaded = true;
    return true;
}

void ModalProgressController::fillWindow()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_hasMainText)
            m_mainText->setText(m_currentMainText);
        if (m_hasSubText)
            m_subText->setText(m_currentSubText);
    }
    doSetProgress();
    m_dateWindowOpened = QDateTime::currentDateTimeUtc();
}

void ModalProgressController::doProgress(const QString& title, double)
{
    openingPause();
    m_canceled = false;
    if (m_endCalled || !loadInterface())
        return;
    ++shownWindows;
    m_window->setWindowTitle(title);
    m_window->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    fillWindow();
    askForAttention(false);
    m_modalRunning = true;
    Glaze::runModalForWindow(m_window);
    m_modalRunning = false;
    if (m_window)
        m_window->hide();
    askForAttention(true);
}

void ModalProgressController::endProgress()
{
    m_endCalled = true;
    QPointer<ModalProgressController> self(this);
    Platform::performOnMainThread(
        [self] {
            if (self)
                self->stopProgress();
        },
        true);
}

void ModalProgressController::stopProgress()
{
    m_endCalled = true;
    // Work that ends before its window was due ends the wait there and then.
    if (m_openingLoop) {
        ++pausesEndedByWork;
        m_openingLoop->quit();
        m_openingLoop = nullptr;
        return;
    }
    // A window that was shown stays up a moment after the work ends, so it never just flickers.
    pause(kClosingPauseMilliseconds * 1000);
    if (m_modalRunning)
        Glaze::stopModalWithCode(0);
}

void ModalProgressController::openSheetProgress(QWidget* parentWindow)
{
    if (QPointer<ModalProgressController> old = modalSession()) {
        modalSession() = nullptr;
        if (old->m_window)
            old->m_window->hide();
        old->askForAttention(true);
    }
    openingPause();
    m_canceled = false;
    if (m_endCalled || !loadInterface())
        return;
    fillWindow();
    askForAttention(false);
    if (parentWindow) {
        m_window->setParent(parentWindow, m_window->windowFlags() | Qt::Sheet);
        m_window->setWindowModality(Qt::WindowModal);
    }
    m_window->adjustSize();
    m_window->show();
    modalSession() = this;
}

void ModalProgressController::openBarberPoleSheet(QWidget* parentWindow, const QString& title)
{
    setMainText(title);
    setSubText(QString());
    openSheetProgress(parentWindow);
    setProgressToBarberPole();
    disableCancelButton();
}

void ModalProgressController::closeSheet()
{
    if (!modalSession())
        return;
    modalSession() = nullptr;
    if (m_window)
        m_window->hide();
    askForAttention(true);
}

void ModalProgressController::doCancel()
{
    const bool stopNow = m_notified && m_notified->cancelCalledInProgress(this);
    m_canceled = true;
    if (stopNow)
        stopProgress();
}

void ModalProgressController::setProgressToBarberPole()
{
    if (!m_window || !m_progressBar)
        return;
    m_barberPole = true;
    m_progressBar->setRange(0, 0);
}

void ModalProgressController::setProgressToNormal()
{
    if (!m_window || !m_progressBar)
        return;
    m_barberPole = false;
    doSetProgress();
}

void ModalProgressController::enableCancelButton()
{
    if (!m_window)
        return;
    m_cancelButton->setEnabled(true);
    m_cancelButton->show();
    m_window->update();
}

void ModalProgressController::disableCancelButton()
{
    if (!m_window)
        return;
    m_cancelButton->hide();
    m_cancelButton->setEnabled(false);
    m_window->update();
}
