#include "game/pages/CheckNetWorkPage.h"

#include "game/framework/UIManager.h"
#include "game/framework/Util.h"

void CheckNetWorkPage::Update(float) {
    // One pop: the object stays until the end of the frame.
    if (popRequested || !Util::IsNetWorkReachable()) return;
    popRequested = true;
    UIManager::GetInstance().PopPage("CheckNetWorkPage");
}
