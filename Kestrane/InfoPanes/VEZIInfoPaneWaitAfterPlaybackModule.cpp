#include "InfoPanes/VEZIInfoPaneWaitAfterPlaybackModule.h"
#include "InfoPanes/VEZIInfoPaneSubtitleViewModules.h"
#include "Utilities/VEZITableTexts.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/DVDMessage.h"

#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/Tools/DVDBitset.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "InfoPanes/QAVXUOPList.h"
#include "Runtime/Bundle.h"
#include "SlideShow/SlideShowTableViewCells.h"
#include "Utilities/VEZIOutlineViewForPanels.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int32_t kWaitAfterPlaybackProperty = 463;
constexpr int32_t kInfiniteWaitAfterPlaybackProperty = 464;
constexpr int32_t kWaitAfterPlaybackTimeProperty = 465;
constexpr int32_t kMarkerAtOrBefore = 2;
constexpr DVDOID kNoParent = ~DVDOID(0);

template <class Change>
void undoStep(VEZIProject* project, const QString& name, Change change)
{
    const DVDUndoFrameScope frame(project->getUndoManager(), name);
    change();
}

} // namespace

VEZIInspectorWaitAfterPlaybackModule::~VEZIInspectorWaitAfterPlaybackModule() = default;

uint8_t VEZIInspectorWaitAfterPlaybackModule::stillTimeForEntry(int seconds)
{
    if (seconds == 0)
        return 1;
    if (seconds >= 1 && seconds <= 254)
        return uint8_t(seconds);
    return 254;
}

QWidget* VEZIInspectorWaitAfterPlaybackModule::makeWaitControls(QWidget* parent)
{
    auto* box = new QGroupBox(infoPaneText("WaitAfterPlaybackLabel"), parent);
    box->setObjectName(QStringLiteral("WaitAfterPlayback"));
    auto* layout = new QVBoxLayout(box);
    m_WaitMatrix = new QButtonGroup(box);
    m_WaitMatrix->setObjectName(QStringLiteral("WaitMatrix"));
    const std::pair<const char*, int> cells[] = {{"NoWait", kNoWait}, {"WaitSeconds", kWaitSeconds}, {"WaitInfinite", kWaitInfinite}};
    for (const auto& [key, tag] : cells) {
        auto* button = new QRadioButton(infoPaneText(key), box);
        button->setObjectName(QStringLiteral("Wait%1").arg(tag));
        m_WaitMatrix->addButton(button, tag);
        if (tag != kWaitSeconds) {
            layout->addWidget(button);
            continue;
        }
        // The seconds sit on the row of their choice.
        auto* row = new QHBoxLayout;
        row->addWidget(button);
        m_WaitSecondsText = new QLineEdit(box);
        m_WaitSecondsText->setObjectName(QStringLiteral("WaitSeconds"));
        m_WaitSecondsText->setMaximumWidth(48);
        row->addWidget(m_WaitSecondsText);
        m_WaitSecondsTextStepper = new QSpinBox(box);
        m_WaitSecondsTextStepper->setObjectName(QStringLiteral("WaitSecondsStepper"));
        m_WaitSecondsTextStepper->setRange(1, 254);
        VEZIMakeStepperOfSpinBox(m_WaitSecondsTextStepper);
        row->addWidget(m_WaitSecondsTextStepper);
        row->addWidget(new QLabel(infoPaneText("SecondsLabel"), box));
        row->addStretch(1);
        layout->addLayout(row);
    }
    QObject::connect(m_WaitMatrix, &QButtonGroup::idClicked, box, [this](int tag) { setWaitAfterPlayback(tag); });
    QObject::connect(m_WaitSecondsText, &QLineEdit::editingFinished, box, [this] {
        if (!m_refreshing)
            setWaitSeconds(m_WaitSecondsText->text().trimmed().toInt());
    });
    QObject::connect(m_WaitSecondsTextStepper, &QSpinBox::valueChanged, box, [this](int value) {
        if (!m_refreshing)
            setWaitSeconds(value);
    });
    return box;
}

void VEZIInspectorWaitAfterPlaybackModule::viewDidLoad()
{
    VEZIInspectorSubCategoryViewModule::viewDidLoad();
    if (m_WaitObjectID && project())
        refreshWaitAfterPlayback();
}

void VEZIInspectorWaitAfterPlaybackModule::stopObservingWaitObject()
{
    m_observers.clear();
}

void VEZIInspectorWaitAfterPlaybackModule::setOID(DVDOID newOID)
{
    if (newOID == oid())
        return;
    stopObservingWaitObject();
    m_WaitObjectID = newOID;
    if (newOID && project()) {
        MethodsFromInterfaceLayer layer(*project());
        const DVDOID slideshow = layer.getParentIDOfType(newOID, eDVDSlideShow_CLASSID);
        if (slideshow != kNoParent && isValidOID(slideshow) && layer.getClassID(newOID) == eDVDVideoClip_CLASSID) {
            // A slide waits on the slideshow marker where it starts (or the last one before).
            DVDTrackInterface tracks(*project());
            const uint64_t start = DVDClipInterface(*project()).getClipStartTime(newOID);
            const int32_t index = tracks.getTrackMarkerIndexAtTime(slideshow, start, kMarkerAtOrBefore);
            m_WaitObjectID = index >= 0 ? tracks.getTrackMarkerID(slideshow, uint32_t(index)) : 0;
            if (isValidOID(m_WaitObjectID))
                layer.addDVDObserver(
                    m_observers, [this](const Platform::Notification& note) { handleOIDChanged(note); },
                    eMESSAGE_PROPERTY_CHANGED, m_WaitObjectID);
            else
                m_WaitObjectID = 0;
        }
        refreshWaitAfterPlayback();
    }
    VEZIInspectorSubCategoryViewModule::setOID(newOID);
}

void VEZIInspectorWaitAfterPlaybackModule::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    VEZIInspectorSubCategoryViewModule::handleOIDChanged(note);
    switch (DVDMessageHelper::getPropertyNameNrInNotification(note)) {
    case kWaitAfterPlaybackProperty:
    case kInfiniteWaitAfterPlaybackProperty:
    case kWaitAfterPlaybackTimeProperty: refreshWaitAfterPlayback(); break;
    default: break;
    }
}

void VEZIInspectorWaitAfterPlaybackModule::setWaitAfterPlayback(int tag)
{
    if (!m_WaitObjectID || !project())
        return;
    const bool wait = tag == kWaitSeconds || tag == kWaitInfinite;
    const bool infinite = tag == kWaitInfinite;
    DVDMarkerInterface markers(*project());
    if (markers.isMarkerWaitAfterPlayback(m_WaitObjectID) == wait &&
        markers.isMarkerWaitAfterPlaybackInfinite(m_WaitObjectID) == infinite)
        return;
    undoStep(project(), infoPaneText("WaitAfterPlaybackUndo"), [&] {
        markers.setMarkerWaitAfterPlayback(m_WaitObjectID, wait);
        markers.setMarkerWaitAfterPlaybackInfinite(m_WaitObjectID, infinite);
    });
}

void VEZIInspectorWaitAfterPlaybackModule::setWaitSeconds(int seconds)
{
    if (!m_WaitObjectID || !project())
        return;
    const uint8_t stillTime = stillTimeForEntry(seconds);
    DVDMarkerInterface markers(*project());
    if (markers.getMarkerStillTime(m_WaitObjectID) != stillTime)
        undoStep(project(), infoPaneText("WaitAfterPlaybackUndo"), [&] { markers.setMarkerStillTime(m_WaitObjectID, stillTime); });
    refreshWaitSeconds();
}

void VEZIInspectorWaitAfterPlaybackModule::refreshWaitAfterPlayback()
{
    if (!m_WaitObjectID || !project() || !m_WaitMatrix)
        return;
    DVDMarkerInterface markers(*project());
    const bool wait = markers.isMarkerWaitAfterPlayback(m_WaitObjectID);
    const bool infinite = markers.isMarkerWaitAfterPlaybackInfinite(m_WaitObjectID);
    for (QAbstractButton* button : m_WaitMatrix->buttons())
        button->setEnabled(true);
    if (wait && !infinite) {
        m_WaitMatrix->button(kWaitSeconds)->setChecked(true);
        m_WaitSecondsText->setEnabled(true);
        m_WaitSecondsTextStepper->setEnabled(true);
        refreshWaitSeconds();
        return;
    }
    m_WaitMatrix->button(wait ? kWaitInfinite : kNoWait)->setChecked(true);
    m_refreshing = true;
    m_WaitSecondsText->setEnabled(false);
    m_WaitSecondsText->setText(QString(""));
    m_WaitSecondsTextStepper->setEnabled(false);
    m_refreshing = false;
}

void VEZIInspectorWaitAfterPlaybackModule::refreshWaitSeconds()
{
    if (!m_WaitObjectID || !project() || !m_WaitMatrix)
        return;
    const uint8_t stillTime = DVDMarkerInterface(*project()).getMarkerStillTime(m_WaitObjectID);
    m_refreshing = true;
    m_WaitSecondsText->setText(QString::number(stillTime));
    m_WaitSecondsTextStepper->setValue(stillTime);
    m_refreshing = false;
}

// ---- The user-operations tab of tracks, stories and markers ----

namespace {
constexpr int32_t kUOPTrackClass = 3;
constexpr int32_t kUOPMarkerClass = 12;
constexpr int32_t kUOPStoryClass = 13;
constexpr int32_t kUserOperationsProperty = 160;
constexpr int32_t kStoryUserOperationsProperty = 339;
} // namespace

int32_t VEZIInspectorTrackViewModule2::_listTypeForSubCategoryID(int32_t subCategoryID)
{
    switch (subCategoryID) {
    case kMarkerSubCategory: return QAVXUOPList::kMarkerList;
    case kStorySubCategory: return QAVXUOPList::kStoryList;
    default: return QAVXUOPList::kTrackList;
    }
}

VEZIInspectorTrackViewModule2::VEZIInspectorTrackViewModule2(int32_t subCategoryID)
    : m_SubCategoryID(subCategoryID), m_list(std::make_unique<QAVXUOPList>(_listTypeForSubCategoryID(subCategoryID)))
{
}

VEZIInspectorTrackViewModule2::~VEZIInspectorTrackViewModule2() = default;

QString VEZIInspectorTrackViewModule2::getLabel() const
{
    return infoPaneText("User Operations");
}

void VEZIInspectorTrackViewModule2::addControlsAboveOutline(QWidget* view, QVBoxLayout* layout)
{
    layout->addWidget(makeWaitControls(view));
}

VEZIInspectorUOPOutline VEZIInspectorMakeUOPOutline(QWidget* view, QVBoxLayout* layout, const QAVXUOPList* list,
                                                    std::function<std::shared_ptr<DVDBitset>()> read,
                                                    std::function<void(const std::shared_ptr<DVDBitset>&)> write,
                                                    std::function<void()> selectAll, std::function<void()> deselectAll)
{
    VEZIInspectorUOPOutline made;
    auto* outline = new VEZIOutlineViewForPanels(view);
    made.outline = outline;
    outline->setObjectName(QStringLiteral("UserOperations"));
    auto* model = new QAVXUOPOutlineModel(list, std::move(read), std::move(write), outline);
    made.model = model;
    outline->setModel(model);
    // "Disabled" is a title-less check box that shows a mixed header.
    outline->setItemDelegateForColumn(1, new SlideShowTableViewButtonCell(outline));
    outline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outline->setSelectionBehavior(QAbstractItemView::SelectRows);
    outline->setSelectionMode(QAbstractItemView::SingleSelection);
    outline->header()->setStretchLastSection(false);
    outline->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    outline->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    outline->setUsurpKeyDown([model, outline](QKeyEvent* event) { return model->usurpKeyDown(outline, event); });
    outline->expandAll();
    // The outline keeps room for a group's rows; a short inspector scrolls the tab.
    outline->setMinimumHeight(220);
    layout->addWidget(outline, 1);
    auto* buttons = new QHBoxLayout;
    made.disableAll = new QPushButton(infoPaneText("Disable All"), view);
    made.disableAll->setObjectName(QStringLiteral("DisableAll"));
    made.enableAll = new QPushButton(infoPaneText("Enable All"), view);
    made.enableAll->setObjectName(QStringLiteral("EnableAll"));
    buttons->addStretch(1);
    buttons->addWidget(made.disableAll);
    buttons->addWidget(made.enableAll);
    layout->addLayout(buttons);
    QObject::connect(made.disableAll, &QPushButton::clicked, view, std::move(selectAll));
    QObject::connect(made.enableAll, &QPushButton::clicked, view, std::move(deselectAll));
    return made;
}

QWidget* VEZIInspectorTrackViewModule2::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("VEZIInspectorTrackViewModule2"));
    auto* layout = new QVBoxLayout(view);
    addControlsAboveOutline(view, layout);
    const VEZIInspectorUOPOutline outline = VEZIInspectorMakeUOPOutline(
        view, layout, m_list.get(), [this] { return getBitset(); },
        [this](const std::shared_ptr<DVDBitset>& uops) { setBitset(uops); }, [this] { selectAll(); }, [this] { deselectAll(); });
    m_UOPOutline = outline.outline;
    m_model = outline.model;
    m_DisableAllButton = outline.disableAll;
    m_EnableAllButton = outline.enableAll;
    view->resize(300, 420);
    return scrollingView(view);
}

void VEZIInspectorTrackViewModule2::setOID(DVDOID newOID)
{
    if (newOID && newOID != oid() && project()) {
        m_ClassID = uint32_t(MethodsFromInterfaceLayer(*project()).getClassID(newOID));
        m_IsStory = m_ClassID == kUOPStoryClass;
    }
    VEZIInspectorWaitAfterPlaybackModule::setOID(newOID);
}

std::shared_ptr<DVDBitset> VEZIInspectorTrackViewModule2::getBitset() const
{
    if (!oid() || !project())
        return nullptr;
    switch (m_ClassID) {
    case kUOPTrackClass: return DVDTrackInterface(*project()).getTrackUOPs(oid());
    case kUOPMarkerClass: return DVDMarkerInterface(*project()).getMarkerUOPs(oid());
    case kUOPStoryClass: return DVDStoryInterface(*project()).getStoryUOPs(oid());
    default: return nullptr;
    }
}

void VEZIInspectorTrackViewModule2::setBitset(const std::shared_ptr<DVDBitset>& uops)
{
    if (!oid() || !project() || !uops)
        return;
    if (m_ClassID != kUOPTrackClass && m_ClassID != kUOPMarkerClass && m_ClassID != kUOPStoryClass)
        return;
    undoStep(project(), infoPaneText("UserOperationsUndo"), [&] {
        switch (m_ClassID) {
        case kUOPTrackClass: DVDTrackInterface(*project()).setTrackUOPs(oid(), uops); break;
        case kUOPMarkerClass: DVDMarkerInterface(*project()).setMarkerUOPs(oid(), uops); break;
        default: DVDStoryInterface(*project()).setStoryUOPs(oid(), uops); break;
        }
    });
}

void VEZIInspectorTrackViewModule2::selectAll()
{
    if (oid() && project())
        setBitset(QAVXUOPList::everyOperation());
}

void VEZIInspectorTrackViewModule2::deselectAll()
{
    if (oid() && project())
        setBitset(std::make_shared<DVDBitset>());
}

bool VEZIInspectorTrackViewModule2::usurpKeyDown(QKeyEvent* event)
{
    return m_model && m_model->usurpKeyDown(m_UOPOutline, event);
}

void VEZIInspectorTrackViewModule2::refreshAllControls()
{
    refreshWaitAfterPlayback();
    if (m_model && oid() && project())
        m_model->refresh();
}

void VEZIInspectorTrackViewModule2::handleOIDChanged(const Platform::Notification& note)
{
    if (!oid())
        return;
    VEZIInspectorWaitAfterPlaybackModule::handleOIDChanged(note);
    const int32_t property = DVDMessageHelper::getPropertyNameNrInNotification(note);
    if (m_model && (property == kUserOperationsProperty || property == kStoryUserOperationsProperty))
        m_model->refresh();
}
