#include "Viewer/QAVPreviewSubmodule.h"

#include "Controls/QAVDrawerView.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "Glaze/Glaze.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "Runtime/Bundle.h"
#include "Runtime/NotificationCenter.h"
#include "Runtime/UserDefaults.h"
#include "Viewer/VEZIPreviewView.h"
#include "Viewer/VEZIProjectPreviewModule.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include <cmath>
#include <tuple>

namespace {

const QString kStopPlaybackForAssetRefresh = QStringLiteral("VEZIStopPlaybackForAssetRefreshNotification");

QToolButton* makeButton(QWidget* parent, const QString& text, const QString& tip, int tag)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setProperty("tag", tag);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus); // clicking a control leaves the keys with the view
    button->setFixedSize(28, 24);
    return button;
}

// The transport's pictures come from the style, not from a font: the media symbols are missing from
// most fonts, where they would show as empty boxes.
QToolButton* makeButton(QWidget* parent, QStyle::StandardPixmap picture, const QString& tip, int tag)
{
    QToolButton* button = makeButton(parent, QString(), tip, tag);
    button->setIcon(parent->style()->standardIcon(picture, nullptr, button));
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

QAVPreviewSubmodule::QAVPreviewSubmodule() : QAVEditorModule(QString())
{
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"start:", [this] { start(); }},
        {"pause:", [this] { pause(); }},
        {"toggleStartPause:", [this] { toggleStartPause(); }},
        {"stepForward:", [this] { stepForward(); }},
        {"stepBackward:", [this] { stepBackward(); }},
        {"stopAndReset:", [this] { stopAndReset(); }},
    };
    for (const auto& [name, fn] : actions)
        registerAction(QString::fromLatin1(name), [fn = fn](QObject*) { fn(); });
    m_observers.add(kStopPlaybackForAssetRefresh, nullptr, [this](const Platform::Notification&) { stop(); });
}

QAVPreviewSubmodule::~QAVPreviewSubmodule()
{
    m_observers.clear();
    if (m_previewView)
        video()->stop();
    delete m_TabHeaderBox.data(); // ours, wherever the tab header shows it
}

QString QAVPreviewSubmodule::name() const
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QStringLiteral("Preview Module Label"), QString(""), QStringLiteral("AppGeneral"));
}

QSizeF QAVPreviewSubmodule::minimumSizeForVideoSize(QSizeF videoSize)
{
    // nearbyint rounds halves to even under the default rounding mode.
    return QSizeF(std::nearbyint(videoSize.width() * 0.25),
                  std::nearbyint(videoSize.height() * 0.25) + QAVDrawerView::drawerHeight());
}

QSize QAVPreviewSubmodule::viewMinSize() const
{
    const QSizeF video = m_previewView ? static_cast<VEZIPreviewView*>(m_previewView.data())->videoSize()
                                       : VEZIPreviewView::videoSizeFor(oid(), project());
    return minimumSizeForVideoSize(video).toSize();
}

VEZIPreviewView* QAVPreviewSubmodule::previewView()
{
    if (!m_previewView)
        (void)view();
    return static_cast<VEZIPreviewView*>(m_previewView.data());
}

VEZIPreviewView* QAVPreviewSubmodule::video() const
{
    return static_cast<VEZIPreviewView*>(m_previewView.data());
}

QAVDrawerView* QAVPreviewSubmodule::drawerView() const
{
    return static_cast<QAVDrawerView*>(m_drawerView.data());
}

bool QAVPreviewSubmodule::loadView()
{
    auto* drawer = new QAVDrawerView;
    auto* video = new VEZIPreviewView(drawer);
    video->setProject(project());
    drawer->setDocumentView(video);

    // The strip: tool buttons left, the transport in the middle, scanning right.
    auto* left = new QWidget(drawer);
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* outlines = makeButton(left, QStringLiteral("\u25A2"), QObject::tr("Title-safe area"), 0);
    outlines->setCheckable(true);
    leftLayout->addWidget(outlines);
    left->setGeometry(0, 0, 30, 24);

    auto* center = new QWidget(drawer);
    auto* layout = new QHBoxLayout(center);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const std::tuple<QStyle::StandardPixmap, const char*, int> cells[] = {{QStyle::SP_MediaSkipBackward, "Step backward", 4},
                                                                          {QStyle::SP_MediaPlay, "Play/Pause", 3},
                                                                          {QStyle::SP_MediaStop, "Stop", 2},
                                                                          {QStyle::SP_MediaSkipForward, "Step forward", 8}};
    for (const auto& [picture, tip, tag] : cells) {
        QToolButton* b = makeButton(center, picture, QObject::tr(tip), tag);
        layout->addWidget(b);
        m_transportButtons.append(b);
        switch (tag) {
        case 3:
            QObject::connect(b, &QToolButton::clicked, video, [this] { toggleStartPause(); });
            video->setPlayPauseButton(b);
            break;
        case 2:
            QObject::connect(b, &QToolButton::clicked, video, [this] { stop(); });
            break;
        case 4:
            QObject::connect(b, &QToolButton::clicked, video, [this] { stepBackward(); });
            break;
        case 8:
            QObject::connect(b, &QToolButton::clicked, video, [this] { stepForward(); });
            break;
        }
    }
    center->setGeometry(100, 0, 4 * 28 + 3 * 2, 24);

    auto* right = new QWidget(drawer);
    auto* rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* scanBack = makeButton(right, QStyle::SP_MediaSeekBackward, QObject::tr("Scan backward"), 0);
    auto* scanFwd = makeButton(right, QStyle::SP_MediaSeekForward, QObject::tr("Scan forward"), 0);
    QObject::connect(scanBack, &QToolButton::clicked, [] { VEZIPreviewView::scanBackward(); });
    QObject::connect(scanFwd, &QToolButton::clicked, [] { VEZIPreviewView::scanForward(); });
    rightLayout->addWidget(scanBack);
    rightLayout->addWidget(scanFwd);
    right->setGeometry(300, 0, 2 * 28 + 6, 24);
    drawer->setCenterView(center);

    // The tab header's control strip.
    auto* header = new QFrame;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(4, 0, 4, 0);
    auto* square = new QCheckBox(QObject::tr("Square Pixels"), header);
    auto* title = new QCheckBox(QObject::tr("Title Safe"), header);
    auto* action = new QCheckBox(QObject::tr("Action Safe"), header);
    for (QCheckBox* box : {square, title, action}) {
        box->setFocusPolicy(Qt::NoFocus);
        headerLayout->addWidget(box);
    }
    // The settings are the author's preferences, which every viewer and the Project menu show: the
    // controls change the preferences, and follow them however they change.
    QObject::connect(square, &QCheckBox::toggled, video, [video](bool on) { video->setDisplaySquarePixels(on); });
    const auto showTitleSafe = [](bool on) { VEZIUserPreferences().setShowTVSafeArea(on); };
    QObject::connect(title, &QCheckBox::toggled, video, showTitleSafe);
    QObject::connect(outlines, &QToolButton::toggled, video, showTitleSafe);
    QObject::connect(action, &QCheckBox::toggled, video,
                     [](bool on) { VEZIUserPreferences().setShowActionSafeArea(on); });
    const auto reflect = [square = QPointer<QCheckBox>(square), title = QPointer<QCheckBox>(title),
                          action = QPointer<QCheckBox>(action), outlines = QPointer<QToolButton>(outlines)] {
        const VEZIUserPreferences preferences;
        const std::pair<QAbstractButton*, bool> states[] = {
            {square, Platform::UserDefaults::standard().boolForKey(QAVDisplaySquarePixelsKey)},
            {title, preferences.getShowTVSafeArea()},
            {outlines, preferences.getShowTVSafeArea()},
            {action, preferences.getShowActionSafeArea()},
        };
        for (const auto& [control, on] : states)
            if (control) {
                const QSignalBlocker quiet(control);
                control->setChecked(on);
            }
    };
    reflect();
    // Every preference is a user default: its change is announced as one.
    m_observers.remove(Platform::kUserDefaultsDidChangeNotification);
    m_observers.add(Platform::kUserDefaultsDidChangeNotification, nullptr, [reflect](const Platform::Notification&) { reflect(); });
    m_TabHeaderBox = header;

    m_drawerView = drawer;
    m_previewView = video;
    video->setDelegate(viewDelegate());
    if (isValidOID(oid()))
        video->setOID(oid());
    drawer->resize(400, 320);
    setView(drawer);
    installKeyHandling(drawer);
    updateTransportButtons();
    return true;
}

QWidget* QAVPreviewSubmodule::tabAccessoryView()
{
    (void)view();
    return m_TabHeaderBox;
}

void QAVPreviewSubmodule::setOID(DVDOID newOID)
{
    QAVEditorModule::setOID(newOID);
    m_reset = false;
    if (m_previewView) {
        video()->setProject(project());
        video()->setOID(newOID);
    }
    updateTransportButtons();
}

void QAVPreviewSubmodule::setDelegate(const void* delegate)
{
    m_delegate = delegate;
    if (delegate)
        m_reset = false;
    if (m_previewView)
        video()->setDelegate(viewDelegate());
}

VEZIPreviewViewDelegate* QAVPreviewSubmodule::viewDelegate() const
{
    // The editor that plays hears from the video view when it listens to it.
    if (!m_delegate)
        return nullptr;
    auto* editor = const_cast<QAVPreviewableModule*>(static_cast<const QAVPreviewableModule*>(m_delegate));
    return dynamic_cast<VEZIPreviewViewDelegate*>(editor);
}

void QAVPreviewSubmodule::setCurrentTime(uint64_t time, bool display)
{
    if (VEZIPreviewView* v = previewView())
        v->setCurrentTime(time, display);
    updateTransportButtons();
}

void QAVPreviewSubmodule::start()
{
    if (!isValidOID(oid())) {
        Glaze::beep();
        return;
    }
    orderFront();
    if (VEZIPreviewView* v = previewView()) {
        v->setProject(project());
        v->start();
    }
    updateTransportButtons();
}

void QAVPreviewSubmodule::pause()
{
    if (m_previewView)
        video()->pause();
    updateTransportButtons();
}

void QAVPreviewSubmodule::stop()
{
    if (m_previewView)
        video()->stop();
    updateTransportButtons();
}

void QAVPreviewSubmodule::toggleStartPause()
{
    if (isPlaying())
        pause();
    else
        start();
}

void QAVPreviewSubmodule::stepForward()
{
    if (VEZIPreviewView* v = previewView())
        v->stepForward();
    updateTransportButtons();
}

void QAVPreviewSubmodule::stepBackward()
{
    if (VEZIPreviewView* v = previewView())
        v->stepBackward();
    updateTransportButtons();
}

void QAVPreviewSubmodule::stopAndReset()
{
    stop();
    m_delegate = nullptr;
    if (m_previewView)
        video()->setDelegate(nullptr);
    setOID(0);
    m_reset = true;
    updateTransportButtons();
}

bool QAVPreviewSubmodule::isPlaying()
{
    return m_previewView && video()->isPlaying();
}

bool QAVPreviewSubmodule::validateAction(const QString& action)
{
    if (action == QStringLiteral("stopAndReset:"))
        return !m_reset;
    if (!m_previewView)
        return false;
    // The play/pause toggle is the view's "preview:".
    return video()->validateAction(action == QStringLiteral("toggleStartPause:") ? QStringLiteral("preview:") : action);
}

bool QAVPreviewSubmodule::validateLocalUserInterfaceItem(QAction* item)
{
    const QString action = NorvActionName(item);
    static const QStringList own{QStringLiteral("start:"), QStringLiteral("pause:"), QStringLiteral("toggleStartPause:"),
                                 QStringLiteral("stopAndReset:")};
    if (own.contains(action))
        return validateAction(action);
    return QAVEditorModule::validateLocalUserInterfaceItem(item);
}

QAbstractButton* QAVPreviewSubmodule::transportButton(int tag) const
{
    for (const QPointer<QAbstractButton>& b : m_transportButtons)
        if (b && b->property("tag").toInt() == tag)
            return b;
    return nullptr;
}

void QAVPreviewSubmodule::updateTransportButtons()
{
    if (!m_previewView)
        return;
    static const QHash<int, QString> actions{{1, QStringLiteral("start:")},
                                             {2, QStringLiteral("stop:")},
                                             {3, QStringLiteral("preview:")},
                                             {4, QStringLiteral("stepBackward:")},
                                             {8, QStringLiteral("stepForward:")}};
    for (const QPointer<QAbstractButton>& b : m_transportButtons)
        if (b)
            b->setEnabled(isValidOID(oid()) && video()->validateAction(actions.value(b->property("tag").toInt())));
}

void QAVPreviewSubmodule::moduleWillStartDragging()
{
    if (!isPlaying())
        return;
    m_resumePlayingAfterDrag = true;
    pause();
}

void QAVPreviewSubmodule::moduleDidEndDragging()
{
    if (!m_resumePlayingAfterDrag)
        return;
    m_resumePlayingAfterDrag = false;
    start();
}

VEZIPreviewViewer* QAVPreviewSubmodule::acquirePreviewModule()
{
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(supermodule());
    return viewer;
}
