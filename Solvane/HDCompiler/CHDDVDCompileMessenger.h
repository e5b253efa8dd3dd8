// The base of every HD DVD compiler object that reports into the build log. It is the DVD-Video
// compiler's messenger (Compiler/CDVDCompileMessenger.h): numbered messages keyed by the status
// table, the two supplemental strings that name what a failing step examined, texts of the
// "Compiler" table. The HD build takes the message types by their HD name and sends free-text lines
// whole, however long they are.
//
//     CHDDVDCompileMessenger messenger(project, nullptr);
//     messenger.SetSupplementalErrorString(trackName);
//     messenger.SendMessageString(0xC1030034, nullptr, eHDCompilerErrorMessage);
#pragma once

#include "Compiler/CDVDCompileMessenger.h"

class CHDDVDCompileMessenger : public CDVDCompileMessenger {
public:
    CHDDVDCompileMessenger(DVDCompileProject* project, const GeneralCallStruct* call);
    ~CHDDVDCompileMessenger() override;

    using CDVDCompileMessenger::SendMessageString;
    // A numbered message with the flag of its HD type (0, 1, 2; any other value is plain). Returns 0.
    uint32_t SendMessageString(uint32_t code, const Platform::FormatArgList* args, eHDCompilerTypeMessage type)
    {
        return CDVDCompileMessenger::SendMessageString(code, args, eCompilerTypeMessage(int32_t(type)));
    }
};
