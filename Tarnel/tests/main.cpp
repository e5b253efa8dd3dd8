// The test program's entry: an application object exists, as it does in the real program, so
// code that hands work to the main thread or watches the event loop behaves as it will there.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
