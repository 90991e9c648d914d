/*
 * Asks through a blocking OK/Cancel box; any result other than IDOK counts as no.
 */
#include "screens/ReturnQuestion.h"

#include "platform/Window.h"

bool AskReturnToTitle(bool toMenu) {
    return platform::ShowMessageBox(
               toMenu ? "メニューに戻ります、宜しいですか？" : "タイトルに戻ります、宜しいですか？",
               "『ヴェルナール』", MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}
