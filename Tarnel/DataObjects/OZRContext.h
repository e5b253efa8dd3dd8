// The reporting context: one process-wide object holding the progress and the text reporter
// through which model code reports without knowing the user interface. The application calls
// OZR::start() at launch and installs its reporters, and OZR::stop() at quit. Before start and
// after stop theContext() is null and reports sent through it are dropped without error.
//
//     if (auto context = OZR::theContext())
//         goOn = context->progressReporter()->setProgress(250);
#pragma once

#include <memory>

class OZRAppProgressReporter;
class OZRAppTextReporter;
class OZRProgressReporter;
class OZRTextReporter;

class OZRContextImpl {
public:
    OZRContextImpl();
    ~OZRContextImpl();
    void setProgressReporter(std::shared_ptr<OZRAppProgressReporter> reporter);
    void setTextReporter(std::shared_ptr<OZRAppTextReporter> reporter);
    OZRProgressReporter* progressReporter() const { return mProgressReporter.get(); }
    OZRTextReporter* textReporter() const { return mTextReporter.get(); }

private:
    std::unique_ptr<OZRTextReporter> mTextReporter;
    std::unique_ptr<OZRProgressReporter> mProgressReporter;
};

class OZRContext {
public:
    OZRContext();
    ~OZRContext();
    void setProgressReporter(std::shared_ptr<OZRAppProgressReporter> reporter);
    void setTextReporter(std::shared_ptr<OZRAppTextReporter> reporter);
    OZRProgressReporter* progressReporter() const;
    OZRTextReporter* textReporter() const;

    // The context is shared: a worker that took it keeps it alive until its report returns.
    static std::shared_ptr<OZRContext> theContext();
    static std::shared_ptr<OZRContext> createTheContext();
    static void deleteTheContext();

private:
    std::unique_ptr<OZRContextImpl> mImpl;
};

class OZR {
public:
    // Creates the context unless it exists.
    static bool start();
    // Releases it (and with it the application's reporters).
    static bool stop();
    static std::shared_ptr<OZRContext> theContext() { return OZRContext::theContext(); }
};
