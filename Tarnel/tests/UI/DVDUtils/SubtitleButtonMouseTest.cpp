// Mouse handling of a subtitle's subpicture buttons in a real window: an Option press that is dragged
// duplicates the selection and goes on dragging the copies, an Option press released in place
// duplicates nothing, a plain drag moves the whole selection once it has gone 2 units, and the
// tooltip and cursor areas answer the pointer on the widget the preview draws in.
#include "../../DataObjects/ModelTestSupport.h"
#include "../../DataObjects/Tracks/TrackTestSupport.h"
#include "UITestSupport.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DVDUtils/Preview/VEZISubtitleEditorCompositor.h"
#include "DVDUtils/Preview/VEZISubtitleViewRegions.h"
#include "DVDUtils/Subtitles/CSubTitleImporter.h"
#include "DataObjects/Tracks/DVDClip.h"
#include "DataObjects/Tracks/DVDStream.h"
#include "DataObjects/Tracks/DVDSubtitleInfo.h"
#include "DVDUtils/Subtitles/VEZISubtitleObject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDMarkerInterface.h"

#include <QFile>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace track_test;

namespace {

struct Host : VEZISubtitleObjectHost {
    DVDProject* project() const override { return p; }
    QSizeF hostOverlaySize() const override { return {720, 480}; }
    int32_t getRenderingState() const override { return 0; }
    DVDOID getMenuHighlightInfoID() const override { return 0; }
    DVDOID getSubtitleProperty() const override { return 0; }
    QWidget* canvasView() const override { return view; }
    void deselectAllButtons() override { ++deselects; }
    bool duplicateSelectionWithOffset(QPointF offset) override
    {
        offsets.push_back(offset);
        return true;
    }
    void moveSelectionBy(double dx, double dy) override { moves.emplace_back(dx, dy); }
    DVDProject* p = nullptr;
    QWidget* view = nullptr;
    int deselects = 0;
    std::vector<QPointF> offsets;
    std::vector<QPointF> moves;
};

void post(QWidget& view, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QCoreApplication::postEvent(&view,
                                new QMouseEvent(type, at, view.mapToGlobal(at), button, buttons, Qt::AltModifier));
}

struct ButtonWindow : InterfaceFixture {
    ButtonWindow() : buttons(*project), markers(*project)
    {
        DVDMarker* marker = addMarker(10 * second, kChapterCell | kHighlight);
        button = markers.newMarkerButton(marker->getID(), -1);
        buttons.setButtonRect(button, QRectF(100, 50, 40, 30));
        Platform::EndOfTurnQueue::instance().drain();
        host.p = project.get();
        host.view = &view;
        view.resize(720, 480);
        view.show();
        spinUntil([&] { return view.isVisible(); });
    }
    DVDButtonInterface buttons;
    DVDMarkerInterface markers;
    DVDOID button = 0;
    QWidget view;
    Host host;
};

TEST(SubtitleButtonMouse, OptionDragDuplicatesTheSelectionAndDragsTheCopies)
{
    ButtonWindow w;
    VEZISubtitleEditorSPButtonObject object(&w.host, w.button, w.project.get());
    const QPointF start(120, 65);
    const QMouseEvent press(QEvent::MouseButtonPress, start, w.view.mapToGlobal(start), Qt::LeftButton,
                            Qt::LeftButton, Qt::AltModifier);

    // Released in place: no copy, and the press ends as a click.
    post(w.view, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(object.processMouseDown(start, false, false, true, 1, &press));
    EXPECT_TRUE(w.host.offsets.empty());
    object.mouseUp();
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_TRUE(w.buttons.isSelected(w.button));

    // Dragged up and to the left beyond the threshold: the selection is copied 10 units that way,
    // the unselected original first became the only selected button.
    w.buttons.setSelected(w.button, false);
    Platform::EndOfTurnQueue::instance().drain();
    w.host.deselects = 0;
    post(w.view, QEvent::MouseMove, start - QPointF(6, 5), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(object.processMouseDown(start, false, false, true, 1, &press));
    ASSERT_EQ(w.host.offsets.size(), 1u);
    EXPECT_EQ(w.host.offsets[0], QPointF(-10, -10));
    EXPECT_EQ(w.host.deselects, 1);
    EXPECT_TRUE(w.buttons.isSelected(w.button));

    // The drags that follow move the selection (the copies), not only this button, from 2 units on.
    object.mouseDragged(start + QPointF(1, 1), false, false, true);
    EXPECT_TRUE(w.host.moves.empty());
    object.mouseDragged(start + QPointF(2, 0), false, false, true);
    EXPECT_TRUE(w.host.moves.empty()); // the way to the threshold is not applied
    object.mouseDragged(start + QPointF(7, 3), false, false, true);
    object.mouseUp();
    EXPECT_EQ(w.host.moves, (std::vector<QPointF> {{5, 3}}));
    Platform::EndOfTurnQueue::instance().drain();
    EXPECT_EQ(w.buttons.getButtonRect(w.button), QRectF(100, 50, 40, 30)); // the host moves, not the button

    // With Command on a navigation socket, Option does not duplicate.
    w.host.offsets.clear();
    const QPointF socket(120, 60); // the up socket, away from the handles
    const QMouseEvent linkPress(QEvent::MouseButtonPress, socket, w.view.mapToGlobal(socket), Qt::LeftButton,
                                Qt::LeftButton, Qt::AltModifier | Qt::ControlModifier);
    post(w.view, QEvent::MouseMove, socket + QPointF(20, 0), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(object.processMouseDown(socket, true, false, true, 1, &linkPress));
    object.mouseUp();
    EXPECT_TRUE(w.host.offsets.empty());
    turnEventLoop();
}

TEST(SubtitleButtonMouse, TooltipAndCursorAreasFollowThePointerInAScaledView)
{
    ButtonWindow w;
    w.view.resize(360, 240); // half the picture's size
    VEZISubtitleViewRegions regions(&w.view, QSizeF(720, 480));
    regions.addToolTipRect(&w, QRectF(100, 50, 40, 30), [] { return QStringLiteral("Button 1 > Title 1"); });
    regions.addToolTipRect(&w.view, QRectF(0, 0, 10, 10), [] { return QStringLiteral("other"); });
    regions.addCursorRect(QRectF(100, 55, 10, 20), Qt::CrossCursor);

    EXPECT_EQ(regions.toolTipAt({120, 60}), QStringLiteral("Button 1 > Title 1"));
    EXPECT_EQ(regions.toolTipAt({140, 60}), QString()); // right edge is outside
    EXPECT_EQ(regions.pictureFromView({60, 30}), QPointF(120, 60));
    regions.removeToolTipsOf(&w);
    EXPECT_EQ(regions.toolTipCount(), 1u);

    QMouseEvent over(QEvent::MouseMove, QPointF(52, 30), w.view.mapToGlobal(QPointF(52, 30)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w.view, &over);
    EXPECT_EQ(w.view.cursor().shape(), Qt::CrossCursor);
    QMouseEvent away(QEvent::MouseMove, QPointF(200, 200), w.view.mapToGlobal(QPointF(200, 200)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w.view, &away);
    EXPECT_EQ(w.view.cursor().shape(), Qt::ArrowCursor);

    // A tooltip request is taken by the areas.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), w.view.mapToGlobal(QPoint(2, 2)));
    EXPECT_TRUE(QCoreApplication::sendEvent(&w.view, &help));
}

// A canvas without OpenGL on a plain widget.
class HostWidget : public QWidget, public QAVCanvasHostView {};
class ViewCanvas : public QAVRenderCanvas {
public:
    QAVCanvasHostView* view() const override { return const_cast<HostWidget*>(&widget); }
    QWidget* showSubviewInOverlayWindow(QWidget* subview) override
    {
        subview->setParent(&widget);
        return &widget;
    }
    HostWidget widget;
};

TEST(SubtitleButtonMouse, PreviewDuplicatesMovesHighlightsAndRegistersAreas)
{
    InterfaceFixture f(true);
    DVDMarkerInterface markers(*f.project);
    DVDButtonInterface buttons(*f.project);
    DVDMarker* marker = f.addMarker(10 * f.second, kChapterCell | kHighlight);
    const DVDOID button = markers.newMarkerButton(marker->getID(), -1);
    buttons.setButtonRect(button, QRectF(100, 50, 40, 30));
    DVDStream* subtitles = f.track->getSubtitleStream(0);
    const QString script = f.dir.filePath(QStringLiteral("buttons.stl"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("$TapeOffset = FALSE\n00:00:11:00,00:00:12:00,Choose\n");
    }
    CSubTitleImporter importer(f.project.get(), 0);
    ASSERT_EQ(importer.ImportFromFile(script, subtitles->getID()), 0);
    Platform::EndOfTurnQueue::instance().drain();
    auto* clip = dynamic_cast<DVDSubtitleClip*>(subtitles->getClip(0));
    ASSERT_TRUE(clip && clip->getSubtitleProp());
    ASSERT_EQ(markers.getNumMarkerButtons(marker->getID()), 1u);

    auto* canvas = new ViewCanvas;
    const QAVRenderCanvasRef hold = QAVRenderCanvasRef::adopt(canvas);
    canvas->widget.resize(720, 480);
    {
        VEZISubtitleEditorCompositor preview(canvas);
        preview.setProject(f.project.get());
        preview.setRenderingState(0); // editing: simulation registers no areas
        preview.setSubtitleProperty(clip->getSubtitleProp()->getID());
        ASSERT_EQ(preview.buttonObjects().size(), 1u);
        EXPECT_EQ(preview.canvasView(), &canvas->widget);

        // The areas sit on the canvas's widget: the tooltip over the frame, the sockets' cursors.
        preview.resetCursorRects();
        ASSERT_TRUE(preview.viewRegions());
        EXPECT_EQ(preview.viewRegions()->view(), &canvas->widget);
        EXPECT_EQ(preview.viewRegions()->toolTipAt({120, 75}), preview.buttonObjects()[0]->stringForToolTip());
        EXPECT_TRUE(preview.viewRegions()->toolTipAt({120, 75}).contains(QStringLiteral(" > ")));
        EXPECT_EQ(preview.viewRegions()->cursorRectCount(), 4u);

        // Simulation highlight: forced on the object only, the model untouched; an unknown id only
        // becomes the key button.
        preview.setButtonSelect(button);
        EXPECT_TRUE(preview.buttonObjects()[0]->isSelected());
        EXPECT_FALSE(buttons.isSelected(button));
        EXPECT_EQ(preview.keyButtonOID(), button);
        preview.setButtonActive(button);
        EXPECT_TRUE(preview.buttonObjects()[0]->isActivated());
        EXPECT_FALSE(preview.buttonObjects()[0]->isSelected());
        preview.setButtonSelect(12345);
        EXPECT_EQ(preview.keyButtonOID(), 12345u);
        EXPECT_TRUE(preview.buttonObjects()[0]->isActivated());
        preview.buttonObjects()[0]->forceOff();

        // Duplicating the selection: the copy moved by the offset, selected and the key button; the
        // original deselected; dragging moves only the selection.
        buttons.setSelected(button, true);
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_TRUE(preview.duplicateSelectionWithOffset({-10, 10}));
        Platform::EndOfTurnQueue::instance().drain();
        ASSERT_EQ(markers.getNumMarkerButtons(marker->getID()), 2u);
        ASSERT_EQ(preview.buttonObjects().size(), 2u);
        const DVDOID copy = preview.buttonObjects()[1]->getOID();
        EXPECT_NE(copy, button);
        EXPECT_EQ(buttons.getButtonRect(copy), QRectF(90, 60, 40, 30));
        EXPECT_TRUE(buttons.isSelected(copy));
        EXPECT_FALSE(buttons.isSelected(button));
        EXPECT_EQ(preview.keyButtonOID(), copy);
        preview.moveSelectionBy(5, -5);
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_EQ(buttons.getButtonRect(copy), QRectF(95, 55, 40, 30));
        EXPECT_EQ(buttons.getButtonRect(button), QRectF(100, 50, 40, 30));
        EXPECT_EQ(preview.viewRegions()->toolTipCount(), 2u);

        // Nothing selected: nothing to copy.
        buttons.setSelected(copy, false);
        Platform::EndOfTurnQueue::instance().drain();
        EXPECT_FALSE(preview.duplicateSelectionWithOffset({10, 10}));
        EXPECT_EQ(markers.getNumMarkerButtons(marker->getID()), 2u);
    }
}

} // namespace
