// The display condition of a track, a story or a menu by the item's id: whether it is checked,
// what it tests (a condition code 0 to 12 or a register cell), the comparison, the value compared
// with and where playback goes when it fails. Read and written as the item's named properties, so
// every change is a typed property message (undoable, announced).
//
//   DVDPreConditionInterface conditions(*project);
//   conditions.setPreCondition(trackID, 3);             // audio stream number
//   conditions.setPreConditionRightValue(trackID, 0);   // stream 0: stored as 1
//   conditions.getPreConditionRegisterNumber(trackID);  // 1
//
// The stream-number conditions store the stream number + 1, 0 meaning that no stream is chosen.
#pragma once

#include "DataObjects/adapter/DVDRegisterInterface.h"

class DVDPreConditionInterface : public DVDRegisterInterface {
public:
    using DVDRegisterInterface::DVDRegisterInterface;

    // The id itself for a track, story or menu; all ones otherwise.
    DVDOID getPreConditionID(DVDOID item) const;
    uint64_t getPreCondition(DVDOID item) const;
    void setPreCondition(DVDOID item, uint64_t condition);
    bool isPreConditionEnabled(DVDOID item) const;
    void setPreConditionEnabled(DVDOID item, bool enable);
    int32_t getPreConditionCompareOperator(DVDOID item) const;
    void setPreConditionCompareOperator(DVDOID item, int32_t compareOp);
    uint64_t getPreConditionElseTarget(DVDOID item) const;
    void setPreConditionElseTarget(DVDOID item, uint64_t elseTarget);
    // The property that holds the compared value: one per condition code, "Variable" for a cell.
    QString getPreConditionPropertyName(DVDOID item) const;
    uint32_t getPreConditionPropertyNumber(DVDOID item) const;
    // The player register the condition reads: 200 + the register for a cell (as a byte); -1 after
    // an assertion for an unknown code.
    int8_t getPreConditionRegisterNumber(DVDOID item) const;
    uint64_t getPreConditionRightValue(DVDOID item) const;
    void setPreConditionRightValue(DVDOID item, uint64_t rightValue);
};
