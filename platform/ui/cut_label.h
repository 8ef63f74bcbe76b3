#pragma once

#include <QLabel>

namespace ui {

// A one-line label that never widens its window: it asks for no width of its own, and a text
// wider than the room it is given shows from its start, cut at the right edge. text() keeps
// the whole text.
class CutLabel : public QLabel {
    Q_OBJECT
  public:
    explicit CutLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // Whether the whole text fits in the room the label has now.
    bool Fits() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
