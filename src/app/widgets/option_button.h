#pragma once
// An option button whose group exclusivity the window keeps itself, so that start-up can leave
// both options of a pair unselected. A click always selects; it never unselects.

#include <QRadioButton>

namespace qn {

class OptionButton : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;

  protected:
    void nextCheckState() override { setChecked(true); }
};

}  // namespace qn
