// The base of every inspector pane (the header strip and each tab). A pane shows one object of one
// project: while it has an object it observes that object's property changes (message 4), and a
// new object schedules its refresh at the end of the turn (order 200), which runs only when the
// object is still among the selected objects of the hosting window's document. Panes edit the model
// only through the adapters and refresh from the messages that come back.
//
// A pane builds its view in makeView(); viewDidLoad records the size it asks for (always 400
// points high) and fills a pane that already has an object.
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "Runtime/NotificationCenter.h"

#include <QRectF>
#include <QString>
#include <memory>

class QComboBox;
class QGroupBox;
class VEZIInspectorBaseViewModule;
class VEZIProject;

inline const QString VEZICreateSubCategoryWindowNotification = QStringLiteral("CreateSubCategoryWindow");
inline const QString VEZI_CONDITIONAL_HIDE_BOX_TAG = QStringLiteral("VEZI_CONDITIONAL_HIDE_BOX_TAG");

class VEZIInspectorSubCategoryViewModule : public NorvModule {
public:
    static constexpr int32_t kNoSubCategory = 67;
    static constexpr int kRefreshOrder = 200;
    static constexpr qreal kPaneHeight = 400;

    VEZIInspectorSubCategoryViewModule();
    ~VEZIInspectorSubCategoryViewModule() override;

    void setProject(VEZIProject* project);
    VEZIProject* project() const { return m_project; }
    virtual void setOID(DVDOID oid);
    DVDOID oid() const { return m_oid; }
    // Attaches to (or, given 0 and nothing, detaches from) an object, a project and a hosting view.
    void setOID(DVDOID oid, VEZIProject* project, VEZIInspectorBaseViewModule* parent);
    // Stores what a field of the pane still holds unfinished on the pane's object (the field that has
    // the keyboard gives it up); both setOID call it before the object changes.
    void finishTypingForCurrentObject();
    void setBaseViewModule(VEZIInspectorBaseViewModule* view) { m_baseViewModule = view; }
    VEZIInspectorBaseViewModule* getBaseViewModule() const { return m_baseViewModule; }

    // A property of the shown object changed (message 4).
    virtual void handleOIDChanged(const Platform::Notification& note);
    void refreshAllControlsIfCurrentSelection();
    virtual void refreshAllControls() {}
    virtual QString getLabel() const { return QString(); }
    virtual int32_t getSubCategoryID() const { return kNoSubCategory; }
    // Asks for the pane in a window of its own.
    void tearSubCategory();

    QRectF getRectFromNib() const { return m_RectFromNib; }
    // Hides or shows every group box of the pane titled title, nested ones too.
    void _subviewsBoxesWithTitle(const QString& title, bool hidden);
    static void _boxesInView(QWidget* view, const QString& title, bool hidden);
    // A box without frame or visible title that holds controls an HD DVD disc hides: its title is
    // VEZI_CONDITIONAL_HIDE_BOX_TAG.
    static QGroupBox* conditionalHideBox(QWidget* parent);
    // A pane taller than the inspector shows scrolled: content inside a frameless vertical scroller
    // that takes content's object name.
    static QWidget* scrollingView(QWidget* content);

    bool isObserving() const { return m_observing; }

    // Fills a resolution pop-up for the pane's menu, track or slideshow: on an SD disc the object's
    // own resolution only; on an HD disc the SD entry and the four HD resolutions of the disc's
    // system. Each item carries its resolution name as data. (VEZIInfoPaneSubCategoryViewModuleResolutionCat.cpp)
    void rebuildResolutionPopup(QComboBox* popup);
    // Shows a display-mode pop-up for the pane's menu, track or slideshow: filled once with the
    // disc's display modes ("4:3", "16:9 Pan Scan", "16:9 Letterbox", ...), each item carrying the
    // aspect-ratio code that mode stands for (the code the model's aspect-ratio calls take), the 4:3
    // item enabled only when can4x3, and the item of the object's code aspect selected.
    // (VEZIInfoPaneSubCategoryViewModuleResolutionCat.cpp)
    void showDisplayModes(QComboBox* popup, bool can4x3, int32_t aspect) const;
    // The resolution of the picture the pane's object belongs to (its visual object's, else the
    // disc's default); none without an object. (VEZIInfoPaneSubCategoryViewModuleResolutionCat.cpp)
    std::shared_ptr<class DVDResolutionSpec> visualResolutionSpec() const;
    // One frame of that resolution in DVD time; 0 without an object.
    uint64_t timePerFrame() const;
    // The nearest object of the class that holds the pane's object; 0 when there is none (or no
    // object). (VEZIInfoPaneSubCategoryViewModuleResolutionCat.cpp)
    DVDOID ancestorOfClass(int32_t classID) const;

protected:
    // The pane's view; none in the base.
    virtual QWidget* makeView() { return nullptr; }
    bool loadView() override;
    // Records the size; subclasses bind their controls after calling it and refresh when oid() is set.
    void viewDidLoad() override;

private:
    void startObserving();
    void stopObserving();

    DVDOID m_oid = 0;
    VEZIProject* m_project = nullptr;
    VEZIInspectorBaseViewModule* m_baseViewModule = nullptr;
    QRectF m_RectFromNib;
    bool m_observing = false;
    DVDOID m_observedOID = 0;
    Platform::ObserverGroup m_observers{this};
};
