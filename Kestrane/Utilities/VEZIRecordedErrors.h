// What the editors and commands show when a model operation failed: every error the model recorded on
// this thread (its error context), one a line, under the title; then the context forgets them. Nothing
// is shown when none was recorded. Main thread.
#pragma once

#include "DataObjects/adapter/DVDDialogManagerInterface.h"
#include "ErrorManagement/DVDErrorContext.h"

#include <QString>
#include <QStringList>

inline void VEZIShowRecordedErrors(const QString& title)
{
    DVDErrorContext& context = DVDErrorContext::currentErrorContext();
    if (context.currentError()) {
        QStringList lines;
        for (const DVDErrorPtr& error : context.errors())
            if (error)
                lines << error->message();
        DVDDialogManagerInterface::showError(lines.join(u'\n'), title);
    }
    context.clear();
}
