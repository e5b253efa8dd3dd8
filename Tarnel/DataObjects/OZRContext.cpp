#include "DataObjects/OZRContext.h"

#include "DataObjects/OZRProgressReporter.h"
#include "DataObjects/OZRTextReporter.h"

#include <mutex>

namespace {

std::mutex& contextMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<OZRContext>& contextSlot()
{
    static std::shared_ptr<OZRContext> context;
    return context;
}

} // namespace

OZRContextImpl::OZRContextImpl()
    : mTextReporter(std::make_unique<OZRTextReporter>()), mProgressReporter(std::make_unique<OZRProgressReporter>())
{
}

OZRContextImpl::~OZRContextImpl() = default;

void OZRContextImpl::setProgressReporter(std::shared_ptr<OZRAppProgressReporter> reporter)
{
    mProgressReporter->setAppProgressReporter(std::move(reporter));
}

void OZRContextImpl::setTextReporter(std::shared_ptr<OZRAppTextReporter> reporter)
{
    mTextReporter->setAppTextReporter(std::move(reporter));
}

OZRContext::OZRContext() : mImpl(std::make_unique<OZRContextImpl>()) {}
OZRContext::~OZRContext() = default;

void OZRContext::setProgressReporter(std::shared_ptr<OZRAppProgressReporter> reporter)
{
    mImpl->setProgressReporter(std::move(reporter));
}

void OZRContext::setTextReporter(std::shared_ptr<OZRAppTextReporter> reporter)
{
    mImpl->setTextReporter(std::move(reporter));
}

OZRProgressReporter* OZRContext::progressReporter() const { return mImpl->progressReporter(); }
OZRTextReporter* OZRContext::textReporter() const { return mImpl->textReporter(); }

std::shared_ptr<OZRContext> OZRContext::theContext()
{
    std::lock_guard lock(contextMutex());
    return contextSlot();
}

std::shared_ptr<OZRContext> OZRContext::createTheContext()
{
    std::lock_guard lock(contextMutex());
    if (!contextSlot())
        contextSlot() = std::make_shared<OZRContext>();
    return contextSlot();
}

void OZRContext::deleteTheContext()
{
    std::shared_ptr<OZRContext> old;
    {
        std::lock_guard lock(contextMutex());
        old.swap(contextSlot());
    }
    // Released outside the lock; a worker still reporting through it keeps it until it returns.
}

bool OZR::start()
{
    OZRContext::createTheContext();
    return true;
}

bool OZR::stop()
{
    OZRContext::deleteTheContext();
    return true;
}
