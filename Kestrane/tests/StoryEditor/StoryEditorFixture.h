// A track of five chapters of different lengths (an ffmpeg movie of ten GOPs) with one story, the
// story editor on it and an inspector of its own.
#pragma once

#include "../MovieTestSupport.h"
#include "../InfoPanes/InfoPaneTimelineFixture.h"

#include "DataObjects/adapter/DVDMarkerInterface.h"
#include "DataObjects/adapter/DVDStoryInterface.h"
#include "StoryEditor/VEZIStoryEditorModule.h"
#include "Utilities/VEZIProjectItem.h"

#include <QMimeData>
#include <QStandardPaths>

class StoryEditorFixture : public InspectorTimelineFixture {
protected:
    void SetUp() override
    {
        InspectorTimelineFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_NO_FATAL_FAILURE(MovieTestSupport::addMovieToFirstTrack(*project, path(QStringLiteral("movie.m2v")), 150));
        DVDTrackInterface tracks(*project);
        gop = 15 * 900900;
        // Chapters of 1, 2, 1, 3 and 3 GOPs.
        for (int at : {1, 3, 4, 7})
            ASSERT_TRUE(isValidOID(tracks.newTrackMarkerAt(track, uint64_t(at) * gop)));
        drain();
        ASSERT_EQ(tracks.getNumTrackChapters(track), 5u);
        const char* names[] = {"Opening", "Harbour", "Market", "Storm", "Home"};
        for (uint32_t i = 0; i < 5; ++i) {
            chapters.push_back(tracks.getTrackChapterID(track, int32_t(i)));
            DVDMarkerInterface(*project).setMarkerName(chapters.back(), QString::fromLatin1(names[i]));
        }
        story = tracks.newTrackStory(track);
        ASSERT_TRUE(isValidOID(story));
        drain();
        editor = std::make_unique<VEZIStoryEditorModule>();
        editor->setProjectDocument(document);
        ASSERT_NE(editor->view(), nullptr);
        editor->view()->resize(700, 300);
        editor->setOID(story);
        drain();
        steps()->removeAllActions();
    }
    void TearDown() override
    {
        editor.reset();
        drain();
        InspectorTimelineFixture::TearDown();
    }
    // Entries appended straight through the adapter, one per chapter index.
    void addEntries(const std::vector<int>& chapterIndexes)
    {
        DVDStoryInterface stories(*project);
        for (int c : chapterIndexes) {
            const DVDOID entry = stories.newStoryEntry(story, -1);
            ASSERT_TRUE(isValidOID(entry));
            stories.setEntryMarkerRef(entry, chapters[size_t(c)]);
            editor->updateStoryEntryName(entry, chapters[size_t(c)]);
        }
        drain();
        steps()->removeAllActions();
    }
    // The chapter index of every entry, in story order (-1 for another marker).
    std::vector<int> entryChapters() const
    {
        DVDStoryInterface stories(*project);
        std::vector<int> out;
        for (uint32_t i = 0; i < stories.getNumStoryEntries(story); ++i) {
            const DVDOID marker = stories.getEntryMarkerRef(stories.getStoryEntryID(story, i));
            const auto it = std::find(chapters.cbegin(), chapters.cend(), marker);
            out.push_back(it == chapters.cend() ? -1 : int(it - chapters.cbegin()));
        }
        return out;
    }
    QStringList entryNames() const
    {
        DVDStoryInterface stories(*project);
        QStringList names;
        for (uint32_t i = 0; i < stories.getNumStoryEntries(story); ++i)
            names << stories.getPropertyName(stories.getStoryEntryID(story, i));
        return names;
    }
    void selectEntryRows(const QList<int>& rows)
    {
        VEZIStoryEntryTableView* table = editor->storyMarkerTable();
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // What a drag of the rows of either table carries.
    std::unique_ptr<QMimeData> dragOf(const QList<int>& rows, bool entries)
    {
        NorvExtendedTableView* from = entries ? static_cast<NorvExtendedTableView*>(editor->storyMarkerTable())
                                              : editor->trackMarkerTable();
        return std::unique_ptr<QMimeData>(editor->mimeDataForRows(rows, from));
    }

    uint64_t gop = 0;
    std::vector<DVDOID> chapters;
    DVDOID story = 0;
    std::unique_ptr<VEZIStoryEditorModule> editor;
};
