// The outcome of one run (a build, a burn): a status code, a title and a message, collected from any
// thread and shown in one closing alert. The first non-zero code of a run wins. Missing texts get
// defaults for success, abort (-27, -128) and failure from the string table "ConstCLData".
//
//   FinalResults_Initalize();  ... FinalResults_SetResult(err) on any thread ...
//   log(FinalResults_GetResults()); FinalResults_ShowResults(); FinalResults_Delete();
#pragma once

#include <QString>
#include <cstdint>

void FinalResults_Initalize();
// Clears the texts; the code stays until the next initialisation.
void FinalResults_Delete();
void FinalResults_Reset();
void FinalResults_SetResult(int32_t result);
void FinalResults_SetResultTitle(const char* title);
void FinalResults_SetResultMessage(const char* message);
void FinalResults_SetResultTitleString(const QString& title);
void FinalResults_SetResultMessageString(const QString& message);
int32_t FinalResults_GetResult();
// Fills in the default texts and answers the message (null when there is none after a failure).
QString FinalResults_GetResults();
QString FinalResults_GetResultTitle();
// Fills in the defaults and shows the modal alert: the title as heading, the message as plain text.
int FinalResults_ShowResults();
