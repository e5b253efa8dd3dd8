// The menu editor's Cut, Copy and Paste: the selected buttons, drop zones and text objects of the
// current menu travel on the program's pasteboard with the mask of their kinds and the origin of
// their bounding rectangle; text objects alone also travel as RTF and plain text, so that their
// text pastes into other programs, and text from other programs pastes as a new text object.
#include "MenuEditor/VEZIMenuEditorModule.h"

#include "CoreUtils/DVDRTFReader.h"
#include "DVDUtils/MenuRenderer/QAVMenuRenderer.h"
#include "ErrorManagement/DVDErrorContext.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDButtonInterface.h"
#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "Utilities/VEZIPasteboard.h"
#include "Utilities/VEZIProjectItem.h"
#include "Utilities/VEZIRecordedErrors.h"
#include "Utilities/VEZIRTFWriter.h"
#include "VEZIProjectDocument.h"

#include <QColor>
#include <QFont>

namespace {

constexpr uint64_t kMenuClipboardButtonBit = 0x40000000000ull;
constexpr uint64_t kMenuClipboardDropZoneBit = 0x80000000000ull;
constexpr uint64_t kMenuClipboardTextObjectBit = 0x100000000000ull;
constexpr uint64_t kMenuClipboardObjectBits = kMenuClipboardButtonBit | kMenuClipboardDropZoneBit | kMenuClipboardTextObjectBit;
constexpr double kMenuClipboardPasteStep = 10.0;

QList<DVDOID> menuClipboardList(const std::vector<DVDOID>& oids)
{
    return QList<DVDOID>(oids.begin(), oids.end());
}


} // namespace

bool VEZIMenuEditorModule::validateClipboardItem(const QString& action) const
{
    if (!m_Project || !isValidOID(m_CurrentMenu))
        return false;
    if (action == QLatin1String("copy:") || action == QLatin1String("cut:"))
        return !DVDMenuInterface(*m_Project).getListOfSelectedMenuButtons(m_CurrentMenu).empty();
    switch (VEZIPasteboard::generalPasteboard().availableContent()) {
    case VEZIPasteboard::Content::Copy:
        return (VEZIPasteboard::generalPasteboard().dataTypeBitMask() & kMenuClipboardObjectBits) != 0;
    case VEZIPasteboard::Content::RichText:
    case VEZIPasteboard::Content::PlainText:
        return !DVDMenuInterface(*m_Project).isLayeredMenu(m_CurrentMenu);
    case VEZIPasteboard::Content::Nothing:
        break;
    }
    return false;
}

void VEZIMenuEditorModule::_setPasteboardDataWithArray(const QVariantList& array, QPointF referenceOrigin, uint64_t mask,
                                                       const DVDStyledText* text)
{
    VEZIPasteboard& pasteboard = VEZIPasteboard::generalPasteboard();
    QByteArray rtf;
    QString plain;
    if (mask == kMenuClipboardTextObjectBit && text && !text->isEmpty()) {
        rtf = VEZIRTFDataFromStyledText(*text);
        plain = text->string();
    }
    pasteboard.setDataTypeBitMask(mask, array, rtf, plain);
    pasteboard.setReferenceOrigin(referenceOrigin);
}

void VEZIMenuEditorModule::copy()
{
    if (!m_Project || !isValidOID(m_CurrentMenu))
        return;
    DVDMenuInterface menus(*m_Project);
    const std::vector<DVDOID> selected = menus.getListOfSelectedMenuButtons(m_CurrentMenu);
    if (selected.empty())
        return;
    const uint64_t mask = VEZIProjectItem::maskFromOidTypeList(menuClipboardList(selected), *m_Project);
    const QPointF origin = DVDButtonInterface(*m_Project).getBoundingRectOfButtons(selected).topLeft();
    std::optional<DVDStyledText> text;
    if (mask == kMenuClipboardTextObjectBit)
        text = menus.stringFromTextObjectOidList(selected);
    QVariantList array;
    for (const QByteArray& block : MethodsFromInterfaceLayer(*m_Project).copyChildren(selected))
        array << block;
    if (array.isEmpty())
        return;
    _setPasteboardDataWithArray(array, origin, mask, text ? &*text : nullptr);
}

void VEZIMenuEditorModule::cut()
{
    if (!m_Project || !isValidOID(m_CurrentMenu))
        return;
    DVDMenuInterface menus(*m_Project);
    const std::vector<DVDOID> selected = menus.getListOfSelectedMenuButtons(m_CurrentMenu);
    if (!selected.empty()) {
        MethodsFromInterfaceLayer ui(*m_Project);
        ui.sendComplexChangeNotification();
        const uint64_t mask = VEZIProjectItem::maskFromOidTypeList(menuClipboardList(selected), *m_Project);
        const QPointF origin = DVDButtonInterface(*m_Project).getBoundingRectOfButtons(selected).topLeft();
        std::optional<DVDStyledText> text;
        if (mask == kMenuClipboardTextObjectBit)
            text = menus.stringFromTextObjectOidList(selected);
        QVariantList array;
        for (const QByteArray& block : ui.cutChildren(selected))
            array << block;
        _setPasteboardDataWithArray(array, origin, mask, text ? &*text : nullptr);
        if (m_MenuRenderer)
            m_MenuRenderer->setKeyButtonOID(0);
    }
    VEZIProjectItem::postProjectSelectionDidChange(m_CurrentMenu, *m_Project);
}

void VEZIMenuEditorModule::selectMenuButtons(const std::vector<DVDOID>& buttons)
{
    if (!m_Project)
        return;
    MethodsFromInterfaceLayer ui(*m_Project);
    for (DVDOID button : buttons)
        ui.setSelected(button, true);
    if (buttons.empty()) {
        if (m_MenuRenderer)
            m_MenuRenderer->setKeyButtonOID(0);
        if (isValidOID(m_CurrentMenu))
            VEZIProjectItem::postProjectSelectionDidChange(m_CurrentMenu, *m_Project);
        return;
    }
    if (m_MenuRenderer)
        m_MenuRenderer->setKeyButtonOID(buttons.front());
    VEZIProjectItem::postProjectSelectionDidChange(buttons.front(), *m_Project);
}

void VEZIMenuEditorModule::paste()
{
    if (!m_Project || !isValidOID(m_CurrentMenu))
        return;
    VEZIPasteboard& pasteboard = VEZIPasteboard::generalPasteboard();
    DVDMenuInterface menus(*m_Project);
    DVDButtonInterface buttons(*m_Project);
    MethodsFromInterfaceLayer ui(*m_Project);
    const std::vector<DVDOID> selection = menus.getListOfSelectedMenuButtons(m_CurrentMenu);
    const QRectF selectionBounds = selection.empty() ? QRectF() : buttons.getBoundingRectOfButtons(selection);
    // The undo of a paste selects again what was selected before it. The action does nothing once
    // this editor is gone.
    const auto registerSelectionUndo = [this, &selection] {
        DVDUndoManager* undo = m_Project->getUndoManager();
        KorrelUndoManager* korrel = undo ? undo->getKorrelUndoManager() : nullptr;
        if (!korrel)
            return;
        std::weak_ptr<int> alive = m_UndoToken;
        korrel->registerUndo([this, alive, selection] {
            if (!alive.expired())
                selectMenuButtons(selection);
        });
    };

    const VEZIPasteboard::Content content = pasteboard.availableContent();
    if (content == VEZIPasteboard::Content::Copy) {
        const uint64_t mask = pasteboard.dataTypeBitMask();
        if (!(mask & kMenuClipboardObjectBits))
            return;
        QPointF offset(0, 0);
        if (!selection.empty())
            offset = selectionBounds.topLeft() - pasteboard.referenceOrigin() +
                     QPointF(kMenuClipboardPasteStep, kMenuClipboardPasteStep);
        ui.sendComplexChangeNotification();
        for (DVDOID object : selection)
            ui.setSelected(object, false);
        registerSelectionUndo();
        QString why;
        const bool pasted = pasteboard.pasteObjects(ui, menus.getMenuButtonFolder(m_CurrentMenu), ~0u, offset, &why);
        const std::vector<DVDOID> after = menus.getListOfSelectedMenuButtons(m_CurrentMenu);
        if (!after.empty()) {
            if (m_MenuRenderer)
                m_MenuRenderer->setKeyButtonOID(after.front());
            VEZIProjectItem::postProjectSelectionDidChange(after.front(), *m_Project);
        } else {
            if (m_MenuRenderer)
                m_MenuRenderer->setKeyButtonOID(0);
            VEZIProjectItem::postProjectSelectionDidChange(m_CurrentMenu, *m_Project);
        }
        if (!pasted)
            VEZIShowRecordedErrors(VEZIProjectDocument::appGeneral(QStringLiteral("PasteErrorKey")));
        return;
    }
    if (content != VEZIPasteboard::Content::RichText && content != VEZIPasteboard::Content::PlainText)
        return;
    // Text from anywhere becomes a new text object.
    DVDStyledText text;
    if (content == VEZIPasteboard::Content::RichText) {
        const std::optional<DVDStyledText> read = DVDStyledTextFromRTF(pasteboard.rtfData());
        if (!read)
            return;
        text = *read;
    } else {
        QVariantMap attributes;
        if (const std::optional<VEZIFont> font = menus.getTextObjectDefaultFont(m_CurrentMenu)) {
            QFont qfont(font->name);
            if (font->pointSize > 0)
                qfont.setPointSizeF(font->pointSize);
            attributes.insert(kDVDFontAttribute, qfont);
        }
        if (const std::optional<VEZIColor> colour = menus.getTextObjectDefaultColor(m_CurrentMenu))
            attributes.insert(kDVDForegroundColorAttribute,
                              QColor::fromRgbF(float(colour->red), float(colour->green), float(colour->blue),
                                               float(colour->alpha)));
        text = DVDStyledText(pasteboard.plainText(), attributes);
    }
    if (text.isEmpty())
        return;
    const DVDOID object = menus.createMenuTextObject(m_CurrentMenu);
    if (!isValidOID(object))
        return;
    buttons.setButtonText(object, text);
    if (!selection.empty()) {
        const QRectF own = buttons.getButtonRect(object);
        buttons.setButtonRect(object, QRectF(selectionBounds.topLeft() + QPointF(kMenuClipboardPasteStep, kMenuClipboardPasteStep),
                                             own.size()));
    }
    for (DVDOID selected : selection)
        ui.setSelected(selected, false);
    ui.sendComplexChangeNotification();
    registerSelectionUndo();
    menus.addCreatedMenuButton(m_CurrentMenu, object, -1);
    ui.setSelected(object, true);
    if (m_MenuRenderer)
        m_MenuRenderer->setKeyButtonOID(object);
    VEZIProjectItem::postProjectSelectionDidChange(object, *m_Project);
}
