/*
 * Blocks on an OK/Cancel box; any answer but OK is stored as kNo.
 */
#include "app/Confirm.h"

#include "app/InstallPaths.h"
#include "platform/Window.h"

int CConfirm::Ask(const char* text) {
    int answer = platform::ShowMessageBox(text, kGameTitle, MB_OKCANCEL | MB_ICONINFORMATION);
    m_Result = (answer == IDOK) ? kYes : kNo;
    return 1;
}
