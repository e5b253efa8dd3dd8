// The test program's entry. An application object exists, as it does in the real program, so
// code that hands work to the main thread or watches the event loop behaves as it will there.
// The user's configuration, cache and state folders point into a temporary folder for the run,
// so no test reads or changes the real user's settings.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir scratch;
    if (scratch.isValid()) {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"}) {
            const QByteArray path = QFile::encodeName(scratch.path() + QLatin1Char('/') + QString::fromLatin1(name));
            setenv(name, path.constData(), 1);
        }
    }
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
