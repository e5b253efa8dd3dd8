#include "DVDUtils/FinalResults/FinalResults.h"

#include "Runtime/Bundle.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <mutex>

namespace {

struct RunResults {
    std::mutex mutex;
    bool initialised = false;
    int32_t result = 0;
    QString title;   // null: none
    QString message; // null: none
};

RunResults& results()
{
    static RunResults r;
    return r;
}

void ensureInitialised()
{
    FinalResults_Initalize();
}

QString text(const char* key)
{
    return Platform::Bundle::named(QStringLiteral("Tarnel"))
        .localizedString(QString::fromLatin1(key), QLatin1String(""), QStringLiteral("ConstCLData"));
}

constexpr int32_t kAbortErr = -27;
constexpr int kMinimumWidth = 360;
constexpr int32_t kUserCanceledErr = -128;

// The texts the alert shows, defaults filled in (stored back, as the run's final texts).
void fillInDefaults(RunResults& r)
{
    if (r.result == 0) {
        if (r.title.isEmpty())
            r.title = text("FinalResults_noErrTitle");
        if (r.message.isEmpty())
            r.message = text("FinalResults_noErrMessage");
    } else if (r.result == kAbortErr || r.result == kUserCanceledErr) {
        r.title = text("FinalResults_abortErrTitle");
        r.message = text("FinalResults_abortErrMessage");
    } else if (r.title.isEmpty()) {
        r.title = text("FinalResults_ErrTitle");
    }
}

} // namespace

void FinalResults_Initalize()
{
    RunResults& r = results();
    std::lock_guard lock(r.mutex);
    if (!r.initialised) {
        r.result = 0;
        r.initialised = true;
    }
}

void FinalResults_Delete()
{
    RunResults& r = results();
    std::lock_guard lock(r.mutex);
    if (!r.initialised)
        return;
    r.initialised = false;
    r.title = QString();
    r.message = QString();
}

void FinalResults_Reset()
{
    ensureInitialised();
    RunResults& r = results();
    std::lock_guard lock(r.mutex);
    r.result = 0;
}

void FinalResults_SetResult(int32_t result)
{
    ensureInitialised();
    RunResults& r = results();
    std::lock_guard lock(r.mutex);
    if (r.result == 0)
        r.result = result;
}

void FinalResults_SetResultTitleString(const QString& title)
{
    ensureInitialised();
    RunResults& r = results();
    std::lock_guard lock(r.mutex);
    r.title = title;
}

void FinalResults_SetResultMessageString(const QString& message)
{
    ensureInitialised();
    RunResults& r = results();
    std::lock_guard lock(r.mutex);
    r.message = message;
}

void FinalResults_SetResultTitle(const char* title)
{
    FinalResults_SetResultTitleString(title ? QString::fromLocal8Bit(title) : QString());
}

void FinalResults_SetResultMessage(const char* message)
{
    FinalResults_SetResultMessageString(message ? QString::fromLocal8Bit(message) : QString());
}

int32_t FinalResults_GetResult()
{
    ensureInitialised();
    RunResults& r = results();
    std::lock_guard lock(r.mutex);
    return r.result;
}

QString FinalResults_GetResults()
{
    ensureInitialised();
    RunResults& r = results();
    std::lock_guard lock(r.mutex);
    fillInDefaults(r);
    return r.message;
}

QString FinalResults_GetResultTitle()
{
    ensureInitialised();
    RunResults& r = results();
    std::lock_guard lock(r.mutex);
    return r.title;
}

int FinalResults_ShowResults()
{
    ensureInitialised();
    QString title;
    QString message;
    {
        RunResults& r = results();
        std::lock_guard lock(r.mutex);
        fillInDefaults(r);
        title = r.title;
        message = r.message;
    }
    QMessageBox box;
    box.setObjectName(QStringLiteral("FinalResultsAlert"));
    box.setTextFormat(Qt::PlainText);
    box.setText(title);
    box.setInformativeText(message);
    box.setStandardButtons(QMessageBox::Ok);
    // The message is never markup: a path with "<" must show as written.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    // A short report is not squeezed into a column as narrow as its OK button: the box is at least
    // wide enough for a sentence on a line.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(kMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    return box.exec();
}
