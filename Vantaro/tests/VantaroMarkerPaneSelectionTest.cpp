// The inspector's marker pane on an HD DVD project while the selection moves on at a user's speed,
// through the window system's own events (xdotool): a chapter marker set with M in the track editor
// and, within a second, a click in the assets bin and a name typed there to jump to its row. The pane
// that was showing the marker must never read the asset as a marker: the model logs no assertion and
// the pane no complaint, and the inspector ends on the row typed.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/DVDConstantStrings.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "InfoPanes/VEZIInfoPaneControllerModule.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Runtime/Log.h"
#include "Timeline/VEZIProjectTimelineEditorModule.h"
#include "Timeline/VEZIVideoStreamView.h"
#include "VEZIProjectBinModule.h"
#include "VEZIProjectDocument.h"
#include "VEZIProjectWorkspaceModule.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTimer>

namespace {

constexpr uint64_t kSecond = 27000000;

// What the program writes to its log and through Qt's messages while it lives: the model's
// assertions go to the log, the panes' complaints through qWarning.
class ProgramLogRecorder {
public:
    ProgramLogRecorder()
    {
        s_current = this;
        m_previousSink = Platform::setLogSink([this](const QString& text) { record(text); });
        m_previousHandler = qInstallMessageHandler(&ProgramLogRecorder::handler);
    }
    ~ProgramLogRecorder()
    {
        qInstallMessageHandler(m_previousHandler);
        Platform::setLogSink(m_previousSink);
        s_current = nullptr;
    }
    ProgramLogRecorder(const ProgramLogRecorder&) = delete;
    ProgramLogRecorder& operator=(const ProgramLogRecorder&) = delete;

    // The lines that name an assertion or a pane showing what it does not show.
    QStringList faults() const
    {
        QMutexLocker lock(&m_mutex);
        QStringList found;
        for (const QString& line : m_lines)
            if (line.contains(QLatin1String("TSAssert")) || line.contains(QLatin1String("Assertion failed")) ||
                line.contains(QLatin1String("shows an object that is no")))
                found << line.simplified();
        return found;
    }

private:
    void record(const QString& text)
    {
        QMutexLocker lock(&m_mutex);
        m_lines << text;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (ProgramLogRecorder* self = s_current)
            self->record(text);
        if (s_current && s_current->m_previousHandler)
            s_current->m_previousHandler(type, context, text);
    }

    static inline ProgramLogRecorder* s_current = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
    Platform::LogSink m_previousSink;
    QtMessageHandler m_previousHandler = nullptr;
};

class ProgramMarkerPaneSelection : public ProgramWindowFixture {
protected:
    bool needsXdotool() const override { return true; }
    // The program's host as it starts outside the tests: the chapter's picture is decoded as there.
    bool startsEncoderServers() const override { return true; }
};

TEST_F(ProgramMarkerPaneSelection, AMarkerSetWithMThenARowTypedInTheBinLogsNoAssertion)
{
    VEZIProject* project = document->project();
    DVDDiskInterface disc(*project);
    ASSERT_TRUE(disc.setDVDStandardVersion(2)) << "an HD DVD project";
    const DVDOID track = movieTrack(90, false);
    ASSERT_TRUE(isValidOID(track));
    ASSERT_EQ(disc.getDVDStandardVersion(), 2);
    // Two pictures in the bin: the click lands on one, the name typed jumps to the other.
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    ASSERT_TRUE(picture.save(home.filePath(QStringLiteral("Apple.png"))));
    picture.fill(QColor(200, 120, 40));
    ASSERT_TRUE(picture.save(home.filePath(QStringLiteral("Zebra.png"))));
    const DVDOID apple = importFile(home.filePath(QStringLiteral("Apple.png")));
    const DVDOID zebra = importFile(home.filePath(QStringLiteral("Zebra.png")));
    ASSERT_TRUE(isValidOID(apple) && isValidOID(zebra));

    auto* bin = dynamic_cast<VEZIProjectBinModule*>(workspace->moduleWithClass(QStringLiteral("VEZIProjectBinModule")));
    ASSERT_NE(bin, nullptr);
    QAbstractItemView* rows = bin->outlineView();
    ASSERT_TRUE(programWaitFor([&] { return rows->isVisible() && bin->indexForOID(zebra).isValid(); }));
    VEZIInspectorMainCategoryViewModule* inspector = showInspector();
    ASSERT_NE(inspector, nullptr);

    // The track in its editor, the play cursor at one second, the keyboard with the primary row.
    ASSERT_NO_FATAL_FAILURE(doubleClickInOutline(track));
    auto* editor = dynamic_cast<VEZIProjectTimelineEditorModule*>(
        workspace->moduleWithClass(VEZIProjectTimelineEditorModuleClassName));
    ASSERT_NE(editor, nullptr);
    VEZIVideoStreamView* row = editor->primaryRow();
    ASSERT_TRUE(programWaitFor([&] { return editor->view()->isVisible() && row->visibleRect().width() > 100; }));
    editor->_acquireAndUpdateTimelineAndPreviewWithPlayCursorDVDTime(kSecond);
    window->activateWindow();
    row->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(programWaitFor([&] { return window->isActiveWindow() && row->hasFocus(); }))
        << "the primary row has the keyboard";

    const DVDTrackInterface tracks(*project);
    const uint32_t markersBefore = tracks.getNumTrackMarkers(track);
    const QModelIndex appleRow = bin->indexForOID(apple);
    rows->scrollTo(appleRow);
    const QRect appleRect = rows->visualRect(appleRow);
    const QPoint onApple = rows->viewport()->mapToGlobal(QPoint(appleRect.left() + 8, appleRect.center().y()));

    const ProgramLogRecorder log;
    // Whether the inspector came to show the new marker on the way (its pane was up).
    bool showedAMarker = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        showedAMarker = showedAMarker || MethodsFromInterfaceLayer(*project).getClassID(inspector->oid()) == eDVDMarker_CLASSID;
    });
    watch.start(5);
    // M, then within a second a click on a row of the bin and a name typed: the keys at a typist's pace.
    ASSERT_TRUE(programXdotool({"key", "m", "sleep", "0.3", "mousemove", QString::number(onApple.x()),
                                QString::number(onApple.y()), "click", "1", "sleep", "0.2", "type", "--delay", "60",
                                "zeb"},
                               ProgramXdotoolWait::Serving));
    EXPECT_EQ(tracks.getNumTrackMarkers(track), markersBefore + 1) << "M set a marker";
    ASSERT_TRUE(programWaitFor([&] {
        const QList<DVDOID> selected = bin->selectedObjects();
        return selected == QList<DVDOID>{zebra} && inspector->oid() == zebra;
    })) << "the name typed chose its row and the inspector shows it";
    // Whatever the marker's pane had pending is done once the window's picture holds still.
    EXPECT_TRUE(programWaitForStillPicture(inspector->view()->window()));
    EXPECT_TRUE(programWaitForStillPicture(window));
    EXPECT_EQ(inspector->oid(), zebra);
    EXPECT_TRUE(showedAMarker) << "the inspector never showed the marker set";
    const QStringList faults = log.faults();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults logged, the first: " << faults.value(0).toStdString();
}

} // namespace
