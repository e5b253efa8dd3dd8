// The track editor's imports: a marker list (".chp", ".txt", ".edl") that becomes markers of the
// open track, behind a progress sheet that can be cancelled between entries, and a Line 21 caption
// file (".scc", ".cc") that the track refers to, offered only in standard-definition projects.
#include "Timeline/VEZIProjectTimelineEditorModule.h"

#include "CoreUtils/VEZIUserPreferences.h"
#include "DVDUtils/MarkerSupport/MPEGMarkers.h"
#include "DVDUtils/ModalProgress/ModalProgressController.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Runtime/Bundle.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "VEZIShellPanels.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QFileInfo>
#include <limits>

namespace {

QString timelineImportText(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane"))
        .localizedString(QString::fromLatin1(key), QString(), QStringLiteral("Timeline"));
}

// The progress sheet's cancel: the import notices it between entries.
class VEZIMarkerImportProgressCaller : public ModalProgressCaller {
public:
    bool cancelCalledInProgress(ModalProgressController*) override { return false; }
};

uint16_t timelineImportSaturated16(uint32_t value)
{
    return uint16_t(std::min<uint32_t>(value, std::numeric_limits<uint16_t>::max()));
}

} // namespace

int VEZIProjectTimelineEditorModule::importMarkersFromFile(const QString& path, VEZIMarkerImportCounts* metrics)
{
    VEZIProject* proj = project();
    VEZIMarkerImportCounts counts;
    int result = 0;
    bool failed = false;
    if (proj && isValidOID(m_TrackOID)) {
        DVDTrackInterface tracks(*proj);
        const std::unique_ptr<CMPEGMarkerArray> list = CMPEGMarkerArray::initWithImportFile(path);
        const uint64_t offset = list && list->isTapeTimeCode() ? tracks.getTrackRelativeStartSCR(m_TrackOID) : 0;
        counts.total = list ? uint32_t(std::max(0, list->count())) : 0;
        if (list)
            counts.lines = list->messages();
        const uint32_t cellsBefore = tracks.getNumTrackCells(m_TrackOID);
        uint32_t processed = 0;
        if (counts.total > 0) {
            VEZIMarkerImportProgressCaller caller;
            ModalProgressController progress(&caller);
            m_markerImportProgress = &progress;
            progress.openBarberPoleSheet(isViewLoaded() ? view()->window() : nullptr,
                                         timelineImportText("ImportMarkerProgressTitle"));
            progress.setSubText(timelineImportText("ImportMarkerProgressMessage").arg(counts.total));
            progress.enableCancelButton();
            const QString status = timelineImportText("ImportMarkerProgressStatus");
            // Each entry goes where the build can start a chapter: the nearest GOP start of a movie that
            // is encoded already, the nearest frame of one the build encodes. An entry is left out, and
            // counted, rather than pushed on when that place is taken by a neighbour's 0.4 s or lies
            // too near the end; a track without video yet takes the times as they are.
            const uint64_t end = tracks.getPrimaryStreamLength(m_TrackOID);
            const uint64_t least = DVDDiskInterface(*proj).getDVDTimePerSecond() * 4 / 10;
            const uint64_t frame = m_VideoStreamView ? std::max<uint64_t>(1, m_VideoStreamView->scrPerFrame()) : 1;
            const DVDOID primary = tracks.getTrackVideoStreamID(m_TrackOID, 0);
            DVDMarkerInterface markers(*proj);
            const auto tooCloseToNeighbours = [&](uint64_t at) {
                const DVDOID previous = tracks.previousMarkerForTrack(m_TrackOID, at);
                const DVDOID next = tracks.nextMarkerForTrack(m_TrackOID, at);
                return (isValidOID(previous) && at - markers.getMarkerPos(previous) < least) ||
                       (isValidOID(next) && markers.getMarkerPos(next) - at < least);
            };
            _isImportingMarkers = true;
            for (uint32_t i = 0; i < counts.total; ++i) {
                ++processed;
                const uint64_t t = list->scrtimeOfMarkerAtIndex(int(i), m_TrackTCFormat);
                const QString name = list->nameOfMarkerAtIndex(int(i));
                if (t < offset) {
                    ++counts.skipped;
                    ++counts.beforeStart;
                    continue;
                }
                uint64_t at = t - offset;
                bool moved = false;
                if (end > 0 && at < end) {
                    DVDStreamInterface(*proj).getStreamMarkerAdjustedSCR(primary, &at, 0, false, false);
                    moved = (at > t - offset ? at - (t - offset) : (t - offset) - at) >= frame;
                }
                const bool taken = isValidOID(tracks.getTrackMarkerAtExactTime(m_TrackOID, at, false));
                if (end > 0 && !taken && at != 0 && (at >= end || end - at < least)) {
                    ++counts.skipped;
                    ++counts.nearEnd;
                    failed = true;
                    continue;
                }
                if (end > 0 && !taken && tooCloseToNeighbours(at)) {
                    ++counts.skipped;
                    ++counts.tooClose;
                    failed = true;
                    continue;
                }
                const DVDOID marker = tracks.getTrackMarkerAtExactTime(m_TrackOID, at, true);
                if (!isValidOID(marker)) {
                    ++counts.skipped;
                    failed = true;
                    continue;
                }
                if (moved && !taken)
                    ++counts.moved;
                tracks.setPropertyName(marker, name);
                progress.setSubText(status.arg(i).arg(counts.total).arg(name));
                if (progress.isCanceled()) {
                    result = -1;
                    break;
                }
            }
            _isImportingMarkers = false;
            progress.closeSheet();
            m_markerImportProgress = nullptr;
            tracks.revalidateTrackMarkers(m_TrackOID, 0);
        }
        const uint32_t cellsAfter = tracks.getNumTrackCells(m_TrackOID);
        counts.added = cellsAfter > cellsBefore ? cellsAfter - cellsBefore : 0;
        // Only the entries that were looked at count; after a cancel the rest neither landed nor were skipped.
        counts.existing = processed > counts.added + counts.skipped ? processed - (counts.added + counts.skipped) : 0;
    }
    if (metrics)
        *metrics = counts;
    return failed ? 1 : result;
}

void VEZIProjectTimelineEditorModule::importMarkers()
{
    if (!project() || !isValidObject(m_TrackOID)) {
        VEZIShellPanels::shared().beep();
        return;
    }
    makeKeyAndOrderFront();
    VEZIUserPreferences preferences;
    VEZIFilePanel panel;
    panel.title = timelineImportText("ImportMarkerTitle");
    panel.prompt = timelineImportText("ImportMarkerPrompt");
    panel.directory = preferences.getDefaultMarkerFileImportFolder();
    panel.types = {QStringLiteral("chp"), QStringLiteral("CHP"), QStringLiteral("txt"),
                   QStringLiteral("TXT"), QStringLiteral("edl"), QStringLiteral("EDL")};
    const VEZIFilePanelResult chosen = VEZIShellPanels::shared().runFilePanel(panel);
    if (!chosen.paths.isEmpty()) {
        const QString path = chosen.paths.first();
        VEZIMarkerImportCounts counts;
        const int result = importMarkersFromFile(path, &counts);
        if (m_VideoStreamView) {
            VEZIMarkerImportMetrics shown;
            shown.found = timelineImportSaturated16(counts.total);
            shown.added = timelineImportSaturated16(counts.added);
            shown.existing = timelineImportSaturated16(counts.existing);
            shown.omitted = timelineImportSaturated16(counts.skipped);
            shown.beforeStart = timelineImportSaturated16(counts.beforeStart);
            shown.tooClose = timelineImportSaturated16(counts.tooClose);
            shown.nearEnd = timelineImportSaturated16(counts.nearEnd);
            shown.moved = timelineImportSaturated16(counts.moved);
            m_VideoStreamView->displayFinishedImportMarkerListSheetForFilename(path, shown, result == -1, counts.lines);
        }
    }
    if (!chosen.directory.isEmpty())
        preferences.setDefaultMarkerFileImportFolder(chosen.directory);
}

void VEZIProjectTimelineEditorModule::importLine21File()
{
    VEZIProject* proj = project();
    if (!proj || !isValidObject(m_TrackOID)) {
        VEZIShellPanels::shared().beep();
        return;
    }
    makeKeyAndOrderFront();
    VEZIUserPreferences preferences;
    VEZIFilePanel panel;
    panel.title = timelineImportText("ImportLine21FileTitle");
    panel.prompt = timelineImportText("ImportLine21FilePrompt");
    panel.directory = preferences.getDefaultCCFileImportFolder();
    panel.types = {QStringLiteral("scc"), QStringLiteral("SCC"), QStringLiteral("cc"), QStringLiteral("CC")};
    const VEZIFilePanelResult chosen = VEZIShellPanels::shared().runFilePanel(panel);
    if (!chosen.paths.isEmpty() && !chosen.paths.first().isEmpty())
        DVDTrackInterface(*proj).setLine21File(m_TrackOID, chosen.paths.first());
    if (!chosen.directory.isEmpty())
        preferences.setDefaultCCFileImportFolder(chosen.directory);
}

bool VEZIProjectTimelineEditorModule::offersLine21Import() const
{
    VEZIProject* proj = project();
    return proj && DVDDiskInterface(*proj).getDVDStandardVersion() != 2;
}

void VEZIProjectTimelineEditorModule::timelineContextMenuWillShow(QMenu& menu, VEZIStreamView* row)
{
    if (row != m_VideoStreamView || !project())
        return;
    if (offersLine21Import()) {
        auto* line21 = new QAction(timelineImportText("Import Line 21 File"), &menu);
        line21->setProperty("tag", kImportLine21FileContextMenuTag);
        line21->setEnabled(isValidObject(m_TrackOID));
        QObject::connect(line21, &QAction::triggered, &menu, [this] { importLine21File(); });
        const QList<QAction*> items = menu.actions();
        menu.insertAction(items.value(kImportLine21FileContextMenuIndex), line21);
    }
    QAction* markers = menu.addAction(timelineImportText("Import Markers"));
    markers->setEnabled(isValidObject(m_TrackOID));
    QObject::connect(markers, &QAction::triggered, &menu, [this] { importMarkers(); });
}
