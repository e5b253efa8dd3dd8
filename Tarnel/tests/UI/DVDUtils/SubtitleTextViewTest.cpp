// The subtitle text view: Enter ends editing with its notification, Ctrl with an arrow asks for the
// neighbouring subtitle clip, and pasted or dropped text (HTML, RTF, file names, plain) loses its
// colours, typing afterwards included. Events go through Qt Test.
#include "DVDUtils/Rendering/QAVRendererImpl.h"
#include "DVDUtils/Subtitles/VEZISubtitleTextView.h"
#include "Runtime/NotificationCenter.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

struct Compositor : QAVRendererImpl, QAVTextEditDelegate {
    void selectAdjacentSubtitleClip(bool next) override { requests.push_back(next); }
    void handleEnterKey() override { ++enters; }
    void controlTextDidChange(QObject*) override {}
    std::vector<bool> requests;
    int enters = 0;
};

struct ViewFixture {
    ViewFixture() : view(QRect(10, 10, 300, 80), &document, &compositor)
    {
        view.setDelegate(&compositor);
        token = Platform::NotificationCenter::defaultCenter().addObserver(
            this, SubtitleEndEditingByEnterKeyNotification, nullptr, [this](const Platform::Notification& n) {
                EXPECT_EQ(n.object, &view);
                ++notes;
            });
        view.show();
    }
    ~ViewFixture() { token.reset(); }
    // Every character's foreground black and no background anywhere.
    void expectColourless()
    {
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                EXPECT_EQ(f.foreground().color(), QColor(Qt::black)) << it.fragment().text().toStdString();
                EXPECT_FALSE(f.hasProperty(QTextFormat::BackgroundBrush)) << it.fragment().text().toStdString();
            }
    }
    void paste(QMimeData* data)
    {
        QApplication::clipboard()->setMimeData(data);
        view.paste();
    }

    QTextDocument document;
    Compositor compositor;
    VEZISubtitleTextView view;
    Platform::ObserverToken token;
    int notes = 0;
};

TEST(VEZISubtitleTextView, EnterEndsEditingAndCtrlArrowsAskForTheNeighbours)
{
    ViewFixture f;
    QTest::keyClicks(&f.view, QStringLiteral("ab"));
    EXPECT_EQ(f.view.toPlainText(), QStringLiteral("ab"));

    QTest::keyClick(&f.view, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.compositor.enters, 1);
    EXPECT_EQ(f.notes, 1);
    EXPECT_EQ(f.view.toPlainText(), QStringLiteral("ab")); // no line break typed

    // Ctrl with Enter goes to the base view: editing ends through the delegate, no notification.
    QTest::keyClick(&f.view, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(f.compositor.enters, 2);
    EXPECT_EQ(f.notes, 1);

    QTest::keyClick(&f.view, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(&f.view, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(f.compositor.requests, (std::vector<bool> {false, true}));
    EXPECT_EQ(f.view.textCursor().position(), 2); // the caret did not move
    QTest::keyClick(&f.view, Qt::Key_Left);
    EXPECT_EQ(f.view.textCursor().position(), 1);
    EXPECT_EQ(f.compositor.requests.size(), 2u);
}

TEST(VEZISubtitleTextView, PastedAndDroppedTextLosesItsColours)
{
    ViewFixture f;
    auto* html = new QMimeData;
    html->setHtml(QStringLiteral("<span style=\"color:#ff0000; background-color:#ffff00\">red on yellow</span>"));
    f.paste(html);
    EXPECT_EQ(f.view.toPlainText(), QStringLiteral("red on yellow"));
    f.expectColourless();
    QTest::keyClicks(&f.view, QStringLiteral(" typed"));
    EXPECT_EQ(f.view.toPlainText(), QStringLiteral("red on yellow typed"));
    f.expectColourless();

    auto* rtf = new QMimeData;
    rtf->setData(QStringLiteral("text/rtf"),
                 "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\highlight1 caf\\'e9\\par x}");
    f.paste(rtf);
    EXPECT_TRUE(f.view.toPlainText().endsWith(QStringLiteral("caf\u00e9\nx"))) << f.view.toPlainText().toStdString();
    f.expectColourless();

    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.tif"))});
    f.paste(files);
    EXPECT_TRUE(f.view.toPlainText().endsWith(QStringLiteral("/tmp/a.tif")));
    f.expectColourless();

    EXPECT_EQ(VEZISubtitleTextView::acceptableDragTypes(),
              (QStringList {"text/uri-list", "text/html", "text/rtf", "text/plain"}));
    EXPECT_EQ(VEZISubtitleTextView::textColor(), QColor(Qt::black));
}

TEST(VEZISubtitleTextView, MenuValidation)
{
    ViewFixture f;
    QTest::keyClicks(&f.view, QStringLiteral("hello"));
    EXPECT_FALSE(f.view.validateUserInterfaceItem(QStringLiteral("alignLeft:"))); // nothing selected
    QTextCursor c = f.view.textCursor();
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    f.view.setTextCursor(c);
    EXPECT_TRUE(f.view.validateUserInterfaceItem(QStringLiteral("alignCenter:")));
    EXPECT_FALSE(f.view.validateUserInterfaceItem(QStringLiteral("alignJustified:")));
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);
    f.view.setTextCursor(c);
    EXPECT_FALSE(f.view.validateUserInterfaceItem(QStringLiteral("alignRight:")));
    EXPECT_TRUE(f.view.validateUserInterfaceItem(QStringLiteral("copy:")));
}

} // namespace
