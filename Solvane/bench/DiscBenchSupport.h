// What the benches that build and format whole discs share: the build log kept with times, the answer
// to the formatter's alerts in a windowless run, another program's output, and the build folder of
// the preferences put back however the bench ends.
#pragma once

#include "MuxBenchSupport.h"

#include "DataObjects/OZRTextReporter.h"
#include "Runtime/UserDefaults.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace mux_bench {

// The build log, kept to print when a stage fails (or with --log), each line with its time.
class KeptLog : public OZRAppTextReporter {
public:
    void logString(const QString& text, int32_t, int32_t) override
    {
        std::lock_guard lock(mutex);
        lines << QStringLiteral("%1 s  %2").arg(Seconds(start), 8, 'f', 2).arg(text);
    }
    QString text()
    {
        std::lock_guard lock(mutex);
        return lines.join(QLatin1Char('\n'));
    }
    void errorDialog(const QString& message) override { logString(message, 0, 0); }
    void errorDialog(const QString& message, const QString&) override { logString(message, 0, 0); }
    void showError(const QString& message, const QString&) override { logString(message, 0, 0); }

private:
    std::mutex mutex;
    QStringList lines;
    const Clock::time_point start = Clock::now();
};

// Answers the formatter's final-result alert, which a windowless run still shows.
inline void acceptAlerts()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            box->accept();
}

// A stage of a bench: wall seconds, processor seconds (where the bench reads them), the highest peak resident
// size and its growth over the stage's start (where the bench reads it).
struct BenchStage {
    double seconds = 0;
    double cpu = 0;
    long peakKB = 0;
    long growthKB = 0;
};

// A stage's wall seconds, the process's resident high-water mark reset as it starts (ok: work's answer).
template <class Work>
double TimeStage(Work&& work, bool& ok)
{
    ResetPeak();
    const auto start = Clock::now();
    ok = work();
    return Seconds(start);
}

inline std::string captureText(const std::vector<std::string>& args)
{
    std::string command;
    for (const std::string& a : args)
        command += "'" + a + "' ";
    command += "2>&1";
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The formatter's windowless run formats the build folder of the preferences, which a bench sets: the
// user's own is put back however the bench ends.
struct KeptBuildFolder {
    const QVariant value = Platform::UserDefaults::standard().objectForKey(QStringLiteral("CompilerDirectory"));
    ~KeptBuildFolder()
    {
        if (value.isValid())
            Platform::UserDefaults::standard().setObject(value, QStringLiteral("CompilerDirectory"));
        else
            Platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("CompilerDirectory"));
    }
};

} // namespace mux_bench
