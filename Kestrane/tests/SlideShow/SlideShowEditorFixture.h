// The slideshow editor's tests: a new document, an editor on it, pictures made at test time
// (coloured PNGs) and slideshows of them, a tone made with ffmpeg, and the undo manager.
#pragma once

#include "../DragTestSupport.h"
#include "../MovieTestSupport.h"
#include "ShellTestSupport.h"

#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDAssetFolderInterface.h"
#include "DataObjects/adapter/DVDClipInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "Runtime/MainThread.h"
#include "SlideShow/DVDSlideShowTableView.h"
#include "SlideShow/VEZIProjectSlideShowEditorModule.h"

#include <QFile>
#include <QImage>

inline void slideEditorDrain()
{
    Platform::EndOfTurnQueue::instance().drain();
    QCoreApplication::processEvents();
}

class SlideShowEditorFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        controller().newDocument();
        document = controller().currentDocument();
        ASSERT_NE(document, nullptr);
        project = document->project();
        editor = std::make_unique<VEZIProjectSlideShowEditorModule>();
        editor->setProjectDocument(document);
        QWidget* view = editor->view();
        ASSERT_NE(view, nullptr);
        view->resize(900, 260);
    }
    void TearDown() override
    {
        editor.reset();
        controller()._discardAllDocuments();
        slideEditorDrain();
        ShellFixture::TearDown();
    }
    DVDOID importPicture(int i)
    {
        QImage image(720, 480, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 47) % 360, 160, 200));
        const QString file = path(QStringLiteral("still%1.png").arg(i));
        if (!image.save(file))
            return 0;
        DVDOID asset = 0, unused = 0;
        DVDAssetFolderInterface(*project).newAssetInMainFolder(file, &asset, &unused, 0, 0, true);
        return isValidOID(asset) ? asset : 0;
    }
    // A slideshow with its streams and n slides one after the other.
    DVDOID slideshowWithSlides(int n)
    {
        DVDTrackInterface tracks(*project);
        const DVDOID slideshow = DVDDiskInterface(*project).newTrack(~0u, true);
        tracks.createEmptyStreamsForTrack(slideshow);
        appendSlides(slideshow, n);
        return slideshow;
    }
    void appendSlides(DVDOID slideshow, int n)
    {
        DVDTrackInterface tracks(*project);
        DVDClipInterface clips(*project);
        for (int i = 0; i < n; ++i) {
            const DVDOID stream = tracks.getTrackVideoStreamID(slideshow, 0);
            const uint32_t count = DVDStreamInterface(*project).getNumStreamClips(stream);
            const DVDOID last = count ? DVDStreamInterface(*project).getStreamClipID(stream, count - 1) : 0;
            const uint64_t at = last ? clips.getClipEndTime(last) : 0;
            EXPECT_TRUE(isValidOID(tracks.newSlideshowClip(slideshow, importPicture(pictures++), at)));
        }
        slideEditorDrain();
    }
    QString tone()
    {
        const QString file = path(QStringLiteral("tone.ac3"));
        if (!QFile::exists(file)) {
            EXPECT_TRUE(MovieTestSupport::runFFmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:duration=2", "-ar", "48000",
                                                     "-ac", "2", "-c:a", "ac3", "-b:a", "192k", file}));
        }
        return file;
    }
    QPoint cellCentre(const QString& column, int row) const
    {
        DVDSlideShowTableView* table = editor->tableView();
        return table->visualRect(table->model()->index(row, table->columnWithIdentifier(column))).center();
    }
    KorrelUndoManager& undo() const { return *project->getUndoManager()->getKorrelUndoManager(); }

    VEZIProjectDocument* document = nullptr;
    VEZIProject* project = nullptr;
    std::unique_ptr<VEZIProjectSlideShowEditorModule> editor;
    int pictures = 0;
};

