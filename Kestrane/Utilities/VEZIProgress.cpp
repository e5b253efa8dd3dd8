#include "Utilities/VEZIProgress.h"

#include "Runtime/NotificationCenter.h"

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
    show();
    raise();
}

void VEZIProgress::incrementProgress(double value, double total)
{
    const double f = total > 0 ? std::clamp(value / total, 0.0, 1.0) : 0.0;
    m_bar->setValue(int(f * kSteps + 0.5));
}

void VEZIProgress::setText1(const QString& text)
{
    m_text1->setText(text);
}

void VEZIProgress::setText2(const QString& text)
{
    m_text2->setText(text);
}

void VEZIProgress::setBarberPole()
{
    m_bar->setRange(0, 0);
}

void VEZIProgress::setNormal()
{
    m_bar->setRange(0, kSteps);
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
    return isBarberPole() ? 0.0 : double(m_bar->value()) / kSteps;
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
    Platform::NotificationCenter::defaultCenter().postNotification(QAVUserCancelledProgressNotification, this);
}
