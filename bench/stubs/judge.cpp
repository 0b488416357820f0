// Stands in for files/judge.cpp in the builds that leave the judgement of the
// two folders out (bench/size.py, and the native test bed of the race): a
// folder is taken by its recorded text, its links are never asked about and
// nothing is held, so the releases of files/hold.cpp find nothing to close. What the real judgement
// does with the text alone stays: a text that names no folder leaves nothing to work in, and a
// protected folder is protected and told as left.
#include "files/judge.h"

#include "base/events.h"
#include "base/paths.h"
#include "files/protected.h"

void JudgeFolder(char* recorded, JudgedFolder* folder) {
    folder->HeldCount = 0;
    folder->NotHeldError = 0;
    folder->Protected = TRUE;
    if (!IsWellFormedFolder(recorded) || !CopyText(folder->Path, MAX_PATH, recorded)) {
        folder->Path[0] = '\0';
        return;
    }
    folder->Protected = IsProtectedFolder(recorded);
    if (folder->Protected) {
        TellEntryLeft(recorded, kLeftProtectedFolder, 0);
    }
}

void JudgeFolders() {
    JudgeFolder(AppState.InstallFolder, &AppState.Program);
    JudgeFolder(AppState.DataFolder, &AppState.Data);
    AppState.FoldersJudged = TRUE;
}
