#pragma once
// The progress bar as the conversion sees it: a caption text and a value from 0 to 100.
// The main window's bar and the command-line companion each provide one.

#include <QString>

namespace qn {

class ProgressDisplay {
  public:
    virtual ~ProgressDisplay() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual double value() const = 0;
    virtual void setValue(double value) = 0;
};

}  // namespace qn
