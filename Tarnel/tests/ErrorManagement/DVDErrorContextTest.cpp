#include "ErrorManagement/DVDErrorContext.h"

#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <thread>

namespace {

// An error class with a field of its own, as the asset code has.
class FileError : public DVDError {
public:
    using DVDError::DVDError;
    static QString staticClassName() { return QStringLiteral("FileError"); }
    QString fileName;
};

class DVDErrorContextTest : public ::testing::Test {
protected:
    void SetUp() override { DVDErrorContext::ConvenienceClassCovers::clear(); }
    void TearDown() override { DVDErrorContext::ConvenienceClassCovers::clear(); }

    static DVDErrorPtr error(const char* message) { return DVDError::errorWithFormat(QString::fromUtf8(message)); }
    static QStringList messages(const DVDErrorList& list)
    {
        QStringList out;
        for (const auto& e : list)
            out << e->message();
        return out;
    }
    DVDErrorContext& context() { return DVDErrorContext::currentErrorContext(); }
};

} // namespace

TEST_F(DVDErrorContextTest, ErrorsFormatAndDescribeThemselves)
{
    auto e = DVDError::errorWithFormat(QStringLiteral("Menu %@ has %d buttons"), QStringLiteral("Main"), 40);
    EXPECT_EQ(e->message(), QStringLiteral("Menu Main has 40 buttons"));
    EXPECT_EQ(e->description(), e->message());
    e->setName(QString());
    EXPECT_EQ(e->description(), e->message());
    e->setName(QStringLiteral("Too many buttons"));
    EXPECT_EQ(e->description(), QStringLiteral("Too many buttons: Menu Main has 40 buttons"));
    EXPECT_TRUE(e->coalescedErrors().isEmpty());
    EXPECT_FALSE(e->pushedError());

    auto fileError = DVDError::errorWithFormat<FileError>(QStringLiteral("cannot read %@"), QStringLiteral("a.m2v"));
    fileError->fileName = QStringLiteral("a.m2v");
    EXPECT_EQ(fileError->message(), QStringLiteral("cannot read a.m2v"));
    EXPECT_EQ(DVDError::_defaultFormatKey<FileError>(), QStringLiteral("FileErrorFormatKey"));
    EXPECT_EQ(DVDError::_defaultFormatKey(), QStringLiteral("DVDErrorFormatKey"));
}

TEST_F(DVDErrorContextTest, LocalisedFormatsAndMissingKeys)
{
    EXPECT_EQ(DVDError::format(), QStringLiteral("%@"));
    auto e = DVDError::errorForObject(nullptr, QStringLiteral("DVDErrorFormatKey"), QStringLiteral("plain"));
    EXPECT_EQ(e->message(), QStringLiteral("plain"));

    QStringList lines;
    auto old = Platform::setLogSink([&lines](const QString& line) { lines << line; });
    auto missing = DVDError::errorForObject(nullptr, QStringLiteral("NoSuchKey %d"), 5);
    Platform::setLogSink(old);
    EXPECT_EQ(missing->message(), QStringLiteral("NoSuchKey 5")); // the key stands for itself
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("no 'NoSuchKey %d' in "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("/Error.strings"))) << lines[0].toStdString();
}

TEST_F(DVDErrorContextTest, FoldingSinceAMarker)
{
    using Covers = DVDErrorContext::ConvenienceClassCovers;
    EXPECT_FALSE(Covers::currentError());

    // Nothing recorded, no marker: only the summary, with nothing folded.
    Covers::coalesceErrorsSinceError(nullptr, error("S0"));
    EXPECT_EQ(messages(Covers::errors()), QStringList{QStringLiteral("S0")});
    EXPECT_TRUE(Covers::currentError()->coalescedErrors().isEmpty());
    Covers::clear();

    auto a = error("A"), b = error("B"), c = error("C");
    Covers::recordError(a);
    Covers::recordError(b);
    Covers::recordError(c);
    auto summary = error("S");
    Covers::coalesceErrorsSinceError(a.get(), summary);
    EXPECT_EQ(messages(Covers::errors()), (QStringList{QStringLiteral("A"), QStringLiteral("S")}));
    EXPECT_EQ(messages(summary->coalescedErrors()), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(Covers::currentError(), summary);
    Covers::clear();

    // No marker: everything is folded.
    Covers::recordError(a);
    Covers::recordError(b);
    auto all = error("S");
    Covers::coalesceErrorsSinceError(nullptr, all);
    EXPECT_EQ(messages(Covers::errors()), QStringList{QStringLiteral("S")});
    EXPECT_EQ(messages(all->coalescedErrors()), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    Covers::clear();

    // The marker is the last error: nothing to fold, the summary follows it.
    Covers::recordError(a);
    Covers::recordError(b);
    Covers::recordError(c);
    EXPECT_FALSE(Covers::errorsSinceError(c.get()).has_value());
    auto late = error("S");
    Covers::coalesceErrorsSinceError(c.get(), late);
    EXPECT_EQ(messages(Covers::errors()),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("S")}));
    EXPECT_TRUE(late->coalescedErrors().isEmpty());
}

TEST_F(DVDErrorContextTest, AMarkerThatIsNotRecordedIsRefused)
{
    auto a = error("A");
    context().recordError(a);
    auto stranger = error("A"); // equal text, other object
    EXPECT_THROW(context().errorsSinceError(stranger.get()), Platform::Exception);
    try {
        context().coalesceErrorsSinceError(stranger.get(), error("S"));
        FAIL() << "no exception";
    } catch (const Platform::Exception& e) {
        EXPECT_EQ(e.name(), Platform::kInvalidArgumentException);
    }
    EXPECT_EQ(messages(context().errors()), QStringList{QStringLiteral("A")}); // nothing changed
}

TEST_F(DVDErrorContextTest, PushReplacesTheCurrentError)
{
    auto a = error("A"), b = error("B"), d = error("D");
    context().pushError(a); // nothing current: recorded
    EXPECT_EQ(messages(context().errors()), QStringList{QStringLiteral("A")});
    context().recordError(b);
    context().pushError(d);
    EXPECT_EQ(messages(context().errors()), (QStringList{QStringLiteral("A"), QStringLiteral("D")}));
    EXPECT_EQ(d->pushedError(), b);
}

TEST_F(DVDErrorContextTest, EachThreadHasItsOwnContext)
{
    context().recordError(error("main"));
    DVDErrorContext* workerContext = nullptr;
    std::thread worker([&workerContext] {
        DVDErrorContext::ConvenienceClassCovers::recordError(DVDError::errorWithFormat(QStringLiteral("worker")));
        workerContext = &DVDErrorContext::currentErrorContext();
        EXPECT_EQ(DVDErrorContext::ConvenienceClassCovers::errors().size(), 1);
    });
    worker.join();
    EXPECT_NE(workerContext, &context());
    EXPECT_EQ(messages(context().errors()), QStringList{QStringLiteral("main")});
    EXPECT_TRUE(DVDErrorContext::_runningInPaneloftThread());
}

TEST_F(DVDErrorContextTest, CoalescedListsAreCopies)
{
    auto summary = error("S");
    DVDErrorList folded{error("A")};
    summary->setCoalescedErrors(folded);
    folded.append(error("B"));
    EXPECT_EQ(summary->coalescedErrors().size(), 1);
    summary->setCoalescedErrors({});
    EXPECT_TRUE(summary->coalescedErrors().isEmpty());
}
