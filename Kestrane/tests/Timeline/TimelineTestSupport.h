// A project document whose first track the track editor's rows are bound to: still pictures and
// PCM sound made at test time, clips placed through the adapters, and a row that records what it
// drew through the drawing hooks.
#pragma once

#include "../MovieTestSupport.h"
#include "../ShellTestSupport.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Runtime/MainThread.h"
#include "Timeline/VEZIStreamView.h"
#include "Utilities/VEZIProjectItem.h"

#include <QCoreApplication>
#include <QImage>
#include <QMimeData>
#include <QScrollArea>

// A row that notes each clip it draws (rectangle and theme state) and each label drawn.
class RecordingStreamView : public VEZIStreamView {
public:
    using VEZIStreamView::VEZIStreamView;
    struct Drawn {
        DVDOID clip;
        QRectF rect;
        int32_t state;
    };
    void drawClip(DVDOID clip, const QRectF& rect, int32_t state, bool isSelected) override
    {
        VEZIStreamView::drawClip(clip, rect, state, isSelected);
        drawn.push_back({clip, rect, state});
    }
    void clearRecords()
    {
        drawn.clear();
        labelled.clear();
    }
    void drawRectForClipID(const QRectF&, DVDOID clip, const QRectF&) override { labelled.push_back(clip); }
    // Paints the whole row into an image, as a window would.
    QImage paintRow()
    {
        clearRecords();
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        render(&image);
        return image;
    }
    std::vector<Drawn> drawn;
    std::vector<DVDOID> labelled;
};

// Every notification of the names posted while it lives.
struct NotificationLog {
    explicit NotificationLog(QStringList names)
    {
        for (const QString& name : names)
            tokens.push_back(Platform::NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const Platform::Notification& note) { seen.push_back(note); }));
    }
    ~NotificationLog() { tokens.clear(); }
    std::vector<Platform::Notification> seen;
    std::vector<Platform::ObserverToken> tokens;
};

class TimelineFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        drain();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        DVDTrackInterface tracks(*project);
        track = DVDDiskInterface(*project).getDiskGlobalTrackID(0);
        ASSERT_TRUE(isValidOID(track));
        if (tracks.getNumTrackVideoStreams(track, false) == 0)
            tracks.createEmptyStreamsForTrack(track);
        drain();
        second = DVDDiskInterface(*project).getDVDTimePerSecond();
        video = tracks.getTrackVideoStreamID(track, 0);
        ASSERT_TRUE(isValidOID(video));
        gCachedPlayCursor = 0;
    }
    void TearDown() override
    {
        drain();
        ShellFixture::TearDown();
    }
    static void drain()
    {
        QCoreApplication::processEvents();
        for (int i = 0; i < 8 && Platform::EndOfTurnQueue::instance().pendingCount(); ++i)
            Platform::EndOfTurnQueue::instance().drain();
    }
    // A still picture of the bin; its file can be taken away afterwards.
    DVDOID importPicture(const QString& name, Qt::GlobalColor colour = Qt::darkCyan)
    {
        QImage image(720, 576, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = path(name + QStringLiteral(".png"));
        if (!image.save(file))
            return 0;
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(*project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
        drain();
        return isValidOID(asset) ? asset : 0;
    }
    // 16-bit PCM sound made by ffmpeg, parsed.
    DVDOID importPCM(const QString& name, int seconds)
    {
        const QString file = path(name + QStringLiteral(".wav"));
        if (!MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                                          "-ar", "48000", "-ac", "2", "-c:a", "pcm_s16le", file}))
            return 0;
        DVDAsset* asset = MovieTestSupport::addParsedAsset(*project, file);
        drain();
        return asset ? asset->getID() : 0;
    }
    DVDOID clipAt(DVDOID stream, DVDOID asset, uint64_t start, uint64_t duration)
    {
        const DVDOID clip = DVDStreamInterface(*project).newStreamClipAt(stream, asset, start, duration);
        drain();
        return clip;
    }
    // A row of the stream in a scroll view that shows `width` pixels of it (not on screen).
    struct HostedRow {
        std::unique_ptr<QScrollArea> area;
        RecordingStreamView* view = nullptr;
        RecordingStreamView* operator->() const { return view; }
        RecordingStreamView* get() const { return view; }
        void reset() { area.reset(), view = nullptr; }
    };
    HostedRow row(DVDOID stream, int width = 200, int height = 38)
    {
        HostedRow hosted;
        hosted.area = std::make_unique<QScrollArea>();
        hosted.area->setFrameShape(QFrame::NoFrame);
        hosted.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        hosted.area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        hosted.area->setAttribute(Qt::WA_DontShowOnScreen);
        hosted.view = new RecordingStreamView;
        hosted.view->resize(width, height);
        hosted.area->setWidget(hosted.view);
        hosted.area->resize(width, height);
        hosted.area->show();
        hosted.view->setProject(project);
        hosted.view->initWithTrackOwnerID(track, stream);
        return hosted;
    }
    // The viewport shows `width` pixels from now on.
    static void setVisibleWidth(HostedRow& hosted, int width)
    {
        hosted.area->resize(width, hosted.area->height());
        QCoreApplication::processEvents();
    }

    // A row of the class over the stream, in a scroll area `width` pixels wide.
    template <class Row>
    std::unique_ptr<QScrollArea> host(Row*& row, DVDOID stream, int width = 600)
    {
        auto area = std::make_unique<QScrollArea>();
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setAttribute(Qt::WA_DontShowOnScreen);
        row = new Row;
        row->resize(width, 38);
        area->setWidget(row);
        area->resize(width, 38);
        area->show();
        row->setProject(project);
        row->initWithTrackOwnerID(track, stream);
        return area;
    }
    QMimeData* dragOf(DVDOID oid) const
    {
        auto* data = new QMimeData;
        VEZIProjectItem::writeToMimeData(*data, {*VEZIProjectItem::projectItemFromOID(oid, *project)});
        return data;
    }
    DVDOID importMPEG2(const QString& name, int frames)
    {
        const QString file = path(name + QStringLiteral(".m2v"));
        if (!MovieTestSupport::makeMPEG2(file, frames))
            return 0;
        DVDAsset* asset = MovieTestSupport::addParsedAsset(*project, file);
        drain();
        return asset ? asset->getID() : 0;
    }
    QString lastUndoName() const { return project->getUndoManager()->getKorrelUndoManager()->undoActionName(); }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    DVDOID track = 0, video = 0;
    uint64_t second = 0;
};
