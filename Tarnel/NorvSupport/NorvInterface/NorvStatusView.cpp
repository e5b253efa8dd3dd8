#include "NorvSupport/NorvInterface/NorvStatusView.h"

#include "Glaze/Glaze.h"

#include <QPainter>
#include <QProgressBar>

NorvStatusView::NorvStatusView(QWidget* parent)
    : QWidget(parent), m_progressIndicator(new QProgressBar), m_statusField(new Glaze::TextField(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setPalette(Glaze::darkPalette());
    setMinimumHeight(22);
    m_statusField->setEditable(false);
    m_statusField->setBezeled(false);
    m_statusField->setDrawsBackground(false);
    m_statusField->setFocusPolicy(Qt::NoFocus);
    m_progressIndicator->setRange(0, 100);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setParent(this);
    m_progressIndicator->hide();
    m_clearTimer.setSingleShot(true);
    m_clearTimer.setInterval(5000);
    QObject::connect(&m_clearTimer, &QTimer::timeout, this, [this] { clearCompletedStatusOperation(); });
}

void NorvStatusView::resizeEvent(QResizeEvent*)
{
    m_statusField->setGeometry(4, 3, std::max(0, width() - 176), 17);
    m_progressIndicator->setGeometry(width() - 168, 0, 150, 20);
}

QString NorvStatusView::statusString() const
{
    return m_statusField->text();
}

bool NorvStatusView::isShowingProgress() const
{
    return !m_progressIndicator->isHidden();
}

void NorvStatusView::setStatusString(const QString& status, int progress, int priority)
{
    if (priority < m_curPriority)
        return;
    m_curPriority = (progress == kNoProgress) ? 0 : priority;
    m_clearTimer.stop();
    if (!status.isNull()) {
        m_statusField->setText(status);
        if (progress == kNoProgress && priority <= 299)
            m_clearTimer.start();
    }
    if (progress == kNoProgress) {
        m_progressIndicator->hide();
    } else {
        m_progressIndicator->show();
        if (progress == kIndeterminate)
            m_progressIndicator->setRange(0, 0); // a busy indicator animates by itself
        else if (progress >= 0) {
            m_progressIndicator->setRange(0, 100);
            m_progressIndicator->setValue(std::min(progress, 100));
        }
    }
    update();
}

void NorvStatusView::clearCompletedStatusOperation()
{
    m_statusField->setText(QString(""));
    m_curPriority = 0;
}

void NorvStatusView::clear()
{
    m_clearTimer.stop();
    m_progressIndicator->hide();
    m_statusField->setText(QString(""));
    m_curPriority = 0;
    update();
}

void NorvStatusView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), Glaze::controlShadowColor());
    p.fillRect(QRect(0, 1, width(), height() - 1), Glaze::darkWindowBackgroundColor());
}
