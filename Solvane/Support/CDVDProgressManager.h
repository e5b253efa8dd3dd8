// Weighted build progress. Before the first piece of work starts, the build lists every piece as a
// progress item whose weight is its expected work in frames; a report "piece X of phase P is at N
// percent" then becomes one position on a bar that covers the whole build. Compiler objects report
// through a GeneralCallStruct, whose callback also carries the user's stop request back to them.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QString>
#include <cstdint>
#include <vector>

class DVDCompileProject;

enum EProgressPhaseType : uint32_t {
    eProgressPhaseAny = 0, // matches every item
    eProgressPhaseInitializing = 1,
    eProgressPhaseEncoding = 2,
    eProgressPhaseMuxing = 3,
    eProgressPhaseRendering = 4,
    eProgressPhaseGenerating = 5,
    eProgressPhaseParsing = 6,
    eProgressPhaseSilent = 7, // reported, never shown
};

struct GeneralCallStruct;
// Answers 0, or nonzero when the reporting object should stop its work.
using GeneralCallback = uint32_t (*)(GeneralCallStruct* call);

// The report record a compiler object keeps and fills for each report. The original twelve
// 32-bit words carried pointers; here every field has its own type.
struct GeneralCallStruct {
    static constexpr uint32_t kLogTextPhase = 120; // the record carries a log text

    GeneralCallback callback = nullptr;
    uint32_t phase = 0; // EProgressPhaseType, or kLogTextPhase
    uint32_t progress = 0; // percent of the item, 0 to 100
    DVDOID objectID = 0;
    uint32_t index = 0;
    uint32_t cleared = 0; // 0 after every progress report
    const char* text = nullptr; // the log text of kLogTextPhase
    uint32_t textTerminator = 0;
    void* context = nullptr; // the compile controller the callback reports to
    uint32_t reserved[2] = {0, 0};
};

class CDVDProgressItem {
public:
    CDVDProgressItem() = default;
    virtual ~CDVDProgressItem() = default;
    CDVDProgressItem(const CDVDProgressItem&) = delete;
    CDVDProgressItem& operator=(const CDVDProgressItem&) = delete;

    void SetLabel(const QString& label) { mLabel = label; }
    // Same object and index, and phases that agree (0 on either side matches any).
    bool IsMatch(DVDOID objectID, uint32_t index, EProgressPhaseType phase) const;

    uint64_t mStart = 0;
    uint64_t mWeight = 0;
    DVDOID mObjectID = 0;
    QString mLabel; // null when none
    uint32_t mIndex = 0; // language + 1 for menus, the transition entry's index, else 0
    EProgressPhaseType mPhase = eProgressPhaseAny;
};

class CDVDProgressManager : public std::vector<CDVDProgressItem*> {
public:
    explicit CDVDProgressManager(const DVDCompileProject* project);
    virtual ~CDVDProgressManager();
    CDVDProgressManager(const CDVDProgressManager&) = delete;
    CDVDProgressManager& operator=(const CDVDProgressManager&) = delete;

    void Reset();
    // A new item weighted by the object's frames times factor (menus and tracks; 1 frame for others).
    CDVDProgressItem* AddProgressItem(DVDOID objectID, uint32_t index, EProgressPhaseType phase, double factor);
    // A prepared item (owned from now on); null for null.
    CDVDProgressItem* AddProgressItem(CDVDProgressItem* item);

    int32_t FindItemIndexByObject(DVDOID objectID, uint32_t index, EProgressPhaseType phase);
    CDVDProgressItem* GetProgressItem(DVDOID objectID, uint32_t index, EProgressPhaseType phase);
    // "<phase text> <label>", the phase text alone without a label; empty when no item matches.
    QString GetFullProgressLabel(DVDOID objectID, uint32_t index, EProgressPhaseType phase);
    // The text of a phase from the "Compiler" table; empty for 0 and 7 and above.
    static QString PhaseLabel(EProgressPhaseType phase);

    static GeneralCallStruct* EncodeProgressCallStruct(GeneralCallStruct* call, DVDOID objectID, uint32_t index,
                                                       EProgressPhaseType phase, uint32_t progress);
    static void DecodeProgressCallStruct(const GeneralCallStruct* call, DVDOID& objectID, uint32_t& index,
                                         EProgressPhaseType& phase, uint32_t& progress);

    uint64_t Total() const { return mTotal; }

private:
    int32_t mFoundIndex = -1;
    const DVDCompileProject* mProject;
    uint64_t mTotal = 0;
};
