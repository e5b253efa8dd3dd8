// What a media-insertion sheet asks, once a second, of the job or reader waiting for a medium:
// whether the medium now in the drive is usable. Runs on the main thread.
#pragma once

class CMediaActor {
public:
    virtual ~CMediaActor() = default;
    virtual bool mediaInsertionActor() = 0;
};

// The stages a media actor can show on the sheet.
enum EVisualStage : int {
    kVisualPleaseInsert = 2,
    kVisualPleaseInsertNext = 3,
    kVisualNoDisc = 4,
    kVisualWrongDisc = 5,
    kVisualWaiting = 6,
    kVisualWriteProtected = 7,
};
