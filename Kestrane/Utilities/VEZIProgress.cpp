#include "Utilities/VEZIProgress.h"

#include "Runtime/NotificationCenter.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kSteps = 1000;
}

VEZIProgress::VEZIProgress(QWidget* parent)
    : QDialog(parent)
    , m_text1(new QLabel(this))
    , m_text2(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(420);
    m_bar->setRange(0, kSteps);
    m_bar->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text1);
    layout->addWidget(m_bar);
    layout->addWidget(m_text2);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, [this] { userCancelled(); });
}

VEZIProgress::~VEZIProgress() = default;

void VEZIProgress::showWithCancelButton(bool withCancel)
{
    m_cancel->setVisible(withCancel);
    QDialog::show();
    raise();
}

bool VEZIProgress::incrementProgress(double done, double total)
{
    if (total > 0) {
        const double percent = std::clamp(done * 100.0 / total, 0.0, 100.0);
        if (percent != m_value) {
            m_value += percent - m_value;
            m_bar->setValue(int(m_value * kSteps / 100.0 + 0.5));
        }
    }
    runSessionOnce();
    return false;
}

void VEZIProgress::showFileName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (m_text1->text() != name)
        m_text1->setText(name);
}

void VEZIProgress::setPercent(double value)
{
    m_text2->setText(QString::number(value, 'f', 0) + QStringLiteral(" %"));
}

void VEZIProgress::cancelDialog()
{
    userCancelled();
}

void VEZIProgress::bringWindowToFront()
{
    raise();
    activateWindow();
}

void VEZIProgress::runSessionOnce()
{
    if (isVisible())
        m_session.processEvents(QEventLoop::AllEvents);
}

void VEZIProgress::setText1(const QString& text)
{
    m_text1->setText(text);
    runSessionOnce();
}

void VEZIProgress::setText2(const QString& text)
{
    m_text2->setText(text);
    runSessionOnce();
}

void VEZIProgress::setBarberPole()
{
    if (!isBarberPole())
        m_bar->setRange(0, 0);
    runSessionOnce();
}

void VEZIProgress::setNormal()
{
    m_bar->setRange(0, kSteps);
    m_bar->setValue(int(m_value * kSteps / 100.0 + 0.5));
}

void VEZIProgress::enableCancelButton()
{
    m_cancel->setEnabled(true);
}

void VEZIProgress::disableCancelButton()
{
    m_cancel->setEnabled(false);
}

bool VEZIProgress::setUsesThreadedAnimation(bool)
{
    return true;
}

double VEZIProgress::fraction() const
{
    return isBarberPole() ? 0.0 : m_value / 100.0;
}

bool VEZIProgress::isBarberPole() const
{
    return m_bar->maximum() == 0;
}

QString VEZIProgress::text1() const
{
    return m_text1->text();
}

QString VEZIProgress::text2() const
{
    return m_text2->text();
}

void VEZIProgress::userCancelled()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    hide();
    Platform::NotificationCenter::defaultCenter().postNotification(QAVUserCancelledProgressNotification, this);
}
