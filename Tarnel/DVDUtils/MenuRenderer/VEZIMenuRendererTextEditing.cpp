// Editing a button's or text object's text in place: a text view over the canvas that writes every
// change to the model, and the renderer's bookkeeping of the one edit session that may run.
#include "QAVXNSTextView.h"
#include "VEZIMenuRefreshSuspension.h"
#include "VEZIMenuRenderer.h"
#include "VEZIMenuRendererButton.h"
#include "VEZIMenuRendererEditing.h"
#include "VEZIMenuRendererLayer.h"

#include "DVDUtils/Canvases/QAVRenderCanvas.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/QAVPaneloftVersionChecker.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Bundle.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A session can end while a call into its field is still running: a key the field is handling ends it,
// or the canvas ends it while giving the field the keyboard. The field (and its document) is closed at
// once and deleted once control is back in the event loop.
void disposeEditorObject(QObject* object)
{
    if (!object)
        return;
    if (QCoreApplication::instance())
        object->deleteLater();
    else
        delete object;
}

template <class T>
std::shared_ptr<T> editorObject(T* object)
{
    return std::shared_ptr<T>(object, [](T* o) { disposeEditorObject(o); });
}

// Each edit session's own undo key: a later session never joins an earlier one's step.
uint64_t nextTextEditSessionKey()
{
    return DVDUndoManager::newJoinKey();
}

} // namespace

// ---- The renderer's session ----------------------------------------------------------------------------

bool VEZIMenuRenderer::beginTextEditSession(VEZIMenuRendererButton* object)
{
    if (object == m_CurTextEditingButton && !m_RendererTextEditing)
        return false;
    // The text object that the floating field's first character made goes on in the same session.
    const bool handOver = m_RendererTextEditing;
    if (!endCurrentTextEditSession())
        return false;
    m_CurTextEditingButton = object;
    if (!handOver || m_TextEditSessionKey == 0)
        m_TextEditSessionKey = nextTextEditSessionKey();
    return true;
}

void VEZIMenuRenderer::typingStep(const std::function<void()>& change)
{
    const DVDUndoFrameScope frame(m_Project ? m_Project->getUndoManager() : nullptr,
                                  Platform::Bundle::named(QStringLiteral("Tarnel"))
                                      .localizedString(QStringLiteral("TypingUndoStringKey"), QString(),
                                                       QStringLiteral("UndoStrings")),
                                  m_TextEditSessionKey);
    change();
}

bool VEZIMenuRenderer::endCurrentTextEditSession()
{
    if (m_RendererTextEditing) {
        const bool ended = endTextEditSession();
        if (ended)
            m_RendererTextEditing = false;
        return ended;
    }
    if (!m_CurTextEditingButton)
        return true;
    VEZIMenuRendererButton* editing = m_CurTextEditingButton;
    const bool ended = editing->endTextEditSession();
    if (ended)
        m_CurTextEditingButton = nullptr;
    // An emptied text object left the model with the session.
    reloadButtonsFromModel();
    return ended;
}

QWidget* VEZIMenuRenderer::currentEditor() const
{
    if (m_RendererTextEditing)
        return m_MenuTextField.get();
    return m_CurTextEditingButton ? m_CurTextEditingButton->currentEditor() : nullptr;
}

// ---- The renderer's floating field: typing on empty space makes a text object ----------------------------

void VEZIMenuRenderer::_beginMenuTextEditSession(const QPointF& point)
{
    if (mMenuParams.mSize.width == 0 || mMenuParams.mSize.height == 0 || !m_Project)
        return;
    if (!endCurrentTextEditSession())
        return;
    m_RendererTextEditing = true;
    m_TextEditSessionKey = nextTextEditSessionKey();
    if (!m_canvas)
        return;
    m_MenuTextFieldPoint = point;
    const DVDMenuInterface menus(*m_Project);
    m_MenuTextField = editorObject(new QAVXNSTextView);
    m_MenuTextField->setAcceptRichText(true);
    m_MenuTextField->setLineWrapMode(QTextEdit::NoWrap);
    m_MenuTextField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_MenuTextField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_MenuTextField->setFrameStyle(0);
    m_MenuTextField->setStyleSheet(QStringLiteral("QTextEdit { background: rgba(255, 255, 255, 102); }"));
    m_MenuTextField->setGeometry(int(point.x()), int(point.y()), 3, 20);
    if (const std::optional<VEZIFont> font = menus.getTextObjectDefaultFont(m_MenuOID)) {
        QFont qfont(font->name);
        if (font->pointSize > 0)
            qfont.setPointSizeF(font->pointSize);
        m_MenuTextField->setCurrentFont(qfont);
    }
    if (const std::optional<VEZIColor> color = menus.getTextObjectDefaultColor(m_MenuOID))
        m_MenuTextField->setTextColor(
            QColor::fromRgbF(float(color->red), float(color->green), float(color->blue), float(color->alpha)));
    m_canvas->showSubviewInOverlayWindow(m_MenuTextField.get());
    QObject::connect(m_MenuTextField.get(), &QTextEdit::textChanged, m_MenuTextField.get(), [this] {
        const EventScope inField(this);
        _menuTextFieldDidChange();
    });
}

void VEZIMenuRenderer::_menuTextFieldDidChange()
{
    if (!m_MenuTextField || !m_Project)
        return;
    const QSize frame = m_MenuTextField->size();
    const QSizeF size(std::max(8, frame.width()), std::max(8, frame.height()));
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    uint64_t oid = 0;
    // The text object and what is typed into it afterwards are one step.
    typingStep([&] {
        oid = menus.createMenuTextObject(m_MenuOID);
        if (!isValidOID(oid))
            return;
        buttons.setButtonRect(oid, QRectF(m_MenuTextFieldPoint, size));
        buttons.setButtonIsTextOnly(oid, true);
        MethodsFromInterfaceLayer(*m_Project).setSelected(oid, true);
        buttons.setButtonText(oid, DVDStyledText::fromTextDocument(*m_MenuTextField->document()));
        menus.addCreatedMenuButton(m_MenuOID, oid, int32_t(menus.getNumMenuButtons(m_MenuOID)));
    });
    if (!isValidOID(oid)) {
        QApplication::beep();
        return;
    }
    reloadButtonsFromModel();
    selectionChanged();
    setKeyButtonOID(oid);
    // The new object's own field takes over, which ends this one.
    if (VEZIMenuRendererButton* button = _buttonWithOID(oid))
        button->beginTextEditSessionWithSelection(false);
}

bool VEZIMenuRenderer::endTextEditSession()
{
    _closeMenuTextField();
    return true;
}

void VEZIMenuRenderer::_closeMenuTextField()
{
    if (!m_MenuTextField)
        return;
    QObject::disconnect(m_MenuTextField.get(), nullptr, nullptr, nullptr);
    m_MenuTextField->hide();
    if (m_canvas)
        m_canvas->removeOverlayWindow();
    m_MenuTextField.reset();
}

// ---- The button's edit field ----------------------------------------------------------------------------

namespace {

// The field a text is edited in: the text's rectangle with room beside it for the caret and the next
// characters typed (a field just the text's width scrolls its first letters out of sight), grown the
// way the text grows: a centred text to both sides, a text aligned to one side away from it.
QRect editFieldGeometry(const QAVRect& r, Qt::Alignment alignment)
{
    const int room = std::max(16, int(std::ceil(r.size.height)));
    int x = int(r.origin.x), width = int(std::ceil(r.size.width)) + 2 * room;
    if (alignment & Qt::AlignHCenter)
        x -= room;
    else if (alignment & Qt::AlignRight)
        x -= 2 * room;
    return QRect(x, int(r.origin.y), width, int(std::ceil(r.size.height)));
}

} // namespace

class VEZIMenuRendererButton::EditDelegate : public QAVTextEditDelegate {
public:
    explicit EditDelegate(VEZIMenuRendererButton* button) : m_button(button) {}
    // The button (and this delegate with it) may be let go by the call: nothing here is used after it.
    void controlTextDidChange(QObject*) override
    {
        const VEZIMenuRenderer::EventScope inField(m_button->m_MenuRenderer);
        m_button->controlTextDidChange();
    }
    void handleEnterKey() override
    {
        const VEZIMenuRenderer::EventScope inField(m_button->m_MenuRenderer);
        m_button->handleEnterKey();
    }
    // Escape leaves the field as Enter does (what was typed is the button's already): a field left
    // open went on standing over the button, whose picture it had taken down.
    bool handleEscapeKey() override
    {
        handleEnterKey();
        return true;
    }

private:
    VEZIMenuRendererButton* m_button;
};

Qt::Alignment VEZIMenuRendererButton::_setupTextFieldAlignment()
{
    Qt::Alignment alignment = Qt::AlignHCenter;
    if (m_IsTextOnlyButton)
        alignment = m_TextPositionID == 2 ? Qt::AlignRight : m_TextPositionID == 3 ? Qt::AlignLeft : Qt::AlignHCenter;
    else
        alignment = m_TextPositionID == 2 ? Qt::AlignLeft : m_TextPositionID == 3 ? Qt::AlignRight : Qt::AlignHCenter;
    if (m_EditField)
        m_EditField->setAlignment(alignment);
    return alignment;
}

QAVXNSTextView* VEZIMenuRendererButton::beginTextEditSessionWithSelection(bool selectAll)
{
    if (m_IsDropZoneButton)
        return nullptr;
    QAVRenderCanvas* canvas = m_MenuRenderer->canvas();
    if (!canvas || !m_MenuRenderer->beginTextEditSession(this))
        return m_EditField.get();
    _releaseTextLayers();
    _readTextFromDO(true);

    const QAVRect r = _calcTextRect();
    const int radius = std::max(0, m_ShadowInfo.radius);
    m_EditDocument = editorObject(m_Text.toTextDocument().release());
    m_EditDocument->setDocumentMargin(radius);
    m_EditDelegate = std::make_shared<EditDelegate>(this);
    m_EditField = editorObject(new QAVXNSTextView);
    m_EditField->setDocument(m_EditDocument.get());
    m_EditField->setAcceptRichText(true);
    m_EditField->setLineWrapMode(QTextEdit::NoWrap);
    m_EditField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_EditField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_EditField->setFrameStyle(0);
    m_EditField->setStyleSheet(QStringLiteral("QTextEdit { background: rgba(255, 255, 255, 102); }"));
    m_EditField->setDelegate(m_EditDelegate.get());
    // The view's coordinates run down as the menu's do.
    m_EditField->setGeometry(editFieldGeometry(r, _setupTextFieldAlignment()));
    QTextCursor cursor(m_EditDocument.get());
    if (selectAll)
        cursor.select(QTextCursor::Document);
    else
        cursor.movePosition(QTextCursor::End);
    m_EditField->setTextCursor(cursor);
    if (m_Text.isEmpty())
        _setEditFieldTypingAttributes();
    if (m_TextIsPartOfHighlight)
        m_MenuRenderer->compositeOverlay();
    canvas->showSubviewInOverlayWindow(m_EditField.get());
    QObject::connect(m_EditField.get(), &QTextEdit::textChanged, m_EditField.get(),
                     [this] {
                         const VEZIMenuRenderer::EventScope inField(m_MenuRenderer);
                         controlTextDidChange();
                     });
    // The field shows the text; with a text shadow the shadow goes on being drawn under it.
    _renderText();
    m_MenuRenderer->render();
    return m_EditField.get();
}

QAVXNSTextView* VEZIMenuRendererButton::currentEditor() const { return m_EditField.get(); }

void VEZIMenuRendererButton::controlTextDidChange()
{
    if (!m_EditField)
        return;
    {
        RefreshSuspension suspension(m_MenuRenderer, true);
        m_InTextDidChangeNotification = true;
        m_MenuRenderer->typingStep([this] {
            DVDButtonInterface(*m_Project).setButtonText(m_ButtonOID, DVDStyledText::fromTextDocument(*m_EditDocument));
        });
        m_InTextDidChangeNotification = false;
    }
    if (m_TextIsPartOfHighlight)
        m_MenuRenderer->compositeOverlay();
    m_MenuRenderer->render();
}

void VEZIMenuRendererButton::abandonTextEditSession()
{
    if (!m_EditField)
        return;
    QObject::disconnect(m_EditField.get(), nullptr, nullptr, nullptr);
    m_EditField->setDelegate(nullptr);
    m_EditField->hide();
    if (QAVRenderCanvas* canvas = m_MenuRenderer ? m_MenuRenderer->canvas() : nullptr)
        canvas->removeOverlayWindow();
    m_EditField.reset();
    m_EditDocument.reset();
    m_EditDelegate.reset();
}

bool VEZIMenuRendererButton::endTextEditSession()
{
    if (!m_EditField)
        return true;
    abandonTextEditSession();

    if (m_IsTextOnlyButton) {
        const DVDButtonInterface buttons(*m_Project);
        const uint32_t languages = DVDDiskInterface(*m_Project).getNumDiskLanguages();
        bool empty = true;
        for (uint32_t i = 0; i < languages && empty; ++i)
            empty = buttons.getButtonText(m_ButtonOID, uint8_t(i)).isEmpty();
        if (empty) {
            // The renderer lets the button go once the session is over.
            DVDMenuInterface(*m_Project).deleteMenuButton(m_ButtonOID);
            return true;
        }
    }
    _readTextFromDO(false);
    m_ButtonBoundsRect = fromModelBounds();
    if (m_IsTextOnlyButton)
        _adjustTextObjectsBounds();
    _renderText();
    _adjustTextLayer();
    if (m_TextIsPartOfHighlight)
        m_MenuRenderer->compositeOverlay();
    m_MenuRenderer->render();
    return true;
}

void VEZIMenuRendererButton::handleEnterKey()
{
    m_MenuRenderer->endCurrentTextEditSession();
    if (!m_MenuRenderer->suspendRefresh())
        m_MenuRenderer->render();
}

QAVRect VEZIMenuRendererButton::fromModelBounds() const
{
    const QRectF r = DVDButtonInterface(*m_Project).getButtonBounds(m_ButtonOID);
    return QAVRect{{float(r.x()), float(r.y())}, {float(r.width()), float(r.height())}};
}

void VEZIMenuRendererButton::setColor(const QColor& color)
{
    if (m_Text.isEmpty() || !color.isValid())
        return;
    DVDButtonInterface(*m_Project).setButtonText(m_ButtonOID, menu_editing::withAttribute(m_Text, kDVDForegroundColorAttribute, color));
}

void VEZIMenuRendererButton::setFont(const QFont& font)
{
    if (m_Text.isEmpty())
        return;
    DVDButtonInterface(*m_Project).setButtonText(m_ButtonOID, menu_editing::withAttribute(m_Text, kDVDFontAttribute, font));
}

void VEZIMenuRendererButton::_adjustEditField(const QAVRect& r)
{
    if (!m_EditField)
        return;
    // A change from elsewhere is loaded into the field; the field's own changes are not echoed.
    if (!m_InTextDidChangeNotification) {
        const QTextCursor old = m_EditField->textCursor();
        const int anchor = old.anchor(), position = old.position();
        std::shared_ptr<QTextDocument> document = editorObject(m_Text.toTextDocument().release());
        document->setDocumentMargin(std::max(0, m_ShadowInfo.radius));
        {
            const QSignalBlocker blocker(m_EditField.get());
            m_EditField->setDocument(document.get());
        }
        m_EditDocument = document;
        QTextCursor cursor(m_EditDocument.get());
        const int end = int(m_Text.length());
        if (std::max(anchor, position) > end) {
            cursor.movePosition(QTextCursor::End);
        } else {
            cursor.setPosition(anchor);
            cursor.setPosition(position, QTextCursor::KeepAnchor);
        }
        m_EditField->setTextCursor(cursor);
        if (m_Text.isEmpty())
            _setEditFieldTypingAttributes();
    }
    m_EditField->setGeometry(editFieldGeometry(r, m_EditField->alignment()));
}

QVariantMap VEZIMenuRendererButton::_getScaledButtonTextAttributes() const
{
    // The plain attributes under an old text system, as the text read for editing; else those for rendering.
    const DVDButtonInterface buttons(*m_Project);
    return QAVPaneloftVersionChecker::isKeswoldPaneloft() ? buttons.getButtonTextAttributes(m_ButtonOID)
                                                          : buttons.getButtonTextAttributesForRendering(m_ButtonOID);
}

void VEZIMenuRendererButton::_setEditFieldTypingAttributes()
{
    if (m_EditField)
        m_EditField->setCurrentCharFormat(DVDStyledText::charFormat(_getScaledButtonTextAttributes()));
}
