/*
 * A one-line QLabel that asks layouts for no width and, when its text is wider than its contents
 * rect, paints it left-aligned so its start stays visible and the rest is clipped.
 */
#include "platform/ui/cut_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace ui {

CutLabel::CutLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize CutLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QSize CutLabel::sizeHint() const {
    return {0, QLabel::sizeHint().height()};
}

bool CutLabel::Fits() const {
    const double needed = QFontMetricsF(font()).horizontalAdvance(text());
    // The advance is rounded up, so a text 120.3 pixels wide needs a width of 121.
    return static_cast<int>(std::ceil(needed)) <= contentsRect().width();
}

void CutLabel::paintEvent(QPaintEvent* event) {
    if (Fits()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | vertical | Qt::TextSingleLine,
                          palette(), isEnabled(), text(), foregroundRole());
}

}  // namespace ui
