// The viewer: the workspace module that shows whatever an editor wants to play. It keeps one
// submodule per submodule class, at most one of them current, and shows the current one's view
// inside its own. Submodule classes are chosen by the previewed object's class id through a registry
// (QAVPreviewSubmodule for every id without an entry). The workspace holds one viewer per project
// document; editors drive it through VEZIPreviewViewer (their delegate pointer is the
// QAVPreviewableModule that asks). Main thread only.
#pragma once

#include "Modules/QAVModule.h"
#include "Modules/QAVPreviewableModule.h"
#include "Tabs/QAVTabModule.h"

#include <QHash>
#include <QPointer>
#include <functional>

class QAVPreviewSubmodule;
class VEZIProjectDocument;

class VEZIProjectPreviewModule : public QAVModule, public VEZIPreviewViewer, public QAVModuleDragging {
public:
    using SubmoduleFactory = std::function<QAVModule*()>;

    VEZIProjectPreviewModule();
    ~VEZIProjectPreviewModule() override;

    QString className() const { return VEZIProjectPreviewModuleClassName; }
    QString moduleClassName() const override { return className(); }
    bool loadView() override;
    void viewDidLoad() override;
    // The current submodule's: the submodule's own container enforces it (the viewer's view holds
    // the submodule's view and nothing else, so it is not wrapped itself).
    QSize viewMinSize() const override;
    QWidget* tabAccessoryView() override;
    bool wantsFirstResponder() const override;
    QList<NorvModule*> targetModules() const override;
    // The viewer's tab is dragged: its current submodule hears it.
    void moduleWillStartDragging() override;
    void moduleDidEndDragging() override;

    // A submodule class for the objects of a class id (the subtitle editor registers for 18).
    static void registerSubmoduleClass(int32_t classID, const QString& className, SubmoduleFactory factory);
    static void unregisterSubmoduleClass(int32_t classID);

    // The current submodule of the document's viewer, without making a viewer; none without one.
    static QAVModule* currentModuleForDocument(VEZIProjectDocument* document);

    // The submodule for the object and delegate (not yet current): the current one unchanged when it
    // already shows them; else the one of the object's class, given the object and the delegate and
    // moved to the delegate's time.
    QAVModule* previewModuleForOID(DVDOID oid, const void* delegate);
    void setCurrentModule(QAVModule* module);
    QAVModule* currentModule() const { return m_currentModule; }
    NorvModule* visibleSubmodule() const override { return m_currentModule; }
    // Makes a preview submodule exist and current.
    void configureSubmodules();
    // When the workspace is configured: the viewer keeps its submodules itself, whatever the
    // dictionaries say (a preview submodule, current).
    void configureSubmodules(const QVariantList&) override { configureSubmodules(); }
    bool isCurrentDelegate(const void* object) const { return object && object == m_delegate; }
    QAVPreviewSubmodule* previewSubmodule() const;
    QList<QAVModule*> submodulesByClass() const { return m_submoduleDictionary.values(); }

    // ---- VEZIPreviewViewer ----
    void previewObject(DVDOID oid, const void* delegate) override;
    const void* currentDelegate() const override { return m_delegate; }
    bool isPlaying() const override;
    void play() override;
    void pause() override;
    void stop() override;
    void stepForward() override;
    void stepBackward() override;
    unsigned transportControlMask(DVDOID oid, qint64 time) const override;
    DVDOID shownObject() const override;
    void setStopAction(int action) override;
    void setStartTimeAfterStepping(int mode) override;
    void setCurrentTime(qint64 dvdTime) override;
    void streamChanged(DVDOID stream) override;

    void moduleDidAddSubmodule(NorvModule* module, NorvModule* submodule) override;
    void moduleWillRemoveSubmodule(NorvModule* module, NorvModule* submodule) override;
    void projectDocumentDidChange(VEZIProjectDocument* previous, VEZIProjectDocument* document) override;

private:
    void setEditorView(QWidget* view);

    QPointer<QWidget> m_tabAccessoryView;
    QHash<QString, QAVModule*> m_submoduleDictionary; // class name -> its one submodule (owned)
    QAVModule* m_currentModule = nullptr;
    const void* m_delegate = nullptr;
    QPointer<QWidget> m_editorView;
};
