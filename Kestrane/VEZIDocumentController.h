// VEZIDocumentController: the application's one document controller. It keeps the one project
// document, routes files that are not projects into the open project, reopens the documents of
// the last close-all ("PreviousDocuments"), keeps the panels in the author's project folder,
// keeps the Open Recent list (sorted by name under "NorvSortRecentDocuments") and times opening,
// creating and closing. Main thread only.
//
//   auto& controller = VEZIDocumentController::sharedDocumentController();
//   controller.openDocumentWithContentsOfFile("/P/Disc.qavproj", true);
//   controller.currentDocument()->saveDocument();
#pragma once

#include "Runtime/NotificationCenter.h"
#include "Utilities/QAVAdditions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QMenu;
class VEZIProject;
class VEZIProjectDocument;

class VEZIDocumentController : public NSObjectQAVAdditions {
public:
    // The recent documents list kept in the user defaults, newest first.
    static inline const QString kRecentDocumentsKey = QStringLiteral("NSRecentDocuments");
    static constexpr int kMaxRecentDocuments = 10;

    static VEZIDocumentController& sharedDocumentController();
    QString className() const override { return QStringLiteral("VEZIDocumentController"); }

    // ---- Documents ----
    QList<VEZIProjectDocument*> documents() const;
    // The open project document (there is at most one); none.
    VEZIProjectDocument* currentDocument() const;
    QList<VEZIProjectDocument*> projectDocuments() const { return documents(); }
    QList<VEZIProjectDocument*> editedProjectDocuments() const;
    VEZIProjectDocument* projectDocumentForProject(const VEZIProject* project) const;

    // ---- Opening and creating ----
    // Runs the open panel and opens the chosen file.
    void openDocument();
    void newDocument();
    // The new document, or the open one when the author refused to close it; none on failure.
    VEZIProjectDocument* openUntitledDocumentOfType(const QString& type, bool display);
    VEZIProjectDocument* makeUntitledDocumentOfType(const QString& type);
    // The document the file became; none when it went into the open project, failed (reported
    // with an alert) or was cancelled.
    VEZIProjectDocument* openDocumentWithContentsOfFile(const QString& path, bool display);
    VEZIProjectDocument* makeDocumentWithContentsOfFile(const QString& path, const QString& type);
    static bool _isNonProjectDocumentType(const QString& type);
    // An AC-3 file becomes an asset of the project; false (error recorded) when it could not.
    bool _hackImportIfAC3File(const QString& path, const QString& type, VEZIProject* project);
    // The documents of "PreviousDocuments" that opened; none when the default is not set.
    std::optional<QList<VEZIProjectDocument*>> openPreviousDocumentsAndDisplay(bool display);

    // ---- Closing and reverting ----
    // True when no document is open afterwards.
    bool closeAllQAVDocuments();
    void recordOpenDocuments();
    VEZIProjectDocument* revertDocumentToSaved(VEZIProjectDocument* document);
    bool isCreatingNewDocument() const { return m_isCreatingNewDocument; }
    bool isReverting() const { return m_isReverting; }
    // Saves every edited document; false when one was not saved.
    bool saveAllDocuments();

    // ---- Open Recent ----
    QStringList recentDocumentPaths() const;
    void noteNewRecentDocument(const QString& path);
    void clearRecentDocuments();
    // Whether the file opened: a failure is reported (true is never answered for it); a
    // cancelled open is no failure.
    bool _openRecentDocument(const QString& path);
    bool _openFile(const QString& path);
    void doUserCancel() { m_isOpenCancelled = true; }
    // The recent documents (sorted by display name when "NorvSortRecentDocuments"), a separator
    // and "Clear Menu". Each item's data is its path.
    void _updateOpenRecentMenu(QMenu* menu);
    // The display names in menu order, each with its path.
    std::vector<std::pair<QString, QString>> openRecentMenuEntries() const;

    // Forgets every document without closing it (tests; quitting).
    void _discardAllDocuments();
    // The document is closed: the controller lets go of it.
    void removeDocument(VEZIProjectDocument* document);

private:
    VEZIDocumentController();
    ~VEZIDocumentController() override; // where the document class is complete
    void addDocument(std::unique_ptr<VEZIProjectDocument> document);
    void reportOpenFailure(const QString& path, const QString& reason);

    std::vector<std::unique_ptr<VEZIProjectDocument>> m_documents;
    bool m_isCreatingNewDocument = false;
    bool m_isReverting = false;
    bool m_isOpeningRecentDocument = false;
    bool m_isOpenCancelled = false;
    bool m_lastOpenWentIntoProject = false; // the last open added its file to the open project
    mutable int m_sortRecentDocuments = -1; // read once per process
};
