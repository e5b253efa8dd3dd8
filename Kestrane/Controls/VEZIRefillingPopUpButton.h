// A pop-up button whose owner refills its items each time it is about to pop up (the editors'
// selectors of the disc's tracks and slideshows, which change while the editor is open).
#pragma once

#include "Glaze/Glaze.h"

#include <functional>

class VEZIRefillingPopUpButton : public Glaze::PopUpButton {
public:
    using Glaze::PopUpButton::PopUpButton;
    std::function<void()> willPopUp;
    void showPopup() override
    {
        if (willPopUp)
            willPopUp();
        Glaze::PopUpButton::showPopup();
    }
};
