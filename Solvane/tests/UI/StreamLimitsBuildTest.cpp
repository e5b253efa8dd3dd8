// A saved project edited by hand so that a track holds one stream past a title's limits (a tenth
// angle, a ninth audio stream, a thirty-third subtitle stream) opens as it is, and its build through
// the Build command's compiler entry, DVD-Video and HD DVD, fails at once with the line that names the
// track and what it holds, not with a muxer's "Invalid setting." at the end.
#include "../Compiler/OpenProjectTestSupport.h"

#include "../../../Tarnel/tests/DataObjects/DiscTestSupport.h"

#include "Compiler/CompileIntegrity.h"
#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/DVDProjectStore.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDStreamInterface.h"
#include "DataObjects/adapter/DVDTrackInterface.h"
#include "HDCompiler/HDDVDCompilerInterface.h"

#include <QWidget>

using namespace CompilerTest;

namespace {

// Appends a copy of the last stream of the track's folder of that class (menus have streams too), as
// a hand edit of the file would.
bool appendCopyOfLastStream(QVariantMap& dict, const QString& childClass, bool inTrack = false)
{
    inTrack = inTrack || dict.value(QStringLiteral("Class")).toString() == QLatin1String("Track");
    const auto children = dict.find(QStringLiteral("Children"));
    if (inTrack && children != dict.end()) {
        QVariantList list = children->toList();
        if (!list.isEmpty() && list.last().toMap().value(QStringLiteral("Class")).toString() == childClass) {
            list.append(list.last());
            *children = list;
            return true;
        }
    }
    for (auto it = dict.begin(); it != dict.end(); ++it) {
        if (it->typeId() == QMetaType::QVariantMap) {
            QVariantMap inner = it->toMap();
            if (appendCopyOfLastStream(inner, childClass, inTrack)) {
                *it = inner;
                return true;
            }
        } else if (it->typeId() == QMetaType::QVariantList) {
            QVariantList list = it->toList();
            for (QVariant& entry : list) {
                if (entry.typeId() != QMetaType::QVariantMap)
                    continue;
                QVariantMap inner = entry.toMap();
                if (appendCopyOfLastStream(inner, childClass, inTrack)) {
                    entry = inner;
                    *it = list;
                    return true;
                }
            }
        }
    }
    return false;
}

class StreamLimitsBuild : public MediaBuildFixture {
protected:
    // A saved NTSC project (HD DVD when asked) with one track "Feature" at every stream limit: 2 s of
    // video on each of its 9 angles, an AC-3 tone on each of its 8 audio streams and a subtitle on its
    // 32nd subtitle stream; the bundle.
    QString makeAndSave(bool hd)
    {
        DiscFixture f;
        DVDProject& p = *f.project;
        DVDDiskInterface disc(p);
        disc.setNTSC(1);
        if (hd)
            EXPECT_TRUE(disc.setDVDStandardVersion(2));
        endTurn();
        const uint64_t second = disc.getDVDTimePerSecond();
        const DVDOID video = importVideo(p, media, QStringLiteral("testsrc"), QStringLiteral("720x480"),
                                         QStringLiteral("30000/1001"), QStringLiteral("60"), QStringLiteral("15"));
        const DVDOID audio = importTone(p, media);
        DVDTrackInterface tracks(p);
        DVDStreamInterface streams(p);
        const DVDOID track = newMovieTrack(p, QStringLiteral("Feature"), video);
        for (uint32_t angle = 1; angle < 9; ++angle)
            EXPECT_TRUE(isValidOID(streams.newStreamClipAt(tracks.getTrackVideoStreamID(track, angle), video, 0)));
        for (uint32_t stream = 0; stream < 8; ++stream)
            EXPECT_TRUE(isValidOID(streams.newStreamClipAt(tracks.getTrackAudioStreamID(track, stream), audio, 0)));
        EXPECT_TRUE(isValidOID(streams.newStreamClipAt(tracks.getTrackSubtitleStreamID(track, 31), 0, second / 2, second)));
        endTurn();
        EXPECT_EQ(tracks.getNumTrackVideoStreams(track, true), 9u);
        EXPECT_EQ(tracks.getNumTrackAudioStreams(track, true), 8u);
        EXPECT_EQ(tracks.getNumTrackSubtitleStreams(track, true), 32u);

        DVDProjectStore store(p);
        EXPECT_TRUE(store.saveProjectData(media.filePath(hd ? QStringLiteral("LimitsHD") : QStringLiteral("Limits"))));
        return store.getPath();
    }

    QTemporaryDir media;
    QWidget window;
};

} // namespace

TEST_F(StreamLimitsBuild, AStreamPastATitlesLimitFailsTheBuildNamingTheTrackAndTheCount)
{
    struct {
        const char* streamClass;
        uint32_t code;
        const char* count;
    } const table[] = {
        {"VideoStream", CCompileIntegrity::COMP_TOO_MANY_ANGLES_ERR, "10"},
        {"AudioStream", CCompileIntegrity::COMP_TOO_MANY_AUDIO_STREAMS_ERR, "9"},
        {"SubtitleStream", CCompileIntegrity::COMP_TOO_MANY_SUBTITLE_STREAMS_ERR, "33"},
    };
    for (const bool hd : {false, true}) {
        const QString bundle = makeAndSave(hd);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(bundle.isEmpty());
        const auto saved = DVDProjectStore::readProjectData(bundle);
        ASSERT_TRUE(saved.has_value());
        for (const auto& row : table) {
            SCOPED_TRACE(std::string(hd ? "HD DVD, " : "DVD-Video, ") + row.streamClass);
            QVariantMap edited = *saved;
            ASSERT_TRUE(appendCopyOfLastStream(edited, QString::fromLatin1(row.streamClass)));

            // Opened as it is: the project holds the stream the file gives it.
            DiscFixture reopened;
            DVDProjectStore store(*reopened.project);
            ASSERT_TRUE(store.loadProjectData(bundle, edited));
            endTurn();
            DVDTrackInterface tracks(*reopened.project);
            const DVDOID track = tracks.getDiskTrackID(0);
            ASSERT_EQ(tracks.getTrackName(track), QStringLiteral("Feature"));

            log->clear();
            QTemporaryDir target;
            auto compiler = CompilerInterface::createByClassName(hd ? QStringLiteral("HDDVDCompilerInterface")
                                                                    : QStringLiteral("DVDCompilerInterface"));
            ASSERT_TRUE(compiler);
            if (hd)
                static_cast<HDDVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
            else
                static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
            compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(reopened.project), target.path(), true,
                                     false, nullptr);
            const uint32_t status = checkedBuild(*compiler);
            compiler.reset();
            EXPECT_EQ(status, row.code) << buildLog().toStdString();
            EXPECT_TRUE(log->texts().contains(messageText(row.code, QStringLiteral("Feature"), QString::fromLatin1(row.count))))
                << buildLog().toStdString();
        }
    }
}
