#include "Utilities/VEZIColorWell.h"

#include "DVDUtils/MenuRenderer/QAVXNSTextView.h"
#include "Glaze/Glaze.h"
#include "Runtime/NotificationCenter.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFontDialog>
#include <QPainter>
#include <QPointer>

namespace {
QPointer<VEZIColorWell> g_activeWell;
QColorDialog* g_panel = nullptr;
bool g_settingPanel = false;

void deletePanel()
{
    delete g_panel;
    g_panel = nullptr;
}
} // namespace

VEZIColorWell::VEZIColorWell(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { clickedByUser(); });
}

VEZIColorWell::~VEZIColorWell()
{
    if (g_activeWell == this)
        g_activeWell = nullptr;
}

void VEZIColorWell::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QColorDialog* VEZIColorWell::sharedColorPanel()
{
    if (!g_panel) {
        g_panel = new QColorDialog;
        g_panel->setObjectName(QStringLiteral("VEZISharedColorPanel"));
        g_panel->setOption(QColorDialog::NoButtons);
        g_panel->setOption(QColorDialog::DontUseNativeDialog);
        g_panel->setModal(false);
        g_panel->setPalette(Glaze::darkPalette());
        g_panel->setAutoFillBackground(true);
        QObject::connect(g_panel, &QColorDialog::currentColorChanged, g_panel, [](const QColor& color) {
            if (g_settingPanel)
                return;
            if (VEZIColorWell* well = g_activeWell)
                well->takeColorFromPanel(color);
            Platform::NotificationCenter::defaultCenter().postNotification(VEZIColorPanelColorDidChangeNotification, g_panel);
        });
        qAddPostRoutine(deletePanel);
    }
    return g_panel;
}

VEZIColorWell* VEZIColorWell::activeWell()
{
    return g_activeWell;
}

QFontDialog* VEZIColorWell::sharedFontPanel(QWidget* owner)
{
    QFontDialog* panel = QAVXNSTextView::fontPanel();
    if (!panel) {
        static QPointer<QFontDialog> own;
        if (!own) {
            own = new QFontDialog(owner);
            own->setWindowFlag(Qt::Tool, true);
            own->setOption(QFontDialog::NoButtons, true);
            own->setOption(QFontDialog::DontUseNativeDialog, true);
        }
        panel = own;
        QAVXNSTextView::setFontPanel(panel);
    }
    return panel;
}

void VEZIColorWell::takeSharedPanels(QObject* receiver)
{
    static QPointer<QObject> current;
    QObject* previous = current.data();
    if (previous && previous != receiver) {
        if (QFontDialog* fonts = QAVXNSTextView::fontPanel())
            QObject::disconnect(fonts, &QFontDialog::currentFontChanged, previous, nullptr);
        QObject::disconnect(sharedColorPanel(), &QColorDialog::currentColorChanged, previous, nullptr);
    }
    current = receiver;
}

void VEZIColorWell::activate()
{
    if (m_displayOnly)
        return;
    VEZIColorWell* previous = g_activeWell;
    g_activeWell = this;
    if (previous && previous != this)
        previous->update();
    QColorDialog* panel = sharedColorPanel();
    g_settingPanel = true;
    panel->setCurrentColor(m_color);
    g_settingPanel = false;
    panel->show();
    update();
}

void VEZIColorWell::deactivate()
{
    if (g_activeWell == this) {
        g_activeWell = nullptr;
        update();
    }
}

void VEZIColorWell::clickedByUser()
{
    if (m_displayOnly)
        return;
    if (!isActive())
        activate();
    if (m_action)
        m_action(this);
}

void VEZIColorWell::takeColorFromPanel(const QColor& color)
{
    setColor(color);
    if (m_action)
        m_action(this);
}

void VEZIColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(outer, isActive() ? palette().highlight() : palette().button());
    painter.setPen(palette().mid().color());
    painter.drawRect(outer);
    const QRect swatch = outer.adjusted(4, 4, -3, -3);
    painter.fillRect(swatch, isEnabled() ? m_color : m_color.darker(150));
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
