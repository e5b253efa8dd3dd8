// Collects the access units of one parse of an H.264 stream as the read stream converts them, groups
// them into GOVUs, computes each GOVU's values and hands the finished access units, GOVU by GOVU, to
// the receiver (the parse-info record; none: they are completed and dropped).
#pragma once

#include "DataObjects/AVC/AVCAccessUnit.h"

#include <cstdint>
#include <memory>
#include <vector>

class AVCVideoAUDescCollector {
public:
    explicit AVCVideoAUDescCollector(std::shared_ptr<AVCAccessUnitReceiver> infoRecord = nullptr);

    void auStarted(uint64_t auID, uint64_t byteOffset, bool isGOVUStartableAU);
    void setCurrentAUDuration(uint64_t duration, uint64_t dts, uint64_t pts);
    void setCurrentAUNalRefIdc(uint8_t nalRefIdc, uint8_t auType);
    void setCurrentAUNumberOfFields(uint8_t numberOfFields, bool repeatField);
    // Closes the current access unit, which must be the one with this id: false (nothing changed) when
    // there is none or it is another.
    bool auFinished(uint64_t auID, uint64_t byteOffset);
    // Closes the stream: the current access unit is the last one. Without a current access unit (no
    // sample was converted) only the collected GOVU is flushed.
    void lastAUFinishedAtByteOffset(uint64_t byteOffset);
    void flushToFile();

    const AVCAccessUnit* currentAU() const { return _curAU.get(); }
    uint64_t currentAUID() const { return _curAU ? _curAU->auID() : 0; }
    uint64_t currentGOVUHeaderID() const { return _curGOVUHeaderID; }
    uint64_t currentGOVUStartDTS() const { return _curGOVUStartDTS; }
    uint64_t previousGOVUStartDTS() const { return _prevGOVUStartDTS; }
    uint64_t currentGOVUStartPTS() const { return _curGOVUStartPTS; }
    uint64_t previousGOVUStartPTS() const { return _prevGOVUStartPTS; }
    const std::vector<AVCAccessUnit>& auArray() const { return _auArray; }

    // Keeps only the first non-zero error.
    void setError(uint32_t error)
    {
        if (!_error)
            _error = error;
    }
    uint32_t getError() const { return _error; }

private:
    void _updateGOVUInfoForAllAUs();
    void _adjustVimoPrecisionForAU(AVCAccessUnit& au);

    std::vector<AVCAccessUnit> _auArray;
    std::shared_ptr<AVCAccessUnitReceiver> _infoRecord;
    std::unique_ptr<AVCAccessUnit> _curAU;
    uint64_t _curGOVUHeaderID = 0;
    uint64_t _prevGOVUEndPTS = 0;
    uint64_t _curGOVUStartDTS = 0, _prevGOVUStartDTS = 0;
    uint64_t _curGOVUStartPTS = 0, _prevGOVUStartPTS = 0;
    uint32_t _error = 0;
};
