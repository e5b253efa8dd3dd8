// The formatter thread: drives the image builder, which writes the image into the ring buffer, and
// the output job, which drains it, for each copy. Its result is the run's first error (or 0).
#pragma once

#include "UDFBuilder/Formatter/CThreadManager.h"

#include <string>

class CFormatterRecord;
class COutputJob;
class CUDFBuilder;
class CUDFDVDFormatter;

class CUDFDVDFormatterThread : public CThreadManagerThread {
public:
    CUDFDVDFormatterThread(CThreadManager* manager, CThreadManagerNotificationMixin* target,
                           CUDFDVDFormatter* formatter, CFormatterRecord* record, COutputJob* job,
                           CUDFBuilder* builder);
    ~CUDFDVDFormatterThread() override;

    void DieYoung() override;
    long Run() override;
    virtual void SetStreamValues(int layer);

    // The reel identifier of a disc name: the name itself up to 6 characters, else its characters
    // 2 to 7.
    static std::string ReelIDFromDiscName(const std::string& name);
    // The allowed regions of an RMA byte, "1,2,..." (the numbers of the clear bits).
    static std::string RegionList(uint32_t rma);

private:
    void SetUpCopy();
    void Log(const char* key);
    void Log(const char* key, const std::string& a);
    void Log(const char* key, const std::string& a, const std::string& b);

    CUDFDVDFormatter* mFormatter;
    CFormatterRecord* mRecord;
    COutputJob* mJob;
    CUDFBuilder* mBuilder;
};
