#include "SimulatorModule/SimulatorDeviceOutput.h"

#include "SimulatorModule/SimulatorDisplay.h"
#include "SimulatorModule/SimulatorOutputViews.h"
#include "SimulatorModule/SimulatorStopStateView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStackedLayout>

SimulatorDeviceOutput::SimulatorDeviceOutput(std::shared_ptr<SimulatorDisplay> device, VEZIProject* project)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_device(std::move(device))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(m_device ? m_device->getName() : QString());
    auto* layout = m_layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_videoView = new VEZISimulatorVideoView(this);
    m_videoView->setProject(project);
    m_menuView = new SimulatorMenuView(this);
    m_menuView->setProject(project);
    layout->addWidget(m_videoView);
    layout->addWidget(m_menuView);
    m_stopView = new SimulatorStopStateView(this);
    layout->addWidget(m_stopView);
    const int32_t mode = m_device ? m_device->displayMode() : 0;
    m_videoView->setOutputDisplayMode(mode);
    m_menuView->setOutputDisplayMode(mode);
    if (QScreen* screen = screenForDevice(m_device ? m_device->getName() : QString())) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    showFullScreen();
}

SimulatorDeviceOutput::~SimulatorDeviceOutput() = default;

void SimulatorDeviceOutput::showVideoView(bool video)
{
    m_layout->setCurrentWidget(video ? static_cast<QWidget*>(m_videoView) : m_menuView);
}

void SimulatorDeviceOutput::writeFrameBuffer(const QImage& image)
{
    m_stopView->setStopImage(image);
    m_layout->setCurrentWidget(m_stopView);
}

bool SimulatorDeviceOutput::showsStopPicture() const
{
    return m_layout->currentWidget() == m_stopView;
}

QScreen* SimulatorDeviceOutput::screenForDevice(const QString& deviceName)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        if (screen->name() == deviceName)
            return screen;
    return screens.isEmpty() ? nullptr : screens.last();
}
