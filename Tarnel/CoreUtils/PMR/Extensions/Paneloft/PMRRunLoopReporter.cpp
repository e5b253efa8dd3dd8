#include "CoreUtils/PMR/Extensions/Paneloft/PMRRunLoopReporter.h"

#include <QAbstractEventDispatcher>
#include <QThread>

PMRRunLoopReporter::PMRRunLoopReporter(PMRRunLoopReporterDelegate* delegate) : mDelegate(delegate)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    if (!dispatcher)
        return;
    mAboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                                     [this] { callback(BeforeWaiting); }, Qt::DirectConnection);
    mAwake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [this] { callback(AfterWaiting); },
                              Qt::DirectConnection);
}

PMRRunLoopReporter::~PMRRunLoopReporter()
{
    QObject::disconnect(mAboutToBlock);
    QObject::disconnect(mAwake);
}

void PMRRunLoopReporter::callback(Activity activity)
{
    if (!mDelegate)
        return;
    if (activity == BeforeWaiting)
        mDelegate->pmrRunLoopDidEnd();
    else if (activity == AfterWaiting)
        mDelegate->pmrRunLoopDidBegin();
}
