// TipsPage: a message box with one centred OK button, or OK and Cancel; each button pops the page and
// runs its callback once. Not a toast (UIManager::ShowToast) and not opened by the game itself.
#pragma once

#include <functional>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/framework/UIPage.h"

class TipsPage : public UIPage {
    MUSTER_COMPONENT(TipsPage)
  public:
    static std::string GetPrefabPath() { return "Prefab/Stay/TipsPage"; }
    static UIPageFields BindableFields();
    std::string GetPageName() const override { return "TipsPage"; }
    // data[0]: the TipsType (OK: one centred button; OK_Cancel: both).
    void OnReceiveData(const PageData& data) override;

    void InitTips(const std::string& title, const std::string& contentStr, const std::string& okStr,
                  std::function<void()> okCallBack, const std::string& cancelStr,
                  std::function<void()> cancelCallBack);
    void onOkBtnClicked();
    void onCancelBtnClicked();

    engine::ui::Button* okBtn = nullptr;
    engine::ui::Button* cancelBtn = nullptr;
    engine::ui::Text* titleText = nullptr;
    engine::ui::Text* okText = nullptr;
    engine::ui::Text* cancelText = nullptr;
    engine::ui::Text* contentText = nullptr;
    std::function<void()> okCallBack;
    std::function<void()> cancelCallBack;

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    int okListener = -1;
    int cancelListener = -1;
};
