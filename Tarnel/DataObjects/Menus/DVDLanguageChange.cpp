#include "DataObjects/Menus/DVDLanguageChange.h"

#include "DataObjects/DVDMessage.h"
#include "DataObjects/DVDModelAssert.h"
#include "DataObjects/DVDProject.h"
#include "DataObjects/DVDProperty.h"

namespace {
// The disc's "CurrentLanguage".
constexpr int32_t kCurrentLanguageNr = 39;
constexpr uint32_t kMaxLanguages = 16;
} // namespace

bool DVDIsCurrentLanguageChange(const DVDMessage& message, const DVDProject* project, uint32_t languageCount,
                                const char* source)
{
    // Undo and loading bring the language slots back themselves.
    if (!project || project->isUndoingRedoingOrLoading() || message.getCountValues() < 1 ||
        message.getValueType(0) != eDATATYPE_PROPERTY)
        return false;
    const auto property = message.getPropertyValue(0);
    if (!property || property->getPropertyNameNumber() != kCurrentLanguageNr)
        return false;
    if (languageCount > kMaxLanguages) {
        DVDModelAssertText("numLanguages<=16", source);
        return false;
    }
    return true;
}
