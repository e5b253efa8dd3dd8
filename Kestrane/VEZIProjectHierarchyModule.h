// The project outline: the disc and its five folders (menus, tracks, slideshows, scripts,
// languages), each track with its stories. Objects are reordered within their folder by dragging;
// files and project items dropped on it become tracks, menus or slideshows. The folders'
// expansion is saved with the workspace.
#pragma once

#include "OutlineView/QAVProjectOutlineEditor.h"

class VEZIProjectHierarchyModule : public QAVProjectOutlineEditor {
public:
    VEZIProjectHierarchyModule();
    QString moduleClassName() const override { return QStringLiteral("VEZIProjectHierarchyModule"); }
    bool loadView() override;

    void buildTree(QAVOutlineNode& root) override;
    bool rowsFollowChildLists() const override { return true; }
    std::unique_ptr<QAVOutlineNode> rowForAddedChild(DVDOID folder, DVDOID child) const override;
    int validateDrop(const QMimeData& data, QAVOutlineNode* node, int childIndex) override;
    bool acceptDrop(const QMimeData& data, QAVOutlineNode* node, int childIndex) override;
    QMimeData* writeItems(const QList<QAVOutlineNode*>& nodes) const override;

    QVariantMap contentConfigurationDictionary() override;
    void takeContentConfigurationFromDictionary(const QVariantMap& dictionary) override;
    // The folder of that class id (28 to 32); 0 before a project is attached.
    DVDOID folderOID(int32_t classID) const;

    // "Expand All Tracks" of the rows' menu, opened on the track folder's row: the folder and every
    // track in it open, so that all the stories show.
    void expandTrackFolderAndTracks();
    bool validateLocalUserInterfaceItem(QAction* item) override;

protected:
    QList<int32_t> observedClassIDs() const override;
    void documentAttached() override;

private:
    // The child's row (a track's with its stories) added under folderRow; none for a class the
    // outline does not show.
    bool addChildRow(QAVOutlineNode& folderRow, DVDOID child) const;
};
