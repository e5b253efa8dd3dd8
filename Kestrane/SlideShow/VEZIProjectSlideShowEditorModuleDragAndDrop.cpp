// The slideshow editor's drag and drop and editing: rows dragged within the table are reordered;
// pictures from the bin, the file manager or a folder become slides where they are dropped (at most
// 99 slides); one audio item or file dropped on a slide becomes its own audio (a clip per slide
// only); selected slides or their own audio are deleted; the slideshow is converted to a track.
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "DataObjects/adapter/DVDSlideshowInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Commands/VEZIDocumentCommands.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "Runtime/Bundle.h"
#include "SlideShow/DVDSlide.h"
#include "Utilities/VEZIDragNDropManager.h"
#include "Utilities/VEZIProgress.h"
#include "Utilities/VEZIProjectItem.h"
#include "Utilities/VEZISlideShowDropTargetManager.h"
#include "Utilities/VEZIVideoAudioPair.h"
#include "VEZIProjectDocument.h"

#include <QApplication>
#include <QCollator>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>

namespace {

constexpr int32_t kSlideShowDropClipPerSlide = 3;
// The inspector's general pane of a track.
constexpr int32_t kSlideShowDropTrackPane = 6;

QString slideShowDropText(const char* table, const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(), QString::fromLatin1(table));
}

QList<int> slideShowDropRowsOf(const QMimeData& drag)
{
    QList<int> rows;
    QByteArray bytes = drag.data(VEZIProjectSlideShowEditorModule::kSlideShowItemsDragType);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    in >> rows;
    return in.status() == QDataStream::Ok ? rows : QList<int>();
}

bool slideShowDropIsSingleFolder(const QStringList& files)
{
    return files.size() == 1 && QFileInfo(files.first()).isDir();
}

// The folder's pictures in listing order, hidden entries skipped.
QStringList slideShowDropPicturesInFolder(const QString& folder, VEZIProject& project)
{
    QStringList pictures;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = dir.filePath(name);
        if (VEZIDroppedFile::isPicture(path, project))
            pictures << path;
    }
    return pictures;
}

} // namespace

// ---- What a dragged thing is ----

bool VEZIProjectSlideShowEditorModule::projectItemIsPicture(const VEZIProjectItem& item) const
{
    return item.dataTypeBitMask() & VEZIProjectItem::dataTypeBitMaskFromPropertyClassID(eDVDPictureAsset_CLASSID);
}

bool VEZIProjectSlideShowEditorModule::projectItemIsAudio(const VEZIProjectItem& item) const
{
    return item.dataTypeBitMask() & VEZIProjectItem::dataTypeBitMaskFromPropertyClassID(eDVDAudioAsset_CLASSID);
}

bool VEZIProjectSlideShowEditorModule::fileAtPathIsPicture(const QString& path) const
{
    return m_Project && VEZIDroppedFile::isPicture(path, *m_Project);
}

bool VEZIProjectSlideShowEditorModule::fileAtPathIsAudio(const QString& path) const
{
    return m_Project && VEZIDroppedFile::isAudio(path, *m_Project);
}

// ---- Dragging rows ----

QMimeData* VEZIProjectSlideShowEditorModule::tableViewWriteRows(const QList<int>& rows)
{
    if (!m_TableView || m_TableView->isAudioSelected() || rows.isEmpty())
        return nullptr;
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    m_SelectedRow = sorted.first();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << sorted;
    auto* data = new QMimeData;
    data->setData(kSlideShowItemsDragType, bytes);
    return data;
}

SlideShowDropTarget VEZIProjectSlideShowEditorModule::tableViewValidateDrop(const QMimeData& drag,
                                                                            Qt::DropActions sourceActions,
                                                                            bool fromTable, int proposedRow)
{
    if (QApplication::activeModalWidget() || !m_Project || !m_TableView)
        return {};
    m_DraggedAudioPath.clear();
    m_DraggedAudioOID = ~DVDOID(0);
    const int rows = numberOfRows();
    if (fromTable) {
        if (m_TableView->isAudioSelected() || !drag.hasFormat(kSlideShowItemsDragType))
            return {};
        // Below the last row is the end of the table.
        m_ProposedRow = proposedRow < 0 ? rows : proposedRow;
        return {Qt::MoveAction, m_ProposedRow, false};
    }
    const bool linkOrCopy = sourceActions & (Qt::LinkAction | Qt::CopyAction);
    bool audio = false;
    if (VEZIProjectItem::mimeDataHasProjectItems(drag)) {
        const QList<VEZIProjectItem> items =
            VEZIProjectItem::readFromMimeData(drag, *m_Project).value_or(QList<VEZIProjectItem>());
        if (items.isEmpty() || !linkOrCopy)
            return {};
        if (items.size() == 1 && projectItemIsAudio(items.first())) {
            m_DraggedAudioOID = items.first().itemOID();
            m_DraggedAudioPath = MethodsFromInterfaceLayer(*m_Project).getAssetFileName(m_DraggedAudioOID);
            if (m_DraggedAudioPath.isEmpty())
                return {};
            audio = true;
        } else if (!std::all_of(items.begin(), items.end(),
                                [this](const VEZIProjectItem& item) { return projectItemIsPicture(item); })) {
            return {};
        }
        m_DragFiles.clear();
        m_NumberOfFilesInCurrentDragOperation = int(items.size());
    } else {
        const QStringList files = VEZIDragNDropManager::pathsFromDrag(drag);
        if (files.isEmpty())
            return {};
        m_DragFiles = files;
        m_NumberOfFilesInCurrentDragOperation = int(files.size());
        if (files.size() == 1 && fileAtPathIsAudio(files.first())) {
            m_DraggedAudioPath = files.first();
            audio = true;
        } else if (!slideShowDropIsSingleFolder(files) &&
                   !std::all_of(files.begin(), files.end(), [this](const QString& f) { return fileAtPathIsPicture(f); })) {
            return {};
        }
        if (!linkOrCopy)
            return {};
    }
    return handleExternalDropRow(proposedRow, rows, audio);
}

SlideShowDropTarget VEZIProjectSlideShowEditorModule::handleExternalDropRow(int row, int rowCount, bool isAudioDragged) const
{
    if (isAudioDragged) {
        // A slide's own audio: on an existing row, while the slides carry their own audio.
        if (row < 0 || row >= rowCount || !m_Project || !isValidOID(m_TrackOID) ||
            DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID) != kSlideShowDropClipPerSlide)
            return {};
        return {Qt::CopyAction, row, true};
    }
    return {Qt::CopyAction, row < 0 ? rowCount : row, false};
}

// ---- Dropping ----

bool VEZIProjectSlideShowEditorModule::tableViewAcceptDrop(const QMimeData& drag, bool fromTable, int row)
{
    if (!m_Project)
        return false;
    DVDUndoManager* undo = m_Project->getUndoManager();
    uint32_t slideshowFrame = 0;
    bool created = false;
    if (!isValidOID(m_TrackOID) && !fromTable) {
        // Dropped on the empty editor: a new slideshow for the slides, undone with them in one step.
        slideshowFrame = undo ? undo->openUndoFrame(slideShowDropText("AppGeneral", "AddSlideshow Label")) : 0;
        created = true;
        DVDTrackInterface tracks(*m_Project);
        const DVDOID slideshow = DVDDiskInterface(*m_Project).createSlideShow();
        if (isValidOID(slideshow)) {
            tracks.createEmptyStreamsForTrack(slideshow);
            DVDDiskInterface(*m_Project).addCreatedSlideShow(slideshow, ~0u);
            setOID(slideshow);
        }
        if (!isValidOID(m_TrackOID)) {
            if (undo)
                undo->closeUndoFrame(slideshowFrame);
            if (DVDErrorPtr error = DVDErrorContext::currentErrorContext().currentError()) {
                DVDDialogManagerInterface::showError(error->message(), slideShowDropText("ErrorMessages", "ErrorAddSlideshow"));
                DVDErrorContext::currentErrorContext().clear();
            }
            return false;
        }
    }
    DVDNotificationInterface(*m_Project).sendComplexChangeNotification();
    bool accepted = false;
    if (fromTable)
        accepted = reorderSlidesFromDrop(drag, row);
    else if (m_NumberOfFilesInCurrentDragOperation == 1 && !m_DraggedAudioPath.isEmpty())
        accepted = addAudioToSlideFromDrop(row);
    else if (m_NumberOfFilesInCurrentDragOperation > 0)
        accepted = addSlidesFromDrop(drag, row);
    if (created && undo)
        undo->closeUndoFrame(slideshowFrame);
    return accepted;
}

bool VEZIProjectSlideShowEditorModule::reorderSlidesFromDrop(const QMimeData& drag, int dropRow)
{
    const QList<int> rows = slideShowDropRowsOf(drag);
    const int n = int(rows.size());
    if (n == 0 || rows.first() < 0 || rows.last() >= numberOfRows() || rows.first() == m_ProposedRow ||
        m_ProposedRow == rows.first() + 1 || m_TableView->isAudioSelected())
        return false;
    if (dropRow < 0)
        dropRow = numberOfRows();
    // The moved slides, to select them where they end up.
    QList<DVDOID> moved;
    for (int row : rows)
        moved << m_ContentObjects[size_t(row)]->getClipID();
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowDropText("SlideShowUndo", "SlideReordering")) : 0;
    DVDTrackInterface tracks(*m_Project);
    const int target = dropRow < m_SelectedRow ? dropRow : dropRow - 1;
    m_TableView->clearSelection();
    // The wrappers follow each move at once (the model's child-moved notifications), so every step
    // reads the rows as they are after the previous one.
    const auto clipAt = [this](int row) { return m_ContentObjects[size_t(row)]->getClipID(); };
    const auto endAt = [this](int row) { return m_ContentObjects[size_t(row)]->getTime() + m_ContentObjects[size_t(row)]->getDuration(); };
    int i = 0;
    // Rows above the target: each goes after the slide now at the target.
    for (; i < n && target >= rows[i]; ++i)
        tracks.moveSlideshowClip(m_TrackOID, clipAt(rows[i] - i), endAt(target));
    // Rows below it: each goes before the slide at the insertion point, which then moves on.
    int p = target > rows.first() ? target + 1 : target;
    for (; i < n; ++i, ++p) {
        if (rows[i] == m_ProposedRow)
            break;
        tracks.moveSlideshowClip(m_TrackOID, clipAt(rows[i]), m_ContentObjects[size_t(p)]->getTime());
    }
    if (undo)
        undo->closeUndoFrame(frame);
    refreshTableView();
    bool first = true;
    for (DVDOID clip : moved)
        if (const int row = rowOfClip(clip); row >= 0) {
            m_TableView->selectRow(row, !first);
            first = false;
        }
    return true;
}

bool VEZIProjectSlideShowEditorModule::addAudioToSlideFromDrop(int row)
{
    if (DVDSlideshowInterface(*m_Project).getSlideShowAudioMode(m_TrackOID) != kSlideShowDropClipPerSlide ||
        row < 0 || row >= numberOfRows())
        return false;
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowDropText("SlideShowUndo", "AddAudioToSlide")) : 0;
    DVDAssetFolderInterface folders(*m_Project);
    const auto isAudio = [&](DVDOID id) { return isValidOID(id) && folders.getClassID(id) == eDVDAudioAsset_CLASSID; };
    DVDOID asset = isValidOID(m_DraggedAudioOID) ? m_DraggedAudioOID : 0;
    if (!asset) {
        DVDOID first = 0, second = 0;
        folders.newAssetInMainFolder(m_DraggedAudioPath, &first, &second, 2);
        asset = isAudio(second) ? second : isAudio(first) ? first : 0;
    }
    if (!asset) {
        if (undo)
            undo->closeUndoFrame(frame);
        return false;
    }
    DVDErrorContext& errors = DVDErrorContext::currentErrorContext();
    const DVDErrorPtr marker = errors.currentError();
    const DVDSlide& slide = *m_ContentObjects[size_t(row)];
    DVDTrackInterface tracks(*m_Project);
    const DVDOID stream = tracks.getTrackAudioStreamID(m_TrackOID, 0);
    DVDStreamInterface streams(*m_Project);
    const DVDOID existing = streams.getClipAtTime(stream, slide.getTime());
    const bool legal = streams.checkIfAudioAssetIsLegalForStream(stream, asset, slide.getTime(), existing);
    if (legal) {
        tracks.removeAudioClipFromSlideshowClip(m_TrackOID, slide.getClipID());
        tracks.associateAudioClipWithSlideshowClip(m_TrackOID, slide.getClipID(), asset);
    } else {
        const QString title = slideShowDropText("Timeline", "DragOperationError");
        errors.coalesceErrorsSinceError(marker.get(), DVDError::errorWithFormat<DVDError>(title));
        if (const DVDErrorPtr error = errors.currentError())
            DVDDialogManagerInterface::showError(error->message(), title);
        errors.clear();
    }
    if (undo)
        undo->closeUndoFrame(frame);
    if (legal)
        updateSelectionDependentUIElements();
    refreshTableView();
    return legal;
}

bool VEZIProjectSlideShowEditorModule::addSlidesFromDrop(const QMimeData& drag, int row)
{
    const int rowsBefore = numberOfRows();
    m_DropTime = getDuration();
    if (row >= 0 && row < rowsBefore)
        m_DropTime = row == 0 ? 0 : m_ContentObjects[size_t(row)]->getTime();
    DVDUndoManager* undo = m_Project->getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowDropText("SlideShowUndo", "AddSlides")) : 0;
    const int result = dragChildOperation(drag);
    if (undo)
        undo->closeUndoFrame(frame);
    refreshTableView();
    m_TableView->clearSelection();
    if (result != 2)
        return false;
    // The new slides are selected: all of them in a table that was empty.
    const int first = rowsBefore == 0 || row < 0 || row >= rowsBefore ? rowsBefore : row;
    const int added = numberOfRows() - rowsBefore;
    for (int r = first; r < first + added && r < numberOfRows(); ++r)
        m_TableView->selectRow(r, r != first);
    if (added > 0)
        m_TableView->scrollTo(m_TableView->model()->index(first + added - 1, 0));
    return true;
}

int VEZIProjectSlideShowEditorModule::dragChildOperation(const QMimeData& drag)
{
    if (!m_Project || !isValidOID(m_TrackOID) || !isValidOID(m_StreamID))
        return 0;
    const int rowsBefore = numberOfRows();
    uint64_t time = m_DropTime;
    DVDTrackInterface tracks(*m_Project);
    DVDClipInterface clips(*m_Project);
    const bool pause = getSlideShowExtProp_Pause();
    const auto roomFor = [&](int n) -> int {
        if (rowsBefore + n <= kMaxSlidesByDrop)
            return n;
        if (!VEZISlideShowDropTargetManager::runTooManySlidesAlertPanel())
            return 0;
        return std::max(0, kMaxSlidesByDrop - rowsBefore);
    };
    // Each picture becomes a slide at the running time; the progress panel can stop the walk.
    QList<DVDOID> pictures;
    QStringList files;
    if (VEZIProjectItem::mimeDataHasProjectItems(drag)) {
        for (const VEZIProjectItem& item :
             VEZIProjectItem::readFromMimeData(drag, *m_Project).value_or(QList<VEZIProjectItem>()))
            if (projectItemIsPicture(item) && item.itemOID() != ~DVDOID(0))
                pictures << item.itemOID();
        pictures = pictures.mid(0, roomFor(int(pictures.size())));
    } else {
        files = m_DragFiles.isEmpty() ? VEZIDragNDropManager::pathsFromDrag(drag) : m_DragFiles;
        if (slideShowDropIsSingleFolder(files)) {
            files = slideShowDropPicturesInFolder(files.first(), *m_Project);
            m_NumberOfFilesInCurrentDragOperation = int(files.size());
        }
        // Files come from outside the program (the bin drags items): in the order of their names.
        QCollator collator;
        collator.setNumericMode(true);
        std::sort(files.begin(), files.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        files = files.mid(0, roomFor(int(files.size())));
    }
    const int total = int(pictures.isEmpty() ? files.size() : pictures.size());
    if (total == 0)
        return 0;
    VEZIProgress progress(m_TableView ? m_TableView->window() : nullptr);
    progress.setText1(slideShowDropText("AppGeneral", "AddingSlides"));
    progress.setText2(QString());
    progress.show();
    int added = 0;
    DVDAssetFolderInterface folders(*m_Project);
    for (int i = 0; i < total; ++i) {
        DVDOID asset = 0;
        if (!pictures.isEmpty()) {
            asset = pictures[i];
        } else {
            DVDOID first = 0, unused = 0;
            folders.newAssetInMainFolder(files[i], &first, &unused, 3);
            if (isValidOID(first) && folders.getClassID(first) == eDVDPictureAsset_CLASSID)
                asset = first;
        }
        if (!asset)
            continue;
        const DVDOID clip = tracks.newSlideshowClip(m_TrackOID, asset, time, pause, true);
        if (clip == ~DVDOID(0) || !isValidOID(clip))
            continue;
        time = clips.getClipEndTime(clip);
        ++added;
        progress.incrementProgress(i + 1, total);
        if (progress.didUserCancel())
            break;
    }
    progress.cancelDialog();
    if (added > 0)
        tracks.updateSlideshowAudioMode(m_TrackOID, 0);
    // No picture became a slide: the drop failed.
    return added > 0 ? 2 : 0;
}

// ---- Deleting ----

void VEZIProjectSlideShowEditorModule::tableViewDeleteRows(NorvExtendedTableView*, const QList<int>& selected)
{
    if (!m_Project || !isValidOID(m_TrackOID) || selected.isEmpty())
        return;
    QList<int> rows = selected;
    std::sort(rows.begin(), rows.end());
    DVDTrackInterface tracks(*m_Project);
    if (m_TableView->isAudioSelected()) {
        // The slides' own audio goes; each slide gets the default length again.
        DVDUndoManager* undo = m_Project->getUndoManager();
        const uint32_t frame = undo ? undo->openUndoFrame(slideShowDropText("SlideShowUndo", "DeleteSlideAudio")) : 0;
        DVDNotificationInterface(*m_Project).sendComplexChangeNotification();
        const uint64_t length = calculateSCRForSlideDuration(float(VEZIUserPreferences().getSlideLength()));
        for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
            if (*it < 0 || *it >= numberOfRows())
                continue;
            DVDSlide& slide = *m_ContentObjects[size_t(*it)];
            tracks.removeAudioClipFromSlideshowClip(m_TrackOID, slide.getClipID());
            if (length != 0 && length != slide.getDuration())
                slide.setDuration(length);
        }
        if (undo)
            undo->closeUndoFrame(frame);
        updateSelectionDependentUIElements();
        refreshTableView();
        return;
    }
    const int last = rows.last();
    const int n = int(rows.size());
    DVDNotificationInterface(*m_Project).sendComplexChangeNotification();
    QList<uint32_t> indexes;
    for (int row : rows)
        if (row >= 0)
            indexes << uint32_t(row);
    tracks.deleteSlideshowClips(m_TrackOID, indexes);
    refreshTableView();
    if (numberOfRows() == 0)
        return;
    const int next = std::clamp(last - n + 1, 0, numberOfRows() - 1);
    if (m_TableView->selectedRows() == QList<int>{next})
        _selectedSlideChangedInTableView();
    else
        m_TableView->selectRow(next);
}

bool VEZIProjectSlideShowEditorModule::deleteChildFromList(int index)
{
    return m_Project && index >= 0 && DVDTrackInterface(*m_Project).deleteSlideshowClip(m_TrackOID, uint32_t(index));
}

// ---- Converting ----

void VEZIProjectSlideShowEditorModule::convertToTrack()
{
    if (!m_Project || !isValidOID(m_TrackOID))
        return;
    const DVDOID slideshow = m_TrackOID;
    VEZIProject& project = *m_Project;
    DVDUndoManager* undo = project.getUndoManager();
    const uint32_t frame = undo ? undo->openUndoFrame(slideShowDropText("SlideShowUndo", "ConvertToTrack")) : 0;
    DVDNotificationInterface(project).sendComplexChangeNotification();
    DVDTrackInterface(project).transformSlideshowToTrack(slideshow);
    if (undo)
        undo->closeUndoFrame(frame);
    // The object is a track now: the track editor takes it.
    if (VEZIProjectDocument* document = projectDocument())
        VEZIDocumentCommands(*document, workspaceModule()).editOID(slideshow);
    VEZIProjectItem::postProjectSelectionDidChange(slideshow, kSlideShowDropTrackPane, project);
}
