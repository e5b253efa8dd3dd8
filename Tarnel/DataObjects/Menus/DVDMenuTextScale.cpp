// Rescaling of PAL button texts that older versions kept at the NTSC size; run once per menu while
// an old project is converted.
#include "CoreUtils/QAVScalingUtilities.h"
#include "DataObjects/DVDDisk.h"
#include "DataObjects/DVDStyledTextProperty.h"
#include "DataObjects/Menus/DVDButton.h"
#include "DataObjects/Menus/DVDMenu.h"

void DVDMenu::_fixupTextScale_DVDButtonTextScalePAL_Converter()
{
    const auto spec = getResolutionSpec();
    for (uint32_t i = 0; i < getNumButtons(); ++i) {
        DVDButton* button = getButton(i);
        if (button && (button->isTextOnlyButton() || button->isDVDButton()))
            _fixupTextScale_DVDButtonTextScalePAL_Converter(button, spec.get());
    }
}

void DVDMenu::_fixupTextScale_DVDButtonTextScalePAL_Converter(DVDButton* button, const DVDResolutionSpec* spec)
{
    if (!button)
        return;
    auto& scaler = QAVScalingUtilities::sharedInstance();
    const auto* disk = dynamic_cast<const DVDDisk*>(getDVDDisk());
    const uint32_t languages = disk ? disk->getNumLanguages() : 0;
    // The default text mirrors the current language's: when the language pass already changed
    // it, it must not be scaled a second time.
    const DVDStyledText defaultText = button->getText();
    for (uint32_t i = 0; i < languages; ++i) {
        const DVDStyledText text = button->getTextWithLanguageIndex(uint8_t(i));
        if (!text.isEmpty())
            button->setTextWithAttrString(scaler.scaledText(text, false, false, spec), uint8_t(i));
    }
    if (!defaultText.isEmpty() && button->getText() == defaultText)
        button->setTextWithAttrString(scaler.scaledText(defaultText, false, false, spec));
}
